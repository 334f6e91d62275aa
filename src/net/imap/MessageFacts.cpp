// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/MessageFacts.h"

#include "convert/HeaderFields.h"
#include "convert/MailDate.h"

namespace qb::imap {
namespace {

constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;

// A date that a clock gone wrong wrote (1970 and before, or the future)
// would sort the message far from its neighbours in every mail program.
std::optional<MailDate> Plausible(std::optional<MailDate> date, std::int64_t now) {
    if (!date || date->seconds <= 0 || date->seconds > now + kSecondsPerDay) return std::nullopt;
    return date;
}

// Each relay writes its time after the last ";" of its Received field; the
// earliest is the time the message was first sent on.
std::optional<MailDate> EarliestReceived(std::string_view message, std::int64_t now) {
    std::optional<MailDate> earliest;
    for (const std::string& field : FindHeaderFields(message, "Received")) {
        const std::size_t semicolon = field.rfind(';');
        if (semicolon == std::string::npos) continue;
        const std::optional<MailDate> date =
            Plausible(ParseMailDate(std::string_view(field).substr(semicolon + 1)), now);
        if (date && (!earliest || date->seconds < earliest->seconds)) earliest = date;
    }
    return earliest;
}

}  // namespace

MessageFacts FactsOf(std::string_view message, std::int64_t now) {
    MessageFacts facts;
    std::optional<MailDate> date;
    if (const std::optional<std::string> field = FindHeaderField(message, "Date"))
        date = Plausible(ParseMailDate(*field), now);
    if (!date) date = EarliestReceived(message, now);
    if (date) facts.internalDate = ImapDateTime(*date);
    facts.messageId = FindHeaderField(message, "Message-ID");
    return facts;
}

}  // namespace qb::imap
