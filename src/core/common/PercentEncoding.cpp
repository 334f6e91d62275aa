// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/PercentEncoding.h"

#include "common/HexDigit.h"

namespace qb {

// Writes bytes as a %XX text and reads such a text back. Because "%" itself is encoded too,
// decoding gives the original bytes whatever `alsoEncoded` held.
std::string PercentEncoded(std::string_view text, std::string_view alsoEncoded) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // A plain char may be signed: a byte such as 0xE9 would then be negative and index before
        // the start of kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f || c == '%' || alsoEncoded.find(c) != std::string_view::npos) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> PercentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            out += text[at];
            continue;
        }
        // An escape takes three bytes: in "a%4" only two are left from the "%" on.
        if (text.size() - at < 3) return std::nullopt;
        const int high = HexDigitValue(text[at + 1]);
        const int low = HexDigitValue(text[at + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        at += 2;
    }
    return out;
}

}  // namespace qb
