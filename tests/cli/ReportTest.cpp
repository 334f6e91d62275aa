// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "cli/CliRun.h"
#ifndef _WIN32
#include "cli/InterruptedTool.h"
#endif
#include "support/MailboxFiles.h"
#include "support/Placeholder.h"
#include "support/StoreDirs.h"

namespace qb {
namespace {

using nlohmann::json;
using test::Cli;
using test::Placeholder;
using testing::ElementsAre;

class ReportTest : public testing::Test, protected test::StoreDirs {
protected:
    std::string reportPath = dir / "report.json";

    json Report() const { return json::parse(test::ReadFile(reportPath)); }
};

TEST_F(ReportTest, AccountsForEveryRowOfTheStore) {
    builder.Container("1", "Inbox").Container("2", "../up").Container("3", "");
    builder.Message("1", "hello", "Subject: hello\n" + Placeholder("lost.pdf") + "\n");
    builder.Row("1", 1 << 20, 10, "caf\xE9");  // Windows-1252, as old stores have it
    builder.Row("2", 0, 4, "unsafe").Row("3", 0, 4, "nowhere");
    builder.Build();
    const auto result = Cli({"--report", reportPath, storeDir, outDir});
    EXPECT_EQ(result.status, kExitErrorLines);

    const json report = Report();
    EXPECT_EQ(report["tool"], "quillbridge-cli");
    EXPECT_FALSE(report["version"].get<std::string>().empty());
    EXPECT_EQ(report["format"], "eml");
    EXPECT_EQ(report["destination"], outDir);
    EXPECT_EQ(report["result"]["how"], "completed");
    EXPECT_LE(report["started"].get<std::string>(), report["ended"].get<std::string>());
    ASSERT_EQ(report["stores"].size(), 1u);
    const json& store = report["stores"][0];
    EXPECT_EQ(store["store"], storeDir);
    EXPECT_EQ(store["rows"], 4);
    EXPECT_EQ(store["written"], 1);
    EXPECT_EQ(store["rowsWithoutMailbox"], 1);
    EXPECT_EQ(store["rowsNotReached"], 0);
    EXPECT_EQ(store["unsafeMailboxNames"], json::array({"../up"}));
    const json& inbox = store["mailboxes"][0];
    EXPECT_EQ(inbox["name"], "Inbox");
    EXPECT_EQ(inbox["rows"], 2);
    EXPECT_EQ(inbox["written"], 1);
    EXPECT_EQ(inbox["unreadable"],
              json::parse(R"([{"row": 2, "subject": "café", "error": "Stream read error"}])"));
    EXPECT_EQ(inbox["missingAttachments"], json::parse(R"([{"message": 1, "name": "lost.pdf"}])"));
    EXPECT_EQ(store["mailboxes"][1]["rows"], 1);
    EXPECT_THAT(store["mailboxes"][1]["skipped"].get<std::string>(),
                testing::HasSubstr("not a plain folder name"));
    EXPECT_THAT(test::FileNamesIn(dir.path()), ElementsAre("out", "report.json", "store"));
}

TEST_F(ReportTest, RunEndedByAnErrorSaysSo) {
    test::MakeDirectory(storeDir);
    test::WriteFile(storeDir + "/Containers.db", std::string(4096, 'x'));
    EXPECT_EQ(Cli({"--report", reportPath, storeDir, outDir}).status, kExitRunEnded);
    EXPECT_EQ(Report()["result"], json::parse(R"({"how": "error", "message": "file is not a database"})"));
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
    EXPECT_EQ(store["written"].get<int>() + store["rowsNotReached"].get<int>(), 40);
    EXPECT_GT(store["rowsNotReached"].get<int>(), 0);
    EXPECT_FALSE(test::PathExists(reportPath + ".writing"));
#endif
}

}  // namespace
}  // namespace qb
