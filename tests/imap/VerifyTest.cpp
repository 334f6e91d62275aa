// SPDX-License-Identifier: GPL-3.0-or-later
// --verify and --verify-only against the test's Dovecot: an account damaged
// as a person or a server may damage it, read back with BODY.PEEK[], names
// exactly the damaged message; a rerun mends what can be mended and says
// how many it sent, and the verification after it finds every message.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <tuple>

#include "files/FileLayer.h"
#include "imap/CliFixture.h"

namespace qb::test {
namespace {

class VerifyTest;

// One damage done to the account after an upload, the lines that the
// verification then prints, and what the rerun finds and adds.
struct Damage {
    const char* name;
    std::function<void(VerifyTest&)> apply;
    std::vector<std::string> problems;
    const char* rerunCounts;
    // A copy too many stays: the rerun cannot take it away.
    bool staysDamaged = false;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

// The server's capabilities: Dovecot's own, or without UIDPLUS, when the
// journal knows no UIDs and the upload finds its copies by Message-ID, size
// and bytes.
struct Capabilities {
    const char* name;
    const char* list;
};

void PrintTo(const Capabilities& capabilities, std::ostream* out) { *out << capabilities.name; }

class VerifyTest : public CliFixture, public testing::WithParamInterface<std::tuple<Damage, Capabilities>> {
public:
    // What the damages do to the account.
    using UploadFixture::Append;
    using UploadFixture::Expunge;
    using UploadFixture::journalPath;
    using UploadFixture::OnServer;
    using UploadFixture::UidOf;

    static std::string Folder(const std::string& mailbox) { return "Rescued/" + mailbox; }
    // The n-th message of the Inbox as the server has it.
    std::string Inbox(int n) const { return AsAppended(inbox[static_cast<std::size_t>(n - 1)]); }
    // The n-th message of the Inbox replaced by other bytes.
    void Replace(int n, const std::string& bytes) {
        const std::uint32_t uid = UidOf(Folder("Inbox"), Inbox(n));
        ASSERT_NE(uid, 0u);
        Expunge(Folder("Inbox"), std::to_string(uid));
        Append(Folder("Inbox"), bytes);
    }

protected:
    VerifyTest() : CliFixture(DovecotServer::WithCapabilities(std::get<1>(GetParam()).list)) {
        builder.Container("{A}", "Inbox").Container("{B}", "Sent");
        for (int n = 1; n <= 6; ++n) {
            inbox.push_back(NumberedMessage(n, 2000 + static_cast<std::size_t>(n) * 700));
            builder.Message("{A}", "In " + std::to_string(n), inbox.back());
        }
        for (int n = 1; n <= 3; ++n)
            builder.Message("{B}", "Out " + std::to_string(n), NumberedMessage(100 + n, 1500));
        builder.Build();
    }

    struct Outcome {
        int status = -1;
        std::string output;
    };
    Outcome Run(const std::string& verify) {
        Child child = StartTool(
            {"-q", verify, "--journal", journalPath, "--imap-ca-file", server.CaFile(), "--connections", "2",
             storeDir, "imaps://quill@localhost:" + std::to_string(server.ImapsPort()) + "/Rescued"});
        Outcome outcome;
        outcome.output = ReadAll(child);
        outcome.status = Wait(child);
        return outcome;
    }

    static const Damage& TheDamage() { return std::get<0>(GetParam()); }

    std::vector<std::string> inbox;
};

constexpr int kDamaged = 4;

TEST_P(VerifyTest, DamageIsNamedAndARerunMendsIt) {
    const Outcome upload = Run("--verify");
    EXPECT_EQ(upload.status, 0) << upload.output;
    EXPECT_NE(upload.output.find("0 already on the server, 9 uploaded now\n"), std::string::npos)
        << upload.output;
    EXPECT_NE(upload.output.find("Verified 9 of 9 messages\n"), std::string::npos) << upload.output;

    TheDamage().apply(*this);
    const Outcome checked = Run("--verify-only");
    EXPECT_EQ(checked.status, kDamaged) << checked.output;
    for (const std::string& problem : TheDamage().problems)
        EXPECT_NE(checked.output.find(problem + "\n"), std::string::npos) << problem << "\n"
                                                                          << checked.output;
    const std::string verified =
        "Verified " + std::to_string(9 - TheDamage().problems.size()) + " of 9 messages\n";
    EXPECT_NE(checked.output.find(verified), std::string::npos) << checked.output;
    EXPECT_EQ(checked.output.find("uploaded now"), std::string::npos) << "nothing is written";

    const Outcome rerun = Run("--verify");
    EXPECT_NE(rerun.output.find(std::string(TheDamage().rerunCounts) + "\n"), std::string::npos)
        << rerun.output;
    if (TheDamage().staysDamaged) {
        EXPECT_EQ(rerun.status, kDamaged) << rerun.output;
        EXPECT_NE(rerun.output.find(TheDamage().problems.front() + "\n"), std::string::npos) << rerun.output;
    } else {
        EXPECT_EQ(rerun.status, 0) << rerun.output;
        EXPECT_NE(rerun.output.find("Verified 9 of 9 messages\n"), std::string::npos) << rerun.output;
    }
}

std::vector<std::string> EveryMessageMissing(const std::string& mailbox, const std::string& subject,
                                             int count) {
    std::vector<std::string> lines;
    for (int n = 1; n <= count; ++n) {
        lines.push_back(mailbox + ", message " + std::to_string(n) + ", \"" + subject + " " +
                        std::to_string(n) + "\": missing");
    }
    return lines;
}

void AlterThird(VerifyTest& test) {
    std::string altered = test.Inbox(3);
    altered[altered.size() - 5] ^= 0x01;
    test.Replace(3, altered);
}

const Capabilities kDovecot{"Uidplus", ""};
const Capabilities kWithoutUidplus{"NoUidplus", "IMAP4rev1 SASL-IR LOGIN-REFERRALS ID ENABLE IDLE LITERAL+"};

std::string NameOf(const testing::TestParamInfo<std::tuple<Damage, Capabilities>>& each) {
    return std::string(std::get<0>(each.param).name) + std::get<1>(each.param).name;
}

INSTANTIATE_TEST_SUITE_P(
    Damages, VerifyTest,
    testing::Combine(
        testing::Values(
            Damage{"Expunged",
                   [](VerifyTest& test) {
                       test.Expunge(VerifyTest::Folder("Inbox"),
                                    std::to_string(test.UidOf(VerifyTest::Folder("Inbox"), test.Inbox(2))));
                   },
                   {"Inbox, message 2, \"In 2\": missing"},
                   "8 already on the server, 1 uploaded now"},
            Damage{"FolderDeleted",
                   [](VerifyTest& test) { ASSERT_TRUE(test.OnServer("DELETE \"Rescued/Sent\"").Ok()); },
                   EveryMessageMissing("Sent", "Out", 3), "6 already on the server, 3 uploaded now"},
            Damage{"FolderRemade",
                   [](VerifyTest& test) {
                       ASSERT_TRUE(test.OnServer("DELETE \"Rescued/Inbox\"").Ok());
                       ASSERT_TRUE(test.OnServer("CREATE \"Rescued/Inbox\"").Ok());
                   },
                   EveryMessageMissing("Inbox", "In", 6), "3 already on the server, 6 uploaded now"},
            Damage{"CutInHalf",
                   [](VerifyTest& test) {
                       const std::string whole = test.Inbox(4);
                       test.Replace(4, whole.substr(0, 2400));
                   },
                   {"Inbox, message 4, \"In 4\": truncated (2400 of 4800 bytes)"},
                   "8 already on the server, 1 uploaded now"},
            Damage{"Duplicated",
                   [](VerifyTest& test) { test.Append(VerifyTest::Folder("Inbox"), test.Inbox(5)); },
                   {"Inbox, message 5, \"In 5\": duplicated (2 copies)"},
                   "9 already on the server, 0 uploaded now",
                   true},
            // Without the journal the folders are named as the upload names
            // them, and the messages' places tell their numbers.
            Damage{"NoJournalExpunged",
                   [](VerifyTest& test) {
                       ASSERT_TRUE(RemoveFile(test.journalPath));
                       test.Expunge(VerifyTest::Folder("Sent"), "2");
                   },
                   {"Sent, message 2, \"Out 2\": missing"},
                   "8 already on the server, 1 uploaded now"}),
        testing::Values(kDovecot, kWithoutUidplus)),
    NameOf);

// A copy of a message's size and Message-ID with a byte changed, in its
// place: where the journal knows the message's UID the rerun sends it again;
// where the server gives no UIDs the journal knows the message by its
// Message-ID and size alone, the rerun takes the copy for it, and the
// verification is what names it.
INSTANTIATE_TEST_SUITE_P(AlteredCopy, VerifyTest,
                         testing::Values(std::tuple(Damage{"AlteredCopy",
                                                           AlterThird,
                                                           {"Inbox, message 3, \"In 3\": differs"},
                                                           "8 already on the server, 1 uploaded now"},
                                                    kDovecot),
                                         std::tuple(Damage{"AlteredCopy",
                                                           AlterThird,
                                                           {"Inbox, message 3, \"In 3\": differs"},
                                                           "9 already on the server, 0 uploaded now",
                                                           true},
                                                    kWithoutUidplus)),
                         NameOf);

}  // namespace
}  // namespace qb::test
