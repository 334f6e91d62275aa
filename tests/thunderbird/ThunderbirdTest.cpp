// SPDX-License-Identifier: GPL-3.0-or-later
// The console tool into the profiles of the real Thunderbird, read back by
// Thunderbird's own code: every message once, read, its bytes those of its
// .eml file behind Thunderbird's status line, its attachments those of the
// store; a folder of the user's untouched; a rerun that replaces what the
// user changed in the conversion; no write while Thunderbird is open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "cli/CliRun.h"
#include "output/ThunderbirdMessage.h"
#include "support/MailboxFiles.h"
#include "support/Placeholder.h"
#include "support/StoreBuilder.h"
#include "thunderbird/TestThunderbird.h"

namespace qb {
namespace {

using test::FileNamesIn;
using test::ReadFile;
using test::TestThunderbird;
using testing::HasSubstr;

const std::map<std::string, std::string> kAttachments = {
    {"photo.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\r\n\x1A binary", 21)},
    {"notes.txt", "From the notes\r\n>From quoted\n"},
};

// A store whose messages hold what a mail program may misread: "From " lines
// (quoted in an mbox), LF line ends, attachments, a mailbox name that
// Thunderbird keeps no folder of.
void BuildStore(const std::string& directory, const std::string& tag) {
    test::StoreBuilder builder(directory);
    for (const auto& [name, bytes] : kAttachments) builder.Attachment(name, bytes);
    builder.Container("1", "Inbox").Container("2", "Sent Items").Container("3", "Notes: 2024");
    builder.Message("1", "plain",
                    "Subject: plain " + tag + "\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\n\r\n" +
                        "From the first line\r\n>From quoted\r\n>>From twice\r\n");
    builder.Message("1", "lf", "Subject: lf " + tag + "\nMessage-ID: <lf@example.org>\n\nLF line ends\n");
    builder.Message(
        "1", "attached",
        "Subject: attached " + tag +
            "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
            "Content-Type: text/plain\r\n\r\nsee attached\r\n--b\r\n"
            "Content-Type: image/jpeg; name=\"photo.jpg\"\r\nContent-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment; filename=\"photo.jpg\"\r\n\r\n" +
            test::Placeholder("photo.jpg") +
            "\r\n--b\r\nContent-Type: text/plain; name=\"notes.txt\"\r\n"
            "Content-Transfer-Encoding: base64\r\n\r\n" +
            test::Placeholder("notes.txt") + "\r\n--b--\r\n");
    builder.Message("1", "fourth", "Subject: fourth " + tag + "\r\n\r\nfour\r\n");
    builder.Message("2", "sent", "Subject: sent " + tag + "\r\n\r\nsent\r\n");
    builder.Message("3", "note", "Subject: note " + tag + "\r\n\r\nnote\r\n");
    builder.Build();
}

// Thunderbird's folder holds Thunderbird's copy of each .eml file of the
// mailbox's folder, once each, read, with the store's attachments.
void ExpectFolderHolds(const std::vector<TestThunderbird::Folder>& folders, const std::string& path,
                       const std::string& emlFolder) {
    const TestThunderbird::Folder* folder = TestThunderbird::Find(folders, path);
    ASSERT_NE(folder, nullptr) << path;
    std::vector<std::string> expected;
    for (const std::string& name : FileNamesIn(emlFolder))
        expected.push_back(ThunderbirdCopy(ReadFile(emlFolder + "/" + name)));
    std::vector<std::string> shown;
    std::size_t attachments = 0;
    for (const TestThunderbird::Message& message : folder->messages) {
        shown.push_back(message.bytes);
        EXPECT_TRUE(message.read) << path << ": " << message.bytes.substr(0, 80);
        for (const auto& [name, bytes] : message.attachments) {
            ++attachments;
            ASSERT_TRUE(kAttachments.count(name)) << name;
            EXPECT_EQ(bytes, kAttachments.at(name)) << name;
        }
    }
    std::sort(expected.begin(), expected.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, expected) << path;
    EXPECT_EQ(attachments, path.ends_with("Inbox") ? kAttachments.size() : 0u) << path;
}

class ThunderbirdTest : public testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(ThunderbirdTest, MboxProfileGetsItsOwnFolderAndARerunUndoesTheUsersChanges) {
    TestThunderbird thunderbird({.maildir = false, .foreignFolder = "IncrediMail"});
    const std::string store = dir / "Message Store";
    BuildStore(store, "one");
    ASSERT_EQ(test::Cli({"-q", "--format", "eml", store, dir / "eml"}).status, 0);
    const std::string users = ReadFile(thunderbird.LocalFolders() + "/IncrediMail");

    test::ToolRun run = test::RunToolWithHome(thunderbird.Home(), {"-q", store, "thunderbird"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output,
                HasSubstr("folder \"IncrediMail 2\" (the folder \"IncrediMail\" there holds mail"));
    EXPECT_THAT(run.output,
                HasSubstr("The mailbox \"Notes: 2024\" is the folder \"IncrediMail 2/Notes_ 2024\""));
    std::vector<TestThunderbird::Folder> folders = thunderbird.Folders();
    ExpectFolderHolds(folders, "IncrediMail 2/Inbox", dir / "eml/Inbox");
    ExpectFolderHolds(folders, "IncrediMail 2/Sent Items", dir / "eml/Sent Items");
    ExpectFolderHolds(folders, "IncrediMail 2/Notes_ 2024", dir / "eml/Notes: 2024");
    const TestThunderbird::Folder* own = TestThunderbird::Find(folders, "IncrediMail");
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->messages.size(), 1u);
    EXPECT_THAT(own->messages[0].bytes, HasSubstr("Keep me."));
    EXPECT_EQ(ReadFile(thunderbird.LocalFolders() + "/IncrediMail"), users);

    // Marked unread and deleted in Thunderbird, which keeps that in the
    // index beside mbox bytes of the same size.
    thunderbird.ChangeAsUser("IncrediMail 2/Inbox");
    run = test::RunToolWithHome(thunderbird.Home(), {"-q", store, "thunderbird"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("folder \"IncrediMail 2\", in place of the earlier conversion"));
    folders = thunderbird.Folders();
    ExpectFolderHolds(folders, "IncrediMail 2/Inbox", dir / "eml/Inbox");
    ExpectFolderHolds(folders, "IncrediMail 2/Sent Items", dir / "eml/Sent Items");
    EXPECT_EQ(TestThunderbird::Find(folders, "IncrediMail 3"), nullptr);
    EXPECT_EQ(ReadFile(thunderbird.LocalFolders() + "/IncrediMail"), users);
    // What Thunderbird has read is what the verification reads back.
    run = test::RunToolWithHome(thunderbird.Home(), {"-q", "--verify-only", store, "thunderbird"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Verified 6 of 6 messages"));
}

// Every file below a folder with its bytes: what a refused run must leave.
std::map<std::string, std::string> Tree(const std::string& folder) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        tree[entry.path().string()] = entry.is_regular_file() ? ReadFile(entry.path().string()) : "(folder)";
    }
    return tree;
}

TEST_F(ThunderbirdTest, MaildirProfileTakesEveryIdentityOnceThunderbirdIsClosed) {
    TestThunderbird thunderbird({.maildir = true, .foreignFolder = ""});
    const std::string im = dir / "IM";
    // Two stores, whose rows differ as two identities' do (a store is known
    // by its rows: the sizes of its messages among them).
    BuildStore(im + "/Identities/{A}/Message Store", "A");
    BuildStore(im + "/Identities/{B}/Message Store", "B of the second");
    ASSERT_EQ(test::Cli({"-q", "--all-identities", "--format", "eml", im, dir / "eml"}).status, 0);
    const std::vector<std::string> convert = {"-q", "--all-identities", im, "thunderbird"};
    {
        TestThunderbird::Open open(thunderbird);
        const auto before = Tree(thunderbird.Profile() + "/Mail");
        const test::ToolRun refused = test::RunToolWithHome(thunderbird.Home(), convert);
        EXPECT_EQ(refused.status, 2) << refused.output;
        EXPECT_THAT(refused.output, HasSubstr("close Thunderbird first"));
        EXPECT_EQ(Tree(thunderbird.Profile() + "/Mail"), before);
        // As after a crash: the lock link names a process that has ended.
        open.Kill();
    }
    ASSERT_TRUE(std::filesystem::is_symlink(thunderbird.Profile() + "/lock"));

    for (int run = 1; run <= 2; ++run) {
        const test::ToolRun written = test::RunToolWithHome(thunderbird.Home(), convert);
        ASSERT_EQ(written.status, 0) << written.output;
    }
    const std::vector<TestThunderbird::Folder> folders = thunderbird.Folders();
    // Once Thunderbird has read the folders, each identity's verifies whole.
    std::vector<std::string> verify = convert;
    verify.insert(verify.begin() + 1, "--verify-only");
    const test::ToolRun verified = test::RunToolWithHome(thunderbird.Home(), verify);
    EXPECT_EQ(verified.status, 0) << verified.output;
    EXPECT_THAT(verified.output, HasSubstr("Verified 6 of 6 messages\nVerified 6 of 6 messages"));
    for (const std::string identity : {"{A}", "{B}"}) {
        ExpectFolderHolds(folders, "IncrediMail/" + identity + "/Inbox",
                          dir / ("eml/" + identity + "/Inbox"));
        ExpectFolderHolds(folders, "IncrediMail/" + identity + "/Sent Items",
                          dir / ("eml/" + identity + "/Sent Items"));
        ExpectFolderHolds(folders, "IncrediMail/" + identity + "/Notes_ 2024",
                          dir / ("eml/" + identity + "/Notes: 2024"));
    }
    EXPECT_FALSE(test::PathExists(thunderbird.LocalFolders() + "/IncrediMail.sbd/{A}.sbd/Inbox/new"));
}

}  // namespace
}  // namespace qb
