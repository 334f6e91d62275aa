// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "imap/ModifiedUtf7.h"

namespace qb::imap {
namespace {

struct NamePair {
    std::string utf8;
    std::string encoded;
};

// Each pair both ways: RFC 3501's own example, and the edges of the base64
// runs (one, two and three UTF-16 units, which leave 4, 2 and 0 bits over),
// "&" alone and beside a run, a surrogate pair, a run at the start and at
// the end.
const NamePair kPairs[] = {
    {"INBOX", "INBOX"},
    {"", ""},
    {"Tom & Jerry", "Tom &- Jerry"},
    {"&", "&-"},
    {"~peter/mail/\xE5\x8F\xB0\xE5\x8C\x97/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
     "~peter/mail/&U,BTFw-/&ZeVnLIqe-"},
    {"Entw\xC3\xBC"
     "rfe",
     "Entw&APw-rfe"},
    {"\xC3\xA9t\xC3\xA9", "&AOk-t&AOk-"},
    {"\xC3\xA4\xC3\xB6", "&AOQA9g-"},
    {"\xC3\xA4\xC3\xB6\xC3\xBC", "&AOQA9gD8-"},
    {"\xC3\xBC&", "&APw-&-"},
    {"\xF0\x9F\x93\xA7 Mail", "&2D3c5w- Mail"},
    {"\xD0\x92\xD1\x85\xD0\xBE\xD0\xB4\xD1\x8F\xD1\x89\xD0\xB8\xD0\xB5", "&BBIERQQ+BDQETwRJBDgENQ-"},
};

TEST(ModifiedUtf7Test, EncodesAndDecodesTheTable) {
    for (const NamePair& pair : kPairs) {
        EXPECT_EQ(EncodeMailboxName(pair.utf8), pair.encoded) << pair.utf8;
        EXPECT_EQ(DecodeMailboxName(pair.encoded), pair.utf8) << pair.encoded;
    }
}

TEST(ModifiedUtf7Test, RefusesWhatIsNotUtf8OrHoldsControls) {
    const std::string notNames[] = {
        "\xFF",                  // no UTF-8 lead byte
        "caf\xC3",               // cut short
        "\xC0\xAF",              // overlong "/"
        "\xED\xA0\x80",          // a surrogate written as UTF-8
        "\xF4\x90\x80\x80",      // beyond U+10FFFF
        std::string("a\0b", 3),  // NUL
        "tab\there",
        "del\x7F",
    };
    for (const std::string& name : notNames) EXPECT_EQ(EncodeMailboxName(name), std::nullopt) << name;
}

TEST(ModifiedUtf7Test, RefusesWhatNoServerMaySend) {
    const std::string notEncoded[] = {
        "&AOk",      // no "-" at the end of the run
        "&AO-",      // bits left over that are not zero-padding of a unit
        "&AOl-",     // padding bits that are not zero
        "&2D0-",     // a lone high surrogate
        "&3OcAQQ-",  // a low surrogate first
        "&AEE-",     // "A", which stands for itself
        "&AAk-",     // a tab
        "&AOk/-",    // "/" in place of ","
        "\xC3\xA9",  // 8-bit bytes
        "a\tb",
    };
    for (const std::string& name : notEncoded) EXPECT_EQ(DecodeMailboxName(name), std::nullopt) << name;
}

}  // namespace
}  // namespace qb::imap
