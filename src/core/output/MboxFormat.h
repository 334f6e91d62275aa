// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "files/FileLayer.h"
#include "output/FormatFiles.h"
#include "output/MailboxStyle.h"
#include "output/OutputFormat.h"

namespace qb {

// One mboxrd file per mailbox, `<output>/<mailbox>.mbox`: each message behind
// its "From " line, LF line ends, one empty line after it (in Thunderbird's
// style: `<output>/<mailbox>`, Thunderbird's copy of each message with its
// CR LF line ends). A message is appended whole or not at all: a write that
// fails half-way is cut off again, so that the file ends after the last
// message counted. A file that exists is replaced when its mailbox first
// comes in a run.
class MboxFormat : public OutputFormat {
public:
    explicit MboxFormat(FormatFiles files, MailboxStyle style = {})
        : files_(std::move(files)), style_(std::move(style)) {}

    // The file is made with the mailbox's first message, in Commit; a
    // mailbox that comes back in the same run adds to its file, opened here.
    void BeginMailbox(const MailboxVisit& visit) override;
    void Store(const OutgoingMessage& message, StoredMessage& stored) override;
    // Appends the message to its mailbox's file. Throws Error "Unable to
    // create file "<path>"" or "Stream write error" (also when closing the
    // file of the mailbox before loses bytes).
    void Commit(StoredMessage& stored) override;
    void Undo(const StoredMessage&) noexcept override {}
    void Finish() override;

private:
    void OpenFileOf(const std::string& mailbox, bool append);

    const FormatFiles files_;
    const MailboxStyle style_;
    std::optional<OutputFile> file_;
    std::string fileMailbox_;
};

}  // namespace qb
