// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/DateTimeText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "common/Error.h"
#include "store/NumberText.h"

namespace qb {
namespace {

// Converts between date or time text and a double that counts days from 1899-12-30, with the time
// of day as the fraction. DaysFromText splits the text and adds what DateDays and TimeFraction
// make of the halves. DaysAsText goes back through whole milliseconds and CivilFromDays. Both
// directions bridge to the 1970 day count with kEpochShift, so they must keep using the same
// shift.
constexpr std::int64_t kMsPerDay = 86400000;
// 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t kEpochShift = -25569;
// Days of 0001-01-01 and 9999-12-31 from 1899-12-30.
constexpr double kFirstDay = -693593;
// Used as an exclusive bound: 9999-12-31 is day 2958465, and its hours still lie below this value.
constexpr double kLastDay = 2958466;

struct CivilDate {
    int year, month, day;
};

// Howard Hinnant's days_from_civil / civil_from_days, on 1970-01-01.
std::int64_t DaysFromCivil(CivilDate date) {
    // Years are counted from March, which puts the leap day at the end: 1970-01-01 has y 1969, era
    // 4, yoe 369 and doy 306, and comes out as 0.
    const int y = date.year - (date.month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int mp = (date.month + 9) % 12;
    // (153 * mp + 2) / 5 is the number of days before month mp, with March as 0: April, mp 1,
    // gives 31.
    const int doy = (153 * mp + 2) / 5 + date.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

CivilDate CivilFromDays(std::int64_t z) {
    z += 719468;
    // Division truncates toward zero, so negative days are shifted first to get the era below.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = static_cast<int>(z - era * 146097);
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int day = doy - (153 * mp + 2) / 5 + 1;
    // mp 0 to 9 are March to December; 10 and 11 are January and February, which belong to the
    // next calendar year.
    const int month = mp < 10 ? mp + 3 : mp - 9;
    const int year = static_cast<int>(yoe + era * 400) + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, as it indexes the table.
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// The leading digits of a part, capped so that nonsense stays a plain int.
int PartNumber(std::string_view part) {
    int value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        // The cap lies beyond every range tested by the callers, so an overlong number is still
        // refused.
        if (value > 99999) return 99999;
    }
    return value;
}

// The next part before `separator`, removed from `text`.
std::string_view TakePart(std::string_view& text, char separator) {
    const auto at = text.find(separator);
    const std::string_view part = text.substr(0, at);
    // Without a separator the part is the whole text and nothing is left, so the parts after it
    // read as 0.
    text = at == std::string_view::npos ? std::string_view{} : text.substr(at + 1);
    return part;
}

// Digits after the point are a fraction of a second, kept to milliseconds.
int Milliseconds(std::string_view digits) {
    int ms = 0;
    for (int k = 0; k < 3; ++k) {
        // Missing digits count as 0 and digits past the third are dropped: "5" gives 500 and
        // "1234" gives 123.
        const char c = k < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(k)] : '0';
        ms = ms * 10 + ((c >= '0' && c <= '9') ? c - '0' : 0);
    }
    return ms;
}

double DateDays(std::string_view text) {
    const int year = PartNumber(TakePart(text, '-'));
    const int month = PartNumber(TakePart(text, '-'));
    const int day = PartNumber(text);
    // The month is tested before DaysInMonth is called with it. A missing month or day reads as 0
    // and is refused here.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        throw Error(std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) +
                    " is not a valid date specification");
    }
    // 1899-12-30 is -25569 from 1970, so subtracting the shift gives 0; 1970-01-01 gives 25569.
    return static_cast<double>(DaysFromCivil({year, month, day}) - kEpochShift);
}

double TimeFraction(std::string_view text) {
    const int hours = PartNumber(TakePart(text, ':'));
    const int minutes = PartNumber(TakePart(text, ':'));
    // Cutting at the point leaves only the fraction's digits in text for Milliseconds. Seconds may
    // be missing: "12:30" reads as 12:30:00.
    const int seconds = PartNumber(TakePart(text, '.'));
    const int ms = Milliseconds(text);
    if (hours > 23 || minutes > 59 || seconds > 59) {
        throw Error(std::to_string(hours) + ":" + std::to_string(minutes) + ":" + std::to_string(seconds) +
                    "." + std::to_string(ms) + " is not a valid time specification");
    }
    const std::int64_t total = ((hours * 60LL + minutes) * 60 + seconds) * 1000 + ms;
    // 06:00:00 is 21600000 ms, a quarter of the day, hence 0.25.
    return static_cast<double>(total) / kMsPerDay;
}

std::string Format(const char* pattern, int a, int b, int c) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c);
    return buffer;
}

}  // namespace

double DaysFromText(std::string_view text) {
    const auto blank = text.find(' ');
    if (blank != std::string_view::npos) {
        return DateDays(text.substr(0, blank)) + TimeFraction(text.substr(blank + 1));
    }
    // A time alone has no date to add, so it falls on day 0.
    if (text.find(':') != std::string_view::npos) return TimeFraction(text);
    return DateDays(text);
}

std::string DaysAsText(double days, ColumnKind kind) {
    // Written as a negated range so that NaN, which fails both comparisons, also goes out as a
    // plain number.
    if (!(days >= kFirstDay && days < kLastDay)) return FloatText(days);
    // Rounding to whole milliseconds before the split lets a time just short of midnight carry
    // into the next day.
    const auto totalMs = static_cast<std::int64_t>(std::llround(days * kMsPerDay));
    std::int64_t wholeDays = totalMs / kMsPerDay;
    std::int64_t msOfDay = totalMs % kMsPerDay;
    // Before day 0 the remainder is negative: -0.25 gives -21600000 ms, which becomes 18:00 on day
    // -1, 1899-12-29. This matches DaysFromText, where that date and time add up to -1 + 0.75.
    if (msOfDay < 0) {
        msOfDay += kMsPerDay;
        wholeDays -= 1;
    }
    const CivilDate date = CivilFromDays(wholeDays + kEpochShift);
    const int seconds = static_cast<int>(msOfDay / 1000);
    std::string time = Format("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    // Milliseconds appear only when they are not zero; the two zeros fill arguments that this
    // pattern does not use.
    if (msOfDay % 1000 != 0) time += Format(".%03d", static_cast<int>(msOfDay % 1000), 0, 0);
    const std::string day = Format("%04d-%02d-%02d", date.year, date.month, date.day);
    if (kind == ColumnKind::Date) return day;
    if (kind == ColumnKind::Time) return time;
    return day + " " + time;
}

}  // namespace qb
