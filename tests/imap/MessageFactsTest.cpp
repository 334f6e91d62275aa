// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "imap/MessageFacts.h"

namespace qb::imap {
namespace {

// 2024-03-10 12:00:00 UTC.
constexpr std::int64_t kNow = 1710072000;

// FactsOf takes the Date field if its time is after 1970 began and not far beyond kNow, and
// otherwise the earliest usable Received. Earliest is by instant, not by clock reading: 14:59:58
// +0100 is 13:59:58 UTC, 4 seconds before 09:00:02 -0500, which is 14:00:02 UTC.
TEST(MessageFactsTest, TheInternalDateIsTheDateFieldsInItsZoneElseTheEarliestReceived) {
    const std::string received =
        "Received: by mx2.q.test; Tue, 5 Mar 2024 09:00:02 -0500\r\n"
        "Received: from pc (pc [10.0.0.5])\r\n by mx1.q.test; Tue, 5 Mar 2024 14:59:58 +0100\r\n"
        "Received: without a date\r\n";
    struct Case {
        const char* what;
        std::string header;
        std::optional<std::string> internalDate;
    };
    // 20:00 on 10 March is 8 hours after kNow and still accepted; 2050 is not, in Date or in
    // Received. Days below 10 are padded with a blank to two characters.
    const Case cases[] = {
        {"its own zone", "Date: Tue, 5 Mar 2024 13:45:07 +0100\r\n", "\" 5-Mar-2024 13:45:07 +0100\""},
        {"a zone name", "Date: Tue, 5 Mar 2024 13:45:07 EST\r\n", "\" 5-Mar-2024 13:45:07 -0500\""},
        {"a clock a few hours ahead", "Date: Sun, 10 Mar 2024 20:00:00 +0000\r\n",
         "\"10-Mar-2024 20:00:00 +0000\""},
        {"the future", "Date: Sat, 1 Jan 2050 00:00:00 +0000\r\n" + received,
         "\" 5-Mar-2024 14:59:58 +0100\""},
        {"before 1970", "Date: Mon, 1 Jan 1968 00:00:00 +0000\r\n" + received,
         "\" 5-Mar-2024 14:59:58 +0100\""},
        {"1970 itself", "Date: Thu, 1 Jan 1970 00:00:00 +0000\r\n" + received,
         "\" 5-Mar-2024 14:59:58 +0100\""},
        {"no Date", received, "\" 5-Mar-2024 14:59:58 +0100\""},
        {"a Date that names no time", "Date: soon\r\n" + received, "\" 5-Mar-2024 14:59:58 +0100\""},
        {"the future and no Received", "Date: Sat, 1 Jan 2050 00:00:00 +0000\r\n", std::nullopt},
        {"Received in the future alone", "Received: by x; Sat, 1 Jan 2050 00:00:00 +0000\r\n", std::nullopt},
        {"nothing", "Subject: undated\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        // The Message-ID follows the header under test, so each case also shows that a bad or
        // missing date does not stop the other fields from being read.
        const MessageFacts facts = FactsOf(c.header + "Message-ID: <f@q.test>\r\n\r\nBody\r\n", kNow);
        EXPECT_EQ(facts.internalDate, c.internalDate) << c.what;
        EXPECT_EQ(facts.messageId, "<f@q.test>") << c.what;
    }
}

}  // namespace
}  // namespace qb::imap
