// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "output/FormatFiles.h"
#include "output/OutputFormat.h"

namespace qb {

// How a kind of destination gives a prepared message back to a reader.
enum class ReadBack {
    AsPrepared,      // byte for byte, CR LF line ends: .eml files, an IMAP account
    WithLfLineEnds,  // the same lines with LF line ends: mbox, Maildir
    // Thunderbird's profile, whose copy of a message has Thunderbird's
    // status lines before it, which a verification passes over
    // (ThunderbirdReadBackDigest).
    ThunderbirdCopy,
};

// A format that writes nothing: it prepares each message (line ends and
// attachments, as a run that writes would) and puts its digest, in the form
// that the destination gives back, into the StoredMessage. Behind a
// FileDestination, the digests of a whole store are taken on its worker
// threads, for a verification of a destination written before.
class DigestFormat : public OutputFormat {
public:
    DigestFormat(FormatFiles files, ReadBack form) : files_(std::move(files)), form_(form) {}

    void BeginMailbox(const MailboxVisit&) override {}
    // Throws an attachment's error, as a writing run would.
    void Store(const OutgoingMessage& message, StoredMessage& stored) override;
    void Commit(StoredMessage&) override {}
    void Undo(const StoredMessage&) noexcept override {}
    void Finish() override {}

private:
    const FormatFiles files_;
    const ReadBack form_;
};

}  // namespace qb
