// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

// The value of the first field called `name` in the header of a message, or
// nothing when its header has no such field.
//
// The header is the lines before the first empty line (or the whole text when
// there is none); a line ends at a CR LF, a lone CR or a lone LF, as the CR LF
// pass reads them, so a raw message and its .eml give the same values. Names
// match with the letters A to Z in either case; blanks may stand between the
// name and its colon. The value is the field's body unfolded: each line break
// before a continuation line (a line that begins with a blank or a tab) is
// taken out and the blank or tab kept, then the blanks and tabs at the two
// ends are dropped; every other byte is kept as it is. A field with an empty
// body gives an empty value. A name that no field can have (empty, or holding
// a colon or a byte outside printable ASCII) finds nothing.
//
// Reads the message no further than the end of its header.
std::optional<std::string> FindHeaderField(std::string_view message, std::string_view name);

// The values of every field called `name`, in the order of the header, read
// as FindHeaderField reads the first.
std::vector<std::string> FindHeaderFields(std::string_view message, std::string_view name);

}  // namespace qb
