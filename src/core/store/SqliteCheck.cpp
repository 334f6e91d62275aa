// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SqliteCheck.h"

#include <string>

#include "common/Error.h"

namespace qb {

// Turns SQLite result codes into exceptions, or into a row or no-row answer for steps.
void Check(int rc, sqlite3* db, std::string_view prefix) {
    if (rc == SQLITE_OK) return;
    throw Error(std::string(prefix) + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

bool CheckStep(int rc, sqlite3* db) {
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Check accepts SQLITE_OK silently, so a step returning it is passed on as an error.
    Check(rc == SQLITE_OK ? SQLITE_ERROR : rc, db);
    return false;
}

}  // namespace qb
