// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/CliRun.h"
#ifndef _WIN32
#include "cli/InterruptedTool.h"
#endif
#include "files/PathNames.h"
#include "support/MailboxFiles.h"
#include "support/Placeholder.h"
#include "support/StoreDirs.h"

namespace qb {
namespace {

using nlohmann::json;
using test::Cli;
using test::CliResult;
using test::Placeholder;
using testing::ElementsAre;

// Runs the tool with --report and checks the JSON it leaves against the store, the options and the
// way the run ended: completed, failed, refused or stopped. A test fills the inherited builder,
// calls Build, runs the tool and then reads the file. Report parses it anew at each call, so it
// has to follow the run it is about. Expected paths pass through Absolute because the report holds
// absolute, resolved ones.
class ReportTest : public testing::Test, protected test::StoreDirs {
protected:
    // Kept beside outDir rather than in it, so the report does not count as content of the
    // destination.
    std::string reportPath = dir / "report.json";
    const std::string kSeparator = std::string(1, kDirectorySeparator);

    json Report() const { return json::parse(test::ReadFile(reportPath)); }
    // weakly_canonical also takes a path whose last parts do not exist, where canonical would
    // fail.
    static std::string Absolute(const std::string& path) {
        return test::Utf8Path(std::filesystem::weakly_canonical(test::NativePath(path)));
    }
};

TEST_F(ReportTest, AccountsForEveryRowOfTheStore) {
    builder.Container("1", "Inbox").Container("2", "../up").Container("3", "");
    builder.Message("1", "hello", "Subject: hello\n" + Placeholder("lost.pdf") + "\n");
    // Offset 1048576 lies far past the end of the small mailbox file, so reading this row fails.
    // Its subject has to arrive in the report as UTF-8 all the same.
    builder.Row("1", 1 << 20, 10, "caf\xE9");  // Windows-1252, as old stores have it
    builder.Row("2", 0, 4, "unsafe").Row("3", 0, 4, "nowhere");
    builder.Build();
    const auto result = Cli({"--report", reportPath, storeDir, outDir});
    EXPECT_EQ(result.status, kExitErrorLines);

    const json report = Report();
    EXPECT_EQ(report["tool"], "quillbridge-cli");
    EXPECT_FALSE(report["version"].get<std::string>().empty());
    EXPECT_EQ(report["format"], "eml");
    EXPECT_EQ(report["destination"], Absolute(outDir));
    EXPECT_EQ(report["result"]["how"], "completed");
    EXPECT_EQ(report["exitStatus"], kExitErrorLines);
    // Compared as text, which follows time order as long as both stamps share one fixed layout.
    // Equal is allowed, since a short run may start and end on the same stamp.
    EXPECT_LE(report["started"].get<std::string>(), report["ended"].get<std::string>());
    ASSERT_EQ(report["stores"].size(), 1u);
    const json& store = report["stores"][0];
    EXPECT_EQ(store["store"], Absolute(storeDir));
    EXPECT_EQ(store["destination"], Absolute(outDir));
    // Two rows in Inbox and one in "../up". The fourth row belongs to the container with the empty
    // name and is counted in rowsWithoutMailbox instead.
    EXPECT_EQ(store["messages"], 3);
    EXPECT_EQ(store["written"], 1);
    EXPECT_EQ(store["rowsWithoutMailbox"], 1);
    EXPECT_EQ(store["messagesNotReached"], 0);
    EXPECT_EQ(store["unsafeMailboxNames"], json::array({"../up"}));
    const json& inbox = store["mailboxes"][0];
    EXPECT_EQ(inbox["name"], "Inbox");
    EXPECT_EQ(inbox["messages"], 2);
    EXPECT_EQ(inbox["written"], 1);
    EXPECT_EQ(inbox["destination"], Absolute(outDir) + kSeparator + "Inbox");
    EXPECT_EQ(inbox["unreadable"],
              json::parse(R"([{"position": 2, "subject": "café", "error": "Stream read error"}])"));
    EXPECT_EQ(inbox["missingAttachments"], json::parse(R"([{"message": 1, "name": "lost.pdf"}])"));
    EXPECT_EQ(store["mailboxes"][1]["messages"], 1);
    EXPECT_THAT(store["mailboxes"][1]["skipped"].get<std::string>(),
                testing::HasSubstr("not a plain folder name"));
    EXPECT_FALSE(store["mailboxes"][1].contains("destination"));
    // "../up" taken from outDir would land in this folder, so the exact listing shows that the
    // name did not lead out of the destination.
    EXPECT_THAT(test::FileNamesIn(dir.path()), ElementsAre("out", "report.json", "store"));
    // No "rows" here and "In store" there: one name for the messages.
    EXPECT_EQ(test::ReadFile(reportPath).find("\"rows\""), std::string::npos);
}

TEST_F(ReportTest, EachMailboxNamesItsFileInEveryFormatAndRelativePathsBecomeAbsolute) {
    builder.Container("1", "Inbox").Message("1", "a", "A\n").Build();
    const std::pair<std::string, std::string> formats[] = {{"mbox", "Inbox.mbox"}, {"maildir", "Inbox"}};
    for (const auto& [format, entry] : formats) {
        const std::string out = dir / format;
        ASSERT_EQ(Cli({"--format", format, "--report", reportPath, storeDir, out}).status, kExitClean);
        EXPECT_EQ(Report()["stores"][0]["mailboxes"][0]["destination"], Absolute(out) + kSeparator + entry);
    }
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(test::NativePath(dir.path()));
    // The status is kept and checked after the working directory is restored. An ASSERT that
    // failed before that would leave the test at once, and later tests would run in a folder that
    // is to be deleted.
    const int status = Cli({"--report", "relative.json", "store", "relative-out"}).status;
    std::filesystem::current_path(here);
    ASSERT_EQ(status, kExitClean);
    const json report = json::parse(test::ReadFile(dir / "relative.json"));
    EXPECT_EQ(report["destination"], Absolute(dir / "relative-out"));
    EXPECT_EQ(report["stores"][0]["store"], Absolute(storeDir));
}

TEST_F(ReportTest, RunEndedByAnErrorSaysSo) {
    builder.Container("1", "Inbox").Message("1", "a", "A").Build();
    test::WriteFile(outDir + "/Inbox", "a file where the mailbox's folder should be");
    // Without --overwrite the foreign file named Inbox would get the run refused beforehand, with
    // kExitUsage, and the error while writing would not be reached.
    EXPECT_EQ(Cli({"--overwrite", "--report", reportPath, storeDir, outDir}).status, kExitRunEnded);
    const json report = Report();
    EXPECT_EQ(report["result"]["how"], "error");
    // Just the start is compared, because the reason after the colon comes from the system and
    // differs between platforms.
    EXPECT_THAT(report["result"]["message"].get<std::string>(),
                testing::StartsWith("Unable to create file \"" + dir / "out/Inbox/1.eml\": "));
    EXPECT_EQ(report["exitStatus"], kExitRunEnded);
}

// The report kept with the mail is the tool's own, not someone else's file.
TEST_F(ReportTest, AReportInTheDestinationDoesNotKeepTheSameCommandFromRunningAgain) {
    builder.Container("1", "Inbox").Message("1", "a", "A").Build();
    const std::string inside = outDir + "/report.json";
    ASSERT_EQ(Cli({"--report", inside, storeDir, outDir}).status, kExitClean);
    const CliResult again = Cli({"--report", inside, storeDir, outDir});
    EXPECT_EQ(again.status, kExitClean) << again.err;
    EXPECT_EQ(json::parse(test::ReadFile(inside))["stores"][0]["replacedEarlierConversion"], true);
    // Another report's name is no one's.
    EXPECT_EQ(Cli({"--report", dir / "elsewhere.json", storeDir, outDir}).status, kExitUsage);
}

TEST_F(ReportTest, RefusedRunSaysWhyAndWritesNothingButTheReport) {
    builder.Container("1", "Inbox").Message("1", "a", "A").Build();
    test::WriteFile(outDir + "/notes.txt", "mine");
    EXPECT_EQ(Cli({"--report", reportPath, storeDir, outDir}).status, kExitUsage);
    const json report = Report();
    EXPECT_EQ(report["result"]["how"], "refused");
    EXPECT_THAT(report["result"]["message"].get<std::string>(), testing::HasSubstr("\"notes.txt\""));
    EXPECT_EQ(report["exitStatus"], kExitUsage);
    // The exact list also rules out a conversion record or an empty mailbox folder left by the
    // refused run.
    EXPECT_THAT(test::FileNamesIn(outDir), ElementsAre("notes.txt"));
}

TEST_F(ReportTest, StoppedRunIsReportedToo) {
#ifdef _WIN32
    GTEST_SKIP() << "no signals on Windows";
#else
    builder.Container("1", "Inbox");
    for (int i = 0; i < 40; ++i) builder.Message("1", "m", "body");
    builder.Build();
    const test::InterruptedRun run = test::RunToolInterruptedAfter(
        {"--events", "--jobs", "1", "--pause-ms", "20", "--report", reportPath, storeDir, outDir},
        "progress\t3/40\n");
    ASSERT_TRUE(run.exited) << run.out;
    EXPECT_EQ(run.status, kExitSignalled);
    const json report = Report();
    EXPECT_EQ(report["result"]["how"], "stopped");
    const json& store = report["stores"][0];
    EXPECT_EQ(store["messages"], 40);
    // How many messages get written before the signal takes effect varies, so the sum is checked:
    // 5 written would leave 35 not reached. The next check makes sure that the run did stop early.
    EXPECT_EQ(store["written"].get<int>() + store["messagesNotReached"].get<int>(), 40);
    EXPECT_GT(store["messagesNotReached"].get<int>(), 0);
    EXPECT_EQ(report["exitStatus"], kExitSignalled);
    EXPECT_FALSE(test::PathExists(reportPath + ".writing"));
#endif
}

}  // namespace
}  // namespace qb
