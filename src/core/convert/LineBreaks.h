// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qb {

// The message text with every line break (CR LF, a lone CR, a lone LF)
// written as CR LF, and a CR LF after a last line that has none. In one pass
// over the text after a count of the breaks that grow.
std::string WithCrLfLineEnds(std::string_view text);
// The same, for a caller that has the result's size already (CrLfSize or
// SurveyText of the same text).
std::string WithCrLfLineEnds(std::string_view text, std::size_t crLfSize);
// Writes the same bytes from `out` on, which must have room for the
// result's size; returns the end of what it wrote.
char* WriteWithCrLfLineEnds(std::string_view text, char* out);

// The size of WithCrLfLineEnds(text) without making it. Equal to the text's
// size exactly when the text already has CR LF line ends throughout (or is
// empty), so that it can be written as it stands.
std::size_t CrLfSize(std::string_view text);

// What one pass over a message text finds: its CrLfSize, and whether the
// byte `watched` occurs in it, so that a search that begins with that byte
// is made only in the texts that hold it.
struct TextSurvey {
    std::size_t crLfSize = 0;
    bool holdsWatched = false;
};
TextSurvey SurveyText(std::string_view text, char watched);

// The lines of the text without their breaks, as views into it. A break at
// the very end begins no further line; an empty text has no lines.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace qb
