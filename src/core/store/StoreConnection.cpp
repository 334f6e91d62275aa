// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StoreConnection.h"

#include <algorithm>

#include "common/Error.h"
#include "store/SqliteCheck.h"
#include "store/StoreQuery.h"

namespace qb {
namespace {

// Runs a statement with sqlite3_exec; on failure throws the error text that
// sqlite3_exec returns.
void Execute(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return;
    std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    throw Error(std::move(text));
}

}  // namespace

StoreConnection::StoreConnection(std::string name, StoreTransaction& transaction)
    : name_(std::move(name)), transaction_(transaction) {}

StoreConnection::~StoreConnection() { Release(); }

void StoreConnection::Release() noexcept {
    CloseQueries();
    if (db_ && transaction_.active_) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    transaction_.active_ = false;
    db_.reset();
}

void StoreConnection::Connect(const std::string& path, Access access) {
    path_ = path;
    access_ = access;
    if (db_) return;
    sqlite3* raw = nullptr;
    // Without SQLITE_OPEN_CREATE: a folder without Containers.db (the IM
    // folder named instead of a store, say) must not get an empty one.
    // Without SQLite's own locking of the connection: a connection is used by
    // one thread at a time, and the locks were a sixth of a query's cost
    // (two for every value read).
    const int flags =
        (access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    DatabaseHandle db(raw);
    Check(rc, raw, name_ + " : ");
    db_ = std::move(db);
    transaction_.active_ = false;
}

void StoreConnection::Disconnect() {
    if (!db_) return;
    CloseQueries();
    if (transaction_.active_) {
        Execute(db_.get(), "ROLLBACK");
        transaction_.active_ = false;
    }
    Check(sqlite3_close(db_.get()), db_.get(), name_ + " : ");
    (void)db_.release();  // sqlite3_close has freed it
}

sqlite3* StoreConnection::PrepareForQuery() {
    if (!db_) Connect(path_, access_);
    if (!transaction_.active_) {
        Execute(db_.get(), "BEGIN");
        transaction_.active_ = true;
    }
    return db_.get();
}

void StoreConnection::Register(StoreQuery* query) { queries_.push_back(query); }

void StoreConnection::Unregister(StoreQuery* query) noexcept {
    queries_.erase(std::remove(queries_.begin(), queries_.end(), query), queries_.end());
}

void StoreConnection::CloseQueries() noexcept {
    for (StoreQuery* query : queries_) query->Close();
}

}  // namespace qb
