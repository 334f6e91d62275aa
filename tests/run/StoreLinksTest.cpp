// SPDX-License-Identifier: GPL-3.0-or-later
// Links inside a store: a store copied from elsewhere may hold links that
// lead anywhere on the machine, which must not reach the output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/Base64Encoder.h"
#include "support/Placeholder.h"
#include "support/RunFixture.h"

namespace qb {
namespace {

using test::Placeholder;
using test::ReadFile;
namespace fs = std::filesystem;

// Plants symbolic links in a built store, converts it and compares the output with what the link
// targets hold. Links that resolve to a place inside the store are followed, for attachments and
// mailbox files alike. Links into a second temporary folder are treated as missing attachments or
// as mailbox files that cannot be opened. The links are made after Build(), because they stand
// beside or in place of the files it creates.
class StoreLinksTest : public test::RunFixture {
protected:
    test::TempDir elsewhere;

    // The targets exist and have content, so a link that was followed would show up in the output
    // instead of failing for lack of a file.
    void SetUp() override {
        test::WriteFile(elsewhere / "secret", "private key");
        test::WriteFile(elsewhere / "other.imm", "Subject: other\n");
    }
};

TEST_F(StoreLinksTest, AttachmentLinksThatStayInTheStoreWorkAndOthersAreMissing) {
    builder.Attachment("real.bin", "inside");
    builder.Container("1", "Inbox")
        .Message("1", "a",
                 Placeholder("alias.bin") + "\n" + Placeholder("deep.bin") + "\n" + Placeholder("out") + "\n")
        .Build();
    // Extra stands beside Attachments, so the link to it leaves the attachments folder but not the
    // store.
    test::MakeDirectory(storeDir + "/Extra");
    test::WriteFile(storeDir + "/Extra/deep", "deep inside");
    fs::create_symlink("real.bin", storeDir + "/Attachments/alias.bin");
    // A relative target is resolved from the link's own folder, here Attachments.
    fs::create_symlink("../Extra/deep", storeDir + "/Attachments/deep.bin");
    fs::create_symlink(elsewhere / "secret", storeDir + "/Attachments/out");
    RunAccount account;
    options.account = &account;
    EXPECT_EQ(Convert(), "");
    // The two attachments that were found are replaced by their Base64 text, while the refused one
    // leaves its placeholder line in the message as it was.
    EXPECT_EQ(
        ReadFile(outDir + "/Inbox/1.eml"),
        Base64Encode("inside") + "\r\n" + Base64Encode("deep inside") + "\r\n" + Placeholder("out") + "\r\n");
    ASSERT_EQ(account.Mailboxes().size(), 1u);
    ASSERT_EQ(account.Mailboxes()[0].missingAttachments.size(), 1u);
    EXPECT_EQ(account.Mailboxes()[0].missingAttachments[0].name, "out");
}

// The file itself is no link here: only the folder above it leads out.
TEST_F(StoreLinksTest, AttachmentsFolderLinkThatLeavesTheStoreMakesItsFilesMissing) {
    builder.Container("1", "Inbox").Message("1", "a", Placeholder("secret") + "\n").Build();
    // The real folder has to go first, since a link cannot be created under a name that is taken.
    fs::remove_all(storeDir + "/Attachments");
    fs::create_directory_symlink(elsewhere.path(), storeDir + "/Attachments");
    RunAccount account;
    options.account = &account;
    EXPECT_EQ(Convert(), "");
    EXPECT_EQ(ReadFile(outDir + "/Inbox/1.eml"), Placeholder("secret") + "\r\n");
    ASSERT_EQ(account.Mailboxes().size(), 1u);
    EXPECT_EQ(account.Mailboxes()[0].missingAttachments.size(), 1u);
}

TEST_F(StoreLinksTest, MailboxFileLinkThatLeavesTheStoreCannotBeOpened) {
    builder.Container("1", "Inbox").Container("2", "Outside").Message("1", "a", "Subject: a\n").Build();
    test::MakeDirectory(storeDir + "/Mail");
    // Moves the real file elsewhere within the store, so Inbox.imm becomes a link that stays
    // inside.
    fs::rename(storeDir + "/Inbox.imm", storeDir + "/Mail/inbox.data");
    fs::create_symlink("Mail/inbox.data", storeDir + "/Inbox.imm");
    fs::create_symlink(elsewhere / "other.imm", storeDir + "/Outside.imm");
    // The size fits the target exactly: "Subject: other\n" has 15 bytes. The row would read well
    // if the link were followed, so the failure below comes from the link alone.
    test::ExecSql(builder.DatabasePath(),
                  "INSERT INTO Headers (ContainerID, MsgPos, LightMsgSize, Subject) "
                  "VALUES ('2', 0, 15, 'other')");
    EXPECT_EQ(Convert(), "");
    EXPECT_EQ(ReadFile(outDir + "/Inbox/1.eml"), "Subject: a\r\n");
    EXPECT_THAT(view.Only("AddErrorLine"),
                testing::ElementsAre("AddErrorLine Unable to open file \"" + storeDir + "/Outside.imm\""));
    EXPECT_FALSE(test::PathExists(outDir + "/Outside"));
}

TEST_F(StoreLinksTest, StoreReachedThroughALinkIsItsOwnInside) {
    builder.Attachment("pic", "GIF");
    builder.Container("1", "Inbox").Message("1", "a", Placeholder("pic") + "\n").Build();
    // Comparing the resolved path of an attachment with the unresolved store path would take "pic"
    // for a file outside. The store's own path has to be resolved as well.
    fs::create_symlink(storeDir, dir / "link-to-store");
    storeDir = dir / "link-to-store";
    EXPECT_EQ(Convert(), "");
    EXPECT_EQ(ReadFile(outDir + "/Inbox/1.eml"), Base64Encode("GIF") + "\r\n");
}

}  // namespace
}  // namespace qb
