// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/MailDate.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace qb {
namespace {

namespace chrono = std::chrono;

constexpr std::int64_t kSecondsPerDay = 86400;
// The largest zone offset, in minutes, that a clock can be off UTC.
constexpr int kLargestZone = 23 * 60 + 59;

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
// In the order of chrono::weekday::c_encoding, Sunday first.
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};

struct NamedZone {
    const char* name;
    int minutes;
};
constexpr NamedZone kNamedZones[] = {{"UT", 0},     {"UTC", 0},    {"GMT", 0},    {"EST", -300},
                                     {"EDT", -240}, {"CST", -360}, {"CDT", -300}, {"MST", -420},
                                     {"MDT", -360}, {"PST", -480}, {"PDT", -420}};

constexpr std::int64_t YearStart(int year) {
    return chrono::sys_days{chrono::year{year} / chrono::January / 1}.time_since_epoch().count() *
           kSecondsPerDay;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameWord(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// One part of a date text: a run of digits, a run of ASCII letters, or any
// other single byte. Blanks, line breaks and comments only separate parts.
struct Token {
    enum Kind { kEnd, kNumber, kWord, kSymbol };
    Kind kind = kEnd;
    std::string_view text;

    bool Is(char symbol) const { return kind == kSymbol && text[0] == symbol; }
    bool IsWord(std::string_view word) const { return kind == kWord && SameWord(text, word); }
};

// The tokens of a date text, one ahead.
class DateTokens {
public:
    explicit DateTokens(std::string_view text) : text_(text) { Advance(); }

    const Token& Peek() const { return next_; }
    void Take() { Advance(); }
    bool Skip(char symbol) {
        if (!next_.Is(symbol)) return false;
        Advance();
        return true;
    }

private:
    void Advance() {
        SkipBlanksAndComments();
        const std::size_t begin = at_;
        if (at_ == text_.size()) {
            next_ = {};
            return;
        }
        const char first = text_[at_++];
        const Token::Kind kind = IsDigit(first)    ? Token::kNumber
                                 : IsLetter(first) ? Token::kWord
                                                   : Token::kSymbol;
        const auto alike = [kind](char c) { return kind == Token::kNumber ? IsDigit(c) : IsLetter(c); };
        if (kind != Token::kSymbol) {
            while (at_ < text_.size() && alike(text_[at_])) ++at_;
        }
        next_ = {kind, text_.substr(begin, at_ - begin)};
    }

    // A comment runs to the ")" that closes its "(", nested ones included; a
    // backslash in it quotes the byte after it. An unclosed one runs to the
    // end of the text.
    void SkipBlanksAndComments() {
        int depth = 0;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (depth > 0 && c == '\\') {
                at_ = std::min(at_ + 2, text_.size());
                continue;
            }
            if (c == '(')
                ++depth;
            else if (c == ')' && depth > 0)
                --depth;
            else if (depth == 0 && !IsBlank(c))
                return;
            ++at_;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    Token next_;
};

// The index of the word among the short and the full names, or nothing.
template <std::size_t n>
std::optional<int> NameIndex(const Token& token, const char* const (&shortNames)[n],
                             const char* const (&names)[n]) {
    for (std::size_t k = 0; k < n; ++k) {
        if (token.IsWord(shortNames[k]) || token.IsWord(names[k])) return static_cast<int>(k);
    }
    return std::nullopt;
}

// A number of `minDigits` to `maxDigits` digits (at most 4), taken; nothing
// and nothing taken otherwise.
std::optional<int> TakeNumber(DateTokens& tokens, std::size_t minDigits, std::size_t maxDigits) {
    const Token& token = tokens.Peek();
    if (token.kind != Token::kNumber || token.text.size() < minDigits || token.text.size() > maxDigits) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : token.text) value = value * 10 + (c - '0');
    tokens.Take();
    return value;
}

std::optional<int> TakeMonth(DateTokens& tokens) {
    const std::optional<int> index = NameIndex(tokens.Peek(), kMonths, kMonthNames);
    if (index) tokens.Take();
    return index ? std::optional<int>(*index + 1) : std::nullopt;
}

// Years of two and three digits as RFC 5322 reads them.
std::optional<int> TakeYear(DateTokens& tokens) {
    const std::size_t digits = tokens.Peek().text.size();
    const std::optional<int> year = TakeNumber(tokens, 2, 4);
    if (!year || digits == 4) return year;
    if (digits == 3) return *year + 1900;
    return *year + (*year < 50 ? 2000 : 1900);
}

struct Clock {
    int hour, minute, second;
};

// hh:mm[:ss], perhaps with AM or PM after it.
std::optional<Clock> TakeClock(DateTokens& tokens) {
    const std::optional<int> hour = TakeNumber(tokens, 1, 2);
    if (!hour || !tokens.Skip(':')) return std::nullopt;
    const std::optional<int> minute = TakeNumber(tokens, 2, 2);
    const std::optional<int> second = tokens.Skip(':') ? TakeNumber(tokens, 2, 2) : 0;
    if (!minute || !second) return std::nullopt;
    Clock clock{*hour, *minute, *second};
    const bool am = tokens.Peek().IsWord("AM"), pm = tokens.Peek().IsWord("PM");
    if (am || pm) {
        if (clock.hour < 1 || clock.hour > 12) return std::nullopt;
        clock.hour = clock.hour % 12 + (pm ? 12 : 0);
        tokens.Take();
    }
    if (clock.hour > 23 || clock.minute > 59 || clock.second > 60) return std::nullopt;
    clock.second = std::min(clock.second, 59);
    return clock;
}

// "+hhmm" or "+hh:mm" after its sign, in minutes; nothing when malformed. A
// sign with no digits after it is no zone.
std::optional<int> TakeNumericZone(DateTokens& tokens) {
    const int sign = tokens.Peek().Is('-') ? -1 : 1;
    tokens.Take();
    if (tokens.Peek().kind != Token::kNumber) return 0;
    const std::size_t digits = tokens.Peek().text.size();
    std::optional<int> hours = TakeNumber(tokens, 2, 4), minutes;
    if (hours && digits == 4) {
        minutes = *hours % 100;
        hours = *hours / 100;
    } else if (hours && digits == 2 && tokens.Skip(':')) {
        minutes = TakeNumber(tokens, 2, 2);
    }
    if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    return sign * (*hours * 60 + *minutes);
}

// The zone's offset in minutes: 0 when there is none or it says nothing of the
// local time; nothing when it is a numeric zone that cannot be.
std::optional<int> TakeZone(DateTokens& tokens) {
    const Token token = tokens.Peek();
    if (token.Is('+') || token.Is('-')) return TakeNumericZone(tokens);
    if (token.kind != Token::kWord) return 0;
    for (const NamedZone& zone : kNamedZones) {
        if (!token.IsWord(zone.name)) continue;
        tokens.Take();
        const bool offsetFollows = zone.minutes == 0 && (tokens.Peek().Is('+') || tokens.Peek().Is('-'));
        return offsetFollows ? TakeNumericZone(tokens) : zone.minutes;
    }
    return 0;
}

std::optional<MailDate> DateOf(int year, int month, int day, Clock clock, int zoneMinutes) {
    const chrono::year_month_day date{chrono::year{year}, chrono::month{static_cast<unsigned>(month)},
                                      chrono::day{static_cast<unsigned>(day)}};
    if (year < 1000 || !date.ok()) return std::nullopt;
    const std::int64_t days = chrono::sys_days{date}.time_since_epoch().count();
    const std::int64_t seconds =
        days * kSecondsPerDay + clock.hour * 3600 + clock.minute * 60 + clock.second - zoneMinutes * 60;
    if (seconds < YearStart(1000) || seconds >= YearStart(10000)) return std::nullopt;
    return MailDate{seconds, zoneMinutes};
}

// The calendar date and the time of day of an instant.
struct CivilTime {
    chrono::year_month_day date;
    unsigned weekday;
    int hour, minute, second;
};

CivilTime CivilOf(std::int64_t seconds) {
    const chrono::sys_seconds at{chrono::seconds{seconds}};
    const chrono::sys_days day = chrono::floor<chrono::days>(at);
    const auto ofDay = static_cast<int>((at - day).count());
    return {chrono::year_month_day{day}, chrono::weekday{day}.c_encoding(), ofDay / 3600, ofDay / 60 % 60,
            ofDay % 60};
}

}  // namespace

std::optional<MailDate> ParseMailDate(std::string_view text) {
    DateTokens tokens(text);
    if (NameIndex(tokens.Peek(), kDays, kDayNames)) {
        tokens.Take();  // whichever day it names: the date says the day
        tokens.Skip(',');
    }
    std::optional<int> day, month, year;
    std::optional<Clock> clock;
    if ((month = TakeMonth(tokens))) {  // the asctime order
        day = TakeNumber(tokens, 1, 2);
        clock = TakeClock(tokens);
        year = TakeYear(tokens);
    } else {
        day = TakeNumber(tokens, 1, 2);
        tokens.Skip('-');
        month = TakeMonth(tokens);
        tokens.Skip('-');
        year = TakeYear(tokens);
        clock = TakeClock(tokens);
    }
    const std::optional<int> zone = TakeZone(tokens);
    if (!day || !month || !year || !clock || !zone) return std::nullopt;
    return DateOf(*year, *month, *day, *clock, *zone);
}

std::optional<std::string> AsctimeUtc(std::int64_t seconds) {
    if (seconds < YearStart(1000) || seconds >= YearStart(10000)) return std::nullopt;
    const CivilTime t = CivilOf(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%s %s %2u %02d:%02d:%02d %d", kDays[t.weekday],
                  kMonths[static_cast<unsigned>(t.date.month()) - 1], static_cast<unsigned>(t.date.day()),
                  t.hour, t.minute, t.second, static_cast<int>(t.date.year()));
    return text;
}

std::optional<std::string> ImapDateTime(const MailDate& date) {
    const int zone = date.zoneMinutes;
    // The first test keeps the sum below from overflowing.
    if (zone < -kLargestZone || zone > kLargestZone || date.seconds < YearStart(1) - kSecondsPerDay ||
        date.seconds >= YearStart(10000) + kSecondsPerDay) {
        return std::nullopt;
    }
    const std::int64_t local = date.seconds + zone * 60;
    if (local < YearStart(1) || local >= YearStart(10000)) return std::nullopt;
    const CivilTime t = CivilOf(local);
    char text[40];
    std::snprintf(text, sizeof text, "\"%2u-%s-%04d %02d:%02d:%02d %c%02d%02d\"",
                  static_cast<unsigned>(t.date.day()), kMonths[static_cast<unsigned>(t.date.month()) - 1],
                  static_cast<int>(t.date.year()), t.hour, t.minute, t.second, zone < 0 ? '-' : '+',
                  std::abs(zone) / 60, std::abs(zone) % 60);
    return text;
}

}  // namespace qb
