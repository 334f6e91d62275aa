// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/Sha256.h"

namespace qb {

// One message that the destination should hold, as the store holds it.
struct ExpectedMessage {
    std::int32_t number = 0;  // within its mailbox, from 1, as the .eml files are named
    std::string subject;
    // Of the message as a reader of the destination gets it back (the
    // prepared message; for mbox and Maildir with LF line ends).
    ContentDigest digest;
};

// What the store holds for a destination, mailbox by mailbox: the messages a
// run counted as written (--verify), or every message the store yields
// (--verify-only). Filled in the order of the run, on one thread.
class ExpectedMessages {
public:
    struct Mailbox {
        std::string name;
        std::vector<ExpectedMessage> messages;  // in the order the run came to them
    };

    void Add(const std::string& mailbox, ExpectedMessage message);

    // In the order the run came to them; a mailbox name that came back is
    // one mailbox, its messages in the order they came.
    const std::vector<Mailbox>& Mailboxes() const noexcept { return mailboxes_; }
    std::vector<std::string> MailboxNames() const;
    std::int32_t Count() const noexcept { return count_; }

private:
    std::vector<Mailbox> mailboxes_;
    std::unordered_map<std::string, std::size_t> indexByName_;
    std::int32_t count_ = 0;
};

}  // namespace qb
