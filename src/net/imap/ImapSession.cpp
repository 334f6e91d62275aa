// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/ImapSession.h"

#include <algorithm>
#include <utility>

#include "common/AsciiCase.h"
#include "common/Error.h"
#include "convert/Base64Encoder.h"
#include "imap/ConnectionLost.h"
#include "imap/ImapValues.h"

namespace qb::imap {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The words of a CAPABILITY list ("IMAP4rev1 LITERAL+ UIDPLUS"), upper-cased.
std::set<std::string> CapabilityWords(std::string_view list) {
    std::set<std::string> words;
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t blank = std::min(list.find(' ', at), list.size());
        if (blank > at) words.insert(UpperAscii(list.substr(at, blank - at)));
        at = blank + 1;
    }
    return words;
}

}  // namespace

ImapSession::ImapSession(std::unique_ptr<ByteStream> stream, const ImapAccount& account,
                         milliseconds responseTimeout)
    : stream_(std::move(stream)),
      host_(account.endpoint.host),
      responseTimeout_(responseTimeout),
      lastProgress_(Clock::now()) {
    // curl has read the greeting and asked CAPABILITY once; asked again,
    // the answer comes to us.
    AskCapabilities();
    LogIn(account);
    // Servers list more once the user is known (Dovecot: MULTIAPPEND,
    // UIDPLUS).
    AskCapabilities();
}

ImapSession::~ImapSession() = default;

std::unique_ptr<ImapSession> OpenImapSession(const ImapAccount& account, const Connector& connector,
                                             milliseconds responseTimeout) {
    return std::make_unique<ImapSession>(connector(account.endpoint), account, responseTimeout);
}

ByteStream& ImapSession::Stream() {
    if (!stream_) throw ConnectionLost("The connection to " + host_ + " is closed");
    return *stream_;
}

void ImapSession::AskCapabilities() {
    const Completion done = Run(Command("CAPABILITY"));
    if (!done.Ok()) throw Error("The server " + host_ + " refused CAPABILITY: " + ServerText(done.tagged));
    capabilities_.clear();
    for (const Response& response : done.untagged) {
        if (response.text == "CAPABILITY") {
            const std::set<std::string> words = CapabilityWords(response.data);
            capabilities_.insert(words.begin(), words.end());
        }
    }
    if (!Has("IMAP4REV1") && !Has("IMAP4REV2")) {
        throw Error("The server " + host_ + " does not speak IMAP4rev1");
    }
}

void ImapSession::LogIn(const ImapAccount& account) {
    Completion done;
    if (!account.oauth2Token.empty()) {
        if (!Has("AUTH=XOAUTH2"))
            throw Error("The server " + host_ + " does not take an OAuth 2 token (no AUTHENTICATE XOAUTH2)");
        const std::string response = Base64Encode("user=" + account.user +
                                                  "\x01"
                                                  "auth=Bearer " +
                                                  account.oauth2Token + "\x01\x01");
        Command command("AUTHENTICATE XOAUTH2");
        if (Has("SASL-IR")) {
            command.Text(" " + response);
            done = Run(std::move(command), std::nullopt, true);
        } else {
            // The response goes after the server's "+"; see Handle for the
            // challenge that a refusal brings.
            done = Run(std::move(command), response + "\r\n", true);
        }
    } else {
        if (Has("LOGINDISABLED"))
            throw Error("The server " + host_ + " takes no password over this connection (LOGINDISABLED)");
        Command command("LOGIN ");
        command.String(account.user).Text(" ").String(account.password);
        done = Run(std::move(command));
    }
    if (!done.Ok()) {
        throw Error("The server " + host_ + " refused the login of " + account.user + ": " +
                    ServerText(done.tagged));
    }
}

std::vector<ImapSession::Part> ImapSession::Render(std::string tag, const Command& command) const {
    std::vector<Part> parts;
    std::string text = std::move(tag) + " ";
    for (const Command::Piece& piece : command.Pieces()) {
        if (!piece.isLiteral) {
            text += piece.text;
            continue;
        }
        // LITERAL- (Gmail) lets literals of up to 4096 bytes go unasked.
        const bool literalPlus = Has("LITERAL+") || (Has("LITERAL-") && piece.literal.size() <= 4096);
        text += "{" + std::to_string(piece.literal.size()) + (literalPlus ? "+}\r\n" : "}\r\n");
        parts.push_back({std::move(text), {}, false, false});
        text.clear();
        parts.push_back({{}, piece.literal, true, !literalPlus});
    }
    text += "\r\n";
    parts.push_back({std::move(text), {}, false, false});
    return parts;
}

std::string ImapSession::Start(Command command, Done done) {
    return Start(std::move(command), std::move(done), std::nullopt, false);
}

std::string ImapSession::Start(Command command, Done done, std::optional<std::string> answer, bool sasl) {
    // The clock of an idle connection starts with its next command.
    if (Idle()) lastProgress_ = Clock::now();
    std::string tag = "Q" + std::to_string(nextTag_++);
    std::vector<Part> parts = Render(tag, command);
    const std::size_t expected = command.Expected();
    Outgoing outgoing{tag, std::move(command), std::move(parts)};
    if (answer) outgoing.parts.push_back({std::move(*answer), {}, false, true});
    sending_.push_back(std::move(outgoing));
    outstanding_.push_back({tag, std::move(done), expected, sasl});
    Expect(expected, true);
    SendReady();
    return tag;
}

bool ImapSession::SentWhole(std::string_view tag) const {
    return std::none_of(sending_.begin(), sending_.end(),
                        [&](const Outgoing& out) { return out.tag == tag; });
}

void ImapSession::Expect(std::size_t bytes, bool more) {
    expectedBytes_ = more ? expectedBytes_ + bytes : expectedBytes_ - bytes;
    reader_.SetLimit(ResponseReader::kDefaultLimit + expectedBytes_);
}

void ImapSession::SendReady() {
    while (!sending_.empty()) {
        Outgoing& out = sending_.front();
        if (out.part == out.parts.size()) {
            sending_.pop_front();
            continue;
        }
        const Part& part = out.parts[out.part];
        if (part.afterContinuation && out.offset == 0 && !continuationGranted_) return;
        const std::string_view bytes = part.Bytes().substr(out.offset);
        std::size_t sent = 0;
        if (!bytes.empty()) {
            try {
                sent = Stream().SendSome(bytes);
            } catch (const ConnectionLost& lost) {
                LoseWhileSending(lost.message());
            }
            if (sent == 0) return;
            // The server takes what it is sent: a large message on a slow
            // line is progress.
            lastProgress_ = Clock::now();
        }
        out.offset += sent;
        if (out.offset == part.Bytes().size()) {
            if (part.afterContinuation) continuationGranted_ = false;
            ++out.part;
            out.offset = 0;
        }
    }
}

void ImapSession::ReceiveReady() {
    char buffer[64 * 1024];
    for (std::size_t taken = 0; taken < kMostBytesPerTurn;) {
        std::size_t received = 0;
        try {
            received = Stream().ReceiveSome(buffer, sizeof buffer);
        } catch (const ConnectionLost& lost) {
            Lose(lost.message());
        }
        if (received == 0) break;
        taken += received;
        reader_.Feed(std::string_view(buffer, received));
        try {
            while (std::optional<Response> response = reader_.Next()) Handle(std::move(*response));
        } catch (const ConnectionLost&) {
            throw;
        } catch (const Error& error) {
            // A server that sends what IMAP does not allow cannot be trusted
            // with the rest of this connection.
            Lose(error.message());
        }
    }
}

void ImapSession::Handle(Response response) {
    switch (response.kind) {
        case Response::Kind::Continuation:
            Continue();
            return;
        case Response::Kind::Untagged:
            if (response.status == "BYE") {
                ended_ = "The server " + host_ + " ended the connection: " + ServerText(response);
                Lose(ended_);
            }
            if (takeUntagged_ && takeUntagged_(response)) return;
            untaggedBytes_ += sizeof(Response) + response.raw.size() + response.data.size();
            if (untaggedBytes_ > kMostUntaggedBytes + expectedBytes_) {
                Lose("The server " + host_ + " sent more than " +
                     std::to_string((kMostUntaggedBytes + expectedBytes_) >> 20) +
                     " MiB of responses without completing a command");
            }
            untagged_.push_back(std::move(response));
            return;
        case Response::Kind::Tagged:
            Deliver(std::move(response));
            return;
    }
}

// A "+" is taken only where the session waits for one: before a literal
// that the server must ask for, and in an AUTHENTICATE, whose refusal may
// come as a challenge. Anywhere else it would have the session write inside
// a literal on its way, or answer what nobody asked.
void ImapSession::Continue() {
    if (!sending_.empty() && !continuationGranted_) {
        const Outgoing& front = sending_.front();
        if (front.part < front.parts.size() && front.parts[front.part].afterContinuation &&
            front.offset == 0) {
            continuationGranted_ = true;
            return;
        }
    }
    if (sending_.empty() && outstanding_.size() == 1 && outstanding_.front().sasl) {
        // An empty answer lets the command end with its refusal.
        Outgoing answer{outstanding_.front().tag, Command(""), {}};
        answer.parts.push_back({"\r\n", {}, false, false});
        sending_.push_back(std::move(answer));
        return;
    }
    Lose("The server " + host_ + " sent a continuation (\"+\") that nothing asked for");
}

void ImapSession::Deliver(Response tagged) {
    const auto at = std::find_if(outstanding_.begin(), outstanding_.end(),
                                 [&](const Waiting& waiting) { return waiting.tag == tagged.tag; });
    if (at == outstanding_.end()) {
        Lose("The server " + host_ + " answered a command that was not sent (" + tagged.tag + ")");
    }
    Done done = std::move(at->done);
    Expect(at->expected, false);
    outstanding_.erase(at);
    // A command refused while it waits for the server's "+" is over: what is
    // left of it is not sent. One that is on its way is sent whole, even when
    // answered already: the server reads every byte of a literal it did not
    // have to wait for (a refused message of a MULTIAPPEND), and would take
    // the rest for commands.
    if (!sending_.empty() && sending_.front().tag == tagged.tag) {
        const Outgoing& front = sending_.front();
        if (front.part < front.parts.size() && front.parts[front.part].afterContinuation &&
            front.offset == 0) {
            sending_.pop_front();
            continuationGranted_ = false;
        }
    }
    lastProgress_ = Clock::now();
    completed_.push_back({Completion{std::move(tagged), std::move(untagged_)}, std::move(done)});
    untagged_.clear();
    untaggedBytes_ = 0;
}

std::size_t ImapSession::Progress(milliseconds wait) {
    const Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
        SendReady();
        ReceiveReady();
        if (!completed_.empty() || Idle()) break;
        const Clock::time_point now = Clock::now();
        if (now - lastProgress_ > responseTimeout_) {
            Lose("The server " + host_ + " completed no command for " +
                 std::to_string(responseTimeout_.count() / 1000) + " s");
        }
        if (now >= deadline) break;
        const milliseconds left = std::chrono::duration_cast<milliseconds>(
            std::min(deadline, lastProgress_ + responseTimeout_) - now);
        Stream().Wait(!sending_.empty(), std::clamp(left, milliseconds(1), milliseconds(1000)));
    }
    // The calls come last, so that a call may start commands of its own.
    std::size_t calls = 0;
    while (!completed_.empty()) {
        auto [completion, done] = std::move(completed_.front());
        completed_.pop_front();
        ++calls;
        if (done) done(std::move(completion));
    }
    return calls;
}

Completion ImapSession::Run(Command command) { return Run(std::move(command), std::nullopt, false); }

Completion ImapSession::Run(Command command, std::optional<std::string> answer, bool sasl) {
    std::optional<Completion> result;
    Start(
        std::move(command), [&result](Completion completion) { result = std::move(completion); },
        std::move(answer), sasl);
    while (!result) Progress(responseTimeout_);
    return std::move(*result);
}

std::optional<std::uint64_t> ImapSession::AppendLimit() const {
    // APPENDLIMIT=n (RFC 7889); without "=n" the limit is per folder, which
    // STATUS would tell: then none is assumed.
    for (const std::string& capability : capabilities_) {
        if (capability.rfind("APPENDLIMIT=", 0) != 0) continue;
        const std::string digits = capability.substr(12);
        if (digits.empty() || digits.size() > 19 ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        return std::stoull(digits);
    }
    return std::nullopt;
}

std::optional<char> ImapSession::Delimiter() {
    const Completion done = Run(Command("LIST \"\" \"\""));
    if (!done.Ok()) throw Error("The server " + host_ + " refused LIST: " + ServerText(done.tagged));
    for (const Response& response : done.untagged) {
        if (response.text != "LIST") continue;
        const std::vector<Value> values = ParseValues(response.data);
        if (values.size() >= 2 && values[1].type == Value::Type::String && values[1].text.size() == 1) {
            return values[1].text[0];
        }
        if (values.size() >= 2 && values[1].type == Value::Type::Nil) return std::nullopt;
    }
    throw Error("The server " + host_ + " did not tell its hierarchy delimiter");
}

// A server that ends the connection says why first (a BYE), which a send
// may fail on before it is read: what has come is read then.
void ImapSession::LoseWhileSending(const std::string& message) {
    try {
        ReceiveReady();
    } catch (const ConnectionLost&) {
        // The BYE's text, when there was one, else the send's.
    }
    Lose(ended_.empty() ? message : ended_);
}

void ImapSession::Lose(const std::string& message) {
    stream_.reset();
    throw ConnectionLost(message);
}

void ImapSession::Logout() noexcept {
    if (stream_) {
        try {
            // Waits briefly: the connection closes with the session anyway.
            responseTimeout_ = std::min(responseTimeout_, milliseconds(5000));
            Start(Command("LOGOUT"), nullptr);
            const Clock::time_point deadline = Clock::now() + responseTimeout_;
            while (!Idle() && Clock::now() < deadline) Progress(milliseconds(200));
        } catch (const Error&) {
            // The BYE of LOGOUT, or a connection already gone: either way it ends.
        }
    }
    stream_.reset();
}

}  // namespace qb::imap
