// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "imap/ByteStream.h"

namespace qb::test {

// An IMAP server in memory behind the byte-stream seam, for the session's
// own tests: it answers CAPABILITY and LOGIN as a plain server does, every
// other command as the test's `answer` says, and misbehaves where the test
// says (a flood, keepalives, a "+" in the middle of a literal), which no
// real server does on command. What the session sent is kept for the test.
// A session that does not give up where it should meets the server giving
// up first (ConnectionLost "the test's server gave up"), so that such a
// test fails rather than hangs.
class ScriptedServer {
public:
    std::string capabilities = "IMAP4rev1 LITERAL+";
    // Each command after the login: its tag and its text (a literal as its
    // "{n}"). Not set: "OK".
    std::function<void(ScriptedServer&, const std::string& tag, const std::string& command)> answer;
    // Whenever the session looks for bytes and none wait: may queue some.
    std::function<void(ScriptedServer&)> idle;
    // As the bytes of a literal come: how many of it have come so far.
    std::function<void(ScriptedServer&, std::size_t literalBytes)> duringLiteral;
    // What the session may send before it next looks for bytes, as a
    // socket's buffer takes so much.
    std::size_t takesAtMost = 64 * 1024;

    // Queues bytes for the session.
    void Reply(std::string_view bytes) { toSession_.append(bytes); }
    // Every byte the session sent, and the bytes handed to it.
    const std::string& Sent() const noexcept { return sent_; }
    std::size_t Given() const noexcept { return given_; }

    // The session's side of the connection; the server outlives it.
    static std::unique_ptr<imap::ByteStream> StreamTo(std::shared_ptr<ScriptedServer> server);

private:
    class Stream;
    void Take(std::string_view bytes);
    void Dispatch(const std::string& command);
    void GiveUpWhenTooLong();

    std::string sent_;
    std::string pending_;  // sent, not yet parsed
    std::string command_;  // the command being read
    std::size_t literalLeft_ = 0;
    std::size_t literalSize_ = 0;
    std::string toSession_;
    std::size_t given_ = 0;
    std::size_t taken_ = 0;  // since the session last looked for bytes
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace qb::test
