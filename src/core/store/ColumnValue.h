// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "store/ColumnKind.h"

namespace qb {

// One result column of an open query.
struct Column {
    std::string name;
    ColumnType type;
};

// A value as its column's kind keeps it:
//   integer kinds and boolean  -> int64_t
//   float, date, time, date-time (days since 1899-12-30) -> double
//   fixed decimal -> int64_t counting ten-thousandths
//   wide decimal (canonical decimal text), texts and bytes -> std::string
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

// The value read as text. Never fails.
std::string ValueAsText(const Value& value, const Column& column);

// The value read as a 32-bit integer. Throws Error with the type-conversion
// message for kinds that hold no integer, and the invalid-integer message for
// short texts that are no integer.
std::int32_t ValueAsInteger(const Value& value, const Column& column);

}  // namespace qb
