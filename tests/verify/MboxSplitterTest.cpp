// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/LfText.h"
#include "output/ThunderbirdMessage.h"
#include "verify/MboxSplitter.h"

namespace qb {
namespace {

// The messages of an mbox fed in pieces of `piece` bytes.
std::vector<FoundMessage> Split(const std::string& mbox, std::size_t piece,
                                MboxSplitter splitter = MboxSplitter()) {
    for (std::size_t at = 0; at < mbox.size(); at += piece)
        splitter.Feed(std::string_view(mbox).substr(at, piece));
    return splitter.Finish();
}

constexpr const char* kDate = "Thu Mar  5 13:45:07 2024";

// Prepared messages (CR LF) whose LF texts hold what a splitter must get
// right: quoted lines, empty lines at the end, no text at all.
const std::vector<std::string> kMessages = {
    "Subject: one\r\n\r\nFrom the start\r\n>From quoted once\r\n>>From twice\r\nFrom\r\n",
    "Subject: two\r\n\r\nends with empty lines\r\n\r\n\r\n",
    "",
    "Subject: four\r\n\r\n>not a From line\r\nFrom me\r\nno line end at the end",
};

std::string MboxOf(const std::vector<std::string>& messages) {
    std::string mbox;
    for (const std::string& message : messages) mbox += MboxEntry(message, kDate);
    return mbox;
}

TEST(MboxSplitterTest, GivesBackEachMessageAsItsLfTextInAnyPieces) {
    const std::string mbox = MboxOf(kMessages);
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, mbox.size()}) {
        const std::vector<FoundMessage> found = Split(mbox, piece);
        ASSERT_EQ(found.size(), kMessages.size()) << piece;
        for (std::size_t k = 0; k < kMessages.size(); ++k) {
            EXPECT_EQ(found[k].digest, LfDigest(kMessages[k])) << "message " << k << ", pieces of " << piece;
            EXPECT_FALSE(found[k].cut) << k;
            EXPECT_EQ(found[k].number, 0);
        }
    }
}

TEST(MboxSplitterTest, TheEntryTellsTheDigestThatTheSplitterFinds) {
    const std::vector<FoundMessage> found = Split(MboxOf(kMessages), 5);
    ASSERT_EQ(found.size(), kMessages.size());
    for (std::size_t k = 0; k < kMessages.size(); ++k) {
        Sha256 readBack;
        MboxEntry(kMessages[k], kDate, MboxLineEnds::Lf, {}, &readBack);
        EXPECT_EQ(readBack.Finish(), found[k].digest) << k;
    }
}

// Thunderbird's mbox: CR LF line ends, its empty line CR LF too, and its
// status lines before each message, which the digest passes over, rewritten
// or not. A CR and its LF may come in two pieces.
TEST(MboxSplitterTest, ThunderbirdsMboxGivesBackEachMessageWithoutItsStatusLines) {
    std::string mbox;
    for (const std::string& message : kMessages)
        mbox += MboxEntry(message, kDate, MboxLineEnds::CrLf, kThunderbirdReadStatus);
    // Marked unread since, and compacted with the two other status lines.
    mbox.replace(mbox.find("X-Mozilla-Status: 0001"), 22, "X-Mozilla-Status: 0000");
    mbox.insert(mbox.rfind("X-Mozilla-Status: 0001\r\n") + 24,
                "X-Mozilla-Status2: 00000000\r\nX-Mozilla-Keys: \r\n");
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, mbox.size()}) {
        const std::vector<FoundMessage> found =
            Split(mbox, piece, MboxSplitter(MboxLineEnds::CrLf, IsThunderbirdStatusLine));
        ASSERT_EQ(found.size(), kMessages.size()) << piece;
        for (std::size_t k = 0; k < kMessages.size(); ++k) {
            // The entry ends the last line of a message that has no line end.
            const std::string message = kMessages[k];
            const bool ended = message.empty() || message.ends_with("\r\n");
            EXPECT_EQ(found[k].digest, DigestOf(ended ? message : message + "\r\n")) << k << ", " << piece;
            EXPECT_FALSE(found[k].cut) << k;
        }
    }
}

TEST(MboxSplitterTest, AFileThatEndsEarlyCutsItsLastMessage) {
    const std::string mbox = MboxOf(kMessages);
    // In the middle of a line: the message lost bytes.
    std::vector<FoundMessage> found = Split(mbox.substr(0, mbox.size() - 10), 4);
    ASSERT_EQ(found.size(), kMessages.size());
    EXPECT_FALSE(found[2].cut);
    EXPECT_TRUE(found.back().cut);
    EXPECT_EQ(found.back().digest.size, LfDigest(kMessages.back()).size - 9);
    // Without the separator's empty line: the message itself is whole.
    found = Split(mbox.substr(0, mbox.size() - 1), 4);
    ASSERT_EQ(found.size(), kMessages.size());
    EXPECT_TRUE(found.back().cut);
    EXPECT_EQ(found.back().digest, LfDigest(kMessages.back()));
}

TEST(MboxSplitterTest, BytesBeforeTheFirstFromLineAreNoMessage) {
    const std::vector<FoundMessage> found = Split("not an mbox\n\n" + MboxOf({kMessages[0]}), 3);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].digest, LfDigest(kMessages[0]));
    EXPECT_TRUE(Split("", 1).empty());
    EXPECT_TRUE(Split("no From line at all\n", 1).empty());
}

}  // namespace
}  // namespace qb
