// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/PathNames.h"

#include <array>

#include "common/AsciiCase.h"

namespace qb {

std::string WithTrailingSeparator(std::string text) {
    if (text.empty() || text.back() != kDirectorySeparator) text += kDirectorySeparator;
    return text;
}

bool IsSafePathComponent(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Both separators count on every platform: the names come from Windows,
    // where "\" separates, and the program may run where "/" does.
    if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
#ifdef _WIN32
    // "Inbox:x" would name an alternate data stream of the file Inbox, and
    // "CON" or "nul" (so "nul.imm") would open a device.
    if (name.find(':') != std::string_view::npos || IsWindowsDeviceName(name)) return false;
#endif
    return true;
}

bool IsWindowsDeviceName(std::string_view name) {
    // Windows looks at the part before the first dot, less trailing blanks.
    std::string_view part = name.substr(0, name.find('.'));
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    const std::string base = UpperAscii(part);
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    if (base.size() < 4) return false;
    const std::string_view prefix = std::string_view(base).substr(0, 3);
    if (prefix != "COM" && prefix != "LPT") return false;
    const std::string_view number = std::string_view(base).substr(3);
    if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
    // The superscripts 1, 2 and 3 in UTF-8.
    constexpr std::array<std::string_view, 3> kSuperscripts = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
    for (std::string_view superscript : kSuperscripts) {
        if (number == superscript) return true;
    }
    return false;
}

}  // namespace qb
