// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qb {

// The integer that a short text column's value stands for: leading blanks and
// tabs, an optional sign, an optional base mark ("$", "x", "X", "0x", "0X" for
// 16, "%" for 2, "&" for 8), one or more digits and nothing after them.
// Decimal numbers must fit a signed 32-bit integer; other bases must fit 32
// bits unsigned and are taken as the signed integer with the same bits.
std::optional<std::int32_t> ParseIntegerText(std::string_view text);

}  // namespace qb
