// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "convert/MailDate.h"

namespace qb {

void PrintTo(const MailDate& date, std::ostream* out) {
    *out << date.seconds << " s, zone " << date.zoneMinutes << " min";
}

namespace {

using namespace std::string_literals;

// The expected date from its instant as UTC text "2024-03-05 12:45:07", so
// that a table reads as the dates it means.
MailDate Utc(const char* text, int zoneMinutes) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    EXPECT_EQ(std::sscanf(text, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second), 6)
        << text;
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    const std::int64_t days = std::chrono::sys_days{date}.time_since_epoch().count();
    return {days * 86400 + hour * 3600 + minute * 60 + second, zoneMinutes};
}

constexpr std::nullopt_t kNoDate = std::nullopt;

struct DateCase {
    std::string text;
    std::optional<MailDate> expected;
};

void ExpectParses(const std::vector<DateCase>& table) {
    for (const DateCase& c : table) EXPECT_EQ(ParseMailDate(c.text), c.expected) << "Date: " << c.text;
}

TEST(ParseMailDateTest, FormsOfTodaysPrograms) {
    ExpectParses({
        // Thunderbird, Outlook, Apple Mail, Gmail
        {"Tue, 5 Mar 2024 13:45:07 +0100", Utc("2024-03-05 12:45:07", 60)},
        // Postfix and sendmail, when they add the field
        {"Tue,  5 Mar 2024 13:45:07 +0100 (CET)", Utc("2024-03-05 12:45:07", 60)},
        // Exchange Online
        {"Tue, 05 Mar 2024 12:45:07 +0000", Utc("2024-03-05 12:45:07", 0)},
        // Outlook with the zone's Windows name
        {"Tue, 5 Mar 2024 07:45:07 -0500 (Eastern Standard Time)", Utc("2024-03-05 12:45:07", -300)},
        // mailing-list software that repeats the zone
        {"Tue, 5 Mar 2024 04:45:07 -0800 (PST)", Utc("2024-03-05 12:45:07", -480)},
        // zones of half and three quarters of an hour, and the farthest ones
        {"Tue, 5 Mar 2024 18:15:07 +0530", Utc("2024-03-05 12:45:07", 330)},
        {"Tue, 5 Mar 2024 08:15:07 -0430", Utc("2024-03-05 12:45:07", -270)},
        {"Wed, 6 Mar 2024 02:30:07 +1345", Utc("2024-03-05 12:45:07", 825)},
        {"Wed, 6 Mar 2024 02:45:07 +1400", Utc("2024-03-05 12:45:07", 840)},
        {"Tue, 5 Mar 2024 00:45:07 -1200", Utc("2024-03-05 12:45:07", -720)},
        // the zone carries the instant into the year before
        {"Sat, 1 Jan 2000 00:30:00 +0100", Utc("1999-12-31 23:30:00", 60)},
    });
}

TEST(ParseMailDateTest, ObsoleteAndBrokenForms) {
    ExpectParses({
        // Eudora and the mailing lists of the nineties: zone names
        {"Tue, 5 Mar 1996 08:45:07 EST", Utc("1996-03-05 13:45:07", -300)},
        {"Fri, 5 Jul 1996 09:45:07 EDT", Utc("1996-07-05 13:45:07", -240)},
        {"Tue, 5 Mar 1996 07:45:07 CST", Utc("1996-03-05 13:45:07", -360)},
        {"Fri, 5 Jul 1996 08:45:07 CDT", Utc("1996-07-05 13:45:07", -300)},
        {"Tue, 5 Mar 1996 06:45:07 MST", Utc("1996-03-05 13:45:07", -420)},
        {"Fri, 5 Jul 1996 07:45:07 MDT", Utc("1996-07-05 13:45:07", -360)},
        {"Tue, 5 Mar 1996 05:45:07 PST", Utc("1996-03-05 13:45:07", -480)},
        {"Fri, 5 Jul 1996 06:45:07 pdt", Utc("1996-07-05 13:45:07", -420)},
        {"Tue, 5 Mar 1996 13:45:07 GMT", Utc("1996-03-05 13:45:07", 0)},
        {"Tue, 5 Mar 1996 13:45:07 UT", Utc("1996-03-05 13:45:07", 0)},
        {"Tue, 5 Mar 1996 13:45:07 UTC", Utc("1996-03-05 13:45:07", 0)},
        // military letters: UTC whatever RFC 822 said (A was +0100, N -0100);
        // J is none, a zone name not known, UTC as well
        {"Tue, 5 Mar 1996 13:45:07 Z", Utc("1996-03-05 13:45:07", 0)},
        {"Tue, 5 Mar 1996 13:45:07 A", Utc("1996-03-05 13:45:07", 0)},
        {"Tue, 5 Mar 1996 13:45:07 n", Utc("1996-03-05 13:45:07", 0)},
        {"Tue, 5 Mar 1996 13:45:07 J", Utc("1996-03-05 13:45:07", 0)},
        // other zone names (CET: is it +0100? BST: British or Bangladesh?)
        {"Tue, 5 Mar 2024 13:45:07 CET", Utc("2024-03-05 13:45:07", 0)},
        // no zone, no seconds, both
        {"Tue, 5 Mar 1996 13:45:07", Utc("1996-03-05 13:45:07", 0)},
        {"Tue, 5 Mar 1996 13:45 -0500", Utc("1996-03-05 18:45:00", -300)},
        {"Tue, 5 Mar 1996 13:45", Utc("1996-03-05 13:45:00", 0)},
        // CompuServe and old Pegasus Mail: no day name, two-digit years
        {"05 Mar 96 13:45:07 EST", Utc("1996-03-05 18:45:07", -300)},
        {"5 Mar 1996 13:45:07 -0500", Utc("1996-03-05 18:45:07", -300)},
        // a day name that disagrees with the date, or has no comma
        {"Mon, 5 Mar 2024 13:45:07 +0100", Utc("2024-03-05 12:45:07", 60)},
        {"Tue 5 Mar 2024 13:45:07 +0100", Utc("2024-03-05 12:45:07", 60)},
        // names in any case and in full
        {"TUE, 05 MAR 2024 13:45:07 GMT", Utc("2024-03-05 13:45:07", 0)},
        {"tue, 5 mar 2024 13:45:07 +0100", Utc("2024-03-05 12:45:07", 60)},
        {"Tuesday, 5 March 2024 13:45:07 +0100", Utc("2024-03-05 12:45:07", 60)},
        // Pegasus Mail and Mercury, and Java's date format for a zone it
        // has no name for
        {"Tue, 5 Mar 1996 13:45:07 GMT+1200", Utc("1996-03-05 01:45:07", 720)},
        {"Tue, 5 Mar 2024 13:45:07 GMT+01:00", Utc("2024-03-05 12:45:07", 60)},
        {"Tue, 5 Mar 2024 13:45:07 +01:00", Utc("2024-03-05 12:45:07", 60)},
        // web forms: a one-digit hour, a 12-hour clock
        {"Tue, 5 Mar 1996 9:05:07 -0500", Utc("1996-03-05 14:05:07", -300)},
        {"Tue, 5 Mar 2024 1:45:07 PM +0100", Utc("2024-03-05 12:45:07", 60)},
        {"Tue, 5 Mar 2024 12:15:00 AM +0000", Utc("2024-03-05 00:15:00", 0)},
        {"Tue, 5 Mar 2024 12:15:00 pm +0000", Utc("2024-03-05 12:15:00", 0)},
        // the asctime form of old Unix mailers, and IMAP's own
        {"Tue Mar  5 13:45:07 2024", Utc("2024-03-05 13:45:07", 0)},
        {"Tue Mar 5 13:45:07 2024 -0500", Utc("2024-03-05 18:45:07", -300)},
        {" 5-Mar-2024 13:45:07 +0100", Utc("2024-03-05 12:45:07", 60)},
        {"05-MAR-1996 13:45:07 -0500", Utc("1996-03-05 18:45:07", -300)},
        // whatever follows a complete date
        {"Tue, 5 Mar 2024 13:45:07 +0100 +0200", Utc("2024-03-05 12:45:07", 60)},
        {"Tue, 5 Mar 2024 13:45:07 +0000 GMT", Utc("2024-03-05 13:45:07", 0)},
        {"Tue, 5 Mar 2024 13:45:07 +0100; garbage \xff", Utc("2024-03-05 12:45:07", 60)},
        // a zone without its sign is not one
        {"Tue, 5 Mar 2024 13:45:07 0100", Utc("2024-03-05 13:45:07", 0)},
    });
}

TEST(ParseMailDateTest, YearsOfTwoAndThreeDigits) {
    ExpectParses({
        {"Tue, 5 Mar 96 13:45:07 +0000", Utc("1996-03-05 13:45:07", 0)},
        {"Sun, 5 Mar 00 13:45:07 +0000", Utc("2000-03-05 13:45:07", 0)},
        {"Sun, 5 Mar 49 13:45:07 +0000", Utc("2049-03-05 13:45:07", 0)},
        {"Sun, 5 Mar 50 13:45:07 +0000", Utc("1950-03-05 13:45:07", 0)},
        // 1900 + tm_year, the mailers of the year 2000
        {"Sun, 5 Mar 100 13:45:07 +0000", Utc("2000-03-05 13:45:07", 0)},
        {"Mon, 5 Mar 101 13:45:07 +0000", Utc("2001-03-05 13:45:07", 0)},
        {"Fri, 5 Mar 099 13:45:07 +0000", Utc("1999-03-05 13:45:07", 0)},
        // "19" followed by tm_year, their other mistake
        {"Sun, 5 Mar 19100 13:45:07 +0000", kNoDate},
        {"Sun, 5 Mar 0 13:45:07 +0000", kNoDate},
    });
}

TEST(ParseMailDateTest, BlanksCommentsAndFolding) {
    ExpectParses({
        {"  Tue,\t 5   Mar  2024  13:45:07   +0100  ", Utc("2024-03-05 12:45:07", 60)},
        {"Tue, 5 Mar 2024\r\n 13:45:07 +0100", Utc("2024-03-05 12:45:07", 60)},
        {"Tue,\r\n\t5 Mar 2024 13:45:07\n +0100", Utc("2024-03-05 12:45:07", 60)},
        {"Tue, 5 Mar 2024 13 : 45 : 07 +0100", Utc("2024-03-05 12:45:07", 60)},
        {"(Tue) 5 Mar 2024 13:45:07 +0100", Utc("2024-03-05 12:45:07", 60)},
        {"Tue,(a)5(b (nested) c)Mar(d)2024(e)13:45:07(f)+0100", Utc("2024-03-05 12:45:07", 60)},
        // a quoted ")" does not close the comment, so "+0100" is the zone
        {"Tue, 5 Mar 2024 13:45:07 (not \\) over) +0100", Utc("2024-03-05 12:45:07", 60)},
        {"Tue, 5 Mar 2024 13:45:07 +0100 (CET", Utc("2024-03-05 12:45:07", 60)},
        {"Tue, 5 Mar (2024 13:45:07 +0100", kNoDate},
        {"Tue, 5 Mar 2024 13:45:07 (\\", Utc("2024-03-05 13:45:07", 0)},
    });
}

TEST(ParseMailDateTest, CalendarAndClockAreChecked) {
    ExpectParses({
        {"Thu, 29 Feb 2024 13:45:07 +0000", Utc("2024-02-29 13:45:07", 0)},
        {"Tue, 29 Feb 2000 13:45:07 +0000", Utc("2000-02-29 13:45:07", 0)},
        {"Wed, 29 Feb 2023 13:45:07 +0000", kNoDate},
        {"Thu, 29 Feb 1900 13:45:07 +0000", kNoDate},
        {"Sun, 31 Apr 2024 13:45:07 +0000", kNoDate},
        {"Tue, 35 Mar 2024 13:45:07 +0000", kNoDate},
        {"Tue, 0 Mar 2024 13:45:07 +0000", kNoDate},
        {"Tue, 005 Mar 2024 13:45:07 +0000", kNoDate},
        {"Tue, 5 Mar 2024 23:59:59 +0000", Utc("2024-03-05 23:59:59", 0)},
        {"Tue, 5 Mar 2024 24:00:00 +0000", kNoDate},
        {"Tue, 5 Mar 2024 13:60:00 +0000", kNoDate},
        {"Tue, 5 Mar 2024 13:45:61 +0000", kNoDate},
        {"Tue, 5 Mar 2024 13:45:7 +0000", kNoDate},
        {"Tue, 5 Mar 2024 13:45:07 PM +0000", kNoDate},
        {"Tue, 5 Mar 2024 0:15 AM +0000", kNoDate},
        // a leap second stays in its minute, and on its day
        {"Sat, 31 Dec 2016 23:59:60 +0000", Utc("2016-12-31 23:59:59", 0)},
        {"Sun, 1 Jan 2017 00:59:60 +0100", Utc("2016-12-31 23:59:59", 60)},
        // zones that no clock has
        {"Tue, 5 Mar 2024 13:45:07 +2359", Utc("2024-03-04 13:46:07", 1439)},
        {"Tue, 5 Mar 2024 13:45:07 +2400", kNoDate},
        {"Tue, 5 Mar 2024 13:45:07 -0160", kNoDate},
        {"Tue, 5 Mar 2024 13:45:07 +01", kNoDate},
        {"Tue, 5 Mar 2024 13:45:07 +100", kNoDate},
        {"Tue, 5 Mar 2024 13:45:07 -5", kNoDate},
        {"Tue, 5 Mar 2024 13:45:07 GMT+1", kNoDate},
        // the years that both written forms can say, in UTC too
        {"Wed, 1 Jan 1000 00:00:00 +0000", Utc("1000-01-01 00:00:00", 0)},
        {"Fri, 31 Dec 9999 23:59:59 +0000", Utc("9999-12-31 23:59:59", 0)},
        {"Tue, 31 Dec 0999 23:59:59 +0000", kNoDate},
        {"Wed, 1 Jan 1000 00:30:00 +0100", kNoDate},
        {"Fri, 31 Dec 9999 23:30:00 -0100", kNoDate},
    });
}

TEST(ParseMailDateTest, TextsThatAreNoDate) {
    ExpectParses({
        {"", kNoDate},
        {" \r\n\t", kNoDate},
        {"(no date)", kNoDate},
        {"Tue, 5 Mar 2024", kNoDate},
        {"Tue, 5 Mar 13:45:07 +0100", kNoDate},
        {"Tue, 5 Foo 2024 13:45:07 +0100", kNoDate},
        {"Xyz, 5 Mar 2024 13:45:07 +0100", kNoDate},
        {"Date: Tue, 5 Mar 2024 13:45:07 +0100", kNoDate},
        {"2024-03-05T13:45:07+01:00", kNoDate},
        {"3/5/2024 1:45:07 PM", kNoDate},
        {"1709646307", kNoDate},
        {"Tue, 5\0 Mar 2024 13:45:07 +0100"s, kNoDate},
        {"Tue, 5 Mar 2024 13", kNoDate},
        {"Tue, 5 Mar 2024 13:", kNoDate},
        {"Tue, 5 Mar 2024 13:45:", kNoDate},
        {"Tue,", kNoDate},
    });
}

// Every prefix of a date is read without reading past it (each in a buffer of
// its own, for the sanitizers): too short for a time it is no date, cut in its
// zone it is no date or the date without a zone, whole it is the date.
TEST(ParseMailDateTest, PrefixesOfADate) {
    const std::string full = "Tue, 5 Mar 2024 13:45:07 +0100 (CET)";
    const std::size_t clock = std::string("Tue, 5 Mar 2024 13:45").size();
    const std::size_t zone = std::string("Tue, 5 Mar 2024 13:45:07 +0100").size();
    for (std::size_t n = 0; n <= full.size(); ++n) {
        const std::string prefix = full.substr(0, n);
        const std::optional<MailDate> date = ParseMailDate(prefix);
        if (n < clock) {
            EXPECT_EQ(date, kNoDate) << prefix;
        } else if (n < zone) {
            EXPECT_TRUE(!date || date->zoneMinutes == 0) << prefix;
        } else {
            EXPECT_EQ(date, Utc("2024-03-05 12:45:07", 60)) << prefix;
        }
    }
}

struct AsctimeCase {
    std::int64_t seconds;
    std::optional<std::string> text;
};

TEST(AsctimeUtcTest, InstantsAtTheBoundaries) {
    const AsctimeCase table[] = {
        {0, "Thu Jan  1 00:00:00 1970"},
        {-1, "Wed Dec 31 23:59:59 1969"},
        {951782400, "Tue Feb 29 00:00:00 2000"},
        {1709251199, "Thu Feb 29 23:59:59 2024"},
        {1709646307, "Tue Mar  5 13:45:07 2024"},
        {2147483647, "Tue Jan 19 03:14:07 2038"},
        {2147483648, "Tue Jan 19 03:14:08 2038"},
        {4107542400, "Mon Mar  1 00:00:00 2100"},
        {-11670955200, "Tue Feb 29 12:00:00 1600"},
        {-30610224000, "Wed Jan  1 00:00:00 1000"},
        {253402300799, "Fri Dec 31 23:59:59 9999"},
        {-30610224001, std::nullopt},
        {253402300800, std::nullopt},
        {std::numeric_limits<std::int64_t>::min(), std::nullopt},
        {std::numeric_limits<std::int64_t>::max(), std::nullopt},
    };
    for (const AsctimeCase& c : table) EXPECT_EQ(AsctimeUtc(c.seconds), c.text) << c.seconds;
}

struct ImapCase {
    MailDate date;
    std::optional<std::string> text;
};

TEST(ImapDateTimeTest, InstantsAndZonesAtTheBoundaries) {
    const ImapCase table[] = {
        {{0, 0}, "\" 1-Jan-1970 00:00:00 +0000\""},
        {{0, 60}, "\" 1-Jan-1970 01:00:00 +0100\""},
        {{0, -300}, "\"31-Dec-1969 19:00:00 -0500\""},
        {{0, -270}, "\"31-Dec-1969 19:30:00 -0430\""},
        {{951782400, 0}, "\"29-Feb-2000 00:00:00 +0000\""},
        {{951782400, -1}, "\"28-Feb-2000 23:59:00 -0001\""},
        {{1709646307, 60}, "\" 5-Mar-2024 14:45:07 +0100\""},
        {{2147483648, 0}, "\"19-Jan-2038 03:14:08 +0000\""},
        {{0, 1439}, "\" 1-Jan-1970 23:59:00 +2359\""},
        {{0, -1439}, "\"31-Dec-1969 00:01:00 -2359\""},
        {{0, 1440}, std::nullopt},
        {{0, std::numeric_limits<int>::min()}, std::nullopt},
        // years 1 to 9999, counted in the date's own zone
        {{-62135596800, 0}, "\" 1-Jan-0001 00:00:00 +0000\""},
        {{-62135596800 - 3600, 60}, "\" 1-Jan-0001 00:00:00 +0100\""},
        {{-62135596800, -60}, std::nullopt},
        {{253402300799, 0}, "\"31-Dec-9999 23:59:59 +0000\""},
        {{253402300799 + 3600, -60}, "\"31-Dec-9999 23:59:59 -0100\""},
        {{253402300799, 60}, std::nullopt},
        {{std::numeric_limits<std::int64_t>::min(), 0}, std::nullopt},
        {{std::numeric_limits<std::int64_t>::max(), 1439}, std::nullopt},
    };
    for (const ImapCase& c : table) EXPECT_EQ(ImapDateTime(c.date), c.text) << testing::PrintToString(c.date);
}

// What the mbox writer and the IMAP upload write is read back as the same
// date, so that a message converted twice keeps its date.
TEST(MailDateFormsTest, WrittenFormsReadBack) {
    const MailDate dates[] = {{0, 0},
                              {951782400, -300},
                              {1709646307, 60},
                              {2147483648, 825},
                              {-30610224000, 0},
                              {253402300799, -720},
                              {1709251199, 1439},
                              {-1, -1439}};
    for (const MailDate& date : dates) {
        const std::optional<std::string> imap = ImapDateTime(date);
        ASSERT_TRUE(imap) << testing::PrintToString(date);
        EXPECT_EQ(ParseMailDate(imap->substr(1, imap->size() - 2)), date) << *imap;
        const std::optional<std::string> asctime = AsctimeUtc(date.seconds);
        ASSERT_TRUE(asctime) << testing::PrintToString(date);
        EXPECT_EQ(ParseMailDate(*asctime), (MailDate{date.seconds, 0})) << *asctime;
    }
}

}  // namespace
}  // namespace qb
