// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "store/ColumnKind.h"

namespace qb {

// Points in time are days since 1899-12-30, the fraction being the time of day.

// A text value: "year-month-day", "hours:minutes:seconds.fraction", or the two
// joined by one blank; parts left out count as 0. Throws Error with the
// invalid date or time message when the text names no existing day or time.
double DaysFromText(std::string_view text);

// "2024-03-05" for dates, "13:45:07" for times, both joined by a blank for
// date-times; ".123" follows the seconds when there are milliseconds.
std::string DaysAsText(double days, ColumnKind kind);

}  // namespace qb
