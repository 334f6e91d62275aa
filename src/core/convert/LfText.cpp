// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/LfText.h"

#include <algorithm>
#include <cstring>

namespace qb {
namespace {

// Calls `line(text)` for each line of a text whose lines all end in CR LF,
// without the CR LF.
template <typename Line>
void ForEachCrLfLine(std::string_view text, Line&& line) {
    while (!text.empty()) {
        const void* cr = std::memchr(text.data(), '\r', text.size());
        const std::size_t end =
            cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - text.data()) : text.size();
        line(text.substr(0, end));
        text.remove_prefix(std::min(text.size(), end + 2));
    }
}

// Whether the line is "From " behind any number of ">", which a reader of
// mboxrd would take for the start of a message, or for one that was quoted.
bool NeedsQuoting(std::string_view line) {
    const std::size_t from = line.find_first_not_of('>');
    return from != std::string_view::npos && line.substr(from, 5) == "From ";
}

void AppendWithLfLineEnds(std::string_view crLfText, std::string& lf) {
    ForEachCrLfLine(crLfText, [&](std::string_view line) {
        lf.append(line);
        lf += '\n';
    });
}

}  // namespace

std::string WithLfLineEnds(std::string_view crLfText) {
    std::string lf;
    lf.reserve(crLfText.size());
    AppendWithLfLineEnds(crLfText, lf);
    return lf;
}

void ForEachLfBlock(std::string_view crLfText, std::size_t size,
                    const std::function<void(std::string_view)>& block) {
    std::string lf;  // one buffer for all the blocks
    while (!crLfText.empty()) {
        // Up to the last line end within the size, or past one long line.
        std::size_t end = crLfText.size() <= size ? crLfText.size() : crLfText.rfind('\n', size);
        if (end == std::string_view::npos) end = crLfText.find('\n', size);
        end = end == std::string_view::npos ? crLfText.size() : std::min(crLfText.size(), end + 1);
        lf.clear();
        AppendWithLfLineEnds(crLfText.substr(0, end), lf);
        block(lf);
        crLfText.remove_prefix(end);
    }
}

std::string MboxEntry(std::string_view crLfText, std::string_view asctimeDate, MboxLineEnds ends,
                      std::string_view leadingLines, Sha256* readBack) {
    const std::string_view end = ends == MboxLineEnds::Lf ? std::string_view("\n") : std::string_view("\r\n");
    std::string entry;
    entry.reserve(crLfText.size() + leadingLines.size() + asctimeDate.size() + 32);
    entry.append("From MAILER-DAEMON ").append(asctimeDate).append(end);
    // What a reader takes back is the entry's bytes between the quoting marks.
    std::size_t unhashed = entry.size();
    const auto appendQuoted = [&](std::string_view line) {
        if (NeedsQuoting(line)) {
            if (readBack) readBack->Add(std::string_view(entry).substr(unhashed));
            entry += '>';
            unhashed = entry.size();
        }
        entry.append(line).append(end);
    };
    ForEachCrLfLine(leadingLines, appendQuoted);
    ForEachCrLfLine(crLfText, appendQuoted);
    if (readBack) readBack->Add(std::string_view(entry).substr(unhashed));
    entry.append(end);
    return entry;
}

ContentDigest LfDigest(std::string_view crLfText) {
    Sha256 hash;
    constexpr std::size_t kBlock = 64 * 1024;
    ForEachLfBlock(crLfText, kBlock, [&](std::string_view block) { hash.Add(block); });
    return hash.Finish();
}

}  // namespace qb
