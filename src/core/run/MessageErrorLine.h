// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace qb {

// The error line of a message that was not written: one it could not read,
// or one the destination refused.
inline std::string MessageErrorLine(const std::string& subject, const std::string& mailbox,
                                    const std::string& error) {
    return "Error with Message :" + subject + ", in Mailbox : " + mailbox + ", Error : " + error;
}

}  // namespace qb
