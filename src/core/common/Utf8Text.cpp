// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Utf8Text.h"

#include <cstdint>

namespace qb {
namespace {

// Windows-1252 from 0x80 to 0x9F; 0 where it assigns nothing.
constexpr char16_t kWindows1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// The lead byte fixes the length and gives the top bits, then each following byte adds six more.
// For E2 82 AC the code goes from 0x2 to 0x82 to 0x20AC, the euro sign.
std::optional<char32_t> NextUtf8Character(std::string_view bytes, std::size_t& at) noexcept {
    const auto lead = static_cast<std::uint8_t>(bytes[at]);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        // 0x80 to 0xBF can only continue a character, 0xC0 and 0xC1 would begin overlong forms,
        // and 0xF5 and up would lie past U+10FFFF.
        return std::nullopt;
    }
    if (at + length > bytes.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(bytes[at + k]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and what lies past U+10FFFF.
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    // Moved only after all the checks, so that a failure leaves `at` on the lead byte.
    at += length;
    return code;
}

bool IsUtf8(std::string_view bytes) noexcept {
    for (std::size_t at = 0; at < bytes.size();) {
        // Each success moves `at` by at least one byte, so the loop ends; an empty text counts as
        // UTF-8.
        if (!NextUtf8Character(bytes, at)) return false;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t character) {
    if (character < 0x80) {
        out += static_cast<char>(character);
    } else if (character < 0x800) {
        // The top bits go with the length mark, the low six into the last byte: 0xE9 becomes C3
        // A9.
        out += static_cast<char>(0xC0 | (character >> 6));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        out += static_cast<char>(0xE0 | (character >> 12));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (character >> 18));
        out += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    }
}

std::string AsUtf8(std::string_view bytes) {
    // The choice is made for the whole text: a single malformed sequence has every byte read as
    // Windows-1252, even those that form valid UTF-8 elsewhere in it.
    if (IsUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto value = static_cast<std::uint8_t>(byte);
        const char16_t mapped = value >= 0x80 && value <= 0x9F ? kWindows1252High[value - 0x80] : 0;
        // Without a table entry the byte's own number is the character: 0x41 stays U+0041, 0x81
        // becomes U+0081, while 0x80 is mapped to U+20AC.
        AppendUtf8(out, mapped ? mapped : value);
    }
    return out;
}

}  // namespace qb
