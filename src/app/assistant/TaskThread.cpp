// SPDX-License-Identifier: GPL-3.0-or-later
#include "assistant/TaskThread.h"

namespace qb {

// Runs queued tasks one at a time on its own thread, from Add through Work until the destructor
// ends the loop.
TaskThread::TaskThread() : thread_([this] { Work(); }) {}

TaskThread::~TaskThread() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, or Work could miss the wake-up between its test and its wait, and
        // join would hang.
        ending_ = true;
        tasks_.clear();
    }
    added_.notify_all();
    thread_.join();
}

void TaskThread::Add(Task task) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    added_.notify_one();
}

void TaskThread::Work() {
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            added_.wait(lock, [this] { return ending_ || !tasks_.empty(); });
            if (ending_) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task(ending_);
    }
}

}  // namespace qb
