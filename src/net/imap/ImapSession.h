// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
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

// One logged-in IMAP connection over a byte stream. Commands are pipelined:
// Start hands a command to the session with its own completion call, the
// session sends it as far as the connection takes it; Progress moves the
// bytes on and makes the completion call of each command answered; Run does
// both for one command and waits for it. The commands waiting to be sent and
// the ones sent and not yet answered are two queues. The session keeps each
// command, and so the bytes of its literals, until its last byte has been
// sent, also when the server answered it before. Literals go without waiting
// for the server where it offers LITERAL+, else after its "+"; nothing but a
// literal's bytes is ever written inside one.
//
// What the server may send is bounded: one response (ResponseReader), the
// untagged responses kept until a command completes, the bytes read at a
// time; and time is bounded by progress: when no command completes and none
// of the session's bytes go out for the response timeout, the connection is
// lost, however many untagged responses ("* OK still working") come.
//
// Every call throws ConnectionLost when the connection is lost (reset,
// closed, silent too long, BYE) or broken (the server sent what IMAP does
// not allow, or more than the bounds), which another connection may
// overcome; and Error for what no new connection mends (a login refused).
// The session is of no use after either. Not for use by two threads at once.
class ImapSession {
public:
    // A command's completion call, with its answer.
    using Done = std::function<void(Completion completion)>;

    // The untagged responses kept until the next command completes, at the
    // most (besides what commands expect): a server that floods them cannot
    // fill the memory.
    static constexpr std::size_t kMostUntaggedBytes = std::size_t{4} << 20;
    // Bytes read at a time before the session looks at its clock again.
    static constexpr std::size_t kMostBytesPerTurn = std::size_t{1} << 20;

    // Logs in over `stream` (AUTHENTICATE XOAUTH2 with a token, else LOGIN)
    // and asks CAPABILITY again, each command given `responseTimeout`.
    // Throws ConnectionLost when the connection is lost meanwhile, Error
    // when the login is refused or the server does not speak the IMAP this
    // program needs.
    ImapSession(std::unique_ptr<ByteStream> stream, const ImapAccount& account,
                std::chrono::milliseconds responseTimeout);
    ~ImapSession();
    ImapSession(const ImapSession&) = delete;
    ImapSession& operator=(const ImapSession&) = delete;

    // Whether the server lists the capability (upper case: "UIDPLUS").
    bool Has(std::string_view capability) const { return capabilities_.count(std::string(capability)) > 0; }
    // The largest message the server takes, when it says so for every
    // folder (APPENDLIMIT=n).
    std::optional<std::uint64_t> AppendLimit() const;

    // Queues the command and sends what the connection takes; its tag.
    // `done` (may be empty) is called from Progress once it is answered.
    std::string Start(Command command, Done done);
    // Moves the pipeline on for up to `wait`, and returns as soon as a
    // command was answered: the count of completion calls made.
    std::size_t Progress(std::chrono::milliseconds wait);
    // Whether every command started has completed.
    bool Idle() const noexcept { return sending_.empty() && outstanding_.empty(); }
    // Whether the last byte of the command of that tag has gone out (also
    // after the connection was lost): a server can have done nothing with
    // a command it did not get whole.
    bool SentWhole(std::string_view tag) const;
    // Runs one command to its end (others may complete meanwhile).
    Completion Run(Command command);

    // The hierarchy delimiter (LIST "" ""); nothing for a flat server.
    std::optional<char> Delimiter();

    // Logs out and closes the connection; never throws.
    void Logout() noexcept;

    // How long the session may go without progress while commands wait.
    void SetResponseTimeout(std::chrono::milliseconds timeout) { responseTimeout_ = timeout; }

    // Called with each untagged response as it comes, when set: true takes
    // it, and no completion holds it then. Untagged responses belong to no
    // command, so that what pipelined commands bring (FETCH data) is matched
    // by what it names (a UID), not by the completion it comes before.
    void TakeUntagged(std::function<bool(Response& response)> take) { takeUntagged_ = std::move(take); }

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
    struct Waiting {
        std::string tag;
        Done done;
        std::size_t expected = 0;  // Command::Expected
        bool sasl = false;         // an AUTHENTICATE, which the server may challenge
    };

    // `answer` goes after the server's "+" (a SASL response).
    std::string Start(Command command, Done done, std::optional<std::string> answer, bool sasl);
    Completion Run(Command command, std::optional<std::string> answer, bool sasl);
    void LogIn(const ImapAccount& account);
    void AskCapabilities();
    std::vector<Part> Render(std::string tag, const Command& command) const;
    void SendReady();
    void ReceiveReady();
    void Handle(Response response);
    void Continue();
    void Deliver(Response tagged);
    void Expect(std::size_t bytes, bool more);
    [[noreturn]] void Lose(const std::string& message);
    [[noreturn]] void LoseWhileSending(const std::string& message);
    ByteStream& Stream();

    std::unique_ptr<ByteStream> stream_;  // null once the connection is gone
    std::string host_;
    ResponseReader reader_;
    std::set<std::string> capabilities_;
    std::deque<Outgoing> sending_;     // to be sent, the front one maybe in part
    std::deque<Waiting> outstanding_;  // sent or being sent, not answered, in order
    bool continuationGranted_ = false;
    std::vector<Response> untagged_;
    std::size_t untaggedBytes_ = 0;
    std::size_t expectedBytes_ = 0;                      // what the outstanding commands expect together
    std::deque<std::pair<Completion, Done>> completed_;  // answered, their calls not made yet
    std::function<bool(Response& response)> takeUntagged_;
    std::string ended_;  // the server's BYE, once it came
    std::uint64_t nextTag_ = 1;
    std::chrono::milliseconds responseTimeout_;
    std::chrono::steady_clock::time_point lastProgress_;
};

// Makes a connection with `connector` and logs in; throws as the two do.
std::unique_ptr<ImapSession> OpenImapSession(const ImapAccount& account, const Connector& connector,
                                             std::chrono::milliseconds responseTimeout);

}  // namespace qb::imap
