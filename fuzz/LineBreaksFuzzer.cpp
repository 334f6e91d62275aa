// SPDX-License-Identifier: GPL-3.0-or-later
// The writer's line splitting (SplitLines) and its CR LF pass
// (WithCrLfLineEnds), against a byte-by-byte reading of the rule: a line
// ends at the first CR or LF; one CR, then one LF, after it are skipped; a
// break at the very end begins no further line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "convert/LineBreaks.h"

namespace {

std::vector<std::string> ReferenceLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < text.size()) {
        std::string line;
        while (i < text.size() && text[i] != '\r' && text[i] != '\n') line += text[i++];
        if (i < text.size() && text[i] == '\r') ++i;
        if (i < text.size() && text[i] == '\n') ++i;
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> expected = ReferenceLines(text);

    const std::vector<std::string_view> lines = qb::SplitLines(text);
    QB_FUZZ_CHECK(lines.size() == expected.size());
    std::string joined;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        QB_FUZZ_CHECK(lines[k] == expected[k]);
        joined += expected[k] + "\r\n";
    }
    QB_FUZZ_CHECK(qb::WithCrLfLineEnds(text) == joined);
    return 0;
}
