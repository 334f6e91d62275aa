// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "convert/LfText.h"
#include "support/MailboxFiles.h"

namespace qb {
namespace {

// Checks how CR LF text becomes text with bare LF ends, and the mbox entries built from it. A
// table fixes the exact bytes of single entries; then several entries are joined and split again
// by a reader, which shows that quoting loses nothing. The block test holds the piecewise
// conversion against the one made in a single call.
constexpr const char* kDate = "Thu Mar  5 13:45:07 2024";

// An entry closes with an empty line, so each body has one LF more than its message has breaks: ""
// gives "\n" and "A\r\n" gives "A\n\n".
struct QuotingCase {
    std::string crLfText;
    std::string body;  // the entry after its "From " line
};

TEST(LfTextTest, MboxEntryQuotesEveryLineThatAReaderWouldTakeForAFromLine) {
    const QuotingCase cases[] = {
        {"", "\n"},
        {"A\r\n", "A\n\n"},
        {"From x\r\n", ">From x\n\n"},
        {"a\r\nFrom here\r\n>From there\r\n>>From far\r\n", "a\n>From here\n>>From there\n>>>From far\n\n"},
        // Only ">"s and then "From " with its blank.
        {"From\r\nFromage\r\n From x\r\n> From x\r\nfrom x\r\n>\r\n",
         "From\nFromage\n From x\n> From x\nfrom x\n>\n\n"},
        {"\r\n\r\n", "\n\n\n"},
        {std::string("\0\xff\r\n", 4), std::string("\0\xff\n\n", 4)},
    };
    for (const QuotingCase& c : cases) {
        EXPECT_EQ(MboxEntry(c.crLfText, kDate), std::string("From MAILER-DAEMON ") + kDate + "\n" + c.body)
            << c.crLfText;
    }
}

TEST(LfTextTest, MboxEntriesReadBackToTheirMessagesWithLfLineEnds) {
    // The third message has lines that look quoted already. They must gain one more ">" when
    // written, or reading would strip the message's own.
    const std::string messages[] = {"From: a\r\n\r\nFrom the start\r\n", "", ">From x\r\n>>From y\r\n\r\n",
                                    "last\r\n"};
    std::string mbox;
    for (const std::string& message : messages) mbox += MboxEntry(message, kDate);
    const auto read = test::ReadMboxrd(mbox);
    // Stops the test on a wrong count, since the loop below indexes messages by the size of read.
    ASSERT_EQ(read.size(), std::size(messages));
    for (std::size_t k = 0; k < read.size(); ++k) EXPECT_EQ(read[k], test::CrLfToLf(messages[k])) << k;
}

TEST(LfTextTest, LfBlocksAreWholeLinesThatMakeTheLfText) {
    const std::string text =
        "a\r\n" + std::string(100, 'l') + "\r\n\r\nbc\r\n" + std::string(7, 'm') + "\r\n";
    // Sizes 1 and 3 are shorter than the lines, yet each block must end with LF, so the size
    // cannot be a strict upper limit.
    for (const std::size_t size : {1u, 3u, 8u, 64u, 1000u}) {
        std::string joined;
        ForEachLfBlock(text, size, [&](std::string_view block) {
            EXPECT_EQ(block.back(), '\n') << size;
            EXPECT_EQ(block.find('\r'), std::string_view::npos);
            joined += block;
        });
        EXPECT_EQ(joined, WithLfLineEnds(text)) << size;
    }
    int blocks = 0;
    ForEachLfBlock("", 8, [&](std::string_view) { ++blocks; });
    EXPECT_EQ(blocks, 0);
}

TEST(LfTextTest, LfLineEnds) {
    EXPECT_EQ(WithLfLineEnds(""), "");
    EXPECT_EQ(WithLfLineEnds("A\r\n\r\nB\r\n"), "A\n\nB\n");
    EXPECT_EQ(WithLfLineEnds(std::string("\0\r\n", 3)), std::string("\0\n", 2));
}

}  // namespace
}  // namespace qb
