// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/CliRun.h"
#include "output/MaildirFormat.h"
#include "support/Placeholder.h"
#include "support/StoreDirs.h"
#ifdef _WIN32
#include "support/WindowsProcess.h"
#else
#include <sys/wait.h>
#endif

namespace qb {
namespace {

using nlohmann::json;
using test::Cli;
using test::ReadFile;
using test::WriteFile;
using testing::HasSubstr;
using testing::Not;

// Every file below `directory` with its bytes.
std::map<std::string, std::string> TreeOf(const std::string& directory) {
    // A folder has no bytes, so it stands in the map under a fixed marker, and one that appears or
    // goes shows in a comparison too. The map sorts by path, so two trees compare alike whatever
    // order the iterator gave.
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(test::NativePath(directory))) {
        const std::string path = test::Utf8Path(entry.path());
        tree[path] = entry.is_directory() ? "<folder>" : ReadFile(path);
    }
    return tree;
}

// The lines of `text` that are not the summary table's.
std::vector<std::string> VerifyLines(const std::string& text) {
    // Only text that ends in a line feed counts as a line; a last piece without one is dropped.
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = text.substr(at, end - at);
        // "Inbox, message 2, "two": missing" and "Verified 3 of 4 messages" both pass. The
        // "Written" summary falls out by its first word, the indented table lines by their two
        // leading spaces.
        if (line.find("message") != std::string::npos && line.rfind("Written", 0) != 0 &&
            line.rfind("  ", 0) != 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// A store of four messages, three in Inbox and one in Sent, that the tests convert, damage and
// check. The expected counts and message numbers rest on it: one damaged message gives 3 of 4, so
// a message added here changes them throughout.
class VerifyCliTest : public testing::Test, protected test::StoreDirs {
protected:
    void SetUp() override {
        builder.Attachment("pic.gif", "GIF89a\x01\x02\x03");
        builder.Container("1", "Inbox").Container("2", "Sent");
        // The body line starts with "From ", which an mbox file has to quote; the check must still
        // find the message unchanged.
        builder.Message("1", "one", "Subject: one\n\nFrom the start\n");
        // The placeholder line becomes the attachment's base64 when written, so the check has to
        // compare with the converted message and not with the stored text.
        builder.Message("1", "two", "Subject: two\n" + test::Placeholder("pic.gif") + "\n");
        builder.Message("1", "three", "Subject: three\r\n\r\nthe third\r\n");
        builder.Message("2", "sent", "Subject: sent\n\nbye\n");
        builder.Build();
    }

    // Lies beside the output folders made under `dir`, not in them, so writing the report does not
    // change what TreeOf sees there.
    std::string reportPath = dir / "report.json";
};

TEST_F(VerifyCliTest, AVerifiedRunSaysSoInEveryFormatAlsoWhenQuiet) {
    for (const char* format : {"eml", "mbox", "maildir"}) {
        const std::string out = dir / format;
        const auto result = Cli({"-q", "--verify", "--format", format, storeDir, out});
        EXPECT_EQ(result.status, kExitClean) << format << result.err;
        EXPECT_THAT(result.err, HasSubstr("Verified 4 of 4 messages\n")) << format;
        EXPECT_THAT(result.err, HasSubstr("Written 4 of 4 messages")) << format;
    }
}

TEST_F(VerifyCliTest, VerifyOnlyNamesTheDamageWritesNothingAndTellsTheFormatByItself) {
    struct Format {
        // Doubles as the --format argument and the name of the output folder.
        const char* name;
        // A failed ASSERT in here leaves only the lambda; the test itself goes on.
        std::function<void(const std::string& out)> damage;
        std::vector<std::string> lines;
    };
    const std::vector<Format> formats = {
        {"eml",
         [](const std::string& out) { ASSERT_EQ(std::remove((out + "/Inbox/2.eml").c_str()), 0); },
         {"Inbox, message 2, \"two\": missing", "Verified 3 of 4 messages"}},
        {"mbox",
         [](const std::string& out) {
             // One byte changes and the length stays, so the problem is "differs" and not
             // "truncated".
             std::string mbox = ReadFile(out + "/Sent.mbox");
             mbox[mbox.find("bye")] = 'B';
             WriteFile(out + "/Sent.mbox", mbox);
         },
         {"Sent, message 1, \"sent\": differs", "Verified 3 of 4 messages"}},
        {"maildir",
         [](const std::string& out) {
             const std::string cur = out + "/Inbox/cur/";
             // Message 3 is stored with CR LF, 29 bytes, but the maildir file has bare line feeds:
             // 14 for the subject line, 9 for "the third" and 3 line feeds make 26. Cut to 10, it
             // gives "10 of 26 bytes".
             const std::string bytes = ReadFile(cur + MaildirFormat::MessageFileName(3));
             WriteFile(cur + MaildirFormat::MessageFileName(3), bytes.substr(0, 10));
             // A flag changed by a mail reader is no damage.
             std::filesystem::rename(test::NativePath(cur + MaildirFormat::MessageFileName(1)),
                                     test::NativePath(cur + "1.quillbridge,S=30:2,RS"));
         },
         {"Inbox, message 3, \"three\": truncated (10 of 26 bytes)", "Verified 3 of 4 messages"}},
    };
    for (const Format& format : formats) {
        SCOPED_TRACE(format.name);
        const std::string out = dir / format.name;
        ASSERT_EQ(Cli({"-q", "--format", format.name, storeDir, out}).status, kExitClean);
        format.damage(out);
        // Taken after the damage, so a check that repaired the files would be noticed as well.
        const auto before = TreeOf(out);
        // No --format here: the tool has to tell the format from what lies in `out`. Without -q
        // the summary table is printed too, which is why VerifyLines filters the output.
        const auto result = Cli({"--verify-only", "--report", reportPath, storeDir, out});
        EXPECT_EQ(result.status, kExitDamaged) << result.err;
        EXPECT_EQ(VerifyLines(result.err), format.lines) << result.err;
        EXPECT_THAT(result.err, Not(HasSubstr("Written")));
        EXPECT_EQ(TreeOf(out), before);
    }
}

TEST_F(VerifyCliTest, TheReportGivesEachMailboxItsVerifiedCountAndFailures) {
    ASSERT_EQ(Cli({"-q", "--format", "mbox", storeDir, outDir}).status, kExitClean);
    std::string mbox = ReadFile(outDir + "/Inbox.mbox");
    // Takes out "the " and leaves "third". The end of the message is still there, yet a message
    // that is too short counts as truncated.
    mbox.erase(mbox.find("the third"), 4);
    WriteFile(outDir + "/Inbox.mbox", mbox);
    ASSERT_EQ(Cli({"-q", "--verify-only", "--report", reportPath, storeDir, outDir}).status, kExitDamaged);

    const json report = json::parse(ReadFile(reportPath));
    EXPECT_EQ(report["verifyOnly"], true);
    const json& store = report["stores"][0];
    // A run that only verifies leaves the key out instead of giving 0. contains() asks for it
    // because operator[] on a const json needs the key to exist.
    EXPECT_FALSE(store.contains("written"));
    EXPECT_EQ(store["verification"], json::parse(R"({"messages": 4, "verified": 3})"));
    const json& inbox = store["mailboxes"][0];
    EXPECT_EQ(inbox["name"], "Inbox");
    EXPECT_FALSE(inbox.contains("written"));
    EXPECT_EQ(inbox["verified"], 2);
    EXPECT_EQ(inbox["verificationFailures"],
              json::parse(R"([{"message": 3, "subject": "three", "problem": "truncated"}])"));
    EXPECT_EQ(store["mailboxes"][1]["verified"], 1);
    // A mailbox without failures still has the key, with an empty array.
    EXPECT_EQ(store["mailboxes"][1]["verificationFailures"], json::array());

    // After a run that wrote, the report keeps what it wrote beside it.
    ASSERT_EQ(Cli({"-q", "--verify", "--report", reportPath, storeDir, dir / "again"}).status, kExitClean);
    const json again = json::parse(ReadFile(reportPath));
    EXPECT_EQ(again["verifyOnly"], false);
    EXPECT_EQ(again["stores"][0]["written"], 4);
    EXPECT_EQ(again["stores"][0]["mailboxes"][0]["verified"], 3);
}

TEST_F(VerifyCliTest, NothingToVerifyAndListingAreRefused) {
    const auto missing = Cli({"--verify-only", storeDir, dir / "nowhere"});
    EXPECT_EQ(missing.status, kExitUsage);
    EXPECT_THAT(missing.err, HasSubstr("nothing to verify"));
    // A refused check must not leave the destination folder behind.
    EXPECT_FALSE(test::PathExists(dir / "nowhere"));
    EXPECT_EQ(Cli({"--list", "--verify", storeDir}).status, kExitUsage);
    // An account this version cannot read back.
    const auto imap = Cli({"--verify-only", storeDir, "imap://someone@127.0.0.1:9/IncrediMail"});
    // The command line itself is accepted here, so the status is that of a run that ended early
    // and not of wrong usage.
    EXPECT_EQ(imap.status, kExitRunEnded);
    EXPECT_THAT(imap.err, HasSubstr("cannot verify"));
    EXPECT_THAT(imap.err, Not(HasSubstr("Verified")));
    EXPECT_EQ(Cli({"--verify", "--verify-only", storeDir, outDir}).status, kExitUsage);
}

// The real program, its standard error caught.
test::CliResult RealTool(const std::vector<std::string>& args, [[maybe_unused]] const std::string& errFile) {
#ifdef _WIN32
    const test::ProgramResult result = test::RunProgram(test::SiblingProgram("quillbridge-cli.exe"), args);
    return {result.status, result.out, result.err};
#else
    std::string command = QUILLBRIDGE_CLI_PATH;
    // The shell splits the command, so each argument goes in single quotes to keep its spaces; it
    // must not contain a single quote itself.
    for (const std::string& arg : args) command += " '" + arg + "'";
    const int status = std::system((command + " >/dev/null 2>'" + errFile + "'").c_str());
    // std::system gives a wait status, from which the exit code has to be taken; -1 stands for a
    // program that did not exit normally. Standard output is discarded, so `out` stays empty on
    // this branch.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", ReadFile(errFile)};
#endif
}

TEST_F(VerifyCliTest, TheRealProgramVerifiesAndExitsWithFourOnDamage) {
    const std::string err = dir / "err.txt";
    auto result = RealTool({"-q", "--verify", "--format", "maildir", storeDir, outDir}, err);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.err, HasSubstr("Verified 4 of 4 messages"));
    ASSERT_EQ(std::remove((outDir + "/Sent/cur/" + MaildirFormat::MessageFileName(1)).c_str()), 0);
    // The shell's "2>" empties the file first, so `err` can be used again and holds this run's
    // messages alone.
    result = RealTool({"-q", "--verify-only", storeDir, outDir}, err);
    // The bare number is what a calling script sees, so this fails if the exit code changes, even
    // where tests that use the constant still pass.
    EXPECT_EQ(result.status, 4);
    // (Standard error is a text stream: CR LF line ends on Windows.)
    EXPECT_THAT(result.err, HasSubstr("Sent, message 1, \"sent\": missing"));
    EXPECT_THAT(result.err, HasSubstr("Verified 3 of 4 messages"));
}

}  // namespace
}  // namespace qb
