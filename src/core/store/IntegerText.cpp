// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/IntegerText.h"

namespace qb {
namespace {

// Reads an integer from text, going left to right. ParseIntegerText strips blanks and sign,
// TakeBaseMark strips the base mark, and the digits then build an unsigned magnitude held under
// the base's limit. DigitValue answers 99 for a character that is no digit, which is above every
// base, so one comparison rejects it as well as a digit too large.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

int TakeBaseMark(std::string_view& text) {
    if (text.empty()) return 10;
    switch (text.front()) {
        case '$':
        case 'x':
        case 'X':
            text.remove_prefix(1);
            return 16;
        case '%':
            text.remove_prefix(1);
            return 2;
        case '&':
            text.remove_prefix(1);
            return 8;
        default:
            break;
    }
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        return 16;
    }
    return 10;
}

}  // namespace

std::optional<std::int32_t> ParseIntegerText(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const int base = TakeBaseMark(text);
    if (text.empty()) return std::nullopt;

    const std::uint64_t limit = base != 10 ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    std::uint64_t magnitude = 0;
    for (char c : text) {
        const int digit = DigitValue(c);
        if (digit >= base) return std::nullopt;
        // The limit check below keeps the previous magnitude within 32 bits, so this step cannot
        // overflow 64 bits however long the text is.
        magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (magnitude > limit) return std::nullopt;
    }
    // Negation wraps modulo 2^32: "-5" becomes 0xFFFFFFFB, read back as -5, and "$FFFFFFFF" gives
    // -1.
    const std::uint32_t bits = static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude);
    return static_cast<std::int32_t>(bits);
}

}  // namespace qb
