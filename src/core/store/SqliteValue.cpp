// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SqliteValue.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "store/DateTimeText.h"
#include "store/NumberText.h"
#include "store/Utf16.h"

namespace qb {
namespace {

// Reads one result column of the current row and turns it into the Value that the column's kind
// asks for. TakeValue settles NULL first, then uses SQLite's numeric conversions directly or calls
// a helper for text, blobs and points in time. The helpers fetch the pointer before the byte
// count, because the fetch may convert the value and the count must describe the converted form.
// SQLite owns that memory, so texts and blobs are copied before the statement moves on.
std::string_view TextBytes(sqlite3_stmt* statement, int index) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
    const int bytes = sqlite3_column_bytes(statement, index);
    return text ? std::string_view(text, static_cast<std::size_t>(bytes)) : std::string_view{};
}

// The first `size` bytes, up to the first NUL.
std::string ShortText(sqlite3_stmt* statement, int index, int size) {
    // The size counts bytes here, whereas WideText counts UTF-16 units.
    std::string_view text = TextBytes(statement, index);
    text = text.substr(0, static_cast<std::size_t>(size));
    return std::string(text.substr(0, text.find('\0')));
}

// Only short texts are cut, at `size` units and at the first NUL; long ones are converted whole
// and ignore `size`.
std::string WideText(sqlite3_stmt* statement, int index, bool shortText, int size) {
    const auto* units = static_cast<const char16_t*>(sqlite3_column_text16(statement, index));
    std::size_t count = static_cast<std::size_t>(sqlite3_column_bytes16(statement, index)) / 2;
    if (!units) return {};
    if (shortText) {
        count = std::min(count, static_cast<std::size_t>(size));
        count = static_cast<std::size_t>(std::find(units, units + count, u'\0') - units);
    }
    return Utf8FromUtf16(units, count);
}

std::string BlobBytes(sqlite3_stmt* statement, int index) {
    const auto* blob = static_cast<const char*>(sqlite3_column_blob(statement, index));
    const int bytes = sqlite3_column_bytes(statement, index);
    // SQLite gives a null pointer for a zero-length blob, which becomes an empty string.
    return blob ? std::string(blob, static_cast<std::size_t>(bytes)) : std::string{};
}

// A stored number already counts days and is used as it stands; other storage is parsed as text,
// which can throw.
double PointInTime(sqlite3_stmt* statement, int index) {
    const int storage = sqlite3_column_type(statement, index);
    if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) return sqlite3_column_double(statement, index);
    return DaysFromText(TextBytes(statement, index));
}

}  // namespace

Value TakeValue(sqlite3_stmt* statement, int index, const ColumnType& type) {
    // Asked before any conversion, since SQLite leaves the reported type undefined after one.
    // Without this test the numeric conversions would turn NULL into 0.
    if (sqlite3_column_type(statement, index) == SQLITE_NULL) return std::monostate{};
    switch (type.kind) {
        case ColumnKind::Integer:
            return std::int64_t{sqlite3_column_int(statement, index)};
        case ColumnKind::SmallInteger:
            // Keeps the low 16 bits as signed: 40000 becomes -25536.
            return std::int64_t{static_cast<std::int16_t>(sqlite3_column_int(statement, index))};
        case ColumnKind::Word:
            return std::int64_t{static_cast<std::uint16_t>(sqlite3_column_int(statement, index))};
        case ColumnKind::LargeInteger:
            return std::int64_t{sqlite3_column_int64(statement, index)};
        case ColumnKind::Boolean:
            // The integer conversion comes first, so a stored 0.5 is truncated to 0 and reads as
            // false.
            return std::int64_t{sqlite3_column_int(statement, index) != 0};
        case ColumnKind::Float:
            return sqlite3_column_double(statement, index);
        case ColumnKind::FixedDecimal:
            return FixedFromDouble(sqlite3_column_double(statement, index));
        case ColumnKind::WideDecimal:
            return CanonicalDecimal(TextBytes(statement, index));
        case ColumnKind::DateTime:
        case ColumnKind::Date:
        case ColumnKind::Time:
            return PointInTime(statement, index);
        case ColumnKind::ShortText:
            return ShortText(statement, index, type.size);
        case ColumnKind::WideShortText:
            return WideText(statement, index, true, type.size);
        case ColumnKind::LongText:
            return std::string(TextBytes(statement, index));
        case ColumnKind::WideLongText:
            return WideText(statement, index, false, 0);
        case ColumnKind::Bytes:
            break;
    }
    return BlobBytes(statement, index);
}

}  // namespace qb
