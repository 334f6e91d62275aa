// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "output/Destination.h"
#include "output/OutputFormat.h"

namespace qb {

// A Destination that stores messages as files through an OutputFormat. With
// one job each message is stored inside Submit, on the caller's thread; with
// more, Submit hands it to that many worker threads, which store messages
// side by side, while the outcomes are still taken in the order of Submit.
class FileDestination : public Destination {
public:
    // What the messages in flight may hold together, unless one message
    // alone is larger.
    static constexpr std::size_t kDefaultByteBudget = std::size_t{64} << 20;
    // Messages in flight per worker: enough to keep every worker busy, few
    // enough that a stop takes effect soon.
    static constexpr std::size_t kMessagesPerWorker = 4;

    FileDestination(std::unique_ptr<OutputFormat> format, int jobs,
                    std::size_t byteBudget = kDefaultByteBudget);
    // Waits for the workers; takes back what was stored and not taken.
    ~FileDestination() override;
    FileDestination(const FileDestination&) = delete;
    FileDestination& operator=(const FileDestination&) = delete;

    std::optional<std::string> BeginMailbox(const std::string& mailbox) override;
    bool HasRoomFor(std::size_t size) const override;
    void Submit(OutgoingMessage message) override;
    std::optional<Delivery> TakeCompleted(bool wait) override;
    void Finish() override;
    void Abandon() noexcept override;

private:
    struct Slot {
        OutgoingMessage message;
        StoredMessage stored;
        std::exception_ptr failure;
        std::size_t bytes = 0;
        bool started = false;
        bool done = false;
    };

    void Store(Slot& slot) noexcept;
    void Work();
    // Until every message handed to the workers is stored.
    void WaitForWorkers();
    void BeginPendingMailbox();

    std::unique_ptr<OutputFormat> format_;
    const std::size_t byteBudget_;
    const std::size_t mostInFlight_;

    std::deque<std::unique_ptr<Slot>> outstanding_;  // in the order of Submit
    std::size_t largestMessage_ = 0;
    std::optional<std::string> pendingMailbox_;
    std::set<std::string> begunMailboxes_;

    mutable std::mutex mutex_;
    std::condition_variable workArrived_;
    std::condition_variable slotDone_;
    std::deque<Slot*> queue_;  // waiting for a worker
    std::size_t heldBytes_ = 0;
    bool closing_ = false;
    std::vector<std::thread> workers_;  // last: started after everything they use
};

}  // namespace qb
