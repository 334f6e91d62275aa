// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/MessageFacts.h"

#include "convert/HeaderFields.h"
#include "convert/MailDate.h"

namespace qb::imap {

MessageFacts FactsOf(std::string_view message) {
    MessageFacts facts;
    if (const std::optional<std::string> date = FindHeaderField(message, "Date")) {
        // A Date that names no point in time is as good as none: the server
        // then takes the time of the upload.
        if (const std::optional<MailDate> parsed = ParseMailDate(*date))
            facts.internalDate = ImapDateTime(*parsed);
    }
    facts.messageId = FindHeaderField(message, "Message-ID");
    return facts;
}

}  // namespace qb::imap
