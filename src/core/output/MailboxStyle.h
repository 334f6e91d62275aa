// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace qb {

// What the mbox and Maildir formats write for the program that will read the
// files: any mail program that is given them (the defaults), or Thunderbird,
// into whose profile they go (Thunderbird()).
struct MailboxStyle {
    // Appended to a mailbox's name to name its mbox file.
    std::string mboxSuffix = ".mbox";
    // Maildir: new/ beside cur/ and tmp/, and the flags (":2,S", seen) at the
    // end of a message file's name. Thunderbird keeps neither: it shows no
    // file of new/ and reads a message's flags from the message.
    bool maildirFlags = true;
    // The message as Thunderbird keeps it (ThunderbirdCopy), in place of the
    // prepared message with LF line ends.
    bool thunderbirdCopy = false;

    static MailboxStyle Thunderbird() { return {"", false, true}; }
};

}  // namespace qb
