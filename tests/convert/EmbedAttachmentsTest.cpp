// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/Error.h"
#include "convert/Base64Encoder.h"
#include "convert/EmbedAttachments.h"
#include "convert/LineBreaks.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "files/StoreLayout.h"
#include "output/EmlFormat.h"
#include "support/Messages.h"
#include "support/Placeholder.h"
#include "support/TempDir.h"
#include "support/UnopenableFile.h"

namespace qb {
namespace {

using test::TempDir;

using test::Placeholder;

class EmbedAttachmentsTest : public testing::Test {
protected:
    TempDir dir;
    StoreLayout store{dir.path()};
    FileSystem files;
    std::vector<std::string> missing;

    void Attachment(const std::string& name, const std::string& bytes) {
        test::MakeDirectory(dir / "Attachments");
        test::WriteFile(dir / ("Attachments/" + name), bytes);
    }
    // The message after the pass.
    std::string EmbeddedText(const std::string& text) {
        ByteBuffer out;
        missing = EmbedAttachments(text, CrLfSize(text), store, files, out).missing;
        return std::string(out.view());
    }
    // Its lines, joined with "|"; every line of it ends in CR LF.
    std::string Embedded(const std::string& text) {
        const std::string embedded = EmbeddedText(text);
        EXPECT_EQ(embedded, WithCrLfLineEnds(embedded));
        const std::vector<std::string_view> lines = SplitLines(embedded);
        std::string joined;
        for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "|" : "") + std::string(lines[i]);
        return joined;
    }
    // The .eml file that the text becomes.
    std::string WrittenEml(const std::string& text) {
        EmlFormat format(FormatFiles(dir / "out/", store, files));
        format.BeginMailbox({"Inbox"});
        StoredMessage stored;
        format.Store(test::MessageOf(text, 1, "Inbox"), stored);
        return test::ReadFile(dir / "out/Inbox/1.eml");
    }
    std::string ErrorOf(const std::string& text) {
        try {
            Embedded(text);
        } catch (const Error& error) {
            return error.message();
        }
        return "(no error)";
    }
};

TEST_F(EmbedAttachmentsTest, SizesAndTheirPadding) {
    const std::string hundred(100, '\x5a');
    Attachment("empty", "");
    Attachment("one", "a");
    Attachment("two", "ab");
    Attachment("three", "abc");
    Attachment("hundred", hundred);
    EXPECT_EQ(Embedded("before\n" + Placeholder("empty") + "\nafter"), "before||after");
    EXPECT_EQ(Embedded(Placeholder("one")), "YQ==");
    EXPECT_EQ(Embedded(Placeholder("two")), "YWI=");
    EXPECT_EQ(Embedded(Placeholder("three")), "YWJj");
    const std::string encoded = Embedded(Placeholder("hundred"));
    EXPECT_EQ(encoded.size(), 136u);
    EXPECT_EQ(encoded, Base64Encode(hundred));
}

TEST_F(EmbedAttachmentsTest, BytesOfLineBreaksStayOnOneLine) {
    Attachment("breaks", "\r\n\r\n\n\r");
    const std::string text = "a\r\n" + Placeholder("breaks") + "\r\nb";
    EXPECT_EQ(EmbeddedText(text), "a\r\n" + Base64Encode("\r\n\r\n\n\r") + "\r\nb\r\n");
    EXPECT_TRUE(missing.empty());
}

// The pass writes the text between the placeholders in stretches and the
// base64 where it stands, growing the result where an attachment is longer
// than its line: the bytes are still every line followed by CR LF, across
// every kind of break, empty lines, placeholders at the start, inside and
// at the end, missing ones and attachments of every size, in texts with
// CR LF line ends throughout or not.
TEST_F(EmbedAttachmentsTest, PlaceholderLinesAmongEveryKindOfBreak) {
    const std::map<std::string, std::string> attachments = {
        {"pic", "JPEG"}, {"empty", ""}, {"big", std::string(40000, 'b')}};
    for (const auto& [name, bytes] : attachments) Attachment(name, bytes);
    const std::string pieces[] = {"word",
                                  "\r",
                                  "\n",
                                  "\r\n",
                                  "\n\r",
                                  "",
                                  Placeholder("pic"),
                                  Placeholder("empty"),
                                  Placeholder("big"),
                                  Placeholder("gone"),
                                  "twice %ImFilePath% %ImFilePath%"};
    unsigned seed = 3;
    for (int round = 0; round < 40; ++round) {
        std::string text;
        for (int i = 0; i < 60 + round * 5; ++i) {
            seed = seed * 1103515245 + 12345;
            text += pieces[(seed >> 16) % std::size(pieces)];
        }
        // Half the texts have CR LF line ends throughout already, as most mail.
        if (round % 2 == 1) text = WithCrLfLineEnds(text);
        std::string expected;
        std::vector<std::string> expectedMissing;
        for (const std::string_view line : SplitLines(text)) {
            const auto found = attachments.find(std::string(AttachmentName(line)));
            if (line.find(kPlaceholderMarker) == std::string_view::npos) {
                expected += std::string(line) + "\r\n";
            } else if (found == attachments.end()) {
                expected += std::string(line) + "\r\n";
                expectedMissing.emplace_back(AttachmentName(line));
            } else {
                expected += Base64Encode(found->second) + "\r\n";
            }
        }
        ASSERT_EQ(EmbeddedText(text), expected) << "round " << round;
        ASSERT_EQ(missing, expectedMissing) << "round " << round;
    }
}

// The result's block is planned from the attachments' sizes as they are
// seen before any is read; one that has changed by the time it is read is
// embedded as it is then, before, between and after text.
TEST_F(EmbedAttachmentsTest, AttachmentsThatChangedSinceTheyWereSeen) {
    Attachment("pic", std::string(3000, 'p'));
    Attachment("small", "ab");
    const std::string text = "head\r\n" + Placeholder("pic") + "\nbody\r\n" + Placeholder("small") + "\r" +
                             Placeholder("pic") + "\r\ntail";
    const std::string pic = Base64Encode(std::string(3000, 'p'));
    const std::string expected =
        "head\r\n" + pic + "\r\nbody\r\n" + Base64Encode("ab") + "\r\n" + pic + "\r\ntail\r\n";
    for (const std::int64_t grown :
         {std::int64_t{2}, std::int64_t{100000}, std::int64_t{-1}, std::int64_t{-2000}}) {
        files.Faults().grownSinceLooked = grown;
        EXPECT_EQ(EmbeddedText(text), expected) << grown;
        EXPECT_TRUE(missing.empty());
    }
}

TEST_F(EmbedAttachmentsTest, TextWithoutPlaceholders) {
    for (const std::string text : {"A\r\nB\r\n", "A\r\nB", "\r\n\r\n", "A\nB\r\n", "A\r\n\rB", ""}) {
        EXPECT_EQ(EmbeddedText(text), WithCrLfLineEnds(text)) << text;
    }
}

TEST_F(EmbedAttachmentsTest, SameFileNamedTwiceIsEmbeddedTwice) {
    Attachment("pic.jpg", "JPEG");
    EXPECT_EQ(Embedded(Placeholder("pic.jpg") + "\n--\n" + Placeholder("pic.jpg")), "SlBFRw==|--|SlBFRw==");
}

TEST_F(EmbedAttachmentsTest, NameIsEverythingAfterThe34thByteWhereverTheMarkerStands) {
    // The marker after byte 34 belongs to the name.
    const std::string line = std::string(34, '-') + "%ImFilePath%x";
    Attachment("%ImFilePath%x", "hi");
    EXPECT_EQ(Embedded(line), "aGk=");
}

TEST_F(EmbedAttachmentsTest, LinesThatStayAsTheyAre) {
    Attachment("present", "data");
    const std::string exactly34 = Placeholder("");
    ASSERT_EQ(exactly34.size(), 34u);
    for (const std::string& line : {exactly34, Placeholder("absent"), Placeholder("dir"),
                                    std::string("X-Attachment: %imfilepath%        present")}) {
        test::MakeDirectory(dir / "Attachments/dir");
        EXPECT_EQ(Embedded(line), line);
    }
}

TEST_F(EmbedAttachmentsTest, NamesThatWouldLeaveTheFolderAreNotOpened) {
    // Files one level up, where a name with ".." would reach them.
    test::WriteFile(dir / "secret", "private key");
    test::MakeDirectory(dir / "Attachments/sub");
    test::WriteFile(dir / "Attachments/sub/inner", "inner");
    for (const std::string& name :
         std::vector<std::string>{"../secret", "..\\secret", "sub/inner", "..", ".",
                                  std::string("sub\0inner", 9), dir.path() + "/secret"}) {
        const std::string line = Placeholder(name);
        EXPECT_EQ(Embedded(line), line) << name;
    }
}

TEST_F(EmbedAttachmentsTest, NamesThatWindowsTakesForStreamsOrDevicesAreNotOpened) {
    // On Windows "pic.jpg:x" would be a stream of pic.jpg and "CON" the
    // console; elsewhere they are names that are not there.
    Attachment("pic.jpg", "JPEG");
    for (const std::string& name :
         std::vector<std::string>{"pic.jpg:x", "pic.jpg::$DATA", "CON", "nul.txt"}) {
        const std::string line = Placeholder(name);
        EXPECT_EQ(Embedded(line), line) << name;
    }
}

TEST_F(EmbedAttachmentsTest, AttachmentThatCannotBeOpened) {
    test::MakeDirectory(dir / "Attachments");
    // On Windows another program holds it open.
    const test::UnopenableFile locked(dir / "Attachments/locked");
    if (!locked.made()) GTEST_SKIP() << "no unopenable file here";
    EXPECT_EQ(ErrorOf(Placeholder("locked")), "Unable to open file \"" + dir / "Attachments/locked" + "\"");
}

TEST_F(EmbedAttachmentsTest, AttachmentShorterThanItsSize) {
    // As a file cut short after it was opened, or a failing disk.
    Attachment("short", std::string(1000, 's'));
    files.Faults().readableBytes = 600;
    EXPECT_EQ(ErrorOf(Placeholder("short")), "Stream read error");
}

TEST_F(EmbedAttachmentsTest, MessageWithoutTheMarkerTouchesNoAttachment) {
    // Any opening of the trap would fail the write.
    test::MakeDirectory(dir / "Attachments");
    const test::UnopenableFile trap(dir / "Attachments/trap");
    if (!trap.made()) GTEST_SKIP() << "no unopenable file here";
    test::MakeDirectory(dir / "out");
    EXPECT_EQ(WrittenEml("X-Attachment: %imfilepath%        trap\n"),
              "X-Attachment: %imfilepath%        trap\r\n");
}

TEST_F(EmbedAttachmentsTest, MissingAttachmentsAreNamedInTheOrderOfTheirLines) {
    Attachment("there", "x");
    Embedded(Placeholder("gone") + "\n" + Placeholder("there") + "\n" + Placeholder("../escape") + "\n" +
             std::string(34, '%') + "%ImFilePath%");
    EXPECT_EQ(missing, (std::vector<std::string>{"gone", "../escape", "%ImFilePath%"}));
    EXPECT_EQ(Embedded(Placeholder("")), Placeholder(""));
    EXPECT_EQ(missing, (std::vector<std::string>{""}));
}

TEST_F(EmbedAttachmentsTest, StoreWithoutAttachmentsFolder) {
    test::MakeDirectory(dir / "out");
    EXPECT_EQ(WrittenEml(Placeholder("gone") + "\nend"), Placeholder("gone") + "\r\nend\r\n");
}

}  // namespace
}  // namespace qb
