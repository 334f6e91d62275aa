// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>

#include "files/StoreLayout.h"
#include "output/Destination.h"

namespace qb {

class FileSystem;

// A destination that stores nothing: it tells of each message its placeholder
// lines and the attachments missing from the store, without reading them,
// so that a run into it lists what a store holds.
class ListingDestination : public Destination {
public:
    ListingDestination(StoreLayout store, FileSystem& files);

    std::optional<std::string> BeginMailbox(const std::string&) override { return std::nullopt; }
    bool HasRoomFor(std::size_t) const override { return true; }
    void Submit(OutgoingMessage message) override;
    std::optional<Delivery> TakeCompleted(bool wait) override;
    void Finish() override {}
    void Abandon() noexcept override { completed_.clear(); }

private:
    const StoreLayout store_;
    FileSystem& files_;
    std::deque<Delivery> completed_;
};

}  // namespace qb
