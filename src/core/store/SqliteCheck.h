// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sqlite3.h>

#include <string_view>

namespace qb {

// Throws Error with `prefix` and SQLite's message for `db` (its message for
// `rc` when there is no database) unless `rc` is SQLITE_OK.
void Check(int rc, sqlite3* db, std::string_view prefix = {});

// For sqlite3_step: true for a row, false at the end of the result; throws
// as Check for anything else.
bool CheckStep(int rc, sqlite3* db);

}  // namespace qb
