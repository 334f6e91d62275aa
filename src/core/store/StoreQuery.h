// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/ColumnValue.h"
#include "store/SqliteHandles.h"

namespace qb {

class StoreConnection;

// A query on the store database with fixed statement lines. Open loads every
// row of the result at once; Next and the readings then work on memory only.
// Registers with its connection, which must outlive it.
class StoreQuery {
public:
    StoreQuery(std::string name, std::vector<std::string> lines, StoreConnection& connection);
    ~StoreQuery();
    StoreQuery(const StoreQuery&) = delete;
    StoreQuery& operator=(const StoreQuery&) = delete;

    // Runs the statement with the current parameter values and loads all its
    // rows; the first row becomes current. Connects and begins the
    // connection's transaction first when needed. Does nothing when open.
    // Throws Error with SQLite's message (or an invalid date or time message)
    // and is then closed.
    void Open();
    // Open for a caller that reads the named columns only: the values of the
    // others are not kept (nor their texts copied), and reading one of them
    // throws the Error of a column that is not there. Loads every row and
    // fails as Open does, a date or time that names no existing day in any
    // column included.
    void OpenKeeping(std::initializer_list<std::string_view> columns);
    // Releases the rows and the statement. Does nothing when closed.
    void Close() noexcept;
    bool Active() const noexcept { return active_; }

    // Gives the named parameter (":name" in the lines) a text value, used from
    // the next Open on. Throws Error when the lines have no such parameter.
    void SetParamText(std::string_view name, std::string value);

    std::int32_t RowCount() const noexcept;
    bool PastLast() const noexcept;
    void Next() noexcept;

    // The named column of the current row (the name compared without regard
    // to the case of a to z). Throw Error when there is no such column or the
    // value cannot be read so.
    std::string ReadText(std::string_view column) const;
    std::int32_t ReadInteger(std::string_view column) const;

    const std::string& Name() const noexcept { return name_; }

private:
    struct Parameter {
        std::string name;
        std::optional<std::string> value;
    };

    // A column that the readings may name; its value's place in a row is
    // its place among them.
    struct Readable {
        std::string upperName;
        std::size_t column;
    };
    // What the load does with a column's values.
    enum class Take { Keep, CheckOnly, Skip };

    void Load(const std::vector<std::string>* kept);
    StatementHandle Prepare(sqlite3* db) const;
    void Bind(sqlite3* db, sqlite3_stmt* statement) const;
    void TakeColumns(sqlite3_stmt* statement, bool haveRow, const std::vector<std::string>* kept);
    void TakeRow(sqlite3_stmt* statement, std::vector<Value>& values) const;
    std::size_t ReadableSlot(std::string_view column) const;
    const Value& CurrentValue(std::size_t slot) const;

    std::string name_;
    std::string sql_;                     // positional "?" in place of ":name"
    std::vector<std::size_t> positions_;  // parameter index of each "?"
    std::vector<Parameter> parameters_;
    StoreConnection& connection_;

    bool active_ = false;
    StatementHandle statement_;
    std::vector<Column> columns_;
    std::vector<Take> takes_;         // one for each column
    std::vector<Readable> readable_;  // a few, so a search by name beats a hash
    std::vector<Value> values_;       // row after row, the readable columns of each
    std::size_t rowCount_ = 0;
    std::size_t current_ = 0;
    bool pastLast_ = true;
};

}  // namespace qb
