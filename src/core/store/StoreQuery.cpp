// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StoreQuery.h"

#include <algorithm>

#include "common/AsciiCase.h"
#include "common/Error.h"
#include "store/SqliteCheck.h"
#include "store/SqliteValue.h"
#include "store/StoreConnection.h"

namespace qb {
namespace {

// Runs a fixed statement and holds its whole result in memory. The constructor rewrites named
// parameters to positional ones once; Load then gets a database with a begun transaction from the
// connection, prepares, binds, steps through every row and sets active_ last. Rows lie end to end
// in values_ with only the readable columns, so a reading finds its slot by name and computes the
// place from current_. Parameter values survive Close, but Open does nothing on an open query, so
// a new value takes effect only after Close and Open.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Each line followed by CR LF, then every character of code 32 or below cut
// off the end.
std::string StatementText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.pop_back();
    return text;
}

// The cast needs StorageClass to use the same numbers as SQLite's type codes.
StorageClass StorageOf(sqlite3_stmt* statement, int index) {
    return static_cast<StorageClass>(sqlite3_column_type(statement, index));
}

// A date or time value fails when it is taken, so it is taken even when it
// is not kept.
bool FailsWhenTaken(ColumnKind kind) {
    return kind == ColumnKind::DateTime || kind == ColumnKind::Date || kind == ColumnKind::Time;
}

}  // namespace

StoreQuery::StoreQuery(std::string name, std::vector<std::string> lines, StoreConnection& connection)
    : name_(std::move(name)), connection_(connection) {
    // Parameter references become positional parameters, so that a value is
    // only ever bound and never becomes SQL text. Quoted parts are copied as
    // they stand.
    const std::string text = StatementText(lines);
    // The quote character that is open, or 0 outside quotes. A doubled quote closes and reopens at
    // once, so the text after it still counts as quoted.
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ':' && i + 1 < text.size() && IsNameChar(text[i + 1])) {
            std::size_t end = i + 1;
            while (end < text.size() && IsNameChar(text[end])) ++end;
            const std::string parameter = UpperAscii(text.substr(i + 1, end - i - 1));
            // Repeated references share one parameter whatever their case, while each adds its own
            // position: ":A = :a" gives one parameter and positions 0, 0.
            auto found = std::find_if(parameters_.begin(), parameters_.end(),
                                      [&](const Parameter& p) { return UpperAscii(p.name) == parameter; });
            if (found == parameters_.end()) {
                parameters_.push_back({text.substr(i + 1, end - i - 1), std::nullopt});
                found = parameters_.end() - 1;
            }
            positions_.push_back(static_cast<std::size_t>(found - parameters_.begin()));
            sql_ += '?';
            i = end - 1;
            continue;
        }
        sql_ += c;
    }
    // Comes last, so an exception earlier in the constructor leaves the connection no pointer to a
    // dead query.
    connection_.Register(this);
}

// The connection closes its queries through raw pointers, so this one must be removed before the
// object goes.
StoreQuery::~StoreQuery() {
    Close();
    connection_.Unregister(this);
}

void StoreQuery::SetParamText(std::string_view name, std::string value) {
    const std::string wanted = UpperAscii(name);
    for (Parameter& parameter : parameters_) {
        if (UpperAscii(parameter.name) == wanted) {
            parameter.value = std::move(value);
            return;
        }
    }
    throw Error(name_ + " : Parameter \"" + std::string(name) + "\" not found");
}

StatementHandle StoreQuery::Prepare(sqlite3* db) const {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql_.c_str(), static_cast<int>(sql_.size()), &raw, nullptr);
    StatementHandle statement(raw);
    Check(rc, db);
    // SQLite reports success with a null statement when the text is empty or only a comment.
    if (!statement) throw Error("not an SQL statement");
    return statement;
}

// SQLite numbers parameters from 1. One that was never given a value is bound as NULL;
// SQLITE_TRANSIENT makes SQLite copy the text, so the parameter may change afterwards.
void StoreQuery::Bind(sqlite3* db, sqlite3_stmt* statement) const {
    for (std::size_t k = 0; k < positions_.size(); ++k) {
        const auto& value = parameters_[positions_[k]].value;
        const int index = static_cast<int>(k + 1);
        Check(value ? sqlite3_bind_text64(statement, index, value->data(), value->size(), SQLITE_TRANSIENT,
                                          SQLITE_UTF8)
                    : sqlite3_bind_null(statement, index),
              db);
    }
}

// Every column of the statement, and which of them the readings may name:
// all of them, or those in `kept` (upper-cased) only.
void StoreQuery::TakeColumns(sqlite3_stmt* statement, bool haveRow, const std::vector<std::string>* kept) {
    const int count = sqlite3_column_count(statement);
    columns_.clear();
    takes_.clear();
    readable_.clear();
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(statement, i);
        const char* declared = sqlite3_column_decltype(statement, i);
        Column column;
        column.name = name ? name : "";
        // The storage class comes from the first row, so the first step must precede this call;
        // the resulting type then serves every row.
        column.type = ColumnTypeFromDeclared(declared ? declared : "",
                                             haveRow ? StorageOf(statement, i) : StorageClass::Null);
        std::string upper = UpperAscii(column.name);
        const bool keep = !kept || std::find(kept->begin(), kept->end(), upper) != kept->end();
        if (keep) {
            // The size before the push below is this column's own index.
            readable_.push_back({std::move(upper), columns_.size()});
            takes_.push_back(Take::Keep);
        } else {
            takes_.push_back(FailsWhenTaken(column.type.kind) ? Take::CheckOnly : Take::Skip);
        }
        columns_.push_back(std::move(column));
    }
}

void StoreQuery::TakeRow(sqlite3_stmt* statement, std::vector<Value>& values) const {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (takes_[i] == Take::Skip) continue;
        Value value = TakeValue(statement, static_cast<int>(i), columns_[i].type);
        if (takes_[i] == Take::Keep) values.push_back(std::move(value));
    }
}

void StoreQuery::Open() { Load(nullptr); }

void StoreQuery::OpenKeeping(std::initializer_list<std::string_view> columns) {
    std::vector<std::string> kept;
    for (std::string_view column : columns) kept.push_back(UpperAscii(column));
    Load(&kept);
}

// Gathers the rows in local variables: if a step or a value throws, active_ stays false and the
// readings refuse to answer, even though TakeColumns has already changed the column lists.
void StoreQuery::Load(const std::vector<std::string>* kept) {
    if (active_) return;
    sqlite3* db = connection_.PrepareForQuery();
    StatementHandle statement = Prepare(db);
    Bind(db, statement.get());

    bool haveRow = CheckStep(sqlite3_step(statement.get()), db);
    TakeColumns(statement.get(), haveRow, kept);

    std::vector<Value> values;
    std::size_t rows = 0;
    for (; haveRow; haveRow = CheckStep(sqlite3_step(statement.get()), db), ++rows) {
        TakeRow(statement.get(), values);
    }

    statement_ = std::move(statement);
    values_ = std::move(values);
    rowCount_ = rows;
    current_ = 0;
    pastLast_ = rows == 0;
    active_ = true;
}

// StoreConnection::Disconnect relies on the statement being finalized here, since sqlite3_close
// refuses a connection that still has one.
void StoreQuery::Close() noexcept {
    if (!active_) return;
    active_ = false;
    statement_.reset();
    columns_.clear();
    takes_.clear();
    readable_.clear();
    // The swap gives the memory back, whereas clear would keep the capacity.
    std::vector<Value>().swap(values_);
    rowCount_ = 0;
    current_ = 0;
    pastLast_ = true;
}

std::int32_t StoreQuery::RowCount() const noexcept { return static_cast<std::int32_t>(rowCount_); }

bool StoreQuery::PastLast() const noexcept { return pastLast_; }

// Past the end current_ stays on the last row, so readings go on giving that row's values.
void StoreQuery::Next() noexcept {
    if (pastLast_) return;
    if (current_ + 1 < rowCount_) {
        ++current_;
    } else {
        pastLast_ = true;
    }
}

std::size_t StoreQuery::ReadableSlot(std::string_view column) const {
    if (!active_) throw Error(name_ + " : Operation cannot be performed on an inactive dataset");
    for (std::size_t slot = 0; slot < readable_.size(); ++slot) {
        if (IsUpperAsciiOf(readable_[slot].upperName, column)) return slot;
    }
    throw Error(name_ + " : Field not found : \"" + std::string(column) + "\"");
}

const Value& StoreQuery::CurrentValue(std::size_t slot) const {
    static const Value kNull;  // a query without rows reads NULL in every column
    if (rowCount_ == 0) return kNull;
    // Needs a slot from ReadableSlot. With 3 readable columns, slot 1 of row 2 (counted from 0)
    // lies at 2 * 3 + 1 = 7.
    return values_[current_ * readable_.size() + slot];
}

std::string StoreQuery::ReadText(std::string_view column) const {
    const std::size_t slot = ReadableSlot(column);
    // The slot counts readable columns only, while columns_ holds them all, hence the second
    // lookup for the type.
    return ValueAsText(CurrentValue(slot), columns_[readable_[slot].column]);
}

std::int32_t StoreQuery::ReadInteger(std::string_view column) const {
    const std::size_t slot = ReadableSlot(column);
    return ValueAsInteger(CurrentValue(slot), columns_[readable_[slot].column]);
}

}  // namespace qb
