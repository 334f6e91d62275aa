// SPDX-License-Identifier: GPL-3.0-or-later
// Exactly once: a server lost in the middle of an upload, messages in
// flight when a run died, two different messages with one Message-ID.
#include <gtest/gtest.h>

#include <thread>

#include "files/FileLayer.h"
#include "imap/FaultyStream.h"
#include "imap/UploadFixture.h"
#include "imap/UploadJournal.h"

namespace qb::test {
namespace {

// Two mailboxes of some KiB per message, so that many are in flight at any
// time.
class RecoveryTest : public TwoMailboxUpload {
protected:
    void BuildStore(int count) { TwoMailboxUpload::BuildStore(count, 4000, 6000); }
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
    EXPECT_NE(error.find("tries in a row to connect again stored nothing"), std::string::npos) << error;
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

// The faults of a connection made through a stream that goes wrong, with a
// server that stays up: each connection is made again, and what was in
// flight is looked up before it is sent again.
TEST_F(RecoveryTest, AFailingStallingOrCutConnectionIsMadeAgainAndAllArriveOnce) {
    using Kind = StreamFault::Kind;
    struct Case {
        const char* what;
        int connection;
        StreamFault fault;
    };
    const Case cases[] = {
        {"SendFails", 2, {Kind::Fail, 300000, ""}},
        {"Stalls", 3, {Kind::Stall, 200000, ""}},
        {"CutsALine", 2, {Kind::CutLine, 150000, ""}},
        {"FolderConnectionFails", 1, {Kind::Fail, 0, "CREATE \"FolderConnectionFails/Archive\""}},
    };
    BuildStore(150);
    options.connections = 2;
    // A stalled connection is given up quickly.
    options.responseTimeout = std::chrono::seconds(2);
    for (const Case& c : cases) {
        auto faults = std::make_shared<ConnectionFaults>();
        faults->faulty = c.connection;
        faults->fault = c.fault;
        options.connect = FaultyConnector(faults);
        options.prefix = c.what;
        journalPath = dir / (std::string(c.what) + ".journal");
        EXPECT_EQ(Upload(), "") << c.what;
        EXPECT_EQ(Done(), 300) << c.what;
        EXPECT_TRUE(*faults->struck) << c.what << ": the fault never struck";
        EXPECT_GT(faults->made, 3) << c.what << ": no connection was made again";
        ExpectReleased();
    }
    for (const Case& c : cases) ExpectEveryMessageOnceInOrder(c.what);
}

// The connection that makes the folders waits before it connects again, as
// the others do; a stop ends that wait.
TEST_F(RecoveryTest, AStopEndsTheWaitOfTheFolderConnectionToConnectAgain) {
    BuildStore(5);
    auto faults = std::make_shared<ConnectionFaults>();
    faults->fault = {StreamFault::Kind::Fail, 0, "CREATE \"Archive\""};
    faults->refuseAfterStrike = true;
    options.connect = FaultyConnector(faults);
    options.reconnectDelays = {std::chrono::minutes(10)};
    // Asked to stop as soon as the connection is lost.
    options.stopped = [struck = faults->struck] { return struck->load(); };
    EXPECT_EQ(Upload(), "The upload was stopped");
    ExpectReleased();
}

// Without its journal the run looks for every message on the server; the
// server goes down while it does, and the next run finds the rest there.
TEST_F(RecoveryTest, AServerLostWhileARunLooksForWhatIsThereLeavesEachMessageOnce) {
    BuildStore(100);
    ASSERT_EQ(Upload(), "");
    RemoveFile(journalPath);
    view.onPumpEvents = [&] {
        if (Done() == 80) server.Kill();
    };
    EXPECT_NE(Upload().find("tries in a row to connect again stored nothing"), std::string::npos);
    view.onPumpEvents = nullptr;
    server.Start();
    EXPECT_EQ(Upload(), "");
    EXPECT_EQ(view.Only("ShowNotice ").back(), "ShowNotice 200 already on the server, 0 uploaded now");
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
