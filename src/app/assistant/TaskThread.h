// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qb {

// One thread that carries out tasks in the order given, off the window's
// thread, so that a slow disk or a stick never freezes the window. A task is
// handed a flag that turns true when the thread is to end; it should return
// soon then. The destructor sets it, drops the tasks not begun and waits for
// the one under way.
class TaskThread {
public:
    using Task = std::function<void(const std::atomic<bool>& ending)>;

    TaskThread();
    ~TaskThread();
    TaskThread(const TaskThread&) = delete;
    TaskThread& operator=(const TaskThread&) = delete;

    void Add(Task task);

private:
    void Work();

    std::atomic<bool> ending_{false};
    std::mutex mutex_;
    std::condition_variable added_;
    std::deque<Task> tasks_;  // under mutex_
    std::thread thread_;      // last: it starts once the rest is made
};

}  // namespace qb
