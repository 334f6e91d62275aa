// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace qb {

// Whether the bytes are well-formed UTF-8.
bool IsUtf8(std::string_view bytes) noexcept;

// The bytes as UTF-8 text, for formats that carry nothing else (JSON): well
// formed UTF-8 as it stands, anything else read as Windows-1252, the code
// page of most IncrediMail stores (its five unassigned bytes as the control
// characters of the same number).
std::string AsUtf8(std::string_view bytes);

}  // namespace qb
