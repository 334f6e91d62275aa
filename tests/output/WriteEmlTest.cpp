// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "common/Error.h"
#include "files/FileSystem.h"
#include "output/EmlFormat.h"
#include "support/Messages.h"
#include "support/TempDir.h"
#ifdef _WIN32
#include "support/WindowsProcess.h"
#endif

namespace qb {
namespace {

using test::PathExists;
using test::ReadFile;
using test::TempDir;

// Writes a message the way a run does: the mailbox begun before its first
// message, then the message stored.
class EmlWriter {
public:
    // Only prepares the format. The fixture builds its writer before SetUp has made the output
    // folder, so nothing here may need that folder.
    EmlWriter(const std::string& storeDirectory, const std::string& output)
        : format_(FormatFiles(output, StoreLayout(storeDirectory), files_)) {}

    void WriteEml(std::string_view text, int number, const std::string& mailbox) {
        // A mailbox is begun only when the name differs from the last one. The remembered name
        // starts empty, so a first mailbox with an empty name would not be begun.
        if (mailbox != mailbox_) format_.BeginMailbox({mailbox});
        mailbox_ = mailbox;
        StoredMessage stored;
        format_.Store(test::MessageOf(text, number, mailbox), stored);
    }

private:
    // Must stay declared before format_, which is built from it; members are initialised in the
    // order of their declaration.
    FileSystem files_;
    EmlFormat format_;
    std::string mailbox_;
};

class WriteEmlTest : public testing::Test {
protected:
    TempDir dir;
    EmlWriter writer{dir / "store/", dir / "out/"};

    void SetUp() override { test::MakeDirectory(dir / "out"); }

    // Gives the text of the error, or a text no error has, so that a write that wrongly succeeds
    // fails the comparison.
    std::string WriteError(std::string_view text, int number, const std::string& mailbox) {
        try {
            writer.WriteEml(text, number, mailbox);
        } catch (const Error& error) {
            return error.message();
        }
        return "(no error)";
    }
};

// Checks the line ends: a lone LF becomes CR LF, and a text without a line end at its end gets
// one.
TEST_F(WriteEmlTest, WritesTheMessageWithCrLfUnderItsNumber) {
    writer.WriteEml("Subject: A\nB", 10, "Inbox");
    EXPECT_EQ(ReadFile(dir / "out/Inbox/10.eml"), "Subject: A\r\nB\r\n");
    // The length is given because the text begins with a NUL byte, where a plain literal would
    // end. The two bytes come out unchanged, with CR LF after them.
    writer.WriteEml(std::string("\0\xff", 2), 7, "Inbox");
    EXPECT_EQ(ReadFile(dir / "out/Inbox/7.eml"), std::string("\0\xff\r\n", 4));
    // A text that already has CR LF line ends is written as it stands.
    const std::string crLf("A\r\n\0B\r\n\r\n", 9);
    // The nine bytes hold a NUL and end with an empty line; nothing may be added or dropped.
    writer.WriteEml(crLf, 3, "Inbox");
    EXPECT_EQ(ReadFile(dir / "out/Inbox/3.eml"), crLf);
}

// The line end added to an unfinished last line must not be added where there is no line at all.
TEST_F(WriteEmlTest, EmptyMessageGivesAnEmptyFile) {
    writer.WriteEml("", 1, "Inbox");
    EXPECT_EQ(ReadFile(dir / "out/Inbox/1.eml"), "");
}

// Writing over the old file without cutting it off would leave 995 of its 1000 bytes behind the
// five new ones. Other files in the folder stay.
TEST_F(WriteEmlTest, LongerOldFileIsReplacedWhole) {
    test::MakeDirectory(dir / "out/Inbox");
    test::WriteFile(dir / "out/Inbox/1.eml", std::string(1000, 'o'));
    test::WriteFile(dir / "out/Inbox/keep.txt", "other");
    writer.WriteEml("new", 1, "Inbox");
    EXPECT_EQ(ReadFile(dir / "out/Inbox/1.eml"), "new\r\n");
    EXPECT_EQ(ReadFile(dir / "out/Inbox/keep.txt"), "other");
}

TEST_F(WriteEmlTest, MailboxNameIsTheFolderNameUnchanged) {
    writer.WriteEml("x", 1, " Sent Items  ");
    EXPECT_TRUE(PathExists(dir / "out/ Sent Items  /1.eml"));
    // Windows drops blanks and dots at the end of a path's last name: the
    // folder must still be the one that the file goes into.
    for (const std::string mailbox : {"Inbox.", "Drafts . ", "Old.."}) {
        writer.WriteEml("y", 2, mailbox);
        EXPECT_EQ(ReadFile(dir / ("out/" + mailbox + "/2.eml")), "y\r\n") << mailbox;
    }
}

// Only the mailbox folder may be made, not the output folder above it. The error names the message
// file, although the folder is what is missing.
TEST_F(WriteEmlTest, MissingOutputDirectoryFailsNamingTheFileAndCreatesNothing) {
    EmlWriter missingWriter(dir / "store/", dir / "absent/");
    try {
        missingWriter.WriteEml("x", 1, "Inbox");
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "Unable to create file \"" + dir / "absent/Inbox/1.eml" + "\"");
    }
    EXPECT_FALSE(PathExists(dir / "absent"));
}

TEST_F(WriteEmlTest, FileWhereTheMailboxFolderShouldBe) {
    test::WriteFile(dir / "out/Inbox", "a file");
    EXPECT_EQ(WriteError("x", 1, "Inbox"), "Unable to create file \"" + dir / "out/Inbox/1.eml" + "\"");
}

TEST_F(WriteEmlTest, PathThatNamesADirectory) {
    test::MakeDirectory(dir / "out/Inbox/3.eml");
    EXPECT_EQ(WriteError("x", 3, "Inbox"), "Unable to create file \"" + dir / "out/Inbox/3.eml" + "\"");
}

// The second message has the same mailbox name, so the mailbox is not begun again: storing the
// message has to bring the folder back by itself.
TEST_F(WriteEmlTest, MailboxFolderRemovedBetweenMessagesIsMadeAgain) {
    writer.WriteEml("a", 1, "Inbox");
    std::filesystem::remove_all(dir / "out/Inbox");
    writer.WriteEml("b", 2, "Inbox");
    EXPECT_EQ(ReadFile(dir / "out/Inbox/2.eml"), "b\r\n");
}

TEST_F(WriteEmlTest, DiskFullIsAStreamWriteError) {
#ifdef _WIN32
    GTEST_SKIP() << "no device that takes no byte on Windows";
#endif
    if (!PathExists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    // /dev/full can be opened and takes no byte, as a full disk.
    test::MakeDirectory(dir / "out/box");
    // The link bears the name of the message file, so opening it succeeds and only the write
    // fails. That gives a different error from a file that cannot be created.
    std::filesystem::create_symlink("/dev/full", dir / "out/box/1.eml");
    EXPECT_EQ(WriteError("x", 1, "box"), "Stream write error");
}

TEST_F(WriteEmlTest, EmlFileHeldOpenByAnotherProgram) {
#ifndef _WIN32
    GTEST_SKIP() << "files are opened without sharing on Windows only";
#else
    test::MakeDirectory(dir / "out/Inbox");
    test::WriteFile(dir / "out/Inbox/1.eml", "open elsewhere");
    // Holds the file until the end of the test, so the write meets it open.
    const test::FileHeldElsewhere viewer(dir / "out/Inbox/1.eml");
    EXPECT_EQ(WriteError("x", 1, "Inbox"), "Unable to create file \"" + dir / "out/Inbox/1.eml" + "\"");
#endif
}

}  // namespace
}  // namespace qb
