// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/ThunderbirdDestination.h"

namespace qb {

// Sends each mailbox's messages to a folder claimed from the target, one claim per mailbox name.
// BeginMailbox sets current_, which Submit puts in place of the message's own mailbox, so a
// mailbox has to be begun before its messages are submitted.
ThunderbirdDestination::ThunderbirdDestination(ThunderbirdTarget& target, ThunderbirdTarget::Place place,
                                               std::unique_ptr<Destination> files)
    : target_(target), place_(std::move(place)), files_(std::move(files)) {}

std::optional<std::string> ThunderbirdDestination::BeginMailbox(const std::string& mailbox) {
    auto found = folders_.find(mailbox);
    // A mailbox name that comes back adds to the folder claimed for it.
    if (found == folders_.end()) {
        found = folders_.emplace(mailbox, target_.ClaimFolder(place_, mailbox, claimed_)).first;
    }
    current_ = found->second;
    return files_->BeginMailbox(current_);
}

void ThunderbirdDestination::Submit(OutgoingMessage message) {
    message.mailbox = current_;
    files_->Submit(std::move(message));
}

void ThunderbirdDestination::Finish() {
    files_->Finish();
    // Reached only when the inner Finish did not throw, so a failed close records nothing here.
    target_.RecordWritten(place_, claimed_);
}

}  // namespace qb
