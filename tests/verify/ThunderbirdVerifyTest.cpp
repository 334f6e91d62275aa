// SPDX-License-Identifier: GPL-3.0-or-later
// Thunderbird's profile read back as Thunderbird reads its local folders:
// both store layouts, one store into the folder itself and two into their
// identities' folders, in a profile made in a temporary HOME; the same
// damage as the other destinations', and what Thunderbird itself changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/Error.h"
#include "files/FileLayer.h"
#include "files/FileSystem.h"
#include "find/ThunderbirdLocalFolders.h"
#include "output/ThunderbirdTarget.h"
#include "run/ConvertStore.h"
#include "support/Damage.h"
#include "support/MailboxFiles.h"
#include "support/Placeholder.h"
#include "support/RecordingView.h"
#include "support/ScopedEnvironment.h"
#include "support/StoreDirs.h"
#include "verify/ExpectedMessages.h"
#include "verify/FileVerification.h"
#include "verify/ThunderbirdReader.h"
#include "verify/Verify.h"

namespace qb {
namespace {

using Kind = MessageProblem::Kind;
using Problem = test::NamedProblem;
using test::Flipped;
using test::ProblemsOf;
using test::ReadFile;
using test::WriteFile;

// The last begins with a status line of its own (it came from Thunderbird
// once, deleted there).
const std::vector<std::string> kInboxOnceInThunderbird =
    test::InboxToDamage("X-Mozilla-Status: 0009\nSubject: five\n\nthe last of the Inbox\n");

struct Layout {
    const char* name;
    bool maildir;
    bool identities;  // two stores, each into its identity's folder
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class ThunderbirdVerifyTest : public testing::TestWithParam<Layout>, protected test::StoreDirs {
protected:
    void SetUp() override {
        MakeProfile();
        builder.Attachment("pic.gif", "GIF89a\x01\x02\x03");
        builder.Container("1", "Inbox").Container("2", "Sent");
        for (std::size_t k = 0; k < kInboxOnceInThunderbird.size(); ++k)
            builder.Message("1", "in " + std::to_string(k + 1), kInboxOnceInThunderbird[k]);
        builder.Message("2", "out", "Subject: sent\n\nbye\n");
        builder.Build();
        other.Container("1", "Inbox").Message("1", "theirs", "Subject: theirs\n\nhello\n").Build();
        stores = {{storeDir, "0123456789abcdef"}};
        if (GetParam().identities) stores.push_back({otherDir, "fedcba9876543210"});
        Write();
    }

    void MakeProfile() const {
        for (const std::string& folder :
             {dir / ".thunderbird", dir / ".thunderbird/Profiles", profile, profile + "/Mail", local})
            test::MakeDirectory(folder);
        WriteFile(profile + "/prefs.js",
                  "user_pref(\"mail.server.server2.directory-rel\", \"[ProfD]Mail/Local Folders\");\n"
                  "user_pref(\"mail.server.server2.storeContractID\", \"@mozilla.org/msgstore/" +
                      std::string(GetParam().maildir ? "maildirstore" : "berkeleystore") +
                      ";1\");\nuser_pref(\"mail.server.server2.type\", \"none\");\n");
    }

    // A conversion of the stores, each store's digests in its `expected`.
    void Write() {
        ThunderbirdTarget target(profile, stores, files);
        expected.assign(stores.size(), ExpectedMessages());
        for (std::size_t k = 0; k < stores.size(); ++k) {
            const StoreLayout layout(stores[k].path);
            const auto destination = target.DestinationFor(
                layout, stores[k], GetParam().identities ? kIdentities[k] : "", 2, true);
            StoreComponents components;
            RunState state;
            test::RecordingView view;
            RunOptions options;
            options.pause = std::chrono::milliseconds(0);
            options.expected = &expected[k];
            ConvertStore(layout, *destination, view, components, state, files, options);
            target.Ended(stores[k], Conversion::State::Complete);
        }
        folderName = target.FolderName();
    }

    Verification VerifyNow(std::size_t store = 0) {
        ThunderbirdReader reader(FindLocalFolders(profile, files), folderName, stores[store], files, 2);
        return Verify(expected[store], reader);
    }

    // Inbox's folder: its mbox, or its Maildir.
    std::string Inbox() const {
        return local + "/IncrediMail.sbd/" + (GetParam().identities ? "{A}.sbd/" : "") + "Inbox";
    }
    std::string MessageFile(int number) const {
        return Inbox() + "/cur/" + std::to_string(number) + ".quillbridge";
    }

    // The Inbox mbox in its entries, each from its From line to the next.
    std::vector<std::string> MboxEntries() const { return test::MboxEntriesOf(ReadFile(Inbox()), "\r\n"); }
    void WriteMbox(const std::vector<std::string>& entries) const {
        std::string mbox;
        for (const std::string& entry : entries) mbox += entry;
        WriteFile(Inbox(), mbox);
    }
    // Message `number` of the Inbox, whichever the layout: read, changed by
    // `change`, written back.
    void Change(int number, const std::function<std::string(std::string)>& change) const {
        if (GetParam().maildir) return WriteFile(MessageFile(number), change(ReadFile(MessageFile(number))));
        auto entries = MboxEntries();
        entries[static_cast<std::size_t>(number - 1)] = change(entries[static_cast<std::size_t>(number - 1)]);
        WriteMbox(entries);
    }

    static constexpr const char* kIdentities[] = {"{A}", "{B}"};
    test::ScopedEnvironment home{"HOME", dir.path()};
    const std::string profile = dir / ".thunderbird/Profiles/x.default-release";
    const std::string local = profile + "/Mail/Local Folders";
    const std::string otherDir = dir / "other";
    test::StoreBuilder other{otherDir};
    std::vector<StoreIdentity> stores;
    std::vector<ExpectedMessages> expected;
    std::string folderName;
    FileSystem files;
};

TEST_P(ThunderbirdVerifyTest, WhatTheRunWroteVerifiesWhole) {
    const Verification verification = VerifyNow();
    EXPECT_THAT(ProblemsOf(verification), testing::IsEmpty());
    EXPECT_EQ(VerifiedLine(verification), "Verified 6 of 6 messages");
    ASSERT_EQ(verification.mailboxes.size(), 2u);
    EXPECT_EQ(verification.mailboxes[0].intact, 5);
    if (GetParam().identities) {
        EXPECT_EQ(VerifiedLine(VerifyNow(1)), "Verified 1 of 1 messages");
    }
}

TEST_P(ThunderbirdVerifyTest, NamesExactlyTheDamagedMessage) {
    struct Damage {
        const char* name;
        std::function<void()> make;
        std::int32_t number;
        Kind kind;
    };
    const bool maildir = GetParam().maildir;
    const std::vector<Damage> damages = {
        {"a byte flipped", [&] { Change(3, [](std::string bytes) { return Flipped(bytes, "body of"); }); }, 3,
         Kind::Differs},
        {"truncated",
         [&] {
             // A Maildir file cut in half; the mbox cut inside its last message.
             if (maildir)
                 return Change(5, [](std::string bytes) { return bytes.substr(0, bytes.size() / 2); });
             const std::string bytes = ReadFile(Inbox());
             WriteFile(Inbox(), bytes.substr(0, bytes.size() - 10));
         },
         5, Kind::Truncated},
        {"removed",
         [&] {
             if (maildir) {
                 EXPECT_TRUE(RemoveFile(MessageFile(3)));
                 return;
             }
             auto entries = MboxEntries();
             entries.erase(entries.begin() + 2);
             WriteMbox(entries);
         },
         3, Kind::Missing},
        {"duplicated",
         [&] {
             if (maildir) return WriteFile(MessageFile(2) + ":2,S", ReadFile(MessageFile(2)));
             auto entries = MboxEntries();
             entries.insert(entries.begin() + 3, entries[1]);
             WriteMbox(entries);
         },
         2, Kind::Duplicated},
        {"deleted in Thunderbird",
         [&] {
             // Its Maildir file goes; in an mbox it is marked expunged until
             // the folder is compacted.
             if (maildir) {
                 EXPECT_TRUE(RemoveFile(MessageFile(2)));
                 return;
             }
             Change(2, [](std::string bytes) {
                 return bytes.replace(bytes.find("X-Mozilla-Status: 0001"), 22, "X-Mozilla-Status: 0009");
             });
         },
         2, Kind::Missing},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Each damage in a fresh Local Folders: a rerun would leave an mbox
        // whose size has changed, as a folder of the user's.
        std::filesystem::remove_all(test::NativePath(local));
        test::MakeDirectory(local);
        Write();
        ASSERT_THAT(ProblemsOf(VerifyNow()), testing::IsEmpty());
        damage.make();
        const Verification verification = VerifyNow();
        EXPECT_EQ(ProblemsOf(verification), (std::vector<Problem>{{"Inbox", {damage.number, damage.kind}}}));
        EXPECT_EQ(VerifiedLine(verification), "Verified 5 of 6 messages");
    }
}

TEST_P(ThunderbirdVerifyTest, AChangedReadStateIsNoDamage) {
    // Marked unread and starred in place; the lines a compacted folder gets.
    Change(1, [](std::string bytes) {
        const std::size_t at = bytes.find("X-Mozilla-Status: 0001");
        EXPECT_NE(at, std::string::npos);
        return bytes.replace(at, 22, "X-Mozilla-Status: 0004");
    });
    Change(2, [](std::string bytes) {
        const std::size_t at = bytes.find("X-Mozilla-Status: 0001\r\n") + 24;
        return bytes.insert(at, "X-Mozilla-Status2: 00000000\r\nX-Mozilla-Keys:                 \r\n");
    });
    if (GetParam().maildir) {
        // A flag suffix on a file's name, which Thunderbird's store ignores.
        ASSERT_TRUE(RenameFile(MessageFile(3), MessageFile(3) + ":2,FS"));
    }
    const Verification verification = VerifyNow();
    EXPECT_THAT(ProblemsOf(verification), testing::IsEmpty());
    EXPECT_FALSE(verification.Damaged());
}

// --verify-only takes the digests from the store alone, in the form the
// reader gives back: the same as the writing run's.
TEST_P(ThunderbirdVerifyTest, ReadingAloneGivesTheRunsDigests) {
    ExpectedMessages alone;
    RunOptions run;
    run.pause = std::chrono::milliseconds(0);
    run.expected = &alone;
    StoreComponents components;
    RunState runState;
    test::RecordingView recording;
    const auto digests = MakeDigestDestination(ReadBack::ThunderbirdCopy, StoreLayout(storeDir), files, 3);
    ConvertStore(StoreLayout(storeDir), *digests, recording, components, runState, files, run);
    ASSERT_EQ(alone.Count(), expected[0].Count());
    for (std::size_t m = 0; m < alone.Mailboxes().size(); ++m) {
        const auto& a = alone.Mailboxes()[m].messages;
        const auto& b = expected[0].Mailboxes()[m].messages;
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k].digest, b[k].digest) << m << " " << k;
    }
    std::swap(expected[0], alone);
    EXPECT_EQ(VerifiedLine(VerifyNow()), "Verified 6 of 6 messages");
}

TEST_P(ThunderbirdVerifyTest, ItsFolderIsFoundBesideOthers) {
    const ThunderbirdLocalFolders folders = FindLocalFolders(profile, files);
    EXPECT_EQ(ThunderbirdFolderHolding(folders, stores[0], files), "IncrediMail");
    const StoreIdentity elsewhere{dir / "third", "0011223344556677"};
    EXPECT_EQ(ThunderbirdFolderHolding(folders, elsewhere, files), std::nullopt);
    // Another store's conversion goes beside the first: "IncrediMail 2".
    stores = {{otherDir, "7766554433221100"}};
    Write();
    ASSERT_EQ(folderName, "IncrediMail 2");
    EXPECT_EQ(ThunderbirdFolderHolding(folders, stores[0], files), "IncrediMail 2");
    EXPECT_EQ(VerifiedLine(VerifyNow()), "Verified 1 of 1 messages");
    // A folder's record that names no conversion of the store ends the reading.
    ThunderbirdReader wrong(folders, "IncrediMail", stores[0], files, 1);
    EXPECT_THROW(wrong.Read({"Inbox"}), Error);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ThunderbirdVerifyTest,
                         testing::Values(Layout{"mbox", false, false}, Layout{"maildir", true, false},
                                         Layout{"mbox_identities", false, true},
                                         Layout{"maildir_identities", true, true}),
                         [](const testing::TestParamInfo<Layout>& layout) { return layout.param.name; });

}  // namespace
}  // namespace qb
