// SPDX-License-Identifier: GPL-3.0-or-later
// The Date parser (ParseMailDate), the two forms it writes (AsctimeUtc,
// ImapDateTime) and the header-field finder (FindHeaderField), on any bytes:
// the input is read both as a Date field's body and as a message. The input
// is used in libFuzzer's own buffer, so that a read past it is a finding.
//
// A parsed date must be deterministic, unchanged by blanks and a comment
// after it, in the years both forms can write, and written in both; the
// written forms are read back here field by field (not by the parser) as a
// valid calendar date and time that make the same instant, and the parser
// reads them back as the same date. A header field must be what a reading of
// the header through the writer's own line split gives, the same in the
// message's .eml, and never taken from the body.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "common/AsciiCase.h"
#include "convert/HeaderFields.h"
#include "convert/LineBreaks.h"
#include "convert/MailDate.h"

namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

int MonthNumber(const char* name) {
    for (int k = 0; k < 12; ++k) {
        if (std::strcmp(name, kMonths[k]) == 0) return k + 1;
    }
    return 0;
}

// The instant of a local date and time, checked to be a valid one.
std::int64_t Instant(int year, int month, int day, int hour, int minute, int second) {
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    QB_FUZZ_CHECK(date.ok());
    QB_FUZZ_CHECK(hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59);
    const std::int64_t days = std::chrono::sys_days{date}.time_since_epoch().count();
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

// "Tue Mar  5 13:45:07 2024"
void CheckAsctime(const std::string& text, std::int64_t seconds) {
    QB_FUZZ_CHECK(text.size() == 24 && text[8] != '0');
    char day[4] = {}, month[4] = {};
    int date = 0, year = 0, hour = 0, minute = 0, second = 0;
    QB_FUZZ_CHECK(std::sscanf(text.c_str(), "%3s %3s %2d %2d:%2d:%2d %4d", day, month, &date, &hour, &minute,
                              &second, &year) == 7);
    QB_FUZZ_CHECK(year >= 1000 && year <= 9999);
    QB_FUZZ_CHECK(Instant(year, MonthNumber(month), date, hour, minute, second) == seconds);
    const std::chrono::sys_seconds at{std::chrono::seconds{seconds}};
    const std::chrono::weekday weekday{std::chrono::floor<std::chrono::days>(at)};
    QB_FUZZ_CHECK(std::strcmp(day, kDays[weekday.c_encoding()]) == 0);
    QB_FUZZ_CHECK(qb::ParseMailDate(text) == (qb::MailDate{seconds, 0}));
}

// "\" 5-Mar-2024 13:45:07 +0100\""
void CheckImap(const std::string& text, const qb::MailDate& date) {
    QB_FUZZ_CHECK(text.size() == 28 && text.front() == '"' && text.back() == '"' && text[1] != '0');
    char month[4] = {}, sign = 0;
    int day = 0, year = 0, hour = 0, minute = 0, second = 0, zoneHours = 0, zoneMinutes = 0;
    QB_FUZZ_CHECK(std::sscanf(text.c_str(), "\"%2d-%3s-%4d %2d:%2d:%2d %c%2d%2d\"", &day, month, &year, &hour,
                              &minute, &second, &sign, &zoneHours, &zoneMinutes) == 9);
    QB_FUZZ_CHECK((sign == '+' || sign == '-') && zoneHours <= 23 && zoneMinutes <= 59);
    const int zone = (sign == '-' ? -1 : 1) * (zoneHours * 60 + zoneMinutes);
    QB_FUZZ_CHECK(zone == date.zoneMinutes);
    QB_FUZZ_CHECK(Instant(year, MonthNumber(month), day, hour, minute, second) - zone * 60 == date.seconds);
    QB_FUZZ_CHECK(qb::ParseMailDate(std::string_view(text).substr(1, text.size() - 2)) == date);
}

void CheckDate(std::string_view text) {
    const std::optional<qb::MailDate> date = qb::ParseMailDate(text);
    QB_FUZZ_CHECK(qb::ParseMailDate(text) == date);
    QB_FUZZ_CHECK(qb::ParseMailDate(std::string(text) + " (more)") == date);
    if (!date) return;
    QB_FUZZ_CHECK(date->zoneMinutes >= -1439 && date->zoneMinutes <= 1439);
    const std::optional<std::string> asctime = qb::AsctimeUtc(date->seconds);
    const std::optional<std::string> imap = qb::ImapDateTime(*date);
    QB_FUZZ_CHECK(asctime && imap);
    CheckAsctime(*asctime, date->seconds);
    CheckImap(*imap, *date);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The field read another way: the lines as the CR LF pass splits them, the
// name compared upper-cased.
std::optional<std::string> ReferenceField(std::string_view message, std::string_view name) {
    for (char c : name) {
        if (c <= ' ' || c >= 127 || c == ':') return std::nullopt;
    }
    if (name.empty()) return std::nullopt;
    const std::vector<std::string_view> lines = qb::SplitLines(message);
    for (std::size_t i = 0; i < lines.size() && !lines[i].empty(); ++i) {
        const std::string_view line = lines[i];
        if (line.size() <= name.size() || qb::UpperAscii(line.substr(0, name.size())) != qb::UpperAscii(name))
            continue;
        const std::size_t colon = line.find_first_not_of(" \t", name.size());
        if (colon == std::string_view::npos || line[colon] != ':') continue;
        std::string value(line.substr(colon + 1));
        for (std::size_t j = i + 1; j < lines.size() && !lines[j].empty() && IsBlank(lines[j][0]); ++j) {
            value += lines[j];
        }
        const std::size_t first = value.find_first_not_of(" \t");
        if (first == std::string::npos) return std::string();
        return value.substr(first, value.find_last_not_of(" \t") - first + 1);
    }
    return std::nullopt;
}

void CheckField(std::string_view message, std::string_view name) {
    const std::optional<std::string> value = qb::FindHeaderField(message, name);
    QB_FUZZ_CHECK(value == ReferenceField(message, name));
    QB_FUZZ_CHECK(qb::FindHeaderField(qb::WithCrLfLineEnds(message), name) == value);
    QB_FUZZ_CHECK(
        qb::FindHeaderField(std::string(message) + "\r\n\r\n" + std::string(name) + ": body", name) == value);
    if (value) QB_FUZZ_CHECK(value->find_first_of("\r\n") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckDate(input);

    // The names the writers look for, and one the input makes: its bytes
    // before the first colon.
    for (std::string_view name : {"Date", "message-id"}) CheckField(input, name);
    CheckField(input, input.substr(0, std::min<std::size_t>(input.find(':'), 40)));
    if (const std::optional<std::string> field = qb::FindHeaderField(input, "Date")) CheckDate(*field);
    return 0;
}
