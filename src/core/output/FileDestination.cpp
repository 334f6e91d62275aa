// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/FileDestination.h"

#include <algorithm>

namespace qb {

FileDestination::FileDestination(std::unique_ptr<OutputFormat> format, int jobs, std::size_t byteBudget)
    : format_(std::move(format)),
      byteBudget_(byteBudget),
      mostInFlight_(kMessagesPerWorker * static_cast<std::size_t>(std::max(jobs, 1))) {
    for (int i = 1; i < jobs; ++i) workers_.emplace_back([this] { Work(); });
}

FileDestination::~FileDestination() {
    Abandon();
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    workArrived_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

std::optional<std::string> FileDestination::BeginMailbox(const std::string& mailbox) {
    // The format begins a mailbox only when its first message comes, so that
    // a mailbox none of whose messages could be read leaves nothing behind.
    pendingMailbox_ = mailbox;
    return std::nullopt;
}

void FileDestination::BeginPendingMailbox() {
    const std::string mailbox = std::move(*pendingMailbox_);
    pendingMailbox_.reset();
    // A mailbox name that comes back writes the same files again: the
    // earlier ones must be on disk first, as one job would leave them.
    if (!begunMailboxes_.insert(mailbox).second) WaitForWorkers();
    format_->BeginMailbox(mailbox);
}

bool FileDestination::HasRoomFor(std::size_t size) const {
    if (outstanding_.empty()) return true;
    if (outstanding_.size() >= mostInFlight_) return false;
    const std::lock_guard lock(mutex_);
    return heldBytes_ + size <= std::max(byteBudget_, 3 * std::max(largestMessage_, size));
}

void FileDestination::Submit(OutgoingMessage message) {
    auto slot = std::make_unique<Slot>();
    if (pendingMailbox_) {
        try {
            BeginPendingMailbox();
        } catch (...) {
            // The message fails in its turn, after the ones before it.
            slot->failure = std::current_exception();
            slot->done = true;
            outstanding_.push_back(std::move(slot));
            return;
        }
    }
    slot->bytes = message.text.size();
    slot->message = std::move(message);
    largestMessage_ = std::max(largestMessage_, slot->bytes);
    Slot& submitted = *slot;
    outstanding_.push_back(std::move(slot));
    if (workers_.empty()) {
        Store(submitted);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        heldBytes_ += submitted.bytes;
        queue_.push_back(&submitted);
    }
    workArrived_.notify_one();
}

void FileDestination::Store(Slot& slot) noexcept {
    try {
        format_->Store(slot.message, slot.stored);
    } catch (...) {
        slot.failure = std::current_exception();
    }
    slot.message.text = MessageBytes();
}

void FileDestination::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        workArrived_.wait(lock, [this] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return;
        Slot& slot = *queue_.front();
        queue_.pop_front();
        slot.started = true;
        lock.unlock();
        Store(slot);
        lock.lock();
        heldBytes_ -= slot.bytes;
        heldBytes_ += slot.stored.pending.size();
        slot.bytes = slot.stored.pending.size();
        slot.done = true;
        slotDone_.notify_all();
    }
}

void FileDestination::WaitForWorkers() {
    std::unique_lock lock(mutex_);
    slotDone_.wait(lock, [this] {
        return queue_.empty() && std::all_of(outstanding_.begin(), outstanding_.end(),
                                             [](const auto& slot) { return slot->done || !slot->started; });
    });
}

std::optional<Delivery> FileDestination::TakeCompleted(bool wait) {
    if (outstanding_.empty()) return std::nullopt;
    Slot& head = *outstanding_.front();
    if (!workers_.empty()) {
        std::unique_lock lock(mutex_);
        if (!head.done && !wait) return std::nullopt;
        slotDone_.wait(lock, [&] { return head.done; });
        heldBytes_ -= head.bytes;
    }
    const std::unique_ptr<Slot> slot = std::move(outstanding_.front());
    outstanding_.pop_front();

    Delivery delivery;
    if (!slot->failure) {
        try {
            format_->Commit(slot->stored);
        } catch (...) {
            slot->failure = std::current_exception();
        }
    }
    delivery.missingAttachments = std::move(slot->stored.missingAttachments);
    delivery.placeholderLines = slot->stored.placeholderLines;
    if (slot->failure) {
        delivery.outcome = Delivery::Outcome::Failed;
        delivery.failure = slot->failure;
    }
    return delivery;
}

void FileDestination::Finish() { format_->Finish(); }

void FileDestination::Abandon() noexcept {
    {
        // What no worker has begun is dropped as it is.
        const std::lock_guard lock(mutex_);
        for (Slot* slot : queue_) slot->done = true;
        queue_.clear();
    }
    WaitForWorkers();
    for (const auto& slot : outstanding_) {
        if (slot->started || workers_.empty()) format_->Undo(slot->stored);
    }
    outstanding_.clear();
    const std::lock_guard lock(mutex_);
    heldBytes_ = 0;
}

}  // namespace qb
