// SPDX-License-Identifier: GPL-3.0-or-later
// Uploads through a server that misbehaves on command (tests/imap/
// imap-fault-proxy, in front of the test's Dovecot), and into a Dovecot
// whose account is full: each run ends soon, with its reason, in bounded
// memory, and what the Dovecot then holds is every message once and intact.
#include <gtest/gtest.h>

#include <ostream>

#include "imap/FaultProxy.h"
#include "imap/UploadFixture.h"

namespace qb::test {
namespace {

using std::chrono::milliseconds;

// The memory a run may take, at the most, with its store in memory.
constexpr long kMostMemoryMiB = 200;

class HostileServerTest : public TwoMailboxUpload {
protected:
    explicit HostileServerTest(std::string quotaStorage = "")
        : TwoMailboxUpload(Settings(std::move(quotaStorage))) {
        ResetPeakMemory();
        // A misbehaving connection is given up soon, and made again at once.
        options.responseTimeout = std::chrono::seconds(1);
        options.reconnectDelays = {milliseconds(50)};
        options.inDoubtSettle = milliseconds(200);
        options.connections = 2;
    }

    // Large messages (a "+" in the middle of one), and a full account
    // when `quotaStorage` says.
    static DovecotServer::Settings Settings(std::string quotaStorage) {
        DovecotServer::Settings settings;
        settings.maxMailSize = "16M";
        settings.quotaStorage = std::move(quotaStorage);
        return settings;
    }

    // Two mailboxes of messages of about `size` bytes.
    void BuildStore(int count, std::size_t size) { TwoMailboxUpload::BuildStore(count, size, size); }

    // The memory the run took, from the start of the test.
    static void ExpectBoundedMemory() {
        if (kMemoryMeasurable) {
            EXPECT_LT(PeakMemoryMiB(), kMostMemoryMiB);
        }
    }

    imap::ImapAccount ProxyAccount(const FaultProxy& proxy) const {
        imap::ImapAccount account = TlsAccount();
        account.endpoint.port = proxy.Port();
        return account;
    }
};

// Servers that let no message be stored, however often they let a new
// connection in: the run ends once the retry budget is spent, saying why.
struct Misbehaviour {
    const char* name;
    std::vector<std::string> fault;
    const char* reason;
};

void PrintTo(const Misbehaviour& misbehaviour, std::ostream* out) { *out << misbehaviour.name; }

class StoresNothingTest : public HostileServerTest, public testing::WithParamInterface<Misbehaviour> {};

TEST_P(StoresNothingTest, EndsSayingWhyThenAllArrive) {
    BuildStore(10, 20000);
    {
        const FaultProxy proxy(server, GetParam().fault);
        const std::string error = Upload(ProxyAccount(proxy));
        EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
        EXPECT_NE(error.find("5 tries in a row to connect again stored nothing"), std::string::npos) << error;
        EXPECT_EQ(view.Only("ShowNotice ").size(), 5u + 1) << "a line for each try, and the counts";
        ExpectReleased();
        ExpectBoundedMemory();
    }
    // Then the real server takes what is left, and nothing twice.
    EXPECT_EQ(Upload(), "");
    EXPECT_EQ(Done(), 20);
    ExpectEveryMessageOnceInOrder();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StoresNothingTest,
    testing::Values(
        Misbehaviour{"Flood", {"flood", "APPEND"}, "MiB of responses without completing a command"},
        Misbehaviour{"ByeInTheMiddleOfAppend",
                     {"bye-in", "APPEND"},
                     "ended the connection: going away in the middle of it"},
        Misbehaviour{"KeepalivesWithoutAnswers", {"stall", "APPEND"}, "completed no command for 1 s"},
        Misbehaviour{"ListNeverAnswered", {"stall", "LIST"}, "completed no command for 1 s"},
        Misbehaviour{"CutAfterSomeBytes", {"cut-after", "6000"}, "closed the connection"}),
    [](const testing::TestParamInfo<Misbehaviour>& each) { return std::string(each.param.name); });

// A server that cuts every connection after some bytes still takes the
// messages one by one: the batch that was in flight goes again message by
// message, and each connection that stores something renews the budget.
TEST_F(HostileServerTest, AServerThatCutsEveryConnectionStillTakesEveryMessageOnce) {
    BuildStore(20, 40000);
    const FaultProxy proxy(server, {"cut-after", "150000"});
    EXPECT_EQ(Upload(ProxyAccount(proxy)), "");
    EXPECT_EQ(Done(), 40);
    EXPECT_GT(view.Only("ShowNotice ").size(), 5u) << "connections were made again";
    ExpectBoundedMemory();
    ExpectEveryMessageOnceInOrder();
}

// A "+" in the middle of a literal: the client breaks the connection, and
// no byte of its own goes into the message, which arrives intact.
TEST_F(HostileServerTest, AContinuationInTheMiddleOfALiteralCorruptsNoMessage) {
    BuildStore(3, 3 << 20);
    const FaultProxy proxy(server, {"plus-in", "APPEND"}, 3);
    EXPECT_EQ(Upload(ProxyAccount(proxy)), "");
    EXPECT_EQ(Done(), 6);
    ExpectBoundedMemory();
    ExpectEveryMessageOnceInOrder();
}

// A server's limit on message size, however it gives it, is held for every
// message of a batch: a limit listed (APPENDLIMIT, for every folder or each
// folder's through STATUS) keeps what is larger from being sent at all; a
// [TOOBIG] refusal of a batch sends its messages again one by one, so that
// only those larger are refused. The rest is stored, in order.
struct SizeLimit {
    const char* fault;
    const char* refusal;
    bool sent;  // the larger messages go out before the server refuses them
};

TEST_F(HostileServerTest, ALimitOnMessageSizeIsHeldForEveryMessage) {
    const std::vector<std::size_t> sizes{5000, 6000, 200000, 7000, 300000, 8000};
    builder.Container("{A}", "Inbox");
    for (std::size_t k = 0; k < sizes.size(); ++k)
        builder.Message("{A}", "Message " + std::to_string(k + 1),
                        NumberedMessage(static_cast<int>(k), sizes[k]));
    builder.Build();
    const SizeLimit limits[] = {
        {"appendlimit", "The message is larger than the server takes (100000 bytes)", false},
        {"status-appendlimit", "The message is larger than the server takes (100000 bytes)", false},
        {"toobig", "The server refused the message: [TOOBIG]", true},
    };
    for (const SizeLimit& limit : limits) {
        const std::string fault = limit.fault;
        journalPath = dir / (fault + ".journal");
        options.prefix = fault;
        const FaultProxy proxy(server, {fault, "100000"});
        EXPECT_EQ(Upload(ProxyAccount(proxy)), "") << fault;
        EXPECT_EQ(Done(), 4) << fault;
        const auto errors = ErrorLines();
        ASSERT_EQ(errors.size(), 2u) << fault;
        for (const std::string& error : errors)
            EXPECT_NE(error.find(limit.refusal), std::string::npos) << fault << ": " << error;
        const std::string log = proxy.Log();
        if (limit.sent) {
            // Refused in a batch, and again alone.
            EXPECT_NE(log.find("oversize 200000\n"), std::string::npos) << fault << ": " << log;
            EXPECT_NE(log.find("oversize 300000\n"), std::string::npos) << fault << ": " << log;
        } else {
            EXPECT_EQ(log, "") << fault << ": no message over the limit was sent";
        }
        const auto folders = server.ReadBack();
        std::vector<std::string> expected;
        for (std::size_t k = 0; k < sizes.size(); ++k) {
            if (sizes[k] < 100000)
                expected.push_back(AsAppended(NumberedMessage(static_cast<int>(k), sizes[k])));
        }
        EXPECT_EQ(BytesOf(*server.Find(folders, fault + "/Inbox")), expected) << fault;
    }
}

class FullAccountTest : public HostileServerTest {
protected:
    FullAccountTest() : HostileServerTest("300K") {}
};

// [OVERQUOTA]: one line that ends the upload, no error line per message,
// and no message sent again.
TEST_F(FullAccountTest, AFullAccountEndsTheUploadWithOneLine) {
    BuildStore(20, 20000);
    options.batchMessages = 4;  // some fit
    const std::string error = Upload();
    EXPECT_NE(error.find("The account quill@localhost:" + std::to_string(server.ImapsPort()) +
                         " is full: the server refused a message with \"[OVERQUOTA]"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("make room in the account"), std::string::npos) << error;
    EXPECT_TRUE(ErrorLines().empty()) << ErrorLines().front();
    ExpectReleased();
    // What the last line says this run uploaded is there, each message once.
    const auto notices = view.Only("ShowNotice ");
    ASSERT_FALSE(notices.empty());
    const std::string counts = notices.back();
    ASSERT_NE(counts.find("0 already on the server, "), std::string::npos) << counts;
    const std::size_t said = std::stoul(counts.substr(counts.find(", ") + 2));
    const auto folders = server.ReadBack();
    std::size_t held = 0;
    for (const auto& folder : folders) {
        held += folder.messages.size();
        for (std::size_t k = 1; k < folder.messages.size(); ++k)
            EXPECT_NE(folder.messages[k].bytes, folder.messages[k - 1].bytes) << "a message twice";
    }
    EXPECT_EQ(held, said);
    EXPECT_GT(held, 0u);
    EXPECT_LT(held, 40u);
}

}  // namespace
}  // namespace qb::test
