// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sqlite3.h>

#include "store/ColumnValue.h"

namespace qb {

// The value of result column `index` in the statement's current row, taken
// through SQLite's own conversions as the column's kind says. Throws Error
// for a date or time text that names no existing day or time.
Value TakeValue(sqlite3_stmt* statement, int index, const ColumnType& type);

}  // namespace qb
