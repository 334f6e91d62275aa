// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

namespace qb {

// How the values of a result column are taken from SQLite and read back.
enum class ColumnKind {
    Integer,       // 32-bit signed
    LargeInteger,  // 64-bit signed
    Word,          // 16-bit unsigned
    SmallInteger,  // 16-bit signed
    Boolean,
    Float,
    DateTime,
    Date,
    Time,
    FixedDecimal,   // four decimal places
    WideDecimal,    // kept as decimal text
    ShortText,      // at most `size` bytes
    WideShortText,  // at most `size` UTF-16 code units
    LongText,
    WideLongText,
    Bytes,
};

// SQLite's storage classes, as sqlite3_column_type reports them.
enum class StorageClass { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };

struct ColumnType {
    ColumnKind kind = ColumnKind::ShortText;
    int size = 255;  // short texts only
};

constexpr int kDefaultTextSize = 255;
constexpr int kMaxTextSize = 8192;

// The kind and size of a column from its declared type; `firstRowClass` is the
// storage class of the column in the first row (Null when there is no row),
// which decides when the declared type names no known kind.
ColumnType ColumnTypeFromDeclared(std::string_view declaredType, StorageClass firstRowClass);

}  // namespace qb
