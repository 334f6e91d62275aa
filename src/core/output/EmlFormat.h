// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "output/FormatFiles.h"
#include "output/OutputFormat.h"

namespace qb {

// One .eml file per message: the message's lines, each followed by CR LF,
// attachments put back in, as `<output>/<mailbox>/<number>.eml`, written in
// one write. The mailbox folder (one level) is made when missing; a failed
// creation shows as the failure to create the file. A file that exists is
// replaced.
class EmlFormat : public OutputFormat {
public:
    explicit EmlFormat(FormatFiles files) : files_(std::move(files)) {}

    void BeginMailbox(const MailboxVisit& visit) override;
    // Throws Error "Unable to create file "<path>"", "Stream write error", or
    // an attachment's error. A write that fails leaves what it wrote.
    void Store(const OutgoingMessage& message, StoredMessage& stored) override;
    void Commit(StoredMessage&) override {}
    void Undo(const StoredMessage& stored) noexcept override { files_.RemoveStored(stored); }
    void Finish() override {}

private:
    const FormatFiles files_;
};

}  // namespace qb
