// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/FileDestination.h"

#include <algorithm>

#include "common/Error.h"
#include "files/FileLayer.h"

namespace qb {

namespace {

// The outcome of a slot whose stage is Finished.
Delivery DeliveryOf(StoredMessage& stored, const std::exception_ptr& failure) {
    Delivery delivery;
    delivery.missingAttachments = std::move(stored.missingAttachments);
    delivery.placeholderLines = stored.placeholderLines;
    delivery.digest = stored.digest;
    if (failure) {
        delivery.outcome = Delivery::Outcome::Failed;
        delivery.failure = failure;
    }
    return delivery;
}

}  // namespace

FileDestination::FileDestination(std::unique_ptr<OutputFormat> format, int jobs, bool placeRevisitsAtCommit,
                                 std::size_t byteBudget)
    : format_(std::move(format)),
      mostUnstored_(kUnstoredPerWorker * static_cast<std::size_t>(std::max(jobs, 1))),
      placeRevisitsAtCommit_(placeRevisitsAtCommit),
      window_(byteBudget, kMostOutstanding) {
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
    pendingMailbox_ = mailbox;
    return std::nullopt;
}

void FileDestination::BeginPendingMailbox() {
    MailboxVisit visit{std::move(*pendingMailbox_)};
    pendingMailbox_.reset();
    visit.again = !begunMailboxes_.insert(visit.name).second;
    // A mailbox begins only once every message before it is stored and
    // committed, as with one job: a name that comes back writes the same
    // files again, and no folder is made (nor an earlier run's files
    // removed) for a mailbox that one job would never have come to, because
    // a message before it failed.
    WaitForWorkers();
    {
        const std::lock_guard lock(mutex_);
        if (commitsStopped_) throw Error("A message before this mailbox failed");
    }
    format_->BeginMailbox(visit);
    visitAgain_ = visit.again;
}

bool FileDestination::HasRoomFor(std::size_t size) const {
    if (window_.Empty()) return true;
    {
        const std::lock_guard lock(mutex_);
        if (unstored_ >= mostUnstored_) return false;
    }
    return window_.HasRoomFor(size);
}

void FileDestination::Submit(OutgoingMessage message) {
    std::exception_ptr beginFailure;
    if (pendingMailbox_) {
        try {
            BeginPendingMailbox();
        } catch (...) {
            // The message fails in its turn, after the ones before it.
            beginFailure = std::current_exception();
        }
    }
    auto shared = std::make_shared<Slot>();
    Slot& slot = window_.Add(shared, beginFailure ? 0 : message.text.size());
    if (beginFailure) {
        slot.failure = beginFailure;
        slot.stage = Slot::Stage::WaitingForCommit;
        std::unique_lock lock(mutex_);
        Link(shared);
        CommitInOrder(lock);
        return;
    }
    slot.message = std::move(message);
    slot.stored.placeAtCommit = placeRevisitsAtCommit_ && visitAgain_;
    if (workers_.empty()) {
        Store(slot);
        std::unique_lock lock(mutex_);
        window_.Hold(slot, slot.stored.pending.size());
        slot.stage = Slot::Stage::WaitingForCommit;
        Link(shared);
        CommitInOrder(lock);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        Link(shared);
        ++unstored_;
        queue_.push_back(&slot);
    }
    workArrived_.notify_one();
}

void FileDestination::Link(const std::shared_ptr<Slot>& slot) {
    if (lastLinked_) lastLinked_->next = slot.get();
    lastLinked_ = slot;
    if (!nextToCommit_) nextToCommit_ = slot.get();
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
        const std::size_t size = slot.message.text.size();
        lock.unlock();
        Store(slot);
        ReturnMemoryNowAndThen(size);
        lock.lock();
        --unstored_;
        window_.Hold(slot, slot.stored.pending.size());
        slot.stage = Slot::Stage::WaitingForCommit;
        CommitInOrder(lock);
    }
}

void FileDestination::ReturnMemoryNowAndThen(std::size_t stored) noexcept {
    // Two workers that pass the mark together both return: no harm done.
    if (storedSinceReturn_.fetch_add(stored) + stored < kReturnMemoryEvery) return;
    storedSinceReturn_ = 0;
    ReturnFreeMemory();
}

void FileDestination::CommitInOrder(std::unique_lock<std::mutex>& lock) {
    if (committing_) return;
    committing_ = true;
    while (nextToCommit_ && nextToCommit_->stage == Slot::Stage::WaitingForCommit) {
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
        slot.stage = Slot::Stage::Finished;
        nextToCommit_ = slot.next;
        window_.Complete(slot, DeliveryOf(slot.stored, slot.failure));
    }
    committing_ = false;
    commitsPaused_.notify_all();
}

void FileDestination::WaitForWorkers() {
    std::unique_lock lock(mutex_);
    commitsPaused_.wait(lock, [this] { return unstored_ == 0 && !committing_; });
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
    window_.ForEach([this](const Slot& slot) { format_->Undo(slot.stored); });
    window_.Clear();
    const std::lock_guard lock(mutex_);
    lastLinked_.reset();
    nextToCommit_ = nullptr;
}

}  // namespace qb
