// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/MaildirFormat.h"
#include "support/MailboxFiles.h"
#include "support/Placeholder.h"
#include "support/RunFixture.h"

namespace qb {
namespace {

using test::CrLfToLf;
using test::FileNamesIn;
using test::Placeholder;
using test::ReadFile;
using testing::ElementsAre;

// Converts small stores to mbox, Maildir and EML and compares the files: the formats with each
// other, a second run with the first, and a run broken off by a write error with a whole one.
// ConvertInto() points the fixture at a folder and a format, runs it and returns the error text,
// empty on success. The store must be built before that. The EML output serves as the yardstick
// for the other two, so its run comes first where they are compared.
const std::vector<std::string> kInbox = {
    "From: a@example.org\nSubject: one\n\nFrom the start\n>From quoted\n",
    "Subject: two\r\n\r\nCR LF throughout\r\n",
    "",
    "Subject: three\n" + Placeholder("pic.gif") + "\n" + Placeholder("gone.doc") + "\nend",
    "Subject: four\rlone CR\r",
};

// Message n's name in cur/: "n.quillbridge:2,S" (with "!" for ":" on
// Windows).
std::string Named(int number) { return MaildirFormat::MessageFileName(number); }

class FileFormatsTest : public test::RunFixture {
protected:
    // Runs the store into the folder `name` of the temporary directory.
    std::string ConvertInto(const std::string& name, FileFormat format) {
        // The folder may exist already, which the tests of a second run rely on. The recorded
        // calls are cleared so that they belong to this run alone; other settings, such as
        // output.exact, stay as the test left them.
        outDir = dir / name;
        test::MakeDirectory(outDir);
        output.format = format;
        view.calls.clear();
        return Convert();
    }

    void BuildTwoMailboxes() {
        builder.Attachment("pic.gif", "GIF89a\x01\x02");
        builder.Container("1", "Inbox").Container("2", "Sent");
        // Among these are body lines that mbox has to quote, CR LF and lone CR line ends, an empty
        // message, and one without a final line end that names an attachment the store lacks.
        for (const std::string& message : kInbox) builder.Message("1", "in", message);
        // 1 << 20 is 1,048,576, far beyond the few short messages of this mailbox. The row yields
        // no message in the output and does not stop the run.
        builder.Row("1", 1 << 20, 10, "beyond the end");
        builder.Message("2", "out", "Subject: sent\n\nbye\n");
        builder.Build();
    }

    // Reads from the folder "eml", so ConvertInto("eml", FileFormat::Eml) must have run before.
    std::string Eml(const std::string& mailbox, int number) {
        return ReadFile(dir / ("eml/" + mailbox + "/" + std::to_string(number) + ".eml"));
    }
};

TEST_F(FileFormatsTest, MboxAndMaildirHoldTheEmlBytesOfEveryMessageWithLfLineEnds) {
    BuildTwoMailboxes();
    ASSERT_EQ(ConvertInto("eml", FileFormat::Eml), "");
    // A copy, since the next ConvertInto() clears view.calls. The other formats must report the
    // same progress and errors to the view.
    const auto emlCalls = view.calls;

    ASSERT_EQ(ConvertInto("mbox", FileFormat::Mbox), "");
    EXPECT_EQ(view.calls, emlCalls);
    EXPECT_THAT(FileNamesIn(dir / "mbox"), ElementsAre("Inbox.mbox", "Sent.mbox"));
    const std::string inbox = ReadFile(dir / "mbox/Inbox.mbox");
    EXPECT_EQ(inbox.rfind("From ", 0), 0u);
    std::vector<std::string> fromLines;
    const auto read = test::ReadMboxrd(inbox, &fromLines);
    ASSERT_EQ(read.size(), kInbox.size());
    for (std::size_t k = 0; k < read.size(); ++k) {
        EXPECT_EQ(read[k], CrLfToLf(Eml("Inbox", static_cast<int>(k + 1)))) << k;
        // "From MAILER-DAEMON " and a date as "Thu Mar  5 13:45:07 2024".
        EXPECT_EQ(fromLines[k].rfind("From MAILER-DAEMON ", 0), 0u) << fromLines[k];
        // The day is padded to two places, so the line has the same length for any date: 19 + 24 +
        // 1 = 44 bytes. The dates themselves are checked in a test of their own below.
        EXPECT_EQ(fromLines[k].size(), std::string("From MAILER-DAEMON Thu Mar  5 13:45:07 2024\n").size());
    }
    EXPECT_EQ(test::ReadMboxrd(ReadFile(dir / "mbox/Sent.mbox")), std::vector{CrLfToLf(Eml("Sent", 1))});

    ASSERT_EQ(ConvertInto("maildir", FileFormat::Maildir), "");
    EXPECT_EQ(view.calls, emlCalls);
    // Five files for six rows: the one beyond the end takes no number.
    EXPECT_THAT(FileNamesIn(dir / "maildir/Inbox/cur"),
                ElementsAre(Named(1), Named(2), Named(3), Named(4), Named(5)));
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(ReadFile(dir / ("maildir/Inbox/cur/" + Named(k))), CrLfToLf(Eml("Inbox", k)));
    }
    EXPECT_TRUE(FileNamesIn(dir / "maildir/Inbox/tmp").empty());
    EXPECT_TRUE(FileNamesIn(dir / "maildir/Inbox/new").empty());
    ExpectReleased();
}

TEST_F(FileFormatsTest, MboxWriteFailingInTheMiddleOfAMessageIsCutOffAtTheLastCountedOne) {
    BuildTwoMailboxes();
    ASSERT_EQ(ConvertInto("whole", FileFormat::Mbox), "");
    const std::string whole = ReadFile(dir / "whole/Inbox.mbox");
    // The first message's From line has no line end before it, so the first find() meets message 2
    // and the second message 3; + 1 steps over the line end to where message 3 begins. The body
    // line "From the start" is not met, as it is quoted with ">" in the file.
    const std::size_t third = whole.find("\nFrom ", whole.find("\nFrom ") + 1) + 1;

    // Ten bytes into message 3 is still within its 44-byte From line, so messages 1 and 2 are
    // whole and Done() is 2.
    files.Faults().writableBytes = static_cast<std::int64_t>(third + 10);
    EXPECT_EQ(ConvertInto("cut", FileFormat::Mbox), "Stream write error");
    EXPECT_EQ(Done(), 2);
    // The ten bytes that did get written must be gone again, or a reader would find a broken third
    // message.
    EXPECT_EQ(ReadFile(dir / "cut/Inbox.mbox"), whole.substr(0, third));
    ExpectReleased();
}

TEST_F(FileFormatsTest, MaildirWriteFailureLeavesNeitherATemporaryNorAMessageFile) {
    BuildTwoMailboxes();
    // Message 1 is 62 bytes, so 67 may be written: the first message fits and the second fails
    // after 5 bytes. Its unfinished file must leave tmp/ and never reach cur/.
    files.Faults().writableBytes = static_cast<std::int64_t>(CrLfToLf(kInbox[0]).size() + 5);
    EXPECT_EQ(ConvertInto("maildir", FileFormat::Maildir), "Stream write error");
    EXPECT_EQ(Done(), 1);
    EXPECT_THAT(FileNamesIn(dir / "maildir/Inbox/cur"), ElementsAre(Named(1)));
    EXPECT_TRUE(FileNamesIn(dir / "maildir/Inbox/tmp").empty());
    ExpectReleased();
}

TEST_F(FileFormatsTest, SecondRunReplacesTheSameFilesInsteadOfAddingCopies) {
    BuildTwoMailboxes();
    for (const FileFormat format : {FileFormat::Mbox, FileFormat::Maildir}) {
        ASSERT_EQ(ConvertInto("again", format), "");
        const auto first = FileNamesIn(dir / "again/Inbox/cur");
        const std::string firstMbox = format == FileFormat::Mbox ? ReadFile(dir / "again/Inbox.mbox") : "";
        ASSERT_EQ(ConvertInto("again", format), "");
        EXPECT_EQ(FileNamesIn(dir / "again/Inbox/cur"), first);
        if (format == FileFormat::Mbox) {
            // This holds because the From lines take their date from the message, not from the
            // clock.
            EXPECT_EQ(ReadFile(dir / "again/Inbox.mbox"), firstMbox);
        }
    }
}

// What a mail reader or an earlier, larger store left in the mailboxes goes
// when the run comes to them; what this program does not write stays.
TEST_F(FileFormatsTest, ExactOutputReplacesTheEarlierMessageFilesOfTheMailboxesItWrites) {
    BuildTwoMailboxes();
    output.exact = true;
    for (const FileFormat format : {FileFormat::Eml, FileFormat::Mbox, FileFormat::Maildir}) {
        const std::string fresh = std::string("fresh-") + FileFormatName(format);
        const std::string again = std::string("again-") + FileFormatName(format);
        // The fresh folder, converted once and left alone, shows what the tampered one must look
        // like after its second run.
        ASSERT_EQ(ConvertInto(fresh, format), "");
        ASSERT_EQ(ConvertInto(again, format), "");
        const std::string out = dir / again;
        switch (format) {
            case FileFormat::Eml:
                // The Inbox has five messages, so no new file would overwrite 9.eml; it goes only
                // if the run removes it.
                test::WriteFile(out + "/Inbox/9.eml", "from a larger store");
                break;
            case FileFormat::Mbox:
                test::WriteFile(out + "/Sent.mbox", "From someone\nnot this run's\n");
                break;
            // The renamed file no longer has the name that the run writes, so if it stayed,
            // message 2 would be there twice. Leftovers in new/ and tmp/ must go too.
            case FileFormat::Maildir:
                // A reader marked message 2 as answered and delivered one of its own.
                std::filesystem::rename(test::NativePath(out + "/Inbox/cur/" + Named(2)),
                                        test::NativePath(out + "/Inbox/cur/" + Named(2) + "R"));
                test::WriteFile(out + "/Inbox/new/1.quillbridge", "half taken");
                test::WriteFile(out + "/Inbox/tmp/7.quillbridge.99", "left by a dead run");
                break;
        }
        test::WriteFile(out + "/notes.txt", "mine");
        test::MakeDirectory(out + "/Other");
        // The name looks like one of the program's own, but the store has no mailbox "Other", so
        // the folder must be left alone.
        test::WriteFile(out + "/Other/1.eml", "another program's");
        ASSERT_EQ(ConvertInto(again, format), "");
        std::map<std::string, std::string> expected = test::Tree(dir / fresh);
        expected["notes.txt"] = "mine";
        expected["Other"] = "<folder>";
        expected["Other/1.eml"] = "another program's";
        EXPECT_EQ(test::Tree(out), expected) << FileFormatName(format);
    }
}

TEST_F(FileFormatsTest, MboxFromLineCarriesTheDateFieldInUtc) {
    // 10:15 at +0100 is 09:15 UTC; 23:45 at -0230 is 02:15 on the next day, and that field is
    // folded over two lines. A Date line after the blank line belongs to the body and doesn't
    // count. A missing or unreadable date gives the start of 1970.
    const std::pair<std::string, std::string> cases[] = {
        {"Date: Tue, 12 Mar 2013 10:15:00 +0100\nSubject: x\n\nbody\n", "Tue Mar 12 09:15:00 2013"},
        {"Subject: folded\r\nDate: 5 Mar 2024\r\n 23:45 -0230\r\n\r\n", "Wed Mar  6 02:15:00 2024"},
        {"Subject: no date\n\nDate: Tue, 12 Mar 2013 10:15:00 +0100\n", "Thu Jan  1 00:00:00 1970"},
        {"Date: sometime last week\n\n", "Thu Jan  1 00:00:00 1970"},
    };
    builder.Container("1", "Inbox");
    // The messages go in in the order of the cases, so fromLines[k] belongs to cases[k].
    for (const auto& [message, from] : cases) builder.Message("1", "m", message);
    builder.Build();
    ASSERT_EQ(ConvertInto("mbox", FileFormat::Mbox), "");
    std::vector<std::string> fromLines;
    test::ReadMboxrd(ReadFile(dir / "mbox/Inbox.mbox"), &fromLines);
    ASSERT_EQ(fromLines.size(), std::size(cases));
    for (std::size_t k = 0; k < fromLines.size(); ++k) {
        EXPECT_EQ(fromLines[k], "From MAILER-DAEMON " + cases[k].second + "\n") << cases[k].first;
    }
}

TEST_F(FileFormatsTest, MailboxNameThatComesBackAddsToItsMbox) {
    // Two containers share a name with another between them, so the run has left Inbox.mbox by the
    // time it comes to the second. That one must add to the file, although a new run replaces it.
    builder.Container("1", "Inbox").Container("2", "Sent").Container("3", "Inbox");
    builder.Message("1", "a", "first\n").Message("2", "b", "sent\n").Message("3", "c", "again\n").Build();
    ASSERT_EQ(ConvertInto("mbox", FileFormat::Mbox), "");
    EXPECT_EQ(test::ReadMboxrd(ReadFile(dir / "mbox/Inbox.mbox")),
              (std::vector<std::string>{"first\n", "again\n"}));
}

}  // namespace
}  // namespace qb
