// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qb {

// The character that begins at `at` in `bytes`, moving `at` past it; nothing
// for bytes that are not UTF-8 there (overlong forms, surrogates and what
// lies past U+10FFFF included), `at` then staying where it was. `at` must lie
// inside `bytes`.
std::optional<char32_t> NextUtf8Character(std::string_view bytes, std::size_t& at) noexcept;

// Whether the bytes are well-formed UTF-8.
bool IsUtf8(std::string_view bytes) noexcept;

// Appends the character (up to U+10FFFF) in UTF-8.
void AppendUtf8(std::string& out, char32_t character);

// The bytes as UTF-8 text, for formats that carry nothing else (JSON): well
// formed UTF-8 as it stands, anything else read as Windows-1252, the code
// page of most IncrediMail stores (its five unassigned bytes as the control
// characters of the same number).
std::string AsUtf8(std::string_view bytes);

}  // namespace qb
