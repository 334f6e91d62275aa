// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "cli/CliRun.h"
#ifndef _WIN32
#include "cli/InterruptedTool.h"
#endif
#include "output/ConversionRecord.h"
#include "output/MaildirFormat.h"
#include "support/MailboxFiles.h"
#include "support/StoreBuilder.h"
#include "support/TempDir.h"

namespace qb {
namespace {

using test::Cli;
using test::CliResult;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

// Runs the command-line tool through Cli on small stores in a temporary folder and checks what it
// does when the destination already holds files, lies inside the store or belongs to another
// store. Trees are held as maps, so one comparison shows both that a refused run touched nothing
// and that a rerun left no stale file. Fresh supplies the reference tree by converting the same
// store into a new folder. WithoutRecord drops the conversion record from such comparisons, and
// RecordOf parses it where its contents matter.
constexpr const char* kRecord = ".quillbridge-conversion";

class DestinationTest : public testing::Test {
protected:
    // Stays the first member: the paths below are built from it in their initialisers, which run
    // in declaration order.
    test::TempDir dir;
    std::string storeA = dir / "A/Message Store";
    std::string storeB = dir / "B/Message Store";
    std::string out = dir / "out";

    // Both stores have an Inbox and just A has Drafts, so B written over A has one mailbox to
    // replace and one to leave. A's Inbox also holds one message more than B's, which would show
    // up as a leftover file.
    void SetUp() override {
        test::StoreBuilder(storeA)
            .Container("1", "Inbox")
            .Container("2", "Drafts")
            .Message("1", "a1", "Subject: a1\n\none\n")
            .Message("1", "a2", "Subject: a2\n\ntwo\n")
            .Message("2", "d1", "Subject: d1\n\ndraft\n")
            .Build();
        test::StoreBuilder(storeB).Container("7", "Inbox").Message("7", "b1", "Subject: b1\n\nbee\n").Build();
    }

    // The tree a conversion into an empty folder leaves, but the record.
    std::map<std::string, std::string> Fresh(const std::string& store, const std::string& format) {
        // The counter keeps each reference run out of an earlier one's folder. The rerun test asks
        // for mbox twice and gets fresh-mbox-1 and fresh-mbox-3; with one shared name the second
        // would itself be a rerun.
        const std::string fresh = dir / ("fresh-" + format + "-" + std::to_string(freshRuns_++));
        // EXPECT, since a failing ASSERT returns without a value and so does not compile in a
        // function that returns a map.
        EXPECT_EQ(Cli({"--format", format, store, fresh}).status, kExitClean);
        return WithoutRecord(fresh);
    }
    static std::map<std::string, std::string> WithoutRecord(const std::string& folder) {
        std::map<std::string, std::string> tree = test::Tree(folder);
        tree.erase(kRecord);
        return tree;
    }
    ConversionRecord RecordOf(const std::string& folder) {
        return ConversionRecord::Parse(test::ReadFile(folder + "/" + kRecord));
    }

private:
    int freshRuns_ = 0;
};

TEST_F(DestinationTest, FilesThisToolDidNotWriteAreRefusedAndLeftAsTheyWere) {
    test::MakeDirectory(out + "/Photos");
    test::WriteFile(out + "/Photos/beach.jpg", "JPEG");
    test::WriteFile(out + "/notes.txt", "mine");
    // What file browsers leave is no one's content.
    test::WriteFile(out + "/desktop.ini", "[.ShellClassInfo]");
    const auto before = test::Tree(out);
    const CliResult refused = Cli({storeA, out});
    EXPECT_EQ(refused.status, kExitUsage);
    // desktop.ini goes unnamed in the refusal but is part of the snapshot, so the tree comparison
    // still covers it.
    EXPECT_THAT(refused.err,
                AllOf(HasSubstr("\"" + out + "\""), HasSubstr("did not write: \"Photos\" and \"notes.txt\""),
                      HasSubstr("Nothing has been written"), HasSubstr("empty folder"),
                      HasSubstr("--overwrite"), Not(HasSubstr("desktop.ini"))));
    EXPECT_EQ(test::Tree(out), before);

    // --overwrite writes the store's mailboxes and leaves the rest.
    const CliResult written = Cli({"--overwrite", storeA, out});
    EXPECT_EQ(written.status, kExitClean) << written.err;
    EXPECT_THAT(written.err, HasSubstr("As --overwrite asks"));
    std::map<std::string, std::string> expected = Fresh(storeA, "eml");
    expected.insert(before.begin(), before.end());
    EXPECT_EQ(WithoutRecord(out), expected);
}

TEST_F(DestinationTest, AnotherStoresOutputIsRefusedAndOverwriteReplacesOnlyOurs) {
    ASSERT_EQ(Cli({storeA, out}).status, kExitClean);
    const auto before = test::Tree(out);
    const CliResult refused = Cli({storeB, out});
    EXPECT_EQ(refused.status, kExitUsage);
    // The message gives the store's resolved path, which differs from storeA when the temporary
    // folder is reached through a link.
    EXPECT_THAT(refused.err,
                AllOf(HasSubstr("holds the conversion of another store (\"" +
                                test::Utf8Path(std::filesystem::canonical(test::NativePath(storeA))) + "\")"),
                      HasSubstr("\"Drafts\" and \"Inbox\""), HasSubstr("--overwrite")));
    EXPECT_EQ(test::Tree(out), before);

    ASSERT_EQ(Cli({"--overwrite", storeB, out}).status, kExitClean);
    // B's Inbox in place of A's; A's Drafts, which B has not, stays A's.
    EXPECT_EQ(test::ReadFile(out + "/Inbox/1.eml"), "Subject: b1\r\n\r\nbee\r\n");
    // A's second Inbox message. B's Inbox ends at 1.eml, so a 2.eml here would mix two stores'
    // mail in one mailbox.
    EXPECT_FALSE(test::PathExists(out + "/Inbox/2.eml"));
    EXPECT_EQ(test::ReadFile(out + "/Drafts/1.eml"), "Subject: d1\r\n\r\ndraft\r\n");
    const ConversionRecord record = RecordOf(out);
    ASSERT_EQ(record.conversions.size(), 2u);
    // OwnerOf is compared by address with elements of the same record, so both sides must come
    // from one parsed object. A's conversion stays at index 0 and B's follows at 1.
    EXPECT_EQ(record.OwnerOf("Inbox"), &record.conversions[1]);
    EXPECT_EQ(record.OwnerOf("Drafts"), &record.conversions[0]);
}

TEST_F(DestinationTest, ARerunInEveryFormatLeavesAFreshConversionsTreeAndSaysSo) {
    for (const std::string format : {"eml", "mbox", "maildir"}) {
        const std::string into = dir / ("rerun-" + format);
        ASSERT_EQ(Cli({"--format", format, storeA, into}).status, kExitClean);
        if (format == "maildir") {
            // A mail reader marked a message answered and flagged.
            const std::string cur = into + "/Inbox/cur/";
            // Maildir keeps flags at the end of the file name, F for flagged and R for replied, in
            // ASCII order. The file now has a name the first run did not give it. If the rerun
            // left it there, the tree would hold one file more than a fresh conversion.
            std::filesystem::rename(test::NativePath(cur + MaildirFormat::MessageFileName(1)),
                                    test::NativePath(cur + MaildirFormat::MessageFileName(1) + "FR"));
        }
        const CliResult again = Cli({"--format", format, storeA, into});
        EXPECT_EQ(again.status, kExitClean) << again.err;
        EXPECT_THAT(again.err, HasSubstr("\"" + into + "\" holds an earlier conversion of this store (" +
                                         format + ", 2 mailboxes, complete): this run replaces it."));
        EXPECT_EQ(WithoutRecord(into), Fresh(storeA, format)) << format;
        EXPECT_EQ(RecordOf(into).conversions.at(0).state, Conversion::State::Complete);
    }
    // Another format into the same folder replaces the first one's files.
    const std::string into = dir / "rerun-eml";
    ASSERT_EQ(Cli({"--format", "mbox", storeA, into}).status, kExitClean);
    EXPECT_EQ(WithoutRecord(into), Fresh(storeA, "mbox"));
}

TEST_F(DestinationTest, ARerunAfterAStopFinishesTheConversion) {
#ifdef _WIN32
    GTEST_SKIP() << "no signals on Windows";
#else
    test::StoreBuilder big(dir / "big");
    big.Container("1", "Inbox").Container("2", "Sent");
    for (int k = 0; k < 30; ++k) big.Message(k < 20 ? "1" : "2", "m", "Subject: " + std::to_string(k) + "\n");
    big.Build();
    for (const std::string format : {"eml", "mbox", "maildir"}) {
        const std::string into = dir / ("stopped-" + format);
        // The pause slows the run so that the signal arrives while messages are still to be
        // written. The tab in the awaited text ties it to the third message, as "13/30" and
        // "23/30" have another digit there.
        const test::InterruptedRun run = test::RunToolInterruptedAfter(
            {"--events", "--format", format, "--pause-ms", "20", dir / "big", into}, "progress\t3/30\n");
        ASSERT_TRUE(run.exited);
        ASSERT_EQ(run.status, kExitSignalled) << run.out;
        EXPECT_EQ(RecordOf(into).conversions.at(0).state, Conversion::State::Stopped);
        const CliResult again = Cli({"--format", format, dir / "big", into});
        EXPECT_EQ(again.status, kExitClean) << again.err;
        EXPECT_THAT(again.err, HasSubstr("stopped before its end): this run replaces it."));
        EXPECT_EQ(WithoutRecord(into), Fresh(dir / "big", format)) << format;
    }
#endif
}

TEST_F(DestinationTest, TheSameStoreCopiedElsewhereIsARerunAndAChangedStoreIsAnother) {
    ASSERT_EQ(Cli({storeA, out}).status, kExitClean);
    // Same contents under another path: the tool has to know a store by what it holds, not by
    // where it lies.
    std::filesystem::copy(test::NativePath(storeA), test::NativePath(dir / "copy"),
                          std::filesystem::copy_options::recursive);
    const CliResult copied = Cli({dir / "copy", out});
    EXPECT_EQ(copied.status, kExitClean) << copied.err;
    EXPECT_THAT(copied.err, HasSubstr("holds an earlier conversion of this store"));

    // One more message since.
    test::ExecSql(
        dir / "copy/Containers.db",
        "INSERT INTO Headers (ContainerID, Subject, MsgPos, LightMsgSize) VALUES ('1', 'new', 0, 4)");
    const CliResult changed = Cli({dir / "copy", out});
    EXPECT_EQ(changed.status, kExitUsage);
    EXPECT_THAT(changed.err, HasSubstr("or of this store before it changed"));
}

TEST_F(DestinationTest, ADestinationInsideTheStoreOrTheStoreItselfIsRefused) {
    const auto before = test::Tree(storeA);
    // The last path climbs out with ".." and comes back in, so it is found to be inside just when
    // it is resolved before the comparison.
    for (const std::string& inside : {storeA, storeA + "/", storeA + "/out", storeA + "/new/deeper",
                                      dir / "A/Message Store/../Message Store/x"}) {
        // --quiet stands in for "no --overwrite" and shows that the refusal is printed even then;
        // --overwrite does not lift it.
        for (const char* overwrite : {"--quiet", "--overwrite"}) {
            const CliResult result = Cli({overwrite, storeA, inside});
            EXPECT_EQ(result.status, kExitUsage) << inside;
            EXPECT_THAT(result.err, HasSubstr("is the store's folder or lies inside it")) << inside;
        }
    }
    EXPECT_EQ(test::Tree(storeA), before);
    // Beside the store is outside it.
    EXPECT_EQ(Cli({storeA, dir / "A/Message Store 2"}).status, kExitClean);
}

TEST_F(DestinationTest, AllIdentitiesAreRefusedTogetherWhenOneDestinationIsOccupied) {
    test::StoreBuilder(dir / "IM/Identities/{1}/Message Store")
        .Container("1", "Inbox")
        .Message("1", "a", "A\n")
        .Build();
    test::StoreBuilder(dir / "IM/Identities/{2}/Message Store")
        .Container("1", "Inbox")
        .Message("1", "b", "B\n")
        .Build();
    // The second identity's folder is the occupied one. Were each destination checked just before
    // its own conversion, {1} would already have been written when {2} was refused.
    test::MakeDirectory(out + "/{2}");
    test::WriteFile(out + "/{2}/mine.txt", "mine");
    const CliResult result = Cli({"--all-identities", dir / "IM", out});
    EXPECT_EQ(result.status, kExitUsage);
    EXPECT_THAT(result.err, HasSubstr("\"mine.txt\""));
    EXPECT_FALSE(test::PathExists(out + "/{1}"));
}

}  // namespace
}  // namespace qb
