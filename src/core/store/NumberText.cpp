// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace qb {
namespace {

// Turns doubles, fixed decimals and decimal texts into text or integers. Fixed decimals are counts
// of 1/10000, so 12.5 is held as 125000. Wide decimals stay text: ParseDecimal splits SQLite's
// text into digits and a point position, CanonicalFrom writes them back in one form, and
// DecimalToInteger relies on that form. The conversions to a 32-bit integer round halves to even
// and keep the low 32 bits, so large values wrap instead of failing.
constexpr std::int64_t kFixedScale = 10000;
constexpr double kTwoTo32 = 4294967296.0;

std::int32_t Low32(std::uint64_t bits) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)); }

// Halves-to-even division of a count of ten-thousandths into whole units.
std::int64_t RoundFixed(std::int64_t tenThousandths) {
    std::int64_t whole = tenThousandths / kFixedScale;
    std::int64_t rest = tenThousandths % kFixedScale;
    // Division truncates toward zero, so a negative rest is shifted to count from the floor:
    // -15000 gives -1 and -5000, then -2 and 5000, and the tie stays at the even -2.
    if (rest < 0) {
        rest += kFixedScale;
        whole -= 1;
    }
    if (rest > kFixedScale / 2 || (rest == kFixedScale / 2 && (whole & 1) != 0)) whole += 1;
    return whole;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct DecimalParts {
    bool negative = false;
    std::string digits;     // all significant digits, no decimal point
    long long pointAt = 0;  // how many of `digits` stand before the point
};

// Collects the digits from both sides of the point and lets the exponent move the point: "1.25E+3"
// gives digits 125 with pointAt 1, then 4. Needs fresh parts, and may leave them partly filled
// when it returns false.
bool ParseDecimal(std::string_view text, DecimalParts& parts) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) parts.negative = text[i++] == '-';
    bool anyDigit = false;
    for (; i < text.size() && IsDigit(text[i]); ++i, anyDigit = true) parts.digits += text[i];
    parts.pointAt = static_cast<long long>(parts.digits.size());
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && IsDigit(text[i]); ++i, anyDigit = true) parts.digits += text[i];
    }
    if (!anyDigit) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        if (i == text.size() || !IsDigit(text[i])) return false;
        long long exponent = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            exponent = exponent * 10 + (text[i] - '0');
            // Checked after each digit, so the exponent cannot overflow and CanonicalFrom pads
            // with a bounded run of zeros.
            if (exponent > 64) return false;  // no longer a decimal of at most 64 digits
        }
        parts.pointAt += negativeExponent ? -exponent : exponent;
    }
    return i == text.size();
}

// Walks from the first digit or the point, whichever is further left, to the last digit or the
// point, writing 0 where no digit exists: digits 5 with pointAt -2 give "0.005".
std::string CanonicalFrom(const DecimalParts& parts) {
    std::string whole;
    std::string fraction;
    const long long count = static_cast<long long>(parts.digits.size());
    for (long long k = std::min(0LL, parts.pointAt); k < std::max(count, parts.pointAt); ++k) {
        const char digit = (k >= 0 && k < count) ? parts.digits[static_cast<std::size_t>(k)] : '0';
        (k < parts.pointAt ? whole : fraction) += digit;
    }
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    // With no digit but 0 the search yields npos, and npos + 1 is 0, so the whole fraction is
    // erased.
    fraction.erase(fraction.find_last_not_of('0') + 1);
    if (whole.empty()) whole = "0";
    std::string text = whole;
    if (!fraction.empty()) text += "." + fraction;
    if (parts.negative && text != "0") text.insert(0, "-");
    return text;
}

}  // namespace

std::string FloatText(double value) {
    if (std::isnan(value)) return "Nan";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    std::string text(buffer);
    const auto e = text.find('E');
    if (e == std::string::npos) return text;
    std::string exponent = text.substr(e + 1);
    const bool negative = !exponent.empty() && exponent.front() == '-';
    if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) exponent.erase(0, 1);
    // Leading zeros go but one digit stays: "1E-05" becomes "1E-5". The plus sign is left out, so
    // "1E+20" becomes "1E20".
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    return text.substr(0, e + 1) + (negative ? "-" : "") + exponent;
}

std::int32_t RoundToLow32(double value) {
    if (!std::isfinite(value)) return 0;
    const double rounded = std::nearbyint(value);  // the default rounding mode: halves to even
    double wrapped = std::fmod(rounded, kTwoTo32);
    // fmod keeps the sign of its first operand, so -1 stays -1 here and becomes 4294967295, the
    // bits of a signed -1.
    if (wrapped < 0) wrapped += kTwoTo32;
    return Low32(static_cast<std::uint64_t>(wrapped));
}

std::int64_t FixedFromDouble(double value) {
    // As a double this is 2^63, one above the largest int64, so the comparisons with it must
    // include equality to keep the final cast in range.
    constexpr double kLimit = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    const double scaled = std::nearbyint(value * kFixedScale);
    if (std::isnan(scaled)) return 0;
    if (scaled >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (scaled <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(scaled);
}

std::string FixedText(std::int64_t tenThousandths) {
    const bool negative = tenThousandths < 0;
    // Negating in unsigned arithmetic gives the right magnitude even for the smallest int64, which
    // has no positive counterpart.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(tenThousandths)
                                             : static_cast<std::uint64_t>(tenThousandths);
    std::string text = std::to_string(magnitude / kFixedScale);
    // Adding 10000 keeps the zeros in front: 12 becomes 10012, then "0012".
    std::string fraction = std::to_string(magnitude % kFixedScale + kFixedScale).substr(1);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    if (!fraction.empty()) text += "." + fraction;
    return negative ? "-" + text : text;
}

std::int32_t FixedToInteger(std::int64_t tenThousandths) {
    return Low32(static_cast<std::uint64_t>(RoundFixed(tenThousandths)));
}

std::string CanonicalDecimal(std::string_view sqliteText) {
    DecimalParts parts;
    if (sqliteText.empty() || sqliteText.size() > 64 || !ParseDecimal(sqliteText, parts)) return "0";
    return CanonicalFrom(parts);
}

// Needs the canonical form: with trailing zeros gone, a fraction of just "5" is exactly one half.
// So "2.5" gives 2, "3.5" gives 4 and "2.51" gives 3.
std::int32_t DecimalToInteger(std::string_view canonical) {
    const bool negative = !canonical.empty() && canonical.front() == '-';
    if (negative) canonical.remove_prefix(1);
    const auto point = canonical.find('.');
    const std::string_view whole = canonical.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : canonical.substr(point + 1);
    std::uint64_t low = 0;  // the whole part modulo 2^32 is all the result needs
    for (char c : whole) low = (low * 10 + static_cast<unsigned>(c - '0')) & 0xFFFFFFFFull;
    const bool oddWhole = !whole.empty() && ((whole.back() - '0') & 1) != 0;
    bool roundUp = false;
    if (!fraction.empty()) {
        const bool aboveHalf = fraction[0] > '5' || (fraction[0] == '5' && fraction.size() > 1);
        const bool exactlyHalf = fraction[0] == '5' && fraction.size() == 1;
        roundUp = aboveHalf || (exactlyHalf && oddWhole);
    }
    if (roundUp) low += 1;
    return Low32(negative ? 0 - low : low);
}

}  // namespace qb
