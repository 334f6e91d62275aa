// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "imap/ByteStream.h"

namespace qb::test {

// What goes wrong with a connection, and when: once `afterBytes` have been
// sent, or once the bytes sent hold `marker` (when not empty).
struct StreamFault {
    enum class Kind {
        Fail,     // the next send or receive finds the connection lost
        Stall,    // nothing goes either way any more, and no error comes
        CutLine,  // what comes next stops in the middle of a line, then the connection is lost
    };
    Kind kind = Kind::Fail;
    std::size_t afterBytes = 0;
    std::string marker;
};

// A stream to a real server that goes wrong as the fault says, as a fault
// device does for a file: the recovery paths of a session are tested with a
// real server that stays up.
class FaultyStream final : public imap::ByteStream {
public:
    // `struck` (when given) is set once the fault strikes.
    FaultyStream(std::unique_ptr<imap::ByteStream> real, StreamFault fault,
                 std::shared_ptr<std::atomic<bool>> struck = nullptr);

    std::size_t SendSome(std::string_view bytes) override;
    std::size_t ReceiveSome(char* buffer, std::size_t size) override;
    bool Wait(bool wantToSend, std::chrono::milliseconds timeout) override;

private:
    bool Struck() const noexcept { return struck_; }
    void Note(std::string_view sent);

    std::unique_ptr<imap::ByteStream> real_;
    StreamFault fault_;
    std::size_t sent_ = 0;
    std::string recent_;  // the last bytes sent, where the marker is looked for
    bool struck_ = false;
    std::shared_ptr<std::atomic<bool>> told_;
};

// Which connection of an upload goes wrong, and what the tests see of them.
struct ConnectionFaults {
    // The connection with the fault, numbered from 1 in the order they are
    // made: an upload's first is the one that asks for the folders.
    int faulty = 1;
    StreamFault fault;
    // Once the fault has struck, every new connection is refused, as by a
    // server that is gone.
    bool refuseAfterStrike = false;

    std::atomic<int> made{0};
    std::shared_ptr<std::atomic<bool>> struck = std::make_shared<std::atomic<bool>>(false);
};

// Makes connections through libcurl, as the faults say.
imap::Connector FaultyConnector(std::shared_ptr<ConnectionFaults> faults);

}  // namespace qb::test
