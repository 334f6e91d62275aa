// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <concepts>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "output/Destination.h"

namespace qb {

// One submitted message's place in an OutcomeWindow; a destination's own
// record of the message derives from it. Its fields belong to the window.
class OutcomePlace {
private:
    template <typename Record>
    friend class OutcomeWindow;
    std::size_t bytes_ = 0;  // what it holds against the byte budget
    bool done_ = false;
    Delivery delivery_;
};

// The messages a destination was given and whose outcomes the run has not
// taken yet, in the order of Submit: the run hands each one over only while
// the window has room (a byte budget, and a most number outstanding), and
// takes the outcomes at the head, in order, waiting for the head's when it
// must. Destinations that store messages on other threads complete them
// there, in any order. Each record is shared: a worker may keep it while the
// run lets it go.
//
// The run's thread alone calls HasRoomFor, Add, TakeCompleted, ForEach and
// Clear; Hold and Complete may come from any thread.
template <typename Record>
class OutcomeWindow {
    static_assert(std::derived_from<Record, OutcomePlace>, "a record derives from OutcomePlace");

public:
    // `byteBudget`: what the messages in flight may hold together, unless
    // three times the largest message is more. `mostOutstanding`: messages
    // not taken yet, at the most.
    OutcomeWindow(std::size_t byteBudget, std::size_t mostOutstanding)
        : byteBudget_(byteBudget), mostOutstanding_(mostOutstanding) {}
    OutcomeWindow(const OutcomeWindow&) = delete;
    OutcomeWindow& operator=(const OutcomeWindow&) = delete;

    // Whether a message of `size` bytes may be added now. Always true when
    // nothing is outstanding.
    bool HasRoomFor(std::size_t size) const {
        if (outstanding_.empty()) return true;
        if (outstanding_.size() >= mostOutstanding_) return false;
        const std::lock_guard lock(mutex_);
        return heldBytes_ + size <= std::max(byteBudget_, 3 * std::max(largestMessage_, size));
    }

    // Puts the record at the end, holding `bytes`.
    Record& Add(std::shared_ptr<Record> record, std::size_t bytes) {
        largestMessage_ = std::max(largestMessage_, bytes);
        {
            const std::lock_guard lock(mutex_);
            record->bytes_ = bytes;
            heldBytes_ += bytes;
        }
        outstanding_.push_back(std::move(record));
        return *outstanding_.back();
    }

    // The record now holds `bytes` (its message was written, or made into
    // bytes that wait).
    void Hold(Record& record, std::size_t bytes) {
        const std::lock_guard lock(mutex_);
        heldBytes_ = heldBytes_ - record.bytes_ + bytes;
        record.bytes_ = bytes;
    }

    // The record's outcome is known; it holds nothing any more.
    void Complete(Record& record, Delivery delivery) {
        {
            const std::lock_guard lock(mutex_);
            heldBytes_ -= record.bytes_;
            record.bytes_ = 0;
            record.delivery_ = std::move(delivery);
            record.done_ = true;
        }
        completed_.notify_all();
    }

    // The oldest outstanding record's outcome, once it is complete; waits for
    // it when `wait`. Nothing when none is outstanding, or the head is not
    // complete and `wait` is false.
    std::optional<Delivery> TakeCompleted(bool wait) {
        if (outstanding_.empty()) return std::nullopt;
        Record& head = *outstanding_.front();
        Delivery delivery;
        {
            std::unique_lock lock(mutex_);
            if (!head.done_ && !wait) return std::nullopt;
            completed_.wait(lock, [&] { return head.done_; });
            delivery = std::move(head.delivery_);
        }
        outstanding_.pop_front();
        return delivery;
    }

    bool Empty() const noexcept { return outstanding_.empty(); }

    // Calls `visit(record)` for each outstanding record, in order.
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        for (const std::shared_ptr<Record>& record : outstanding_) visit(*record);
    }

    // Lets every outstanding record go (the run ends by an error); a worker
    // that still completes one changes nothing.
    void Clear() noexcept {
        {
            const std::lock_guard lock(mutex_);
            for (const std::shared_ptr<Record>& record : outstanding_) record->bytes_ = 0;
            heldBytes_ = 0;
        }
        outstanding_.clear();
    }

private:
    const std::size_t byteBudget_;
    const std::size_t mostOutstanding_;

    // The run's thread alone.
    std::deque<std::shared_ptr<Record>> outstanding_;
    std::size_t largestMessage_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable completed_;
    std::size_t heldBytes_ = 0;
};

}  // namespace qb
