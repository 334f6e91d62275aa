// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "store/SqliteHandles.h"

namespace qb {

class StoreQuery;

// The connection's one transaction: begun with "BEGIN" by the first query that
// opens on the open connection, ended only by "ROLLBACK" when it disconnects.
class StoreTransaction {
public:
    bool Active() const noexcept { return active_; }

private:
    friend class StoreConnection;
    bool active_ = false;
};

// The store database connection. Its queries register themselves with it, so
// that Disconnect can close them. Not copyable; must outlive its queries'
// use of it, and its transaction must outlive it. One thread at a time may
// use it and its queries: SQLite does not lock it.
class StoreConnection {
public:
    StoreConnection(std::string name, StoreTransaction& transaction);
    ~StoreConnection();
    StoreConnection(const StoreConnection&) = delete;
    StoreConnection& operator=(const StoreConnection&) = delete;

    enum class Access {
        ReadWrite,  // the run's: for reading and writing where the file allows it
        ReadOnly,   // for a look at a store before it is converted
    };

    // Opens the database at `path`, given to SQLite unchanged. Never creates
    // it: nothing may appear in a folder that a person names as a store, and
    // a missing file fails as a missing folder does. Does nothing when open.
    // Throws Error "<name> : <SQLite message>" ("sqlIncrMDB : unable to open
    // database file") when SQLite cannot open it, leaving the connection
    // closed.
    void Connect(const std::string& path, Access access = Access::ReadWrite);

    // Closes every open query, rolls the transaction back and closes the
    // database. Does nothing when closed. Throws Error with SQLite's message.
    void Disconnect();

    // Closes everything like Disconnect, ignoring every failure: for the
    // paths on which an error is already on its way.
    void Release() noexcept;

    bool Connected() const noexcept { return db_ != nullptr; }
    const std::string& Name() const noexcept { return name_; }
    const StoreTransaction& Transaction() const noexcept { return transaction_; }

private:
    friend class StoreQuery;
    // For StoreQuery::Open: connects with the last path when closed, then
    // begins the transaction when it is not active.
    sqlite3* PrepareForQuery();
    void Register(StoreQuery* query);
    void Unregister(StoreQuery* query) noexcept;
    void CloseQueries() noexcept;

    std::string name_;
    StoreTransaction& transaction_;
    std::string path_;
    Access access_ = Access::ReadWrite;
    DatabaseHandle db_;
    std::vector<StoreQuery*> queries_;
};

}  // namespace qb
