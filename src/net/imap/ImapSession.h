// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "imap/ByteStream.h"
#include "imap/Command.h"
#include "imap/ImapAccount.h"
#include "imap/ResponseReader.h"

namespace qb::imap {

// A tagged response with the untagged ones that came before it.
struct Completion {
    Response tagged;
    std::vector<Response> untagged;

    bool Ok() const { return tagged.status == "OK"; }
};

// One logged-in IMAP connection over a byte stream. Commands may be
// pipelined: Start hands a command to the session, which sends it as far as
// the connection takes it; Progress moves the bytes on and returns the
// commands completed; Run does both for one command and waits for it. The
// session keeps each command, and so the bytes of its literals, until its
// last byte has been sent, also when the server answered it before. Literals
// go without waiting for the server where it offers LITERAL+, else after its
// "+". Every call throws ConnectionLost when the connection is lost (reset,
// closed, silent too long, BYE), which another connection may overcome, and
// Error when the server answers what it must not; the session is of no use
// after either. Not for use by two threads at once.
class ImapSession {
public:
    // Logs in over `stream` (AUTHENTICATE XOAUTH2 with a token, else LOGIN)
    // and asks CAPABILITY again. Throws ConnectionLost when the connection is
    // lost meanwhile, Error when the login is refused or the server does not
    // speak the IMAP this program needs.
    ImapSession(std::unique_ptr<ByteStream> stream, const ImapAccount& account);
    ~ImapSession();
    ImapSession(const ImapSession&) = delete;
    ImapSession& operator=(const ImapSession&) = delete;

    // Whether the server lists the capability (upper case: "UIDPLUS").
    bool Has(std::string_view capability) const { return capabilities_.count(std::string(capability)) > 0; }
    // The largest message the server takes, when it says (APPENDLIMIT=n).
    std::optional<std::uint64_t> AppendLimit() const;

    // Queues the command and sends what the connection takes; its tag.
    std::string Start(Command command);
    // Moves the pipeline on for up to `wait`; returns the commands completed
    // since the last call, in order, as soon as there is one.
    std::vector<Completion> Progress(std::chrono::milliseconds wait);
    // Whether every command started has completed.
    bool Idle() const noexcept { return sending_.empty() && outstanding_.empty(); }
    // Runs one command to its end; the pipeline must be idle.
    Completion Run(Command command) { return Run(std::move(command), std::nullopt); }

    // The hierarchy delimiter (LIST "" ""); nothing for a flat server.
    std::optional<char> Delimiter();

    // Logs out and closes the connection; never throws.
    void Logout() noexcept;

    // How long the server may stay silent while a command waits for it.
    void SetResponseTimeout(std::chrono::milliseconds timeout) { responseTimeout_ = timeout; }

private:
    struct Part {
        std::string text;
        std::string_view external;  // a literal's bytes, owned by the command
        bool isExternal = false;
        bool afterContinuation = false;  // waits for the server's "+"
        std::string_view Bytes() const { return isExternal ? external : std::string_view(text); }
    };
    struct Outgoing {
        std::string tag;
        Command command;  // owns what the parts' views point into
        std::vector<Part> parts;
        std::size_t part = 0;
        std::size_t offset = 0;
    };

    // `answer` goes after the server's "+" (a SASL response).
    std::string Start(Command command, std::optional<std::string> answer);
    Completion Run(Command command, std::optional<std::string> answer);
    void LogIn(const ImapAccount& account);
    void AskCapabilities();
    std::vector<Part> Render(std::string tag, const Command& command) const;
    void SendReady();
    void ReceiveReady();
    void Handle(Response response);
    void Deliver(Response tagged);
    [[noreturn]] void Lose(const std::string& message);
    void SendNow(std::string_view bytes);
    ByteStream& Stream();

    std::unique_ptr<ByteStream> stream_;  // null once the connection is gone
    std::string host_;
    ResponseReader reader_;
    std::set<std::string> capabilities_;
    std::deque<Outgoing> sending_;
    std::deque<std::string> outstanding_;  // tags in the order they were sent
    bool continuationGranted_ = false;
    std::vector<Response> untagged_;
    std::deque<Completion> completed_;
    std::uint64_t nextTag_ = 1;
    std::chrono::milliseconds responseTimeout_{120000};
    std::chrono::steady_clock::time_point lastProgress_;
};

// Makes a connection with `connector` and logs in; throws as the two do.
std::unique_ptr<ImapSession> OpenImapSession(const ImapAccount& account, const Connector& connector);

}  // namespace qb::imap
