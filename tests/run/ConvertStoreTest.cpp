// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/Error.h"
#include "files/PathNames.h"
#include "output/FileConversion.h"
#include "support/OpenFiles.h"
#include "support/RecordingView.h"
#include "support/RunFixture.h"
#include "support/StoreBuilder.h"
#include "support/TempDir.h"
#ifdef _WIN32
#include "support/WindowsProcess.h"
#endif

namespace qb {
namespace {

using test::PathExists;
using test::ReadFile;
using test::RecordingView;
using test::StoreBuilder;
using test::TempDir;
using testing::ElementsAre;

using Calls = std::vector<std::string>;

// The system's error code for a file position before the start of the file.
#ifdef _WIN32
constexpr int kNegativeSeekCode = 131;  // ERROR_NEGATIVE_SEEK
#else
// What seeking to a negative position sets on POSIX systems.
constexpr int kNegativeSeekCode = EINVAL;
#endif

// Runs whole conversions of small stores made by the builder, then checks the calls the view
// received, the files written and the state left behind. A test can act in the middle of a run
// through the view's PumpEvents hook.
class ConvertStoreTest : public test::RunFixture {
protected:
    std::string Eml(const std::string& relative) { return ReadFile(dir / ("out/" + relative)); }
    // Counts every regular file below the output folder whatever its name, so a stray file is
    // noticed as well. The output folder must exist, or the iterator throws.
    int EmlCount() {
        int count = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(test::NativePath(outDir))) {
            count += entry.is_regular_file() ? 1 : 0;
        }
        return count;
    }
};

// Covers the full order of calls. The total is known before the first message; each message shows
// its subject first, its progress once written, and then lets events through, which is where a
// stop can come in.
TEST_F(ConvertStoreTest, WritesEveryMessageAndReportsInOrder) {
    builder.Version("5.1")
        .Container("{1}", "Inbox")
        .Container("{2}", "Sent")
        .Message("{1}", "a", "Subject: a\n\nfirst\n")
        .Message("{1}", "b", "Subject: b\r\n\r\nsecond")
        .Message("{2}", "c", "Subject: c\r\rthird\r")
        .Build();
    Convert();
    EXPECT_THAT(
        view.calls,
        ElementsAre("ShowVersion 5.1", "ShowProgress 0 3 0/3", "ShowMailbox Inbox", "ShowSubject a",
                    "ShowProgress 1 3 1/3", "PumpEvents", "ShowSubject b", "ShowProgress 2 3 2/3",
                    "PumpEvents", "ShowMailbox Sent", "ShowSubject c", "ShowProgress 3 3 3/3", "PumpEvents"));
    // The three messages end their lines with LF, CR LF and CR; all come out with CR LF, and the
    // second gets the line end it lacked.
    EXPECT_EQ(Eml("Inbox/1.eml"), "Subject: a\r\n\r\nfirst\r\n");
    EXPECT_EQ(Eml("Inbox/2.eml"), "Subject: b\r\n\r\nsecond\r\n");
    EXPECT_EQ(Eml("Sent/1.eml"), "Subject: c\r\n\r\nthird\r\n");
    // Both folders were passed without a separator at the end, and the run stores them with one.
    EXPECT_EQ(state.IncDir, storeDir + kDirectorySeparator);
    EXPECT_EQ(state.OutputDir, outDir + kDirectorySeparator);
    ExpectReleased();
}

// With no version in the store the call is still made, with an empty text; hence the blank at the
// end of the expected line.
TEST_F(ConvertStoreTest, EmptyStoreShowsZeroOfZeroAndClosesTheDatabase) {
    builder.NoVersion().Build();
    Convert();
    EXPECT_THAT(view.calls, ElementsAre("ShowVersion ", "ShowProgress 0 0 0/0"));
    EXPECT_EQ(EmlCount(), 0);
    ExpectReleased();
}

TEST_F(ConvertStoreTest, TrailingSeparatorOrNotGivesTheSameDirectories) {
    builder.Container("1", "Inbox").Message("1", "s", "x").Build();
    // Called directly because the texts with a separator at the end are the point here. Compared
    // with the state below, a second separator must not be added.
    ConvertStore(storeDir + kDirectorySeparator, outDir + kDirectorySeparator, view, store, state,
                 std::chrono::milliseconds(0));
    EXPECT_EQ(state.IncDir, storeDir + kDirectorySeparator);
    EXPECT_EQ(state.OutputDir, outDir + kDirectorySeparator);
    EXPECT_EQ(Eml("Inbox/1.eml"), "x\r\n");
}

TEST_F(ConvertStoreTest, NonAsciiStorePathAndMailboxName) {
    storeDir = dir / "Boîte aux lettres €";
    // The builder made with the fixture belongs to the old folder, so a changed storeDir needs a
    // new one.
    builder = StoreBuilder(storeDir);
    builder.Container("1", "Entrée").Message("1", "Grüße", "été\n").Build();
    Convert();
    EXPECT_THAT(view.Only("ShowMailbox"), ElementsAre("ShowMailbox Entrée"));
    EXPECT_EQ(Eml("Entrée/1.eml"), "été\r\n");
    ExpectReleased();
}

TEST_F(ConvertStoreTest, StopDuringTheRunEndsAfterTheMessageBeingWritten) {
    builder.Container("1", "Inbox");
    for (int i = 0; i < 5; ++i) builder.Message("1", "m" + std::to_string(i), "body");
    builder.Build();
    view.onPumpEvents = [&] {
        // The count includes the call being handled, so the stop is asked for after the second
        // message, and two files are there at the end.
        if (view.Only("PumpEvents").size() == 2) state.StopRequested = true;
    };
    Convert();
    EXPECT_EQ(EmlCount(), 2);
    EXPECT_EQ(view.calls.back(), "ShowNotice Processed has been stopped");
    // The progress stays at 2 of 5; a stop does not fill it up.
    EXPECT_EQ(view.Only("ShowProgress").back(), "ShowProgress 2 5 2/5");
    EXPECT_EQ(view.Only("ShowSubject").size(), 2u);
    ExpectReleased();
}

// The stop arrives when no message is left to skip. All the mail has been written, yet the user is
// still told that the run was stopped.
TEST_F(ConvertStoreTest, StopAfterTheLastMessageStillShowsTheNotice) {
    builder.Container("1", "Inbox").Message("1", "only", "x").Build();
    view.onPumpEvents = [&] { state.StopRequested = true; };
    Convert();
    EXPECT_EQ(EmlCount(), 1);
    EXPECT_EQ(view.calls.back(), "ShowNotice Processed has been stopped");
}

TEST_F(ConvertStoreTest, StopPressedBeforeTheRunIsForgotten) {
    builder.Container("1", "Inbox").Message("1", "only", "x").Build();
    // Left over from before the run, so the run has to clear it at its start, or it would end
    // after the first message.
    state.StopRequested = true;
    Convert();
    EXPECT_EQ(EmlCount(), 1);
    EXPECT_TRUE(view.Only("ShowNotice").empty());
}

// Of the eleven rows, one has no container ID, two belong to a container without a name and one to
// an unknown container. The other seven are written.
TEST_F(ConvertStoreTest, RowsWithoutMailboxAreSkippedSilently) {
    builder.Container("1", "Inbox").Container("2", "").Container("3", "Sent");
    builder.Row("", 0, 1, "no container");  // NULL-like empty ID at the head: no lookup
    for (int i = 0; i < 3; ++i) builder.Message("1", "in", "x");
    builder.Row("2", 0, 1, "empty name").Row("2", 1, 1, "empty name");
    builder.Row("9", 0, 1, "unknown container");
    for (int i = 0; i < 4; ++i) builder.Message("3", "out", "y");
    builder.Build();
    Convert();
    // The total counts all rows but the progress counts only written messages, so a complete run
    // can end below its total.
    EXPECT_EQ(view.Only("ShowProgress").back(), "ShowProgress 7 11 7/11");
    EXPECT_TRUE(view.Only("AddErrorLine").empty());
    EXPECT_EQ(view.Only("ShowSubject").size(), 7u);
    EXPECT_EQ(EmlCount(), 7);
}

// Both rows of the missing mailbox are passed over after a single line: the failure to open is
// remembered for the mailbox, not met again for each row.
TEST_F(ConvertStoreTest, MissingMailboxFileGivesOneLineAndItsRowsAreSkipped) {
    builder.Container("1", "Gone").Container("2", "Inbox");
    builder.Row("1", 0, 5, "lost").Row("1", 5, 5, "lost too");
    builder.Message("2", "kept", "x");
    builder.Build();
    Convert();
    EXPECT_THAT(view.Only("AddErrorLine"),
                ElementsAre("AddErrorLine Unable to open file \"" + dir / "store/Gone.imm" + "\""));
    EXPECT_THAT(view.Only("ShowSubject"), ElementsAre("ShowSubject kept"));
    EXPECT_EQ(Eml("Inbox/1.eml"), "x\r\n");
    // The two lost rows stay in the total of three.
    EXPECT_EQ(view.Only("ShowProgress").back(), "ShowProgress 1 3 1/3");
}

TEST_F(ConvertStoreTest, MailboxFileThatIsADirectoryCannotBeOpened) {
    builder.Container("1", "Inbox").Row("1", 0, 1, "s").Build();
    // The name exists but is a folder, which must give the same line as a missing file.
    test::MakeDirectory(storeDir + "/Inbox.imm");
    Convert();
    EXPECT_THAT(view.Only("AddErrorLine"),
                ElementsAre("AddErrorLine Unable to open file \"" + dir / "store/Inbox.imm" + "\""));
}

// The mailbox file is five bytes long. Size 10 at position 3 would end at 13, and position 6 lies
// past the end, so both fail as reads; size 0 at position 5 is still within the file. A bad row
// costs one line and the run goes on.
TEST_F(ConvertStoreTest, UnreadableMessagesGiveLinesAndTakeNoNumber) {
    builder.Container("1", "Inbox");
    builder.Message("1", "one", "first");     // 0..5
    builder.Row("1", 3, 10, "past the end");  // runs past the end of the file
    builder.Row("1", 4, -1, "negative size");
    builder.Row("1", 5, 0, "empty");           // counts, as an empty file
    builder.Row("1", 6, 1, "beyond the end");  // begins past the end
    builder.Row("1", 7, 2147483647, "huge");   // not allocated: the file cannot hold it
    builder.MailboxBytes("Inbox", "");
    builder.Build();
    Convert();
    const std::string in = ", in Mailbox : Inbox, Error : ";
    EXPECT_THAT(view.Only("AddErrorLine"),
                ElementsAre("AddErrorLine Error with Message :past the end" + in + "Stream read error",
                            "AddErrorLine Error with Message :negative size" + in + "Range check error",
                            "AddErrorLine Error with Message :beyond the end" + in + "Stream read error",
                            "AddErrorLine Error with Message :huge" + in + "Stream read error"));
    EXPECT_EQ(Eml("Inbox/1.eml"), "first\r\n");
    // The empty message is the fourth row but gets number 2, since the two bad rows before it used
    // up none.
    EXPECT_EQ(Eml("Inbox/2.eml"), "");
    EXPECT_EQ(EmlCount(), 2);
    // Six rows, of which the first and the empty one were written.
    EXPECT_EQ(view.Only("ShowProgress").back(), "ShowProgress 2 6 2/6");
}

TEST_F(ConvertStoreTest, MessageWithNulBytesIsWrittenWhole) {
    // The length of 8 keeps the NUL bytes, which would otherwise end the text at the first one.
    // The result has 10 bytes, as only a final CR LF is added.
    const std::string body("a\0b\0\r\nc\0", 8);
    builder.Container("1", "Inbox").Message("1", "nul", body).Build();
    Convert();
    EXPECT_EQ(Eml("Inbox/1.eml"), std::string("a\0b\0\r\nc\0\r\n", 10));
}

// Unlike a row past the end of the file, a position before its start ends the whole run, with one
// notice instead of an error line.
TEST_F(ConvertStoreTest, NegativePositionEndsTheRunWithTheNotice) {
    builder.Container("1", "Inbox").Message("1", "ok", "12345").Row("1", -8, 1, "bad").Build();
    // The rows of one mailbox come by MsgPos: the negative one first.
    Convert();
    const Calls notices = view.Only("ShowErrorNotice");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(
        notices[0],
        "ShowErrorNotice Error reading input File : Inbox, FileSize : 5, FilePos : 0, LastErrorcode : " +
            std::to_string(kNegativeSeekCode) + ", Before Read Pos : 0");
    EXPECT_EQ(view.calls.back(), notices[0]);  // no row after it, no stop notice
    // The good message is not written either, since its row comes after the bad one.
    EXPECT_EQ(EmlCount(), 0);
    ExpectReleased();
}

// What counts as a new mailbox is the file name, not the container ID: from container 1 to
// container 2 the file stays open, the mailbox is not shown again, and B becomes number 2.
TEST_F(ConvertStoreTest, ContainersSharingAFileNameShareTheFileAndTheNumbering) {
    builder.Container("1", "Inbox").Container("2", "Inbox");
    builder.Message("1", "a", "A").Message("2", "b", "B");
    builder.Build();
    Convert();
    EXPECT_EQ(view.Only("ShowMailbox").size(), 1u);
    EXPECT_EQ(Eml("Inbox/1.eml"), "A\r\n");
    EXPECT_EQ(Eml("Inbox/2.eml"), "B\r\n");
}

// Only a change of name from one row to the next is noticed. With Sent in between, Inbox counts as
// new when it returns, and its numbers start over.
TEST_F(ConvertStoreTest, MailboxThatComesBackIsOpenedAgainAndNumberedFromOne) {
    builder.Container("1", "Inbox").Container("2", "Sent").Container("3", "Inbox");
    builder.Message("1", "a", "A1").Message("1", "a", "A2").Message("2", "s", "S").Message("3", "b", "B");
    builder.Build();
    Convert();
    EXPECT_THAT(view.Only("ShowMailbox"),
                ElementsAre("ShowMailbox Inbox", "ShowMailbox Sent", "ShowMailbox Inbox"));
    EXPECT_EQ(Eml("Inbox/1.eml"), "B\r\n");  // replaced by the later mailbox's first message
    // The later Inbox has a single message, so the second file of the earlier one is not replaced.
    EXPECT_EQ(Eml("Inbox/2.eml"), "A2\r\n");
}

// Each run shows its own start at 0 of 2 and reports the bad row again. The one good message gets
// number 1 both times, so the second run replaces the file of the first.
TEST_F(ConvertStoreTest, SecondRunStartsAfresh) {
    builder.Container("1", "Inbox").Message("1", "a", "A").Row("1", 50, 1, "bad").Build();
    Convert();
    Convert();
    EXPECT_EQ(view.Only("ShowProgress 0 2 0/2").size(), 2u);
    EXPECT_EQ(view.Only("AddErrorLine").size(), 2u);
    EXPECT_EQ(EmlCount(), 1);
}

TEST_F(ConvertStoreTest, DatabaseErrorEndsTheRunAndReleasesEverything) {
    builder.Container("1", "Inbox").Message("1", "a", "A").Build();
    // Removed after the store was built, so the database itself opens and the run fails only when
    // it asks for the table.
    test::ExecSql(builder.DatabasePath(), "DROP TABLE Containers");
    EXPECT_EQ(Convert(), "no such table: Containers");
    EXPECT_TRUE(view.Only("ShowNotice").empty());
    ExpectReleased();
}

// SQLite creates a missing database when it is opened for writing, which leaves a file without a
// byte. The first query then finds no table, before the view has been told anything.
TEST_F(ConvertStoreTest, MissingStoreDatabaseLeavesAnEmptyFileAndNamesCommonData) {
    test::MakeDirectory(storeDir);
    EXPECT_EQ(Convert(), "no such table: CommonData");
    EXPECT_EQ(ReadFile(storeDir + "/Containers.db"), "");
    EXPECT_TRUE(view.calls.empty());
}

TEST_F(ConvertStoreTest, WriteErrorEndsTheRunWithTheMailboxFileClosed) {
    builder.Container("1", "Inbox").Message("1", "a", "A").Message("1", "b", "B").Build();
    // Works only because the folder is still empty; remove does not delete a folder with content.
    std::filesystem::remove(outDir);
    EXPECT_EQ(Convert(), "Unable to create file \"" + dir / "out/Inbox/1.eml" + "\"");
    // Message b is never reached: a message that cannot be written ends the run, while one that
    // cannot be read only costs a line.
    EXPECT_EQ(view.calls.back(), "ShowSubject a");
    ExpectReleased();
}

TEST_F(ConvertStoreTest, MissingColumnEndsTheRun) {
    builder.HeadersSchema("ContainerID TEXT, MsgPos INTEGER, LightMsgSize INTEGER, Subject TEXT")
        .Container("1", "Inbox")
        .Message("1", "a", "A")
        .Build();
    // Renaming keeps the rows and the other columns, so the missing name is the only thing wrong.
    // The expected error gives the query and the field.
    test::ExecSql(builder.DatabasePath(), "ALTER TABLE Headers RENAME COLUMN Subject TO Topic");
    EXPECT_EQ(Convert(), "qryHeaders : Field not found : \"Subject\"");
    ExpectReleased();
}

// What the run refuses: texts and names that would make it read or write
// where it must not, and a run inside a run.

TEST_F(ConvertStoreTest, EmptyDirectoryTextIsRefusedBeforeAnythingIsOpened) {
    // Each call leaves one of the two texts empty, and each must end with a notice of its own
    // instead of an exception.
    ConvertStore("", outDir, view, store, state, std::chrono::milliseconds(0));
    ConvertStore(storeDir, "", view, store, state, std::chrono::milliseconds(0));
    EXPECT_THAT(view.calls, ElementsAre("ShowErrorNotice Incredimail Message Store Dir is empty",
                                        "ShowErrorNotice Output Directory is empty"));
    // The store was never built in this test, so its folder would exist only if the run had made
    // it.
    EXPECT_FALSE(PathExists(storeDir));
    EXPECT_FALSE(store.sqlIncrMDB.Connected());
}

TEST_F(ConvertStoreTest, MailboxNamesThatWouldLeaveTheDirectoriesAreRefused) {
    // Lies beside the store folder, exactly where "../outside" leads from inside it, and its six
    // bytes match the rows below. Reading it would succeed, so only the check of the name keeps
    // the run out.
    test::WriteFile(dir / "outside.imm", "stolen");
    builder.Container("1", "../outside").Container("2", "Inbox");
    builder.Row("1", 0, 6, "escape").Row("1", 0, 6, "escape");
    builder.Message("2", "fine", "x");
    builder.Build();
    Convert();
    EXPECT_THAT(view.Only("AddErrorLine"),
                ElementsAre("AddErrorLine Mailbox name \"../outside\" is not a plain folder name; its "
                            "messages are skipped"));
    EXPECT_TRUE(view.Only("ShowSubject escape").empty());
    // Both rows of the refused mailbox are skipped after one line and stay in the total.
    EXPECT_EQ(view.Only("ShowProgress").back(), "ShowProgress 1 3 1/3");
    // The same name would also lead out of the output folder when writing, to this place.
    EXPECT_FALSE(PathExists(dir / "outside"));
    EXPECT_EQ(EmlCount(), 1);
}

// Handling events can let the user press the start button again while a run is under way. The
// inner call shares store and state with the outer one, so it must return without touching either
// or telling its view anything.
TEST_F(ConvertStoreTest, RunIsNeverStartedInsideARun) {
    builder.Container("1", "Inbox").Message("1", "a", "A").Message("1", "b", "B").Build();
    RecordingView inner;
    view.onPumpEvents = [&] {
        ConvertStore(storeDir, outDir, inner, store, state, std::chrono::milliseconds(0));
    };
    Convert();
    EXPECT_TRUE(inner.calls.empty());
    // The outer run finishes both messages, so the inner calls have not disturbed it.
    EXPECT_EQ(view.Only("ShowProgress").back(), "ShowProgress 2 2 2/2");
    // Cleared at the end, or every later run would be taken for one inside a run.
    EXPECT_FALSE(state.Running);
}

// Windows: no sharing, the backslash, and the names Windows gives a meaning.

TEST_F(ConvertStoreTest, MailboxFileHeldOpenByAnotherProgram) {
#ifndef _WIN32
    GTEST_SKIP() << "files are opened without sharing on Windows only";
#else
    builder.Container("1", "Inbox").Container("2", "Sent");
    builder.Message("1", "held", "x").Message("2", "free", "y").Build();
    {
        // Lives only as long as the block around the run; the file is free again before the
        // checks.
        const test::FileHeldElsewhere mailProgram(dir / "store/Inbox.imm");
        Convert();
    }
    EXPECT_THAT(view.Only("AddErrorLine"),
                ElementsAre("AddErrorLine Unable to open file \"" + dir / "store/Inbox.imm" + "\""));
    // A mailbox that is held open costs only its own messages, and the next one is converted.
    EXPECT_EQ(Eml("Sent/1.eml"), "y\r\n");
    EXPECT_EQ(EmlCount(), 1);
    ExpectReleased();
#endif
}

TEST_F(ConvertStoreTest, OnlyABackslashEndsTheDirectoryText) {
#ifndef _WIN32
    GTEST_SKIP() << "the backslash is the separator on Windows only";
#else
    builder.Container("1", "Inbox").Message("1", "s", "x").Build();
    ConvertStore(storeDir + "/", outDir, view, store, state, std::chrono::milliseconds(0));
    // The slash is not taken for the separator, so a backslash is added after it.
    EXPECT_EQ(state.IncDir, storeDir + "/\\");  // Windows reads the two as one separator
    EXPECT_EQ(state.OutputDir, outDir + "\\");
    EXPECT_EQ(Eml("Inbox/1.eml"), "x\r\n");
#endif
}

TEST_F(ConvertStoreTest, MailboxNamesThatWindowsTakesForStreamsOrDevicesAreRefused) {
#ifndef _WIN32
    GTEST_SKIP() << "plain names on this system";
#else
    // A colon would name a stream of the file Inbox, and CON and LPT1 are devices in any case of
    // letters and even with an extension.
    builder.Container("1", "Inbox:hidden").Container("2", "CON").Container("3", "lpt1.old");
    // Rows alone are enough, since the names must be refused before any mailbox file is opened.
    builder.Row("1", 0, 1, "s").Row("2", 0, 1, "s").Row("3", 0, 1, "s").Build();
    Convert();
    const std::string refused = "\" is not a plain folder name; its messages are skipped";
    EXPECT_THAT(view.Only("AddErrorLine"), ElementsAre("AddErrorLine Mailbox name \"Inbox:hidden" + refused,
                                                       "AddErrorLine Mailbox name \"CON" + refused,
                                                       "AddErrorLine Mailbox name \"lpt1.old" + refused));
    EXPECT_EQ(EmlCount(), 0);
#endif
}

}  // namespace
}  // namespace qb
