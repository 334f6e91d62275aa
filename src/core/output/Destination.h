// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "common/Sha256.h"
#include "output/OutgoingMessage.h"

namespace qb {

// What became of one submitted message.
struct Delivery {
    enum class Outcome {
        Stored,   // written or uploaded whole: the run counts it
        Refused,  // not stored, for a reason of this message alone: an error line, and the run goes on
        Failed,   // not stored, and the run ends with `failure`
    };
    Outcome outcome = Outcome::Stored;
    std::string refusal;         // Refused: why, in the destination's words
    std::exception_ptr failure;  // Failed: the error, rethrown by the run
    // The message's placeholder lines, and the names of those left as they
    // stand because their attachment is not in the store.
    std::size_t placeholderLines = 0;
    std::vector<std::string> missingAttachments;
    // Stored, when the destination was asked to take digests: that of the
    // message as a reader of the destination gets it back, taken from the
    // bytes stored.
    std::optional<ContentDigest> digest;
};

// Where a run's messages go: .eml files, mbox or Maildir, an IMAP account.
// The run calls it from its own thread only, in this order: BeginMailbox
// when it enters a mailbox (again when a mailbox name comes back after
// another), Submit for each message of it, TakeCompleted for the outcomes in
// the order of Submit, and at the end either Finish (the rows ran out, a
// stop, the error notice) or Abandon (an error ends the run). Only a message
// whose outcome is Stored counts as written.
class Destination {
public:
    virtual ~Destination() = default;

    // Nothing when the mailbox's messages may follow; else the text of one
    // error line, and the run skips the mailbox's messages. Throws Error when
    // nothing more can be stored at all, which ends the run.
    virtual std::optional<std::string> BeginMailbox(const std::string& mailbox) = 0;
    // Whether a message of `size` bytes may be submitted now, or the
    // messages in flight hold all the destination allows. Always true when
    // nothing is in flight.
    virtual bool HasRoomFor(std::size_t size) const = 0;
    // Takes the message, of the mailbox begun last.
    virtual void Submit(OutgoingMessage message) = 0;
    // The outcome of the oldest submitted message whose outcome was not yet
    // taken; waits for it when `wait`. Nothing when no message is
    // outstanding, or when it is not complete yet and `wait` is false.
    virtual std::optional<Delivery> TakeCompleted(bool wait) = 0;
    // After every outcome was taken: completes what is held (closes a file,
    // logs out). Throws Error, which ends the run.
    virtual void Finish() = 0;
    // The run ends by an error: waits for what is in flight and undoes every
    // message whose outcome was not taken, so that the output holds just the
    // messages counted.
    virtual void Abandon() noexcept = 0;
};

}  // namespace qb
