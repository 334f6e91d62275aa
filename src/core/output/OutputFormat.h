// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "output/OutgoingMessage.h"

namespace qb {

// What a format made of one message: enough to finish it in order and to
// take it back.
struct StoredMessage {
    std::string mailbox;
    // The file that holds the message (.eml, Maildir), set as soon as the
    // file is created, so that a message can be taken back also when its
    // writing failed half-way.
    std::string path;
    // Bytes that wait for Commit (mbox).
    std::string pending;
    std::size_t placeholderLines = 0;
    std::vector<std::string> missingAttachments;
};

// How one file format stores messages under an output directory; the part
// of a FileDestination that knows the files. BeginMailbox, Commit, Undo and
// Finish are called from the run's thread; Store may run on several worker
// threads at once, for messages of the mailbox begun last.
class OutputFormat {
public:
    virtual ~OutputFormat() = default;

    // Before the first message of `mailbox` is stored (again when the name
    // comes back after another mailbox): makes its folder or file.
    virtual void BeginMailbox(const std::string& mailbox) = 0;
    // Prepares and stores the message; fills `stored` on the way. Throws
    // Error for a failure that ends the run.
    virtual void Store(const OutgoingMessage& message, StoredMessage& stored) = 0;
    // In the order of the messages, for each one stored: what must follow
    // the order (appending to an mbox). Throws Error as Store.
    virtual void Commit(StoredMessage& stored) = 0;
    // Takes back a message that will not be counted because an earlier one
    // failed.
    virtual void Undo(const StoredMessage& stored) noexcept = 0;
    // After the last message: closes what is open. Throws Error.
    virtual void Finish() = 0;
};

}  // namespace qb
