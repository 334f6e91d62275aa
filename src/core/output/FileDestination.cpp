// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/FileDestination.h"

#include <algorithm>

#include "files/FileLayer.h"

namespace qb {

FileDestination::FileDestination(std::unique_ptr<OutputFormat> format, int jobs, std::size_t byteBudget)
    : format_(std::move(format)),
      byteBudget_(byteBudget),
      mostUnstored_(kUnstoredPerWorker * static_cast<std::size_t>(std::max(jobs, 1))) {
    if (jobs > 1) {
        // Four arenas keep the memory of eight workers within the budget,
        // and no slower than an arena each (measured with the benchmark).
        LimitMemoryArenas(kMemoryArenas);
        for (int i = 0; i < jobs; ++i) workers_.emplace_back([this] { Work(); });
    }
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
    if (outstanding_.size() >= kMostOutstanding) return false;
    const std::lock_guard lock(mutex_);
    if (unstored_ >= mostUnstored_) return false;
    return heldBytes_ + size <= std::max(byteBudget_, 3 * std::max(largestMessage_, size));
}

void FileDestination::Submit(OutgoingMessage message) {
    outstanding_.push_back(std::make_unique<Slot>());
    Slot& slot = *outstanding_.back();
    if (pendingMailbox_) {
        try {
            BeginPendingMailbox();
        } catch (...) {
            // The message fails in its turn, after the ones before it.
            slot.failure = std::current_exception();
            slot.stage = Slot::Stage::Stored;
            std::unique_lock lock(mutex_);
            Link(slot);
            CommitInOrder(lock);
            return;
        }
    }
    slot.bytes = message.text.size();
    slot.message = std::move(message);
    largestMessage_ = std::max(largestMessage_, slot.bytes);
    if (workers_.empty()) {
        Store(slot);
        std::unique_lock lock(mutex_);
        slot.bytes = slot.stored.pending.size();
        heldBytes_ += slot.bytes;
        slot.stage = Slot::Stage::Stored;
        Link(slot);
        CommitInOrder(lock);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        Link(slot);
        ++unstored_;
        heldBytes_ += slot.bytes;
        queue_.push_back(&slot);
    }
    workArrived_.notify_one();
}

void FileDestination::Link(Slot& slot) {
    if (lastLinked_) lastLinked_->next = &slot;
    lastLinked_ = &slot;
    if (!nextToCommit_) nextToCommit_ = &slot;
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
        slot.stage = Slot::Stage::Storing;
        lock.unlock();
        Store(slot);
        lock.lock();
        --unstored_;
        heldBytes_ = heldBytes_ - slot.bytes + slot.stored.pending.size();
        slot.bytes = slot.stored.pending.size();
        slot.stage = Slot::Stage::Stored;
        CommitInOrder(lock);
    }
}

void FileDestination::CommitInOrder(std::unique_lock<std::mutex>& lock) {
    if (committing_) return;
    committing_ = true;
    while (nextToCommit_ && nextToCommit_->stage == Slot::Stage::Stored) {
        Slot& slot = *nextToCommit_;
        if (commitsStopped_) break;
        if (!slot.failure) {
            lock.unlock();
            try {
                format_->Commit(slot.stored);
            } catch (...) {
                slot.failure = std::current_exception();
            }
            lock.lock();
        }
        if (slot.failure) commitsStopped_ = true;
        heldBytes_ = heldBytes_ - slot.bytes + slot.stored.pending.size();
        slot.bytes = slot.stored.pending.size();
        slot.stage = Slot::Stage::Finished;
        nextToCommit_ = slot.next;
    }
    committing_ = false;
    slotDone_.notify_all();
}

void FileDestination::WaitForWorkers() {
    std::unique_lock lock(mutex_);
    slotDone_.wait(lock, [this] { return unstored_ == 0 && !committing_; });
}

std::optional<Delivery> FileDestination::TakeCompleted(bool wait) {
    if (outstanding_.empty()) return std::nullopt;
    Slot& head = *outstanding_.front();
    {
        std::unique_lock lock(mutex_);
        if (head.stage != Slot::Stage::Finished && !wait) return std::nullopt;
        slotDone_.wait(lock, [&] { return head.stage == Slot::Stage::Finished; });
        heldBytes_ -= head.bytes;
        if (lastLinked_ == &head) lastLinked_ = nullptr;
    }
    const std::unique_ptr<Slot> slot = std::move(outstanding_.front());
    outstanding_.pop_front();

    Delivery delivery;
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
        // What no worker has begun is dropped as it is, and nothing more is
        // committed.
        const std::lock_guard lock(mutex_);
        commitsStopped_ = true;
        unstored_ -= queue_.size();
        for (Slot* slot : queue_) slot->stage = Slot::Stage::Finished;
        queue_.clear();
    }
    WaitForWorkers();
    for (const auto& slot : outstanding_) format_->Undo(slot->stored);
    outstanding_.clear();
    const std::lock_guard lock(mutex_);
    lastLinked_ = nullptr;
    nextToCommit_ = nullptr;
    heldBytes_ = 0;
}

}  // namespace qb
