// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "output/Destination.h"
#include "output/OutcomeWindow.h"
#include "output/OutputFormat.h"

namespace qb {

// A Destination that stores messages as files through an OutputFormat. With
// one job each message is stored inside Submit, on the caller's thread; with
// N jobs, N worker threads store messages side by side. Either way the
// format's in-order step (Commit) is made in the order of Submit, by one
// thread at a time, and the outcomes are taken in that order.
class FileDestination : public Destination {
public:
    // What the messages in flight may hold together, unless one message
    // alone is larger: with what the run holds besides (the header rows,
    // the messages being prepared) the process stays within the header rows,
    // 3 times the largest message and 64 MiB.
    static constexpr std::size_t kDefaultByteBudget = std::size_t{32} << 20;
    // Messages waiting for a worker or being stored, per worker: enough that
    // no worker waits while an earlier, larger message is still written.
    static constexpr std::size_t kUnstoredPerWorker = 16;
    // Messages not taken yet, at the most: a stored message waits for its
    // turn cheaply, but a stop takes effect only after all of them.
    static constexpr std::size_t kMostOutstanding = 1024;
    // Memory arenas of the C library for all the threads together.
    static constexpr int kMemoryArenas = 4;
    // Message bytes stored by the workers after which the arenas' free
    // memory goes back to the system (ReturnFreeMemory): messages of many
    // sizes, freed on other threads than took them, leave the arenas full of
    // holes, and a run's peak RSS was the budget's plus tens of MiB of them
    // by chance. mbox --jobs 8 --verify, the bench's 20,000 messages, ten
    // runs each on the disk: 63 to 105 MiB without, 73 to 103 with a return
    // every 32 MiB, 61 to 78 every 8 MiB (the bound is 89.8).
    static constexpr std::size_t kReturnMemoryEvery = std::size_t{8} << 20;

    // `placeRevisitsAtCommit`: the messages of a mailbox's later visit are
    // put in their place by Commit, in order (StoredMessage::placeAtCommit).
    FileDestination(std::unique_ptr<OutputFormat> format, int jobs, bool placeRevisitsAtCommit = false,
                    std::size_t byteBudget = kDefaultByteBudget);
    // Waits for the workers; takes back what was stored and not taken.
    ~FileDestination() override;
    FileDestination(const FileDestination&) = delete;
    FileDestination& operator=(const FileDestination&) = delete;

    std::optional<std::string> BeginMailbox(const std::string& mailbox) override;
    bool HasRoomFor(std::size_t size) const override;
    void Submit(OutgoingMessage message) override;
    std::optional<Delivery> TakeCompleted(bool wait) override { return window_.TakeCompleted(wait); }
    void Finish() override;
    void Abandon() noexcept override;

private:
    struct Slot : OutcomePlace {
        enum class Stage {
            Queued,            // waiting for a worker
            Storing,           // a worker stores it
            WaitingForCommit,  // stored; waiting for its turn to be committed
            Finished,          // committed, or failed: its outcome is known
        };
        OutgoingMessage message;
        StoredMessage stored;
        std::exception_ptr failure;
        Stage stage = Stage::Queued;
        Slot* next = nullptr;  // the slot submitted after it
    };

    void Store(Slot& slot) noexcept;
    // On a worker, after it stored a message of `stored` bytes: returns the
    // free memory once per kReturnMemoryEvery.
    void ReturnMemoryNowAndThen(std::size_t stored) noexcept;
    void Work();
    // Hands the slot to the commit order, behind the one submitted before.
    void Link(const std::shared_ptr<Slot>& slot);
    // Commits the stored slots at the head of the commit order, in turn,
    // unless another thread is at it. Called with `lock` held.
    void CommitInOrder(std::unique_lock<std::mutex>& lock);
    // Until no message waits for a worker or is being stored or committed.
    void WaitForWorkers();
    void BeginPendingMailbox();

    std::unique_ptr<OutputFormat> format_;
    const std::size_t mostUnstored_;
    const bool placeRevisitsAtCommit_;
    OutcomeWindow<Slot> window_;

    // The run's thread alone.
    std::optional<std::string> pendingMailbox_;
    // The mailboxes begun at the format: a mailbox begins there only with its
    // first message, so that one none of whose messages could be read leaves
    // nothing behind.
    std::set<std::string> begunMailboxes_;
    bool visitAgain_ = false;  // the mailbox begun last came back after another

    mutable std::mutex mutex_;
    std::condition_variable workArrived_;
    std::condition_variable commitsPaused_;
    std::deque<Slot*> queue_;  // waiting for a worker
    // The slot linked last, kept until the next one is linked behind it.
    std::shared_ptr<Slot> lastLinked_;
    Slot* nextToCommit_ = nullptr;
    bool committing_ = false;
    bool commitsStopped_ = false;  // a message failed: none after it is committed
    std::size_t unstored_ = 0;
    bool closing_ = false;
    // Message bytes the workers stored since the last ReturnFreeMemory.
    std::atomic<std::size_t> storedSinceReturn_{0};
    std::vector<std::thread> workers_;  // last: started after everything they use
};

}  // namespace qb
