// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace qb {

// A text as one field of a line of TAB-separated fields: the backslash, TAB,
// CR and LF written as \\, \t, \r and \n, every other byte as it is.
std::string TabFieldEscaped(std::string_view value);

// The text of an escaped field. Throws Error on a lone "\" at its end or
// an escape it does not know.
std::string TabFieldUnescaped(std::string_view value);

}  // namespace qb
