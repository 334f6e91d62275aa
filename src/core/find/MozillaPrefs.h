// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace qb {

// The preferences that a Mozilla program's prefs.js or user.js sets, each
// name with its value as text: a string's bytes (its JavaScript escapes \\,
// \", \', \n, \r, \t, \xHH and \uHHHH undone, as UTF-8), a number's digits,
// or "true" / "false". The file is a list of statements
// `user_pref("name", value);` (also `pref`, `sticky_pref` and `lockPref`)
// with comments (//, /* */ and #) between them; a statement that cannot be
// read is passed over up to its ';'. A name set again takes its last value.
std::map<std::string, std::string> ReadMozillaPrefs(std::string_view text);

}  // namespace qb
