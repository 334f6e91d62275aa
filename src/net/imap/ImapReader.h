// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "imap/ImapAccount.h"
#include "imap/UploadJournal.h"
#include "imap/UploadOptions.h"
#include "verify/DestinationReader.h"

namespace qb::imap {

// Reads back what an upload put into an account, for the verification:
// every message of each mailbox's folder fetched with BODY.PEEK[]
// (FolderFetcher: pipelined over `options.connections` connections) and
// hashed as it comes. The upload's journal, when there is one, tells each
// mailbox's folder and each message's number: by the UID the server gave it
// (under the folder's UIDVALIDITY), else by its Message-ID when one message
// of the mailbox has it. Without a journal, or for a message it does not
// name, the folder is the one the upload would choose (FolderNames, with the
// server's delimiter) and the message's place among the others tells which
// it is.
class ImapReader final : public DestinationReader {
public:
    // `journal` may be null: the upload's journal is not there.
    ImapReader(ImapAccount account, UploadOptions options, std::unique_ptr<const UploadJournal> journal);

    std::vector<std::vector<FoundMessage>> Read(const std::vector<std::string>& mailboxes) override;

private:
    std::vector<std::string> FoldersOf(const std::vector<std::string>& mailboxes) const;

    const ImapAccount account_;
    const UploadOptions options_;
    const std::unique_ptr<const UploadJournal> journal_;
};

}  // namespace qb::imap
