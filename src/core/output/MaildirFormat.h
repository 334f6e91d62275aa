// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "output/FormatFiles.h"
#include "output/MailboxStyle.h"
#include "output/OutputFormat.h"

namespace qb {

// One Maildir per mailbox, `<output>/<mailbox>/{cur,new,tmp}`: message n is
// written into tmp/ and then renamed to cur/<n>.quillbridge:2,S, so that it
// appears only whole, with the flag S (seen): an archive of old mail should
// not show as thousands of unread messages. LF line ends. A second run
// replaces the same files. In Thunderbird's style the Maildir has no new/,
// message n is cur/<n>.quillbridge, and it holds Thunderbird's copy of the
// message, which carries the flag (CR LF line ends).
class MaildirFormat : public OutputFormat {
public:
    explicit MaildirFormat(FormatFiles files, MailboxStyle style = {});

    // Makes the mailbox's folders when missing; a failed creation shows as
    // the failure to create a message's file.
    void BeginMailbox(const MailboxVisit& visit) override;
    // Throws Error "Unable to create file "<path>"", "Stream write error" or
    // an attachment's error, and leaves nothing behind.
    void Store(const OutgoingMessage& message, StoredMessage& stored) override;
    void Commit(StoredMessage&) override {}
    void Undo(const StoredMessage& stored) noexcept override { files_.RemoveStored(stored); }
    void Finish() override {}

    // The file name of message `number` in cur/.
    static std::string MessageFileName(std::int32_t number, const MailboxStyle& style = {});

private:
    const FormatFiles files_;
    const MailboxStyle style_;
    // Makes the names of temporary files unique among programs.
    const std::string processId_;
};

}  // namespace qb
