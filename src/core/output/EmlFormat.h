// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "output/FormatFiles.h"
#include "output/OutputFormat.h"

namespace qb {

// One .eml file per message: the message's lines, each followed by CR LF,
// attachments put back in, as `<output>/<mailbox>/<number>.eml`, written in
// one write. The mailbox folder (one level) is made when missing; a failed
// creation shows as the failure to create the file. A file that exists is
// replaced; exact output first removes the mailbox's earlier .eml files.
class EmlFormat : public OutputFormat {
public:
    explicit EmlFormat(FormatFiles files) : files_(std::move(files)) {}

    // Throws Error "Unable to remove ..." when an earlier file cannot go.
    void BeginMailbox(const MailboxVisit& visit) override;
    // Throws Error "Unable to create file "<path>"", the write's error, or
    // an attachment's error. A write that fails leaves what it wrote, unless
    // the output is exact.
    void Store(const OutgoingMessage& message, StoredMessage& stored) override;
    void Commit(StoredMessage& stored) override { files_.PutInPlace(stored); }
    void Undo(const StoredMessage& stored) noexcept override { files_.RemoveStored(stored); }
    void Finish() override {}

private:
    const FormatFiles files_;
};

}  // namespace qb
