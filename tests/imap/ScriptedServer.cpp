// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/ScriptedServer.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "imap/ConnectionLost.h"

namespace qb::test {
namespace {

// Far beyond what any of the session's bounds lets through.
constexpr std::size_t kMostGiven = std::size_t{64} << 20;
// Counted from the construction of the server, not from the last byte, so a steady trickle of
// replies does not extend it.
constexpr std::chrono::seconds kLongest{20};

}  // namespace

class ScriptedServer::Stream final : public imap::ByteStream {
public:
    explicit Stream(std::shared_ptr<ScriptedServer> server) : server_(std::move(server)) {}

    std::size_t SendSome(std::string_view bytes) override {
        ScriptedServer& server = *server_;
        // The inner min keeps the unsigned subtraction from wrapping if a test lowers takesAtMost
        // below what was already taken. With 65536 allowed and 60000 taken, 5536 more bytes go
        // through; after that the result is 0 until the session calls ReceiveSome.
        bytes = bytes.substr(0, server.takesAtMost - std::min(server.takesAtMost, server.taken_));
        server.taken_ += bytes.size();
        // Parsing happens within the send, so replies are already queued when this returns, and
        // the test's callbacks run on the session's thread.
        server.Take(bytes);
        return bytes.size();
    }

    std::size_t ReceiveSome(char* buffer, std::size_t size) override {
        ScriptedServer& server = *server_;
        server.GiveUpWhenTooLong();
        // Looking for bytes opens a new allowance for SendSome.
        server.taken_ = 0;
        if (server.toSession_.empty() && server.idle) server.idle(server);
        const std::size_t given = std::min(size, server.toSession_.size());
        std::memcpy(buffer, server.toSession_.data(), given);
        server.toSession_.erase(0, given);
        server.given_ += given;
        return given;
    }

    // It reports ready even when nothing is queued, after a sleep of at most 5 ms, so the session
    // comes back to ReceiveSome, where the time limit is checked.
    bool Wait(bool, std::chrono::milliseconds timeout) override {
        ScriptedServer& server = *server_;
        if (server.toSession_.empty() && server.idle) server.idle(server);
        if (!server.toSession_.empty()) return true;
        std::this_thread::sleep_for(std::min(timeout, std::chrono::milliseconds(5)));
        return true;
    }

private:
    std::shared_ptr<ScriptedServer> server_;
};

std::unique_ptr<imap::ByteStream> ScriptedServer::StreamTo(std::shared_ptr<ScriptedServer> server) {
    return std::make_unique<Stream>(std::move(server));
}

void ScriptedServer::GiveUpWhenTooLong() {
    if (given_ > kMostGiven || std::chrono::steady_clock::now() - started_ > kLongest)
        throw imap::ConnectionLost("the test's server gave up");
}

void ScriptedServer::Take(std::string_view bytes) {
    sent_.append(bytes);
    pending_.append(bytes);
    for (;;) {
        // Literal bytes are counted and dropped, never added to command_, and may arrive over
        // several calls.
        if (literalLeft_ > 0) {
            const std::size_t part = std::min(literalLeft_, pending_.size());
            if (part == 0) return;
            pending_.erase(0, part);
            literalLeft_ -= part;
            if (duringLiteral) duringLiteral(*this, literalSize_ - literalLeft_);
            continue;
        }
        const std::size_t end = pending_.find("\r\n");
        // An unfinished line, even one cut between CR and LF, stays in pending_ for the next call.
        if (end == std::string::npos) return;
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 2);
        command_ += line;
        // "{n}" or "{n+}" at the end announces a literal.
        const std::size_t open = line.rfind('{');
        if (!line.empty() && line.back() == '}' && open != std::string::npos) {
            // In "{5+}" the character before the brace is "+", so no go-ahead is sent; stoul reads
            // the 5 and stops there.
            const bool waits = line[line.size() - 2] != '+';
            literalSize_ = literalLeft_ = std::stoul(line.substr(open + 1));
            if (waits) Reply("+ go ahead\r\n");
            // command_ is kept, because the line after the literal continues the same command.
            continue;
        }
        Dispatch(command_);
        command_.clear();
    }
}

void ScriptedServer::Dispatch(const std::string& command) {
    const std::size_t blank = command.find(' ');
    const std::string tag = command.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : command.substr(blank + 1);
    // CAPABILITY and LOGIN are matched before the test's answer, which therefore never sees them.
    if (rest == "CAPABILITY") {
        Reply("* CAPABILITY " + capabilities + "\r\n" + tag + " OK done\r\n");
    } else if (rest.rfind("LOGIN ", 0) == 0) {
        Reply(tag + " OK logged in\r\n");
    } else if (answer) {
        answer(*this, tag, rest);
    } else {
        Reply(tag + " OK done\r\n");
    }
}

}  // namespace qb::test
