// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/Sha256.h"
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
    // Of the message as a reader of the format gets it back, when the format
    // takes digests.
    std::optional<ContentDigest> digest;
};

// A mailbox that a format begins: its name, and whether it began the
// mailbox before in this run (the mailbox's rows came back after another's),
// when its messages are numbered from 1 again and come after every message of
// the earlier visits was committed.
struct MailboxVisit {
    std::string name;
    bool again = false;
};

// How one file format stores messages under an output directory; the part
// of a FileDestination that knows the files. BeginMailbox, Commit, Undo and
// Finish are called from the run's thread; Store may run on several worker
// threads at once, for messages of the mailbox begun last.
class OutputFormat {
public:
    virtual ~OutputFormat() = default;

    // Before the first message of the visit is stored: makes the mailbox's
    // folder or file.
    virtual void BeginMailbox(const MailboxVisit& visit) = 0;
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
