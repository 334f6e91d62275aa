// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qb {

// Texts and roundings of the numeric kinds.

// General notation with at most 15 significant digits, "." as the decimal
// separator and an exponent written as E followed by its signed digits.
std::string FloatText(double value);

// The nearest whole number, halves to the even neighbour, as its low 32 bits
// taken as signed; NaN gives 0.
std::int32_t RoundToLow32(double value);

// Fixed decimals count ten-thousandths.
std::int64_t FixedFromDouble(double value);
std::string FixedText(std::int64_t tenThousandths);
std::int32_t FixedToInteger(std::int64_t tenThousandths);

// Wide decimals: SQLite's text of the value as a canonical decimal text
// ("-12.5", "0"), or "0" when that text is empty, longer than 64 bytes or no
// number.
std::string CanonicalDecimal(std::string_view sqliteText);
std::int32_t DecimalToInteger(std::string_view canonical);

}  // namespace qb
