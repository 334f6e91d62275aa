// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace qb {

// The directory separator of the file system the program runs on. Store
// directories, mailbox names and attachment names are joined with it.
#ifdef _WIN32
inline constexpr char kDirectorySeparator = '\\';
#else
inline constexpr char kDirectorySeparator = '/';
#endif

// The text with the separator appended when its last character is not one.
std::string WithTrailingSeparator(std::string text);

// Whether a name from the store (a mailbox name, an attachment name) is one
// path component that stays inside the directory it is joined to: not empty,
// no separator of any platform, no NUL, not "." or "..". On Windows also no
// ":" (a drive or an alternate data stream) and no device name.
bool IsSafePathComponent(std::string_view name);

// Whether Windows takes the name for a device whatever folder it stands in:
// CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9 and COM or LPT with a
// superscript 1, 2 or 3, in any letter case, also with an extension or with
// blanks before it ("nul.txt", "CON .eml").
bool IsWindowsDeviceName(std::string_view name);

}  // namespace qb
