// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/ThunderbirdDestination.h"

#include "output/ThunderbirdTarget.h"

namespace qb {

ThunderbirdDestination::ThunderbirdDestination(ThunderbirdTarget& target, std::string directory,
                                               std::string prefix, std::unique_ptr<Destination> files)
    : target_(target),
      directory_(std::move(directory)),
      prefix_(std::move(prefix)),
      files_(std::move(files)) {}

std::optional<std::string> ThunderbirdDestination::BeginMailbox(const std::string& mailbox) {
    auto found = folders_.find(mailbox);
    // A mailbox name that comes back adds to the folder claimed for it.
    if (found == folders_.end()) {
        found = folders_.emplace(mailbox, target_.ClaimFolder(directory_, prefix_, mailbox, claimed_)).first;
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
    target_.RecordWritten(directory_, prefix_, claimed_);
}

}  // namespace qb
