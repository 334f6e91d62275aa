// SPDX-License-Identifier: GPL-3.0-or-later
// What a folder holds decides, not the journal alone: a journal deleted or
// new, a folder deleted or made again, messages expunged or replaced, and
// mailboxes whose names meet on the server, against the test's Dovecot with
// "/" and with "." as its hierarchy delimiter.
#include <gtest/gtest.h>

#include <algorithm>

#include "files/FileLayer.h"
#include "imap/ImapSession.h"
#include "imap/UploadFixture.h"

namespace qb::test {
namespace {

DovecotServer::Settings WithSeparator(char separator) {
    DovecotServer::Settings settings;
    settings.separator = separator;
    return settings;
}

class ReconcileTest : public UploadFixture, public testing::WithParamInterface<char> {
protected:
    ReconcileTest() : UploadFixture(WithSeparator(GetParam())) { options.prefix = "Old"; }

    std::string Folder(const std::string& name) const { return "Old" + std::string(1, GetParam()) + name; }

    // The line that says what the last upload found and added.
    std::string Counts() const {
        const auto notices = view.Only("ShowNotice ");
        return notices.empty() ? "" : notices.back().substr(std::string("ShowNotice ").size());
    }

    // The folder holds exactly these messages, each once, in any order.
    void ExpectHolds(const std::vector<DovecotServer::Folder>& folders, const std::string& name,
                     std::vector<std::string> texts) const {
        const DovecotServer::Folder* folder = server.Find(folders, name);
        ASSERT_NE(folder, nullptr) << name;
        std::vector<std::string> held = BytesOf(*folder);
        for (std::string& text : texts) text = AsAppended(text);
        std::sort(held.begin(), held.end());
        std::sort(texts.begin(), texts.end());
        EXPECT_TRUE(held == texts) << name << ": " << held.size() << " of " << texts.size();
    }
};

TEST_P(ReconcileTest, EveryUploadLooksAtTheServerAndLeavesEachOnce) {
    std::vector<std::string> inbox, sent;
    builder.Container("{A}", "Inbox").Container("{B}", "Sent");
    for (int n = 1; n <= 10; ++n) {
        inbox.push_back(NumberedMessage(n, 3000));
        sent.push_back(NumberedMessage(100 + n, 2000));
        builder.Message("{A}", "In", inbox.back()).Message("{B}", "Out", sent.back());
    }
    // A message without a Message-ID is found by its size and bytes.
    inbox.push_back("Subject: no id\r\n\r\nNothing to name it by.\r\n");
    builder.Message("{A}", "No id", inbox.back());
    builder.Build();
    const auto expectEach = [&](const std::string& when) {
        SCOPED_TRACE(when);
        const auto folders = server.ReadBack();
        ExpectHolds(folders, Folder("Inbox"), inbox);
        ExpectHolds(folders, Folder("Sent"), sent);
    };

    ASSERT_EQ(Upload(), "");
    EXPECT_EQ(Counts(), "0 already on the server, 21 uploaded now");
    ASSERT_EQ(Upload(), "");
    EXPECT_EQ(Counts(), "21 already on the server, 0 uploaded now");

    // No journal, or another one: what is there is found, by its bytes.
    RemoveFile(journalPath);
    ASSERT_EQ(Upload(), "");
    EXPECT_EQ(Counts(), "21 already on the server, 0 uploaded now") << "the journal deleted";
    journalPath = dir / "second.journal";
    ASSERT_EQ(Upload(), "");
    EXPECT_EQ(Counts(), "21 already on the server, 0 uploaded now") << "a second journal";
    expectEach("new journals");

    // What the server lost goes again.
    ASSERT_TRUE(OnServer("DELETE \"" + Folder("Sent") + "\"").Ok());
    ASSERT_EQ(Upload(), "");
    EXPECT_EQ(Counts(), "11 already on the server, 10 uploaded now") << "a folder deleted";
    Expunge(Folder("Inbox"), "2:4");
    ASSERT_EQ(Upload(), "");
    EXPECT_EQ(Counts(), "18 already on the server, 3 uploaded now") << "messages expunged";
    ASSERT_TRUE(OnServer("DELETE \"" + Folder("Inbox") + "\"").Ok());
    ASSERT_TRUE(OnServer("CREATE \"" + Folder("Inbox") + "\"").Ok());
    ASSERT_EQ(Upload(), "");
    EXPECT_EQ(Counts(), "10 already on the server, 11 uploaded now") << "a folder made again";
    expectEach("losses mended");

    // A copy altered on the server (same size and Message-ID) is not the
    // message: it stays, and the message goes again.
    const std::string original = AsAppended(inbox[4]);
    std::string altered = original;
    altered[altered.size() - 5] ^= 0x01;
    const std::uint32_t uid = UidOf(Folder("Inbox"), original);
    ASSERT_NE(uid, 0u);
    Expunge(Folder("Inbox"), std::to_string(uid));
    Append(Folder("Inbox"), altered);
    ASSERT_EQ(Upload(), "");
    EXPECT_EQ(Counts(), "20 already on the server, 1 uploaded now") << "an altered copy";
    const auto folders = server.ReadBack();
    std::vector<std::string> withAltered = inbox;
    withAltered.push_back(altered);
    ExpectHolds(folders, Folder("Inbox"), withAltered);
    ExpectHolds(folders, Folder("Sent"), sent);
    ExpectReleased();
}

// Mailboxes whose folders would meet: after the delimiter becomes "_",
// "INBOX" in any case, and names that differ in case alone. Each gets its
// own folder, the run says which, and a later run keeps them apart.
TEST_P(ReconcileTest, NamesThatMeetOnTheServerGetFoldersOfTheirOwn) {
    options.prefix.clear();
    const bool dot = GetParam() == '.';
    // Where "/" parts levels, this Dovecot (Maildir++) takes no "." in a name.
    std::vector<std::string> names{"Inbox", "INBOX", "inbox", "a.b", "a_b", "Foo", "foo"};
    // Mailbox by mailbox, the folder it goes into.
    std::vector<std::string> expected{"INBOX", "INBOX 2", "inbox 3", "a_b", "a_b 2", "Foo", "foo 2"};
    if (!dot) {
        names.erase(names.begin() + 3);
        expected.erase(expected.begin() + 4);
    }
    const std::string same = NumberedMessage(7, 900);
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::string id = "{" + std::to_string(k) + "}";
        // The same message in each, and one of its own.
        builder.Container(id, names[k])
            .Message(id, "Same", same)
            .Message(id, "Own", NumberedMessage(static_cast<int>(k)));
    }
    builder.Build();
    const int messages = static_cast<int>(2 * names.size());
    ASSERT_EQ(Upload(), "");
    EXPECT_EQ(Done(), messages);
    const auto notices = view.Only("ShowNotice The mailbox ");
    EXPECT_EQ(notices.size(), dot ? 4u : 3u);
    EXPECT_NE(
        std::find(
            notices.begin(), notices.end(),
            "ShowNotice The mailbox \"inbox\" goes into the folder \"inbox 3\": its own name meets that "
            "of the mailbox \"Inbox\" on the server"),
        notices.end());

    // The message in flight when a run died is looked for in its own folder
    // alone: the copies in the other folders are not it.
    const std::string journal = ReadFile(journalPath);
    const std::size_t lastStored = journal.rfind("stored ");
    WriteFile(journalPath, journal.substr(0, lastStored));
    ASSERT_TRUE(OnServer("DELETE \"foo 2\"").Ok());
    ASSERT_EQ(Upload(), "");
    EXPECT_EQ(Counts(), std::to_string(messages - 2) + " already on the server, 2 uploaded now");

    const auto folders = server.ReadBack();
    for (std::size_t k = 0; k < expected.size(); ++k) {
        ExpectHolds(folders, expected[k], {same, NumberedMessage(static_cast<int>(k))});
    }
    EXPECT_TRUE(view.Only("ShowNotice The mailbox ").empty()) << "a later run keeps the folders it had";
    ExpectReleased();
}

INSTANTIATE_TEST_SUITE_P(Delimiters, ReconcileTest, testing::Values('/', '.'),
                         [](const testing::TestParamInfo<char>& each) {
                             return std::string(each.param == '/' ? "Slash" : "Dot");
                         });

}  // namespace
}  // namespace qb::test
