// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliMain.h"
#include "cli/CliRun.h"
#include "cli/ConsoleView.h"
#include "common/Error.h"
#include "common/TabFields.h"
#include "files/FileLayer.h"
#include "support/MailboxFiles.h"
#include "support/Placeholder.h"
#ifndef _WIN32
#include "cli/InterruptedTool.h"
#endif
#include "support/StoreDirs.h"
#include "support/TempDir.h"
#ifdef _WIN32
#include "support/WindowsProcess.h"
#endif

namespace qb {
namespace {

using test::StoreBuilder;
using test::TempDir;
using testing::HasSubstr;

using test::Cli;
using test::CliResult;

// StoreDirs supplies the builder and the store and output folders below a temporary folder. Most
// tests call the tool inside this process through Cli; the signal test and the Windows test start
// the real program.
class CliTest : public testing::Test, protected test::StoreDirs {};

TEST_F(CliTest, EventsInTheOrderOfTheRunWithEscapes) {
    // The version holds a tab and one backslash, so its event line must read 5.0\t\\x with the
    // escapes written out. The row "lost" has numbers in place of a body and cannot be read.
    builder.Version("5.0\t\\x")
        .Container("1", "Inbox")
        .Message("1", "Re: line\r\nbreak", "A")
        .Row("1", 99, 1, "lost")
        .Build();
    const CliResult result = Cli({"--events", storeDir, outDir});
    // An unreadable message does not end the run. It gives an error line and a status of its own,
    // and no progress line follows it: the count stays at 1/2.
    EXPECT_EQ(result.status, kExitErrorLines);
    EXPECT_EQ(result.out,
              "version\t5.0\\t\\\\x\n"
              "progress\t0/2\n"
              "mailbox\tInbox\n"
              "subject\tRe: line\\r\\nbreak\n"
              "progress\t1/2\n"
              "subject\tlost\n"
              "error-line\tError with Message :lost, in Mailbox : Inbox, Error : Stream read error\n");
    // The same error goes to both streams: as an event for a program reading standard output, and
    // as a plain line for a person reading standard error.
    EXPECT_THAT(result.err,
                HasSubstr("Error with Message :lost, in Mailbox : Inbox, Error : Stream read error\n"));
    EXPECT_THAT(result.err, HasSubstr("Written 1 of 2 messages to " + outDir + ", 1 error\n"));
}

TEST_F(CliTest, CleanRunExitsZeroAndWritesNothingToStandardOutput) {
    builder.Container("1", "Inbox").Message("1", "s", "A").Build();
    const CliResult result = Cli({storeDir, outDir});
    EXPECT_EQ(result.status, kExitClean);
    // Without --events standard output stays empty. The table and the closing line go to standard
    // error.
    EXPECT_EQ(result.out, "");
    // The body "A" had no line end of its own. The file written has one, as CR LF.
    EXPECT_EQ(test::ReadFile(dir / "out/Inbox/1.eml"), "A\r\n");
    EXPECT_EQ(result.err,
              "  Mailbox  Messages  Written  Unreadable  Missing attachments\n"
              "  Inbox           1        1           0                    0\n"
              "Written 1 of 1 messages to " +
                  outDir + ", 0 errors\n");
}

TEST_F(CliTest, ErrorThatEndsTheRunIsReportedAsRaised) {
    builder.Container("1", "Inbox").Message("1", "s", "A").Build();
    // A file where the mailbox's folder should be.
    test::WriteFile(outDir + "/Inbox", "not a folder");
    const CliResult result = Cli({"--events", "--overwrite", storeDir, outDir});
    // An error of this kind stops the whole run and has its own status, unlike the unreadable
    // message in the first test.
    EXPECT_EQ(result.status, kExitRunEnded);
    // The file and the system's reason.
    const std::string failure = "Unable to create file \"" + dir / "out/Inbox/1.eml" + "\": ";
    // Filled in only where the system's reason is known beforehand: a path that runs through a
    // plain file gives ENOTDIR. On Windows it stays empty, and the text is checked up to the colon
    // and space.
    std::string reason;
#ifndef _WIN32
    reason = SystemErrorText(ENOTDIR) + "\n";
#endif
    // An event line escapes the backslashes of a Windows path.
    EXPECT_THAT(result.out, HasSubstr("failed\t" + TabFieldEscaped(failure) + reason));
    // Standard error carries the path as it is, while the event line above has its backslashes
    // doubled.
    EXPECT_THAT(result.err, HasSubstr("Error: " + failure + reason));
}

// What would only end a run later is refused before anything is written.
TEST_F(CliTest, StoreDatabaseThatIsNoStoreIsRefusedNamingItAndWhatIsWrong) {
    test::MakeDirectory(storeDir);
    // Two ways of being no database: 4096 bytes without SQLite's header, and no bytes at all. The
    // second needs a sentence of its own, since SQLite would accept such a file as an empty
    // database.
    for (const auto& [bytes, says] : std::vector<std::pair<std::string, std::string>>{
             {std::string(4096, 'x'), "\"" + dir / "store/Containers.db" + "\" is not an SQLite database"},
             {"", "its Containers.db is empty (0 bytes)"}}) {
        test::WriteFile(storeDir + "/Containers.db", bytes);
        const CliResult result = Cli({storeDir, dir / "new"});
        // Refused like a wrong argument, with the usage status, because nothing has been started
        // yet.
        EXPECT_EQ(result.status, kExitUsage) << says;
        EXPECT_THAT(result.err, HasSubstr(says));
        // The destination is not even created when the store is refused.
        EXPECT_FALSE(test::PathExists(dir / "new"));
        // SQLite can put journal files beside a database that it works on. None may be left in the
        // person's store.
        EXPECT_THAT(test::FileNamesIn(storeDir), testing::ElementsAre("Containers.db"));
    }
}

TEST_F(CliTest, ErrorNoticeEndsTheRun) {
    // The row with -1 raises an error notice, which ends the run, where the bad row of the first
    // test gave only an error line. The 1 after it comes back in the notice as the file size.
    builder.Container("1", "Inbox").Message("1", "s", "A").Row("1", -1, 1, "neg").Build();
    const CliResult result = Cli({"--events", storeDir, outDir});
    EXPECT_EQ(result.status, kExitRunEnded);
    EXPECT_THAT(result.out, HasSubstr("error-notice\tError reading input File : Inbox, FileSize : 1"));
}

TEST_F(CliTest, EmptyDirectoryTextIsTheRunsRefusal) {
    // An empty text is still an argument that was given, so it passes the check for a missing
    // STORE_DIR. The run itself then refuses it, hence kExitRunEnded and not the usage status.
    const CliResult result = Cli({"--events", "", outDir});
    EXPECT_EQ(result.status, kExitRunEnded);
    // Compared as a whole: the notice is the only event, without a version or progress line before
    // it.
    EXPECT_EQ(result.out, "error-notice\tIncredimail Message Store Dir is empty\n");
}

// Each refusal says in plain words what is wrong and what is taken.
TEST_F(CliTest, UsageErrorsSayWhatIsWrongInPlainWords) {
    // Each case holds the arguments and the words its message must begin with. The folder names
    // are made up, and still the message speaks of the option or of the number of arguments.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "STORE_DIR is missing: name IncrediMail's \"Message Store\" folder, or a folder above it"},
        {{"one"}, "DESTINATION is missing: name the folder (or the imaps:// account) that receives the mail"},
        {{"a", "b", "c"}, "\"c\" is one argument too many: give STORE_DIR and DESTINATION"},
        {{"--unknown", "a", "b"}, "there is no option \"--unknown\""},
        {{"--pause-ms", "x", "a", "b"},
         "--pause-ms: \"x\" is not a number of milliseconds; give a whole number, 0 for no pause"},
        {{"--pause-ms", "-5", "a", "b"}, "--pause-ms: \"-5\" is not a number of milliseconds"},
        {{"--format", "pst", "a", "b"},
         "--format: \"pst\" is not a format this program writes; give eml, mbox or maildir"},
        {{"--jobs", "0", "a", "b"}, "--jobs: \"0\" jobs cannot be; give a whole number from 1 to 64"},
        {{"--jobs", "abc", "a", "b"},
         "--jobs: \"abc\" is not a number of jobs; give a whole number from 1 to 64"},
        {{"--connections", "99", "a", "imaps://u@h/"},
         "--connections: \"99\" connections cannot be; give a whole number from 1 to 16"},
        {{"--list", "a", "b"}, "--list writes nothing, so it takes no DESTINATION: leave out \"b\""},
    };
    for (const auto& [args, says] : cases) {
        const CliResult result = Cli(args);
        EXPECT_EQ(result.status, kExitUsage) << testing::PrintToString(args);
        // Matched from the start of the stream, so nothing such as a heading or a library's own
        // message can come before the sentence.
        EXPECT_THAT(result.err, testing::StartsWith("quillbridge-cli: " + says))
            << testing::PrintToString(args);
        EXPECT_THAT(result.err, HasSubstr("Run \"quillbridge-cli --help\" for what it takes."));
        // CLI11's own notation: sets, ranges, arrows, FAILED.
        for (const char* notation : {"{", "[", "->", "FAILED", "Value "}) {
            EXPECT_THAT(result.err, testing::Not(HasSubstr(notation))) << testing::PrintToString(args);
        }
    }
    builder.Container("1", "Inbox").Message("1", "s", "A").Build();
    // After all the refusals comes a run that must pass: "MBox" is accepted in mixed letters and
    // gives one file named after the mailbox.
    EXPECT_EQ(Cli({"--format", "MBox", storeDir, outDir}).status, kExitClean) << "any case is taken";
    EXPECT_TRUE(test::PathExists(outDir + "/Inbox.mbox"));
}

TEST_F(CliTest, HelpReadsAsWordsAndDescribesUploadsTheEnvironmentAndTheJournal) {
    const std::string help = Cli({"--help"}).out;
    for (const char* placeholder :
         {"--pause-ms MS", "--connections N", "--journal FILE", "--imap-ca-file FILE", "-j,--jobs N",
          "--format FORMAT", "--report FILE"}) {
        EXPECT_THAT(help, HasSubstr(placeholder));
    }
    // These are the type names and marks the parser would print by default. The leading spaces
    // keep " INT" and " TEXT" from matching inside longer words.
    for (const char* notation : {" TEXT", " INT", "REQUIRED", "[1 - "}) {
        EXPECT_THAT(help, testing::Not(HasSubstr(notation)));
    }
    // Things a person can learn only from the help: the form of an upload address, the variables
    // that carry secrets, and how a journal or --overwrite is used.
    for (const char* told :
         {"imaps://USER@HOST[:PORT]/PREFIX", "QUILLBRIDGE_IMAP_PASSWORD", "QUILLBRIDGE_IMAP_OAUTH2_TOKEN",
          "To start an", "upload over", "journal", ".quillbridge-conversion", "--overwrite", "Exit status"}) {
        EXPECT_THAT(help, HasSubstr(told));
    }
}

TEST_F(CliTest, ArgumentBeginningWithASlashIsAPathEverywhere) {
    // A folder from the root of the current drive, on Windows.
    const CliResult result = Cli({"--events", "/quillbridge-absent-store", outDir});
    // The message about a missing folder proves that the argument was taken as STORE_DIR. Read as
    // an option in the Windows manner, it would have been refused as unknown.
    EXPECT_EQ(result.status, kExitUsage) << result.err;
    EXPECT_THAT(result.err, HasSubstr("there is no folder \"/quillbridge-absent-store\""));
}

TEST_F(CliTest, HelpAndVersionGoToStandardOutput) {
    // Both requests end with status 0 although no store or destination is named, so they are
    // answered before the check for missing arguments.
    const CliResult help = Cli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("--pause-ms"));
    EXPECT_THAT(help.out, HasSubstr("STORE_DIR"));
    const CliResult version = Cli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_THAT(version.out, HasSubstr("quillbridge-cli "));
}

TEST(TabFieldTest, EscapesTheFourBytesAndReadsThemBack) {
    EXPECT_EQ(TabFieldEscaped("a\\b\rc\nd\te"), "a\\\\b\\rc\\nd\\te");
    // The length is given because the first byte is zero and would otherwise end the text. Neither
    // byte is one of the four, so both pass through unchanged.
    EXPECT_EQ(TabFieldEscaped(std::string("\0\xff", 2)), std::string("\0\xff", 2));
    EXPECT_EQ(TabFieldUnescaped("a\\\\b\\rc\\nd\\te"), "a\\b\rc\nd\te");
    // A backslash at the very end has nothing after it to make an escape, and \x is none of the
    // four. Both are errors rather than being passed through as they stand.
    EXPECT_THROW(TabFieldUnescaped("a\\"), Error);
    EXPECT_THROW(TabFieldUnescaped("\\x"), Error);
}

// The real binary, stopped by a signal in the middle of a run. With a pause
// nothing is read ahead of the progress, whatever the number of jobs, so
// the messages after the signal are never begun.
TEST_F(CliTest, SignalStopsTheRunAfterTheMessageBeingWritten) {
#ifdef _WIN32
    GTEST_SKIP() << "no signals on Windows: Ctrl-C reaches a console program only through its console";
#else
    builder.Container("1", "Inbox");
    // Forty messages at 20 ms each last about 800 ms, so a run that is interrupted at the third is
    // far from its end.
    for (int i = 0; i < 40; ++i) builder.Message("1", "m", "body");
    builder.Build();
    // Run with one job and with eight: more jobs must not mean more messages written after the
    // signal.
    for (const char* jobs : {"1", "8"}) {
        const std::string into = dir / (std::string("out-") + jobs);
        const test::InterruptedRun run = test::RunToolInterruptedAfter(
            {"--events", "--jobs", jobs, "--pause-ms", "20", storeDir, into}, "progress\t3/40\n");
        const std::string& out = run.out;
        // The status means something only if the program ended by itself, so the test stops here
        // otherwise and prints what it had said.
        ASSERT_TRUE(run.exited) << out;
        EXPECT_EQ(run.status, kExitSignalled);
        EXPECT_THAT(out, HasSubstr("notice\tProcessed has been stopped\n"));
        EXPECT_THAT(out, HasSubstr("note\tStopped before the end. To finish, run the same command again"));
        // Within one pause of the signal: the message after the one shown.
        const auto lastProgress = out.rfind("progress\t");
        // Nine is the length of "progress" and its tab. stoi stops at the slash, so from "4/40" it
        // reads 4.
        const int written = std::stoi(out.substr(lastProgress + 9));
        // Three had been shown when the signal went out, and one more may have been on its way.
        EXPECT_LE(written, 4) << jobs << " jobs";
        // Every message counted as written is complete on disk, and no other.
        for (int n = 1; n <= written; ++n) {
            EXPECT_EQ(test::ReadFile(into + "/Inbox/" + std::to_string(n) + ".eml"), "body\r\n");
        }
        // The loop above proves that the counted files are there and complete. The size proves
        // that there are no more of them, such as a half-written next one.
        EXPECT_THAT(test::FileNamesIn(into + "/Inbox"), testing::SizeIs(written)) << jobs << " jobs";
    }
#endif
}

TEST_F(CliTest, MissingAttachmentGetsAWarningLineAndStaysCounted) {
    // The body names an attachment that the store does not have. The message is still written,
    // with a warning.
    builder.Container("1", "Inbox")
        .Message("1", "Holiday", "Subject: Holiday\n" + test::Placeholder("beach.jpg") + "\n")
        .Build();
    const CliResult result = Cli({"--events", storeDir, outDir});
    // A warning alone leaves the status clean, so a script does not take a missing attachment for
    // a failed run.
    EXPECT_EQ(result.status, kExitClean);
    const std::string line =
        "Message 1 of mailbox \"Inbox\" (\"Holiday\") names the attachment \"beach.jpg\", "
        "which is not in the store's Attachments folder";
    EXPECT_THAT(result.out, HasSubstr("warning-line\t" + line));
    EXPECT_THAT(result.err, HasSubstr("Warning: " + line));
    // The message counts as written and not as unreadable. Only the last column, missing
    // attachments, goes up to 1.
    EXPECT_THAT(result.err, HasSubstr("  Inbox           1        1           0                    1\n"));
    // The closing line mentions warnings only when there are some: in the clean run above it ends
    // after "0 errors".
    EXPECT_THAT(result.err, HasSubstr(", 0 errors, 1 warning\n"));
}

// The real binary on Windows: arguments reach it as UTF-8 whatever the code
// page, and its event lines end in LF alone.
TEST_F(CliTest, RealToolTakesNonAsciiPathsAndWritesLfEventLines) {
#ifndef _WIN32
    GTEST_SKIP() << "the Windows entry point only";
#else
    // Letters outside ASCII stand in the paths, the mailbox, the subject and the body, so each way
    // in and out of the program is tried.
    const std::string store = dir / "Boîte €";
    const std::string out = dir / "Ausgabe ü";
    test::MakeDirectory(out);
    StoreBuilder(store).Container("1", "Entrée").Message("1", "Grüße", "été").Build();
    const test::ProgramResult result =
        test::RunProgram(test::SiblingProgram("quillbridge-cli.exe"), {"--events", store, out});
    EXPECT_EQ(result.status, kExitClean) << result.err;
    // The whole output is compared, so a line end that Windows had turned into CR LF would fail
    // here.
    EXPECT_EQ(result.out, "version\t5.0\nprogress\t0/1\nmailbox\tEntrée\nsubject\tGrüße\nprogress\t1/1\n");
    EXPECT_THAT(result.err, HasSubstr("Written 1 of 1 messages to " + out + ", 0 errors"));
    // The mail file is the opposite case: its body does end in CR LF, and its letters keep their
    // UTF-8 bytes.
    EXPECT_EQ(test::ReadFile(out + "\\Entrée\\1.eml"), "été\r\n");
#endif
}

}  // namespace
}  // namespace qb
