// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "output/Destination.h"
#include "output/OutcomeWindow.h"
#include "output/OutgoingMessage.h"

namespace qb::imap {

// One submitted message on its way to the server.
struct UploadJob : OutcomePlace {
    OutgoingMessage message;  // its bytes taken by the connection that sends it
    std::string folder;       // its folder's name as the server has it
};

// Where the connections post what the run takes on its own thread: the
// messages' outcomes, into the in-order outcome window, and lines to show
// (a connection made again). The run's thread alone calls Window's
// HasRoomFor, Add, Clear and TakeCompleted; Complete, Hold and Notice may
// come from any thread.
class UploadBoard {
public:
    // Messages not taken yet, at the most: outcomes wait for their turn
    // cheaply, but a stop takes effect only after all of them.
    static constexpr std::size_t kMostOutstanding = 1024;

    // `notify` gets the lines, on the run's thread.
    UploadBoard(std::size_t byteBudget, std::function<void(const std::string&)> notify)
        : window_(byteBudget, kMostOutstanding), notify_(std::move(notify)) {}

    OutcomeWindow<UploadJob>& Window() noexcept { return window_; }
    const OutcomeWindow<UploadJob>& Window() const noexcept { return window_; }

    void Complete(UploadJob& job, Delivery delivery) {
        window_.Complete(job, std::move(delivery));
        Changed({});
    }
    void Hold(UploadJob& job, std::size_t bytes) { window_.Hold(job, bytes); }
    void Notice(std::string line) { Changed(std::move(line)); }

    // A message found on the server already, or appended by this upload.
    void CountFound() noexcept { ++found_; }
    void CountAppended() noexcept { ++appended_; }
    std::size_t Found() const noexcept { return found_; }
    std::size_t Appended() const noexcept { return appended_; }

    // The error that ends the whole upload, not one connection's messages
    // (a full account): every connection fails what it has with it.
    void EndUpload(std::exception_ptr error) {
        const std::lock_guard lock(mutex_);
        if (!ended_) ended_ = std::move(error);
    }
    std::exception_ptr Ended() const {
        const std::lock_guard lock(mutex_);
        return ended_;
    }

    // The head's outcome as OutcomeWindow::TakeCompleted gives it; the lines
    // posted meanwhile are passed on while it waits.
    std::optional<Delivery> TakeCompleted(bool wait) {
        for (;;) {
            PassNotices();
            if (std::optional<Delivery> delivery = window_.TakeCompleted(false)) return delivery;
            if (!wait || window_.Empty()) return std::nullopt;
            // A completion or a line since the look above sets `changed_`
            // under the lock, so none is missed.
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return changes_; });
            changes_ = false;
        }
    }
    // Passes on the lines posted so far.
    void PassNotices() {
        std::deque<std::string> lines;
        {
            const std::lock_guard lock(mutex_);
            lines.swap(notices_);
        }
        if (notify_) {
            for (const std::string& line : lines) notify_(line);
        }
    }

private:
    void Changed(std::optional<std::string> line) {
        {
            const std::lock_guard lock(mutex_);
            if (line) notices_.push_back(std::move(*line));
            changes_ = true;
        }
        changed_.notify_all();
    }

    OutcomeWindow<UploadJob> window_;
    const std::function<void(const std::string&)> notify_;

    std::atomic<std::size_t> found_{0};
    std::atomic<std::size_t> appended_{0};

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> notices_;
    bool changes_ = false;
    std::exception_ptr ended_;
};

}  // namespace qb::imap
