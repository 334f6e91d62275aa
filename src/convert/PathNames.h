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
// no separator of any platform, no NUL, not "." or "..".
bool IsSafePathComponent(std::string_view name);

}  // namespace qb
