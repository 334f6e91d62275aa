// SPDX-License-Identifier: GPL-3.0-or-later
// The session against a server that misbehaves as no real one does on
// command, through the byte-stream seam: what it may send is bounded, time
// is bounded by progress, and nothing but a literal's bytes goes inside one.
#include <gtest/gtest.h>

#include <chrono>

#include "imap/AppendCommand.h"
#include "imap/ConnectionLost.h"
#include "imap/ImapSession.h"
#include "imap/ScriptedServer.h"

namespace qb::test {
namespace {

using std::chrono::milliseconds;

imap::ImapAccount ScriptedAccount() {
    imap::ImapAccount account;
    account.endpoint.host = "scripted";
    account.user = "quill";
    account.password = "secret";
    return account;
}

// Moves the session on until it throws; the text of what it threw.
std::string RunUntilLost(imap::ImapSession& session) {
    try {
        for (;;) session.Progress(milliseconds(100));
    } catch (const imap::ConnectionLost& lost) {
        return lost.message();
    }
}

std::shared_ptr<const std::string> Message(std::size_t size) {
    std::string text = "Subject: long\r\n\r\n";
    while (text.size() < size) text += "line " + std::to_string(text.size()) + "\r\n";
    return std::make_shared<const std::string>(text);
}

imap::Command Append(const std::shared_ptr<const std::string>& message) {
    return imap::AppendCommand("INBOX", {{*message, message, std::nullopt}});
}

// A "+" that comes while a literal goes out is answered by no byte: the
// server that sent it gets the literal as it is, up to where the session
// stops, and the connection counts as broken. With LITERAL+ no "+" is asked
// for at all; without, the one that was asked for is used once.
TEST(SessionTest, AnUnaskedForContinuationWritesNothingInsideALiteral) {
    for (const std::string capabilities : {"IMAP4rev1 LITERAL+", "IMAP4rev1"}) {
        auto server = std::make_shared<ScriptedServer>();
        server->capabilities = capabilities;
        server->takesAtMost = 1000;
        bool plusSent = false;
        server->duringLiteral = [&](ScriptedServer& s, std::size_t bytes) {
            if (bytes >= 3000 && !plusSent) s.Reply("+ more, please\r\n");
            plusSent = plusSent || bytes >= 3000;
        };
        server->answer = [](ScriptedServer&, const std::string&, const std::string&) {};
        imap::ImapSession session(ScriptedServer::StreamTo(server), ScriptedAccount(), milliseconds(2000));
        const auto message = Message(20000);
        session.Start(Append(message), nullptr);
        EXPECT_NE(RunUntilLost(session).find("sent a continuation (\"+\") that nothing asked for"),
                  std::string::npos)
            << capabilities;
        const std::string& wire = server->Sent();
        const std::size_t literal = wire.find("}\r\n", wire.find("APPEND")) + 3;
        ASSERT_NE(literal, std::string::npos + 3) << capabilities;
        const std::size_t sent = wire.size() - literal;
        EXPECT_GE(sent, 3000u) << capabilities;
        EXPECT_LT(sent, message->size()) << capabilities << ": it stopped when the \"+\" came";
        EXPECT_TRUE(wire.compare(literal, sent, *message, 0, sent) == 0)
            << capabilities << ": only the literal's bytes follow its announcement";
    }
}

TEST(SessionTest, AFloodOfUntaggedResponsesBreaksTheConnectionWithinItsBound) {
    auto server = std::make_shared<ScriptedServer>();
    server->answer = [](ScriptedServer&, const std::string&, const std::string&) {};
    imap::ImapSession session(ScriptedServer::StreamTo(server), ScriptedAccount(), milliseconds(60000));
    server->idle = [](ScriptedServer& s) {
        std::string flood;
        for (int k = 0; k < 4096; ++k) flood += "* " + std::to_string(k) + " EXISTS\r\n";
        s.Reply(flood);
    };
    session.Start(imap::Command("NOOP"), nullptr);
    EXPECT_NE(RunUntilLost(session).find("MiB of responses without completing a command"), std::string::npos);
    EXPECT_LT(server->Given(),
              imap::ImapSession::kMostUntaggedBytes + 2 * imap::ImapSession::kMostBytesPerTurn);
}

// "* OK still working" every few milliseconds, and the command never
// answered: the connection is lost when the response timeout has passed.
TEST(SessionTest, KeepalivesAreNoProgress) {
    auto server = std::make_shared<ScriptedServer>();
    server->answer = [](ScriptedServer&, const std::string&, const std::string&) {};
    imap::ImapSession session(ScriptedServer::StreamTo(server), ScriptedAccount(), milliseconds(1000));
    auto last = std::chrono::steady_clock::now();
    server->idle = [&](ScriptedServer& s) {
        if (std::chrono::steady_clock::now() - last < milliseconds(20)) return;
        last = std::chrono::steady_clock::now();
        s.Reply("* OK still working\r\n");
    };
    const auto message = Message(5000);
    session.Start(Append(message), nullptr);
    EXPECT_NE(RunUntilLost(session).find("completed no command for 1 s"), std::string::npos);
}

// A message the server refuses at once, while its bytes are still on their
// way: the command keeps them until the last is sent, though nobody else
// holds them any more, and the server reads every byte of the literal.
TEST(SessionTest, ACommandAnsweredBeforeItsLiteralIsSentKeepsItsBytesUntilTheyAreSent) {
    auto server = std::make_shared<ScriptedServer>();
    server->takesAtMost = 512;
    // The APPEND is answered before its literal has come.
    server->answer = [](ScriptedServer& s, const std::string& tag, const std::string& command) {
        if (command.rfind("APPEND", 0) != 0) s.Reply(tag + " OK done\r\n");
    };
    std::string tagRefused;
    server->duringLiteral = [&](ScriptedServer& s, std::size_t bytes) {
        if (tagRefused.empty() && bytes > 0) {
            tagRefused = s.Sent().substr(s.Sent().rfind("\r\nQ") + 2, 2);
            s.Reply(tagRefused + " NO [TOOBIG] too large\r\n");
        }
    };
    imap::ImapSession session(ScriptedServer::StreamTo(server), ScriptedAccount(), milliseconds(2000));
    auto message = Message(30000);
    const std::string copy = *message;
    std::optional<imap::Completion> answer;
    session.Start(Append(message), [&](imap::Completion done) { answer = std::move(done); });
    message.reset();
    const imap::Completion after = session.Run(imap::Command("NOOP"));
    EXPECT_TRUE(after.Ok());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->tagged.code, "TOOBIG");
    const std::string& wire = server->Sent();
    const std::size_t literal = wire.find("}\r\n") + 3;
    EXPECT_TRUE(wire.compare(literal, copy.size(), copy) == 0);
    EXPECT_EQ(wire.substr(literal + copy.size(), 2), "\r\n");
}

}  // namespace
}  // namespace qb::test
