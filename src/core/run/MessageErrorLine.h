// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace qb {

// The error line of a message that was not written: one it could not read,
// or one the destination refused.
inline std::string MessageErrorLine(const std::string& subject, const std::string& mailbox,
                                    const std::string& error) {
    return "Error with Message :" + subject + ", in Mailbox : " + mailbox + ", Error : " + error;
}

// The warning line of a message written without one of its attachments,
// which the store does not hold: its placeholder line stays in the message.
inline std::string MissingAttachmentLine(const std::string& mailbox, std::int32_t number,
                                         const std::string& subject, const std::string& attachment) {
    return "Message " + std::to_string(number) + " of mailbox \"" + mailbox + "\" (\"" + subject +
           "\") names the attachment \"" + attachment +
           "\", which is not in the store's Attachments folder: the message keeps its placeholder line "
           "instead";
}

}  // namespace qb
