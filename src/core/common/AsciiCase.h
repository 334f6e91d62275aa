// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace qb {

// The byte upper-cased if it is a letter a to z, else as it is.
inline char UpperAsciiByte(char c) noexcept {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The text with the letters a to z upper-cased and every other byte as it is:
// column names and declared types are compared this way.
inline std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = UpperAsciiByte(c);
    return upper;
}

// Whether UpperAscii(text) is `upper`, without making it.
inline bool IsUpperAsciiOf(std::string_view upper, std::string_view text) noexcept {
    if (upper.size() != text.size()) return false;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (UpperAsciiByte(text[k]) != upper[k]) return false;
    }
    return true;
}

}  // namespace qb
