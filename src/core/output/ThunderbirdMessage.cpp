// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/ThunderbirdMessage.h"

#include <algorithm>
#include <charconv>

namespace qb {

// Puts a status line at the top of a message, recognises such lines and skips them again.
// ThunderbirdStatusLength measures the run of them at the top and ThunderbirdReadBackDigest hashes
// what follows, so a copy from ThunderbirdCopy and its prepared message give the same digest.
std::string ThunderbirdCopy(std::string_view prepared) {
    std::string copy;
    copy.reserve(kThunderbirdReadStatus.size() + prepared.size());
    return copy.append(kThunderbirdReadStatus).append(prepared);
}

bool IsThunderbirdStatusLine(std::string_view line) {
    for (std::string_view field : {"X-Mozilla-Status:", "X-Mozilla-Status2:", "X-Mozilla-Keys:"}) {
        if (line.substr(0, field.size()) == field) return true;
    }
    return false;
}

bool IsThunderbirdExpungedStatus(std::string_view line) {
    constexpr std::string_view kField = "X-Mozilla-Status:";
    if (line.substr(0, kField.size()) != kField) return false;
    line.remove_prefix(kField.size());
    // With nothing but blanks left the search gives npos; the minimum keeps the removal within the
    // line.
    line.remove_prefix(std::min(line.size(), line.find_first_not_of(' ')));
    unsigned flags = 0;
    // Parsing stops at the line end or another non-hex character. "0009" has the bit 0x0008 set
    // and counts as expunged, "0001" does not.
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), flags, 16);
    constexpr unsigned kExpunged = 0x0008;
    return error == std::errc() && end != line.data() && (flags & kExpunged) != 0;
}

std::size_t ThunderbirdStatusLength(std::string_view message) {
    std::size_t length = 0;
    while (length < message.size()) {
        const std::size_t end = message.find('\n', length);
        if (end == std::string_view::npos || !IsThunderbirdStatusLine(message.substr(length, end - length)))
            break;
        length = end + 1;
    }
    return length;
}

ContentDigest ThunderbirdReadBackDigest(std::string_view prepared) {
    return DigestOf(prepared.substr(ThunderbirdStatusLength(prepared)));
}

}  // namespace qb
