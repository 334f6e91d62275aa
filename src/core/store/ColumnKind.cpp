// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/ColumnKind.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "common/AsciiCase.h"

namespace qb {
namespace {

// Checked in this order: the first prefix that the declared type begins with
// decides, so DATETIME must come before DATE and VARCHAR before CHAR.
enum class Declared { Kind, Decimal };
// For Declared::Decimal the kind is not used: DecimalKind chooses from the precision and scale
// instead.
struct PrefixEntry {
    std::string_view prefix;
    Declared what;
    ColumnKind kind;
};
// Prefixes match longer names too, so INT also takes INTEGER, and TIMESTAMP must stand before
// TIME. Keep the array's size equal to the number of rows: a row left over would have an empty
// prefix, which matches every type that reaches it.
constexpr std::array<PrefixEntry, 24> kPrefixes{{
    {"INT", Declared::Kind, ColumnKind::Integer},
    {"LARGEINT", Declared::Kind, ColumnKind::LargeInteger},
    {"BIGINT", Declared::Kind, ColumnKind::LargeInteger},
    {"WORD", Declared::Kind, ColumnKind::Word},
    {"SMALLINT", Declared::Kind, ColumnKind::SmallInteger},
    {"BOOLEAN", Declared::Kind, ColumnKind::Boolean},
    {"REAL", Declared::Kind, ColumnKind::Float},
    {"FLOAT", Declared::Kind, ColumnKind::Float},
    {"DOUBLE", Declared::Kind, ColumnKind::Float},
    {"TIMESTAMP", Declared::Kind, ColumnKind::DateTime},
    {"DATETIME", Declared::Kind, ColumnKind::DateTime},
    {"DATE", Declared::Kind, ColumnKind::Date},
    {"TIME", Declared::Kind, ColumnKind::Time},
    {"CURRENCY", Declared::Kind, ColumnKind::Float},
    {"VARCHAR", Declared::Kind, ColumnKind::ShortText},
    {"CHAR", Declared::Kind, ColumnKind::ShortText},
    {"NUMERIC", Declared::Decimal, ColumnKind::LargeInteger},
    {"DECIMAL", Declared::Decimal, ColumnKind::LargeInteger},
    {"TEXT", Declared::Kind, ColumnKind::LongText},
    {"CLOB", Declared::Kind, ColumnKind::LongText},
    {"BLOB", Declared::Kind, ColumnKind::Bytes},
    {"NCHAR", Declared::Kind, ColumnKind::WideShortText},
    {"NVARCHAR", Declared::Kind, ColumnKind::WideShortText},
    {"NCLOB", Declared::Kind, ColumnKind::WideLongText},
}};

// The result is a view into the caller's text and lives no longer than that text.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A whole number of digits only; values past `cap` are taken as `cap`.
std::optional<int> WholeNumber(std::string_view text, int cap) {
    text = TrimBlanks(text);
    if (text.empty()) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        // A sign, a point or an inner blank makes the whole text no number, so "-5" and "10.5"
        // give nothing.
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Capping at each digit keeps the value from overflowing on long input, while the loop
        // goes on to check the remaining characters.
        if (value > cap) value = cap;
    }
    return static_cast<int>(value);
}

// The one or two numbers between the first "(" and the ")" after it.
std::pair<std::optional<int>, std::optional<int>> ParenthesisedNumbers(std::string_view type, int cap) {
    const auto open = type.find('(');
    if (open == std::string_view::npos) return {};
    const auto close = type.find(')', open + 1);
    // An unclosed parenthesis counts as no numbers at all, and the callers fall back to their
    // defaults.
    if (close == std::string_view::npos) return {};
    const std::string_view inside = type.substr(open + 1, close - open - 1);
    const auto comma = inside.find(',');
    if (comma == std::string_view::npos) return {WholeNumber(inside, cap), std::nullopt};
    // "DECIMAL(10, 2)" gives 10 and 2; WholeNumber trims the blank after the comma.
    return {WholeNumber(inside.substr(0, comma), cap), WholeNumber(inside.substr(comma + 1), cap)};
}

// VARCHAR(20) gives 20, a plain VARCHAR 255 and VARCHAR(99999) the cap of 8192.
int TextSize(std::string_view type) {
    const auto size = ParenthesisedNumbers(type, kMaxTextSize).first;
    return size.value_or(kDefaultTextSize);
}

ColumnKind DecimalKind(std::string_view type) {
    // Far above the limits tested below, so a capped number is judged like the real one and p - s
    // cannot overflow.
    constexpr int kCap = 1 << 20;
    const auto [precision, scale] = ParenthesisedNumbers(type, kCap);
    const int p = precision.value_or(18);
    const int s = scale.value_or(0);
    // Whole numbers of up to 18 digits fit in 64 bits; a plain DECIMAL lands here through the
    // defaults.
    if (p <= 18 && s == 0) return ColumnKind::LargeInteger;
    // Fixed decimals count ten-thousandths in 64 bits, so 14 whole digits and 4 decimals, 18 in
    // all, are the limit. NUMERIC(10,2) has 8 whole digits and stays fixed; NUMERIC(20,4) has 16
    // and becomes wide.
    if (p - s > 14 || s > 4) return ColumnKind::WideDecimal;
    return ColumnKind::FixedDecimal;
}

ColumnKind KindFromStorage(StorageClass storage) {
    switch (storage) {
        case StorageClass::Integer:
            return ColumnKind::LargeInteger;
        case StorageClass::Float:
            return ColumnKind::Float;
        case StorageClass::Blob:
            return ColumnKind::Bytes;
        case StorageClass::Text:
        // A null first row, or no row, tells nothing about the column, so it is read as short
        // text.
        case StorageClass::Null:
            break;
    }
    return ColumnKind::ShortText;
}

}  // namespace

ColumnType ColumnTypeFromDeclared(std::string_view declaredType, StorageClass firstRowClass) {
    const std::string upper = UpperAscii(declaredType);
    ColumnType type;
    // Set first as the fallback; it stays when no prefix matches.
    type.kind = KindFromStorage(firstRowClass);
    for (const PrefixEntry& entry : kPrefixes) {
        // Searching from position 0 backwards tests the beginning of the text only, so a type name
        // further in does not count.
        if (upper.rfind(entry.prefix, 0) != 0) continue;
        type.kind = entry.what == Declared::Decimal ? DecimalKind(upper) : entry.kind;
        break;
    }
    // Covers the fallback as well: an unknown type FOO(30) whose first row holds text gets size
    // 30.
    if (type.kind == ColumnKind::ShortText || type.kind == ColumnKind::WideShortText) {
        type.size = TextSize(upper);
    }
    return type;
}

}  // namespace qb
