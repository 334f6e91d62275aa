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

#include "imap/Command.h"
#include "imap/CurlStream.h"
#include "imap/ImapAccount.h"
#include "imap/ResponseReader.h"

namespace qb::imap {

// Why a session could not be opened.
struct OpenFailure {
    enum class Kind {
        Unreachable,  // worth another try later
        Untrusted,    // the certificate did not verify
        Refused,      // the server refused the login
        Unusable,     // the server does not speak the IMAP this program needs
    };
    Kind kind = Kind::Unreachable;
    std::string message;
};

// A tagged response with the untagged ones that came before it.
struct Completion {
    Response tagged;
    std::vector<Response> untagged;

    bool Ok() const { return tagged.status == "OK"; }
};

// One logged-in IMAP connection. Commands may be pipelined: Start sends a
// command as far as the connection takes it, Progress moves the bytes on and
// returns the commands completed; Run does both for one command and waits
// for it. Literals go without waiting for the server where it offers
// LITERAL+, else after its "+". Every call throws Error when the connection
// fails; Lost() then tells whether it was lost (reset, closed, timed out,
// BYE), which another connection may overcome, or the server answered what
// it must not. Not for use by two threads at once.
class ImapSession {
public:
    // Connects, logs in (AUTHENTICATE XOAUTH2 with a token, else LOGIN) and
    // asks CAPABILITY again. Nothing, with `failure` set, when that fails.
    static std::unique_ptr<ImapSession> Open(const ImapAccount& account, OpenFailure& failure);
    ~ImapSession();
    ImapSession(const ImapSession&) = delete;
    ImapSession& operator=(const ImapSession&) = delete;

    // Whether the server lists the capability (upper case: "UIDPLUS").
    bool Has(std::string_view capability) const { return capabilities_.count(std::string(capability)) > 0; }
    bool Lost() const noexcept { return lost_; }
    // The largest message the server takes, when it says (APPENDLIMIT=n).
    std::optional<std::uint64_t> AppendLimit() const;

    // Queues the command and sends what the connection takes; its tag.
    std::string Start(Command command);
    // Moves the pipeline on for up to `wait`; returns the commands completed
    // since the last call, in order, as soon as there is one.
    std::vector<Completion> Progress(std::chrono::milliseconds wait);
    // Whether every command started has completed.
    bool Idle() const noexcept { return sending_.empty() && outstanding_.empty(); }
    // Whether bytes of the command remain to be sent: a command may be
    // answered before all of it went out (a message refused at once), and
    // its literals must live until then.
    bool StillSending(std::string_view tag) const;
    // Runs one command to its end; the pipeline must be idle.
    Completion Run(Command command) { return Run(std::move(command), std::nullopt); }

    // The hierarchy delimiter (LIST "" ""); nothing for a flat server.
    std::optional<char> Delimiter();

    // Logs out and closes the connection; never throws.
    void Logout() noexcept;

    // How long the server may stay silent while a command waits for it.
    void SetResponseTimeout(std::chrono::milliseconds timeout) { responseTimeout_ = timeout; }

private:
    explicit ImapSession(CurlStream stream, std::string host);

    struct Part {
        std::string text;
        std::string_view external;
        bool isExternal = false;
        bool afterContinuation = false;  // waits for the server's "+"
        std::string_view Bytes() const { return isExternal ? external : std::string_view(text); }
    };
    struct Outgoing {
        std::string tag;
        std::vector<Part> parts;
        std::size_t part = 0;
        std::size_t offset = 0;
        std::unique_ptr<Command> command;  // keeps its literals' copies
    };

    // `answer` goes after the server's "+" (a SASL response).
    std::string Start(Command command, std::optional<std::string> answer);
    Completion Run(Command command, std::optional<std::string> answer);
    bool LogIn(const ImapAccount& account, OpenFailure& failure);
    void AskCapabilities();
    std::vector<Part> Render(std::string tag, const Command& command) const;
    void SendReady();
    void ReceiveReady();
    void Handle(Response response);
    void Deliver(Response tagged);
    [[noreturn]] void Lose(const std::string& message);
    void SendNow(std::string_view bytes);

    CurlStream stream_;
    std::string host_;
    ResponseReader reader_;
    std::set<std::string> capabilities_;
    std::deque<Outgoing> sending_;
    std::deque<std::string> outstanding_;  // tags in the order they were sent
    bool continuationGranted_ = false;
    std::vector<Response> untagged_;
    std::deque<Completion> completed_;
    std::uint64_t nextTag_ = 1;
    bool lost_ = false;
    std::chrono::milliseconds responseTimeout_{120000};
    std::chrono::steady_clock::time_point lastProgress_;
};

}  // namespace qb::imap
