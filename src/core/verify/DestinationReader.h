// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/Sha256.h"

namespace qb {

// One message as a reader of the destination found it.
struct FoundMessage {
    // The message's number within its mailbox, as the run numbered it (the
    // <number> of <number>.eml, of a Maildir file's name, or what the
    // destination recorded for it, such as an upload journal's entry for its
    // UID); 0 when the destination tells only its place among the others (an
    // mbox), in which case the messages' order says which is which.
    std::int32_t number = 0;
    // The digest of the message as a mail reader gets it back: the .eml
    // file's bytes, an mbox message split out and unquoted, a Maildir file,
    // what a server sends for BODY.PEEK[].
    ContentDigest digest;
    // The reader saw the message end early: an mbox file that ends inside
    // it, a fetch cut short. (A message that is merely shorter than the one
    // expected is found truncated without it.)
    bool cut = false;
};

// Reads back what a destination holds, for a comparison with what the store
// holds (Verify.h). One realisation per kind of destination: .eml files,
// mbox, Maildir, Thunderbird's profile, an IMAP account.
//
// A message the destination holds twice is yielded twice (two Maildir files
// of one number, an mbox message repeated); what is not a message of this
// program (a file of another name) is left out.
class DestinationReader {
public:
    virtual ~DestinationReader() = default;

    // The messages found in each of `mailboxes` (names as the run gave them
    // to Destination::BeginMailbox), in the order the destination keeps
    // them: the i-th list holds what was found of mailboxes[i], empty when
    // the destination has no such mailbox. Called once, on one thread; may
    // read on threads of its own (several files, several connections) and
    // returns when they are done. A message that cannot be read (a file that
    // cannot be opened) is left out, and so shows as missing. Throws Error
    // only when the destination cannot be read at all (a login refused, a
    // folder that cannot be listed), which ends the verification.
    virtual std::vector<std::vector<FoundMessage>> Read(const std::vector<std::string>& mailboxes) = 0;
};

}  // namespace qb
