// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/ModifiedUtf7.h"

#include <cstdint>
#include <vector>

#include "common/Utf8Text.h"

namespace qb::imap {
namespace {

// Converts mailbox names between UTF-8 and IMAP's modified UTF-7. Encoding gathers neighbouring
// characters outside printable ASCII as UTF-16 units and writes them as one base64 run when a
// printable character or the end comes. Decoding unpacks each run through a bit buffer and checks
// every unit before it becomes UTF-8. Both directions use this alphabet, where a character's index
// is its six-bit value, and both return nothing rather than part of a name.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

bool StandsForItself(char32_t c) { return c >= 0x20 && c <= 0x7e; }

// Packs the units high bits first and fills the last sextet with zeros on the right: the single
// unit 0x00e9 gives the sextets 0, 14 and 36, so "&AOk-". At most 4 bits wait between units, so
// `bits` may drop its oldest ones: they are written already.
void AppendBase64Run(std::string& out, const std::vector<std::uint16_t>& units) {
    std::uint32_t bits = 0;
    int count = 0;
    out += '&';
    for (const std::uint16_t unit : units) {
        bits = (bits << 16) | unit;
        count += 16;
        while (count >= 6) {
            count -= 6;
            out += kAlphabet[(bits >> count) & 0x3f];
        }
    }
    if (count > 0) out += kAlphabet[(bits << (6 - count)) & 0x3f];
    out += '-';
}

int SextetOf(char c) {
    const std::size_t at = kAlphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

std::optional<std::string> EncodeMailboxName(std::string_view utf8) {
    std::string out;
    std::vector<std::uint16_t> run;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const std::optional<char32_t> c = NextUtf8Character(utf8, at);
        if (!c || *c < 0x20 || *c == 0x7f) return std::nullopt;
        if (StandsForItself(*c)) {
            // The waiting run goes out first, or the characters would change their order.
            if (!run.empty()) {
                AppendBase64Run(out, run);
                run.clear();
            }
            // `at` is already past the character, which is a single byte here, so it stands at `at
            // - 1`.
            out += *c == '&' ? std::string_view("&-") : std::string_view(utf8.data() + at - 1, 1);
        } else if (*c < 0x10000) {
            run.push_back(static_cast<std::uint16_t>(*c));
        } else {
            // Splits the character into a surrogate pair: U+1F600 leaves 0xf600 above the base,
            // which gives 0xd83d and 0xde00.
            const char32_t above = *c - 0x10000;
            run.push_back(static_cast<std::uint16_t>(0xd800 + (above >> 10)));
            run.push_back(static_cast<std::uint16_t>(0xdc00 + (above & 0x3ff)));
        }
    }
    if (!run.empty()) AppendBase64Run(out, run);
    return out;
}

std::optional<std::string> DecodeMailboxName(std::string_view name) {
    std::string out;
    std::size_t at = 0;
    while (at < name.size()) {
        const char c = name[at++];
        if (c != '&') {
            if (!StandsForItself(static_cast<unsigned char>(c))) return std::nullopt;
            out += c;
            continue;
        }
        const std::size_t end = name.find('-', at);
        if (end == std::string_view::npos) return std::nullopt;
        if (end == at) {
            out += '&';
            at = end + 1;
            continue;
        }
        std::uint32_t bits = 0;
        int count = 0;
        char32_t high = 0;  // a high surrogate waiting for its low one
        for (; at < end; ++at) {
            const int sextet = SextetOf(name[at]);
            if (sextet < 0) return std::nullopt;
            // Fewer than 16 bits wait when a sextet comes, so 24 bits hold all that is still
            // needed.
            bits = ((bits << 6) | static_cast<std::uint32_t>(sextet)) & 0xffffff;
            count += 6;
            if (count < 16) continue;
            count -= 16;
            const char32_t unit = (bits >> count) & 0xffff;
            if (high != 0) {
                // Only a low surrogate may follow a high one.
                if (unit < 0xdc00 || unit > 0xdfff) return std::nullopt;
                AppendUtf8(out, 0x10000 + ((high - 0xd800) << 10) + (unit - 0xdc00));
                high = 0;
            } else if (unit >= 0xd800 && unit <= 0xdbff) {
                high = unit;
            } else if ((unit >= 0xdc00 && unit <= 0xdfff) || StandsForItself(unit) || unit < 0x20 ||
                       unit == 0x7f) {
                return std::nullopt;
            } else {
                AppendUtf8(out, unit);
            }
        }
        // What is left must be padding bits of zero, fewer than a sextet's worth.
        if (high != 0 || count >= 6 || (bits & ((1u << count) - 1)) != 0) return std::nullopt;
        at = end + 1;
    }
    return out;
}

}  // namespace qb::imap
