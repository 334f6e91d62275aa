// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "convert/HeaderFields.h"
#include "convert/LineBreaks.h"

namespace qb {
namespace {

using namespace std::string_literals;

struct FieldCase {
    std::string message;
    std::string name;
    std::optional<std::string> value;
};

void ExpectFields(const std::vector<FieldCase>& table) {
    for (const FieldCase& c : table) {
        EXPECT_EQ(FindHeaderField(c.message, c.name), c.value)
            << c.name << " in " << testing::PrintToString(c.message);
        // The .eml of the message has the same header.
        EXPECT_EQ(FindHeaderField(WithCrLfLineEnds(c.message), c.name), c.value) << c.name << " in the .eml";
    }
}

TEST(FindHeaderFieldTest, NamesAndFirstOccurrence) {
    ExpectFields({
        {"Subject: Hi\r\nDate: Tue, 5 Mar 2024\r\n\r\nBody\r\n", "Date", "Tue, 5 Mar 2024"},
        {"DATE: x\r\n", "date", "x"},
        {"message-id: <a@b>\r\n", "Message-ID", "<a@b>"},
        {"Date: first\r\nDate: second\r\n", "Date", "first"},
        {"Date  : obsolete blanks\r\n", "Date", "obsolete blanks"},
        {"Date:no blank\r\n", "Date", "no blank"},
        {"Date:   blanks around\t \r\n", "Date", "blanks around"},
        {"Date:\r\n", "Date", ""},
        {"Date:", "Date", ""},
        // other fields that begin alike, or lines that are not fields
        {"Date-Received: x\r\nX-Date: y\r\nDat: z\r\nDate x\r\n", "Date", std::nullopt},
        {" Date: a continuation of nothing\r\n", "Date", std::nullopt},
        {"Subject: \xff\xfe\0 bytes\r\n"s, "Subject", "\xff\xfe\0 bytes"s},
        // names that no field can have
        {"Date: x\r\n", "", std::nullopt},
        {"Date:: x\r\n", "Date:", std::nullopt},
        {"Da te: x\r\n", "Da te", std::nullopt},
    });
}

TEST(FindHeaderFieldTest, FoldedValuesAreUnfolded) {
    ExpectFields({
        {"Subject: a\r\n b\r\n\tc\r\nTo: d\r\n", "Subject", "a b\tc"},
        {"Subject: a\n b\n", "Subject", "a b"},
        {"Subject: a\r b\r", "Subject", "a b"},
        {"Date:\r\n Tue, 5 Mar 2024\r\n 13:45:07 +0100\r\n", "Date", "Tue, 5 Mar 2024 13:45:07 +0100"},
        {"Subject: a\r\n   \r\n b\r\n", "Subject", "a    b"},
        {"Subject: a\r\n b", "Subject", "a b"},
        // a line after the empty one is body, however it begins
        {"Subject: a\r\n\r\n b\r\n", "Subject", "a"},
    });
}

TEST(FindHeaderFieldTest, OnlyTheHeaderIsSearched) {
    ExpectFields({
        {"Subject: a\r\n\r\nDate: x\r\n", "Date", std::nullopt},
        {"Subject: a\n\nDate: x\n", "Date", std::nullopt},
        {"Subject: a\r\rDate: x\r", "Date", std::nullopt},
        // CR CR LF is a break and an empty line, as the CR LF pass reads it
        {"Subject: a\r\r\nDate: x\r\n", "Date", std::nullopt},
        {"Subject: a\n\r\nDate: x\r\n", "Date", std::nullopt},
        {"\r\nDate: x\r\n", "Date", std::nullopt},
        {"", "Date", std::nullopt},
        // no empty line: the header runs to the end of the text
        {"Subject: a\r\nDate: x", "Date", "x"},
    });
}

TEST(FindHeaderFieldTest, FieldsInALargeBodyAreNotFound) {
    std::string message = "Subject: big\r\nMessage-ID: <1@x>\r\n\r\n";
    for (int k = 0; k < 200000; ++k) message += "Date: Tue, 5 Mar 2024 13:45:07 +0100\r\n";
    EXPECT_EQ(FindHeaderField(message, "Date"), std::nullopt);
    EXPECT_EQ(FindHeaderField(message, "Message-ID"), "<1@x>");
}

TEST(FindHeaderFieldsTest, EveryFieldOfTheNameInOrderAndNoneOfTheBody) {
    const std::string message =
        "Received: from a\r\n by b; Tue, 5 Mar 2024 13:45:07 +0100\r\nSubject: x\r\nRECEIVED:from c\r\n"
        "\r\nReceived: in the body\r\n";
    EXPECT_EQ(FindHeaderFields(message, "Received"),
              (std::vector<std::string>{"from a by b; Tue, 5 Mar 2024 13:45:07 +0100", "from c"}));
    EXPECT_TRUE(FindHeaderFields(message, "Date").empty());
    EXPECT_TRUE(FindHeaderFields(message, "Rec:eived").empty());
}

}  // namespace
}  // namespace qb
