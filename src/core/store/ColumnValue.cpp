// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/ColumnValue.h"

#include "common/Error.h"
#include "store/DateTimeText.h"
#include "store/IntegerText.h"
#include "store/NumberText.h"

namespace qb {
namespace {

// Reads a stored value back as text or as a 32-bit integer, with the column's kind choosing the
// variant alternative to open. The value must therefore be kept as its kind demands, since
// std::get throws on another alternative. ValueAsInteger reads short texts through ValueAsText and
// then parses them.
bool IsShortText(ColumnKind kind) {
    return kind == ColumnKind::ShortText || kind == ColumnKind::WideShortText;
}

Error TypeConversionError(const Column& column) {
    return Error("Invalid type conversion to Integer in field " + column.name);
}

Error InvalidIntegerError(const std::string& text) { return Error("\"" + text + "\" is an invalid integer"); }

// Keeps the low 32 bits and drops the rest: 4294967301 becomes 5, and 3000000000 becomes
// -1294967296.
std::int32_t Low32(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

}  // namespace

std::string ValueAsText(const Value& value, const Column& column) {
    // A null holds no alternative that std::get could open below, so it has to leave here, as
    // empty text.
    if (std::holds_alternative<std::monostate>(value)) return {};
    switch (column.type.kind) {
        case ColumnKind::Boolean:
            return std::get<std::int64_t>(value) != 0 ? "True" : "False";
        case ColumnKind::Integer:
        case ColumnKind::LargeInteger:
        case ColumnKind::Word:
        case ColumnKind::SmallInteger:
            return std::to_string(std::get<std::int64_t>(value));
        case ColumnKind::Float:
            return FloatText(std::get<double>(value));
        case ColumnKind::FixedDecimal:
            return FixedText(std::get<std::int64_t>(value));
        case ColumnKind::DateTime:
        case ColumnKind::Date:
        case ColumnKind::Time:
            return DaysAsText(std::get<double>(value), column.type.kind);
        case ColumnKind::WideDecimal:
        case ColumnKind::ShortText:
        case ColumnKind::WideShortText:
        case ColumnKind::LongText:
        case ColumnKind::WideLongText:
        case ColumnKind::Bytes:
            // These kinds are kept as strings already and are returned unchanged.
            break;
    }
    return std::get<std::string>(value);
}

std::int32_t ValueAsInteger(const Value& value, const Column& column) {
    const ColumnKind kind = column.type.kind;
    // Comes before the null test, so a null short text goes to the parser as empty text instead of
    // becoming 0.
    if (IsShortText(kind)) {
        const std::string text = ValueAsText(value, column);
        const auto number = ParseIntegerText(text);
        if (!number) throw InvalidIntegerError(text);
        return *number;
    }
    // These kinds throw even for a null, because the column's kind is judged before its value.
    switch (kind) {
        case ColumnKind::DateTime:
        case ColumnKind::Date:
        case ColumnKind::Time:
        case ColumnKind::LongText:
        case ColumnKind::WideLongText:
        case ColumnKind::Bytes:
            throw TypeConversionError(column);
        default:
            break;
    }
    // From here on only numeric kinds remain, and their null reads as 0.
    if (std::holds_alternative<std::monostate>(value)) return 0;
    switch (kind) {
        case ColumnKind::Float:
            return RoundToLow32(std::get<double>(value));
        case ColumnKind::FixedDecimal:
            return FixedToInteger(std::get<std::int64_t>(value));
        case ColumnKind::WideDecimal:
            return DecimalToInteger(std::get<std::string>(value));
        default:
            // Reached by the integer kinds and Boolean. A new kind not kept as int64_t needs its
            // own case above, or std::get throws here.
            return Low32(std::get<std::int64_t>(value));
    }
}

}  // namespace qb
