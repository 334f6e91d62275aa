// SPDX-License-Identifier: GPL-3.0-or-later
// Exactly once: a server lost in the middle of an upload, messages in
// flight when a run died, two different messages with one Message-ID.
#include <gtest/gtest.h>

#include <thread>

#include "files/FileLayer.h"
#include "imap/UploadFixture.h"
#include "imap/UploadJournal.h"

namespace qb::test {
namespace {

class RecoveryTest : public UploadFixture {
protected:
    // Two mailboxes of `count` messages each, some KiB each, so that many
    // are in flight at any time.
    void BuildStore(int count) {
        builder.Container("{A}", "Inbox").Container("{B}", "Archive");
        for (int n = 1; n <= count; ++n) {
            inbox.push_back(NumberedMessage(n, 4000 + static_cast<std::size_t>(n % 7) * 1000));
            archive.push_back(NumberedMessage(1000 + n, 6000));
            builder.Message("{A}", "In " + std::to_string(n), inbox.back());
        }
        for (const std::string& text : archive) builder.Message("{B}", "Archived", text);
        builder.Build();
    }

    // Each message of the store on the server once, in the store's order.
    void ExpectEveryMessageOnceInOrder() const {
        const auto folders = server.ReadBack();
        const DovecotServer::Folder* in = server.Find(folders, "INBOX");
        const DovecotServer::Folder* out = server.Find(folders, "Archive");
        ASSERT_NE(in, nullptr);
        ASSERT_NE(out, nullptr);
        std::vector<std::string> expectedIn, expectedOut;
        for (const std::string& text : inbox) expectedIn.push_back(AsAppended(text));
        for (const std::string& text : archive) expectedOut.push_back(AsAppended(text));
        EXPECT_TRUE(BytesOf(*in) == expectedIn) << in->messages.size() << " of " << expectedIn.size();
        EXPECT_TRUE(BytesOf(*out) == expectedOut) << out->messages.size() << " of " << expectedOut.size();
    }

    std::vector<std::string> inbox;
    std::vector<std::string> archive;
};

TEST_F(RecoveryTest, AServerKilledInTheMiddleEndsTheRunAndTheNextRunCompletesIt) {
    BuildStore(150);
    options.connections = 2;
    // The server goes down hard once 60 messages are confirmed: connections
    // break with messages in flight.
    view.onPumpEvents = [&] {
        if (Done() == 60) server.Kill();
    };
    const std::string error = Upload();
    EXPECT_NE(error.find("tries to connect again failed"), std::string::npos) << error;
    EXPECT_NE(error.find("The journal \"" + journalPath + "\" records what was uploaded"), std::string::npos)
        << error;
    EXPECT_GE(Done(), 60);
    EXPECT_LT(Done(), 300);
    ExpectReleased();

    view.onPumpEvents = nullptr;
    server.Start();
    EXPECT_EQ(Upload(), "");
    EXPECT_EQ(Done(), 300);
    ExpectReleased();
    ExpectEveryMessageOnceInOrder();
}

TEST_F(RecoveryTest, AServerBackWithinTheRetriesLetsTheRunGoOn) {
    BuildStore(100);
    options.reconnectDelays = {std::chrono::milliseconds(200), std::chrono::milliseconds(400),
                               std::chrono::milliseconds(800), std::chrono::milliseconds(1600),
                               std::chrono::milliseconds(3200)};
    std::thread restart;
    view.onPumpEvents = [&] {
        if (Done() != 40) return;
        server.Kill();
        restart = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            server.Start();
        });
    };
    const std::string error = Upload();
    if (restart.joinable()) restart.join();
    EXPECT_EQ(error, "");
    EXPECT_EQ(Done(), 200);
    ExpectEveryMessageOnceInOrder();
}

// A run killed between sending a message and recording the server's answer
// leaves it "sending" in the journal: the next run looks before it sends.
// The two messages here share Message-ID and size, so only counting them
// tells whether the second is there.
TEST_F(RecoveryTest, AMessageInFlightWhenARunDiedIsLookedUpBeforeItIsSentAgain) {
    const std::string first = "Subject: Twin\r\nMessage-ID: <twin@q.test>\r\n\r\nfirst\r\n";
    const std::string second = "Subject: Twin\r\nMessage-ID: <twin@q.test>\r\n\r\nlast.\r\n";
    builder.Container("{A}", "Inbox").Message("{A}", "Twin", first).Message("{A}", "Twin", second);
    builder.Build();
    ASSERT_EQ(Upload(), "");

    // As if the run had died before the server confirmed the second twin,
    // once after the server stored it and once before.
    const std::string whole = ReadFile(journalPath);
    const std::size_t lastStored = whole.rfind("stored ");
    ASSERT_NE(lastStored, std::string::npos);
    WriteFile(journalPath, whole.substr(0, lastStored));
    EXPECT_EQ(Upload(), "");
    EXPECT_EQ(Done(), 2);
    auto folders = server.ReadBack();
    EXPECT_EQ(BytesOf(*server.Find(folders, "INBOX")), (std::vector<std::string>{first, second}))
        << "the second twin, on the server, is not sent again";

    // Now the journal says the second twin was sent, and the server has it
    // not: it is sent.
    const std::string third = "Subject: Twin\r\nMessage-ID: <twin@q.test>\r\n\r\nthird\r\n";
    builder.Message("{A}", "Twin", third);
    RemoveFile(builder.DatabasePath());
    builder.Build();
    const std::string journal = ReadFile(journalPath);
    const std::size_t sending = journal.find("sending Inbox 2 ");
    ASSERT_NE(sending, std::string::npos) << journal;
    std::string line = journal.substr(sending, journal.find('\n', sending) + 1 - sending);
    imap::MessageKey key{"Inbox", 3, imap::HashOf(third)};
    line.replace(0, std::string("sending Inbox 2 ").size(), "sending Inbox 3 ");
    const std::size_t hashAt = std::string("sending Inbox 3 ").size();
    const std::size_t hashEnd = line.find(' ', hashAt);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(key.textHash));
    line.replace(hashAt, hashEnd - hashAt, hex);
    WriteFile(journalPath, journal + line);
    EXPECT_EQ(Upload(), "");
    EXPECT_EQ(Done(), 3);
    folders = server.ReadBack();
    EXPECT_EQ(BytesOf(*server.Find(folders, "INBOX")), (std::vector<std::string>{first, second, third}));
    ExpectReleased();
}

}  // namespace
}  // namespace qb::test
