// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <mutex>

namespace qb::imap {

// The tries to connect again that an upload may make in a row, over all its
// connections, without a message stored in between: a server that breaks
// every connection (cuts it after so many bytes, ends it in the middle of
// each APPEND, never answers) ends the upload, however often it lets a new
// connection in. Safe to use from several threads.
class RetryBudget {
public:
    explicit RetryBudget(int tries) : tries_(tries) {}

    // Takes one try; nothing when they are used up, else its number (from 1).
    int Take() {
        const std::lock_guard lock(mutex_);
        if (spent_ >= tries_) return 0;
        return ++spent_;
    }
    // The server confirmed a message stored: the count starts again.
    void Progressed() {
        const std::lock_guard lock(mutex_);
        spent_ = 0;
    }
    int Tries() const noexcept { return tries_; }

private:
    const int tries_;
    std::mutex mutex_;
    int spent_ = 0;
};

}  // namespace qb::imap
