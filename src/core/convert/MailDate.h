// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qb {

// The point in time that a message's Date field names.
struct MailDate {
    // Seconds since 1970-01-01 00:00:00 UTC, leap seconds not counted.
    std::int64_t seconds = 0;
    // The zone's offset east of UTC in minutes as the field writes it
    // (+0100 is 60, -0430 is -270). 0 also where the field says nothing of
    // the sender's local time: no zone, -0000, a military letter, or a zone
    // name other than UT, UTC, GMT and the eight North American ones.
    int zoneMinutes = 0;

    bool operator==(const MailDate&) const = default;
};

// The date of a Date field's body (unfolded or not), or nothing when it names
// no possible point in time. Takes the form RFC 5322 writes and the obsolete
// and broken forms found in mail:
// - "[Tue[,]] 5 Mar 2024 13:45[:07] [zone]", also with "-" between day, month
//   and year (" 5-Mar-2024", as IMAP writes it);
// - the asctime form "Tue Mar  5 13:45:07 2024 [zone]";
// - day and month names in any case, in three letters or in full; a day name
//   that disagrees with the date is ignored;
// - years of two digits (below 50: 20xx, else 19xx), of three (plus 1900) or
//   of four; the date and its instant in UTC must both lie in the years 1000
//   to 9999, so that the two forms below can write every parsed date;
// - an hour of one or two digits, "AM" or "PM" after the time;
// - zones "+hhmm", "+hh:mm" (up to 23:59 either way), UT, UTC and GMT (also
//   followed by a numeric zone, "GMT+01:00"), EST, EDT, CST, CDT, MST, MDT,
//   PST, PDT; any other word is taken as UTC with no local zone, as RFC 5322
//   says for the military letters, whose signs RFC 822 had backwards;
// - comments in parentheses (nested, with quoted pairs), blanks, tabs and
//   line breaks anywhere between the parts;
// - anything after the zone (or after the time, when there is no zone) is
//   ignored: the instant is complete by then.
// Second 60 (a leap second) is read as second 59 of the same minute, so the
// date stays the day and minute written. Never throws.
std::optional<MailDate> ParseMailDate(std::string_view text);

// The instant in UTC in the asctime form of an mbox "From " line, the day of
// the month padded with a blank: "Tue Mar  5 12:45:07 2024". Nothing for an
// instant outside the years 1000 to 9999, where asctime has no form; every
// date that ParseMailDate gives has one.
std::optional<std::string> AsctimeUtc(std::int64_t seconds);

// The IMAP date-time of RFC 3501 (the INTERNALDATE of an APPEND), quotes
// included, in the date's own zone: "\" 5-Mar-2024 13:45:07 +0100\"". Nothing
// when the local date lies outside the years 1 to 9999 or the zone beyond
// 23:59 either way; every date that ParseMailDate gives has one.
std::optional<std::string> ImapDateTime(const MailDate& date);

}  // namespace qb
