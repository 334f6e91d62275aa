// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/FaultyStream.h"

#include <algorithm>
#include <thread>

#include "imap/ConnectionLost.h"
#include "imap/Endpoint.h"

namespace qb::test {

// Passes bytes to and from a real stream until a fault strikes, and from then on fails, stalls or
// cuts a line short. Only sending can make it strike: SendSome reports what went out to Note,
// which sets struck_, and ReceiveSome and Wait merely look at that flag. FaultyConnector puts this
// wrapper around the one connection whose number was chosen and hands it the shared flag, which
// later connections read to decide whether they are refused.
FaultyStream::FaultyStream(std::unique_ptr<imap::ByteStream> real, StreamFault fault,
                           std::shared_ptr<std::atomic<bool>> struck)
    : real_(std::move(real)), fault_(std::move(fault)), told_(std::move(struck)) {}

// A marker, when there is one, decides alone and afterBytes is ignored. With neither, 0 >= 0 holds
// after the first send, which goes through whole.
void FaultyStream::Note(std::string_view sent) {
    sent_ += sent.size();
    recent_.append(sent);
    // A tail is kept across calls so that a marker split between two sends can be found; for
    // "APPEND" it is 6 * 2 + 4096 = 4108 bytes.
    const std::size_t keep = std::max<std::size_t>(fault_.marker.size(), 1) * 2 + 4096;
    if (recent_.size() > keep) recent_.erase(0, recent_.size() - keep);
    if (!fault_.marker.empty() ? recent_.find(fault_.marker) != std::string::npos
                               : sent_ >= fault_.afterBytes)
        struck_ = true;
    if (struck_ && told_) *told_ = true;
}

// After a CutLine strike sends still reach the real server, so that there is an answer to cut.
std::size_t FaultyStream::SendSome(std::string_view bytes) {
    if (Struck()) {
        if (fault_.kind == StreamFault::Kind::Stall) return 0;
        if (fault_.kind == StreamFault::Kind::Fail)
            throw imap::ConnectionLost("The test's connection failed");
    }
    // Up to the point where the fault strikes, so that it strikes there.
    if (fault_.marker.empty() && sent_ < fault_.afterBytes)
        bytes = bytes.substr(0, fault_.afterBytes - sent_);
    // With afterBytes 100 and 80 already sent, a send of 50 is trimmed to 20; the next call finds
    // the fault struck. Only what the real stream took is counted.
    const std::size_t sent = real_->SendSome(bytes);
    Note(bytes.substr(0, sent));
    return sent;
}

std::size_t FaultyStream::ReceiveSome(char* buffer, std::size_t size) {
    if (Struck()) {
        switch (fault_.kind) {
            case StreamFault::Kind::Stall:
                return 0;
            case StreamFault::Kind::Fail:
                throw imap::ConnectionLost("The test's connection failed");
            case StreamFault::Kind::CutLine: {
                // Some bytes of what comes, never a whole line, then nothing.
                std::size_t received = real_->ReceiveSome(buffer, std::min<std::size_t>(size, 8));
                // From "* OK\r\n" the caller gets the 5 bytes before the "\n". If nothing is left,
                // the fault stays CutLine and the next call tries again.
                const auto lineEnd = std::find(buffer, buffer + received, '\n');
                if (lineEnd != buffer + received) received = static_cast<std::size_t>(lineEnd - buffer);
                if (received == 0) return 0;
                // The caller has its partial line now, so the next send or receive throws.
                fault_.kind = StreamFault::Kind::Fail;
                return received;
            }
        }
    }
    return real_->ReceiveSome(buffer, size);
}

bool FaultyStream::Wait(bool wantToSend, std::chrono::milliseconds timeout) {
    // Only a stall is played here; a failed connection shows at the next send or receive.
    if (Struck() && fault_.kind == StreamFault::Kind::Stall) {
        std::this_thread::sleep_for(std::min(timeout, std::chrono::milliseconds(100)));
        return false;
    }
    return real_->Wait(wantToSend, timeout);
}

imap::Connector FaultyConnector(std::shared_ptr<ConnectionFaults> faults) {
    return [faults](const imap::Endpoint& endpoint) -> std::unique_ptr<imap::ByteStream> {
        // Counted before anything can throw, so refused attempts use up numbers too. The counter
        // is atomic, so connections made at the same time get different numbers.
        const int number = ++faults->made;
        if (faults->refuseAfterStrike && *faults->struck)
            throw imap::ConnectionLost("No connection to " + endpoint.host + " (the test's server is gone)");
        std::unique_ptr<imap::ByteStream> real = imap::ConnectWithCurl(endpoint);
        if (number != faults->faulty) return real;
        return std::make_unique<FaultyStream>(std::move(real), faults->fault, faults->struck);
    };
}

}  // namespace qb::test
