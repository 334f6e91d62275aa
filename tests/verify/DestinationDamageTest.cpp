// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "files/FileLayer.h"
#include "files/PathNames.h"
#include "output/ConversionRecord.h"
#include "output/MaildirFormat.h"
#include "support/Damage.h"
#include "support/MailboxFiles.h"
#include "support/Placeholder.h"
#include "support/RunFixture.h"
#include "verify/ExpectedMessages.h"
#include "verify/FileVerification.h"
#include "verify/Verify.h"

namespace qb {
namespace {

using Kind = MessageProblem::Kind;
using test::Flipped;
using test::ProblemsOf;
using test::ReadFile;
using test::WriteFile;

// Five messages; the text given here is the last of them, the one that the truncation below cuts
// into.
const std::vector<std::string> kInbox = test::InboxToDamage("Subject: five\n\nthe last of the Inbox\n");

// What a run wrote, and the digests it took on the way.
class DestinationDamageTest : public test::RunFixture, public testing::WithParamInterface<FileFormat> {
protected:
    // Converts six messages, five in the Inbox and one in Sent, into outDir in the format under
    // test, and collects their digests in `expected`. If an ASSERT fails here, gtest skips the
    // test's body.
    void SetUp() override {
        builder.Attachment("pic.gif", "GIF89a\x01\x02\x03");
        builder.Container("1", "Inbox").Container("2", "Sent");
        for (std::size_t k = 0; k < kInbox.size(); ++k)
            builder.Message("1", "in " + std::to_string(k + 1), kInbox[k]);
        builder.Message("2", "out", "Subject: sent\n\nbye\n");
        builder.Build();
        output.format = GetParam();
        output.digests = true;
        output.jobs = 2;
        options.expected = &expected;
        ASSERT_EQ(Convert(), "");
        ASSERT_EQ(expected.Count(), 6);
    }

    // Makes a new reader on each call, so that it sees what a test has done to the files since the
    // run.
    Verification VerifyNow() {
        const auto reader = MakeFileReader(GetParam(), WithTrailingSeparator(outDir), files, 2);
        return Verify(expected, *reader);
    }

    // For .eml and Maildir only; an mbox holds all messages of the Inbox in one file.
    std::string MessageFile(int number) const {
        if (GetParam() == FileFormat::Eml) return outDir + "/Inbox/" + std::to_string(number) + ".eml";
        return outDir + "/Inbox/cur/" + MaildirFormat::MessageFileName(number);
    }
    std::string Mbox() const { return outDir + "/Inbox.mbox"; }

    // The Inbox mbox in its entries, each from its From line to the next.
    std::vector<std::string> MboxEntries() const { return test::MboxEntriesOf(ReadFile(Mbox()), "\n"); }
    // Joins the entries as they are, adding nothing between them: each brings its own From line
    // and all up to the next, so an entry can be dropped or repeated whole.
    void WriteMbox(const std::vector<std::string>& entries) const {
        std::string mbox;
        for (const std::string& entry : entries) mbox += entry;
        WriteFile(Mbox(), mbox);
    }

    ExpectedMessages expected;
};

TEST_P(DestinationDamageTest, WhatTheRunWroteVerifiesWhole) {
    const Verification verification = VerifyNow();
    EXPECT_TRUE(ProblemsOf(verification).empty());
    EXPECT_EQ(VerifiedLine(verification), "Verified 6 of 6 messages");
    ASSERT_EQ(verification.mailboxes.size(), 2u);
    EXPECT_EQ(verification.mailboxes[0].intact, 5);
}

TEST_P(DestinationDamageTest, NamesExactlyTheDamagedMessage) {
    struct Damage {
        const char* name;
        std::function<void()> files;  // .eml and Maildir
        std::function<void()> mbox;
        std::int32_t number;
        Kind kind;
    };
    // The lambdas refer to the fixture and build their paths when called, so they act on the
    // outDir that the loop sets, not on the one from SetUp.
    const std::vector<Damage> damages = {
        {"a byte flipped", [&] { WriteFile(MessageFile(3), Flipped(ReadFile(MessageFile(3)), "body of")); },
         [&] {
             auto entries = MboxEntries();
             entries[2] = Flipped(entries[2], "body of");
             WriteMbox(entries);
         },
         3, Kind::Differs},
        {"truncated",
         [&] {
             const std::string bytes = ReadFile(MessageFile(5));
             WriteFile(MessageFile(5), bytes.substr(0, bytes.size() / 2));
         },
         [&] {
             // The file cut in the middle of its last message.
             const std::string bytes = ReadFile(Mbox());
             // The last 10 bytes are the LF of the separating empty line and nine bytes of the
             // message, whose text then ends at "the last of t".
             WriteFile(Mbox(), bytes.substr(0, bytes.size() - 10));
         },
         5, Kind::Truncated},
        {"removed", [&] { ASSERT_TRUE(RemoveFile(MessageFile(3))); },
         [&] {
             auto entries = MboxEntries();
             // Index 2 is message 3, as the mbox keeps the order of the store.
             entries.erase(entries.begin() + 2);
             WriteMbox(entries);
         },
         3, Kind::Missing},
        {"duplicated",
         [&] {
             // A mail reader's copy under other flags; for .eml another name.
             const std::string copy = GetParam() == FileFormat::Eml
                                          ? outDir + "/Inbox/9.eml"
                                          : outDir + "/Inbox/cur/2.quillbridge,S=33!2,RS";
             WriteFile(copy, ReadFile(MessageFile(2)));
         },
         [&] {
             auto entries = MboxEntries();
             // Puts message 2 in again after message 3, giving 1, 2, 3, 2, 4, 5: the copy does not
             // stand beside its original.
             entries.insert(entries.begin() + 3, entries[1]);
             WriteMbox(entries);
         },
         2, Kind::Duplicated},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Each damage on a fresh run of its own.
        outDir = dir / damage.name;
        test::MakeDirectory(outDir);
        // Emptied so that only this run's digests are compared. It is assigned to, not replaced by
        // another object, because options.expected points at it.
        expected = ExpectedMessages();
        ASSERT_EQ(Convert(), "");
        if (GetParam() == FileFormat::Mbox) {
            damage.mbox();
        } else {
            // A failed ASSERT in the lambda returns only from the lambda; the checks below still
            // run.
            damage.files();
        }
        const Verification verification = VerifyNow();
        using Problem = std::pair<std::string, std::pair<std::int32_t, Kind>>;
        // The whole list is compared, so a problem named for an untouched message fails the test
        // as much as a missed one.
        EXPECT_EQ(ProblemsOf(verification), (std::vector<Problem>{{"Inbox", {damage.number, damage.kind}}}));
        // Each damage costs exactly one message, a duplicate too.
        EXPECT_EQ(VerifiedLine(verification), "Verified 5 of 6 messages");
        EXPECT_TRUE(verification.Damaged());
    }
}

TEST_P(DestinationDamageTest, TheFormatIsToldByTheRecordElseByTheNames) {
    EXPECT_EQ(FileFormatFound(outDir, files), GetParam());
    // What the conversion record names wins over the names.
    const FileFormat other = GetParam() == FileFormat::Eml ? FileFormat::Mbox : FileFormat::Eml;
    // The files keep the names of the format under test, so only the record can give `other`.
    ConversionRecord record;
    record.conversions.push_back({{"/some/store", "0123456789abcdef"}, FileFormatName(other), {}, {}});
    record.Write(outDir, files);
    EXPECT_EQ(FileFormatFound(outDir, files), other);
    // A record of two formats tells nothing; nor does an empty folder.
    record.conversions.push_back({{"/other/store", "fedcba9876543210"}, FileFormatName(GetParam()), {}, {}});
    // The record now names both formats, so the answer falls back to the file names, which still
    // tell GetParam().
    record.Write(outDir, files);
    EXPECT_EQ(FileFormatFound(outDir, files), GetParam());
    test::MakeDirectory(dir / "empty");
    EXPECT_EQ(FileFormatFound(dir / "empty", files), std::nullopt);
}

// Runs each TEST_P of the fixture once per format, TheStoreReadAloneGivesTheWritersDigests further
// down included: gtest joins tests and values only after all are registered.
INSTANTIATE_TEST_SUITE_P(Formats, DestinationDamageTest,
                         testing::Values(FileFormat::Eml, FileFormat::Mbox, FileFormat::Maildir),
                         [](const testing::TestParamInfo<FileFormat>& format) {
                             return FileFormatName(format.param);
                         });

// A suite of its own, so that its tests run for Maildir alone; the tests of the base fixture are
// not repeated for it.
class MaildirFlagsTest : public DestinationDamageTest {};

TEST_P(MaildirFlagsTest, AFlagChangedByAMailReaderIsNoDamage) {
    const std::string cur = outDir + "/Inbox/cur/";
    // Flagged and replied, the size field Dovecot adds, and no flags at all.
    const std::string from = MessageFile(3);
    // Only the part after "3.quillbridge" changes; the number in front and the bytes stay as they
    // were.
    ASSERT_TRUE(RenameFile(from, cur + "3.quillbridge,S=120:2,FRS"));
    ASSERT_TRUE(RenameFile(MessageFile(4), cur + "4.quillbridge"));
    const Verification verification = VerifyNow();
    EXPECT_TRUE(ProblemsOf(verification).empty());
    EXPECT_FALSE(verification.Damaged());
}

INSTANTIATE_TEST_SUITE_P(Maildir, MaildirFlagsTest, testing::Values(FileFormat::Maildir),
                         [](const testing::TestParamInfo<FileFormat>& format) {
                             return FileFormatName(format.param);
                         });

// The digests that --verify-only takes of a store without writing, against
// those that the writing run took of the bytes it wrote: one job and three.
TEST_P(DestinationDamageTest, TheStoreReadAloneGivesTheWritersDigests) {
    for (int jobs : {1, 3}) {
        // Fresh for each number of jobs. SetUp's run used two, so runs with one, two and three
        // jobs must agree.
        ExpectedMessages alone;
        RunOptions run;
        run.pause = std::chrono::milliseconds(0);
        run.expected = &alone;
        StoreComponents components;
        RunState runState;
        test::RecordingView recording;
        // Takes the place of the file destination in ConvertStore. The digests depend on the form
        // in which a format is read back, so ReadBackOf gets the same format as the writing run.
        const auto digests =
            MakeDigestDestination(ReadBackOf(GetParam()), StoreLayout(storeDir), files, jobs);
        ConvertStore(StoreLayout(storeDir), *digests, recording, components, runState, files, run);
        // ASSERT here and on the message counts below, since the loops index both sides together.
        ASSERT_EQ(alone.Mailboxes().size(), expected.Mailboxes().size());
        for (std::size_t m = 0; m < alone.Mailboxes().size(); ++m) {
            const auto& a = alone.Mailboxes()[m];
            const auto& b = expected.Mailboxes()[m];
            EXPECT_EQ(a.name, b.name);
            ASSERT_EQ(a.messages.size(), b.messages.size());
            for (std::size_t k = 0; k < a.messages.size(); ++k) {
                // Compared position by position, so several jobs must not change the order of the
                // messages either.
                EXPECT_EQ(a.messages[k].digest, b.messages[k].digest)
                    << a.name << " " << k << ", jobs " << jobs;
                EXPECT_EQ(a.messages[k].number, b.messages[k].number);
                EXPECT_EQ(a.messages[k].subject, b.messages[k].subject);
            }
        }
    }
}

}  // namespace
}  // namespace qb
