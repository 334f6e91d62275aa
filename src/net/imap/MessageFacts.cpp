// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/MessageFacts.h"

// The header fields and the date parser come with the mbox format; until
// they are in the core, a message has neither date nor Message-ID here, which
// an upload takes as it takes a message that has none.
#if __has_include("convert/MailDate.h")
#include "convert/HeaderFields.h"
#include "convert/MailDate.h"
#define QUILLBRIDGE_HAS_MAIL_DATE 1
#endif

namespace qb::imap {

MessageFacts FactsOf([[maybe_unused]] std::string_view message) {
    MessageFacts facts;
#ifdef QUILLBRIDGE_HAS_MAIL_DATE
    if (const std::optional<std::string> date = FindHeaderField(message, "Date")) {
        if (const std::optional<MailDate> parsed = ParseMailDate(*date)) facts.internalDate = ImapDateTime(*parsed);
    }
    facts.messageId = FindHeaderField(message, "Message-ID");
#endif
    return facts;
}

}  // namespace qb::imap
