// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "output/Destination.h"
#include "output/ThunderbirdTarget.h"

namespace qb {

// One store's messages into Thunderbird's folders: each mailbox into the
// folder that the target claims for it in `place`, written by the file
// destination `files` (mbox or Maildir in Thunderbird's style) under the
// folder's name. Made by ThunderbirdTarget::DestinationFor.
class ThunderbirdDestination : public Destination {
public:
    ThunderbirdDestination(ThunderbirdTarget& target, ThunderbirdTarget::Place place,
                           std::unique_ptr<Destination> files);

    // Claims the mailbox's folder when it first comes; throws the target's
    // Error, which ends the run.
    std::optional<std::string> BeginMailbox(const std::string& mailbox) override;
    bool HasRoomFor(std::size_t size) const override { return files_->HasRoomFor(size); }
    void Submit(OutgoingMessage message) override;
    std::optional<Delivery> TakeCompleted(bool wait) override { return files_->TakeCompleted(wait); }
    // Completes the files and records what they hold.
    void Finish() override;
    void Abandon() noexcept override { files_->Abandon(); }

private:
    ThunderbirdTarget& target_;
    const ThunderbirdTarget::Place place_;
    const std::unique_ptr<Destination> files_;
    std::map<std::string, std::string> folders_;  // mailbox name: folder name
    std::vector<std::string> claimed_;
    std::string current_;
};

}  // namespace qb
