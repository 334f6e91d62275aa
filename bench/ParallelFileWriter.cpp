// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParallelFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace qb::bench {
namespace {

// Passes files from a calling thread to a pool of workers that write them, and bounds what is held
// in between. Write waits for room, queues the file and wakes a worker; Work takes files from the
// front, writes them without the lock, then gives back their room and signals fileDone_. Finish
// waits until nothing is held. The first exception of a worker is kept in failure_ and thrown
// again on the calling thread. mutex_ guards the queue, the counters, the failure and the closing
// flag.
constexpr std::size_t kFilesPerWorker = 4;
constexpr std::size_t kByteBudget = std::size_t{64} << 20;

// One open, one write, one close, as the one-thread baseline writes.
void WriteFile(const std::string& path, const char* bytes, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    // A write that takes fewer bytes than asked counts as a failure; the rest is not tried again.
    const bool whole = ::write(fd, bytes, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (!whole) throw std::runtime_error("short write to " + path);
}

}  // namespace

ParallelFileWriter::ParallelFileWriter(int jobs)
    : mostFiles_(kFilesPerWorker * static_cast<std::size_t>(jobs)) {
    for (int i = 0; i < jobs; ++i) workers_.emplace_back([this] { Work(); });
}

ParallelFileWriter::~ParallelFileWriter() {
    {
        const std::lock_guard lock(mutex_);
        // With the queue empty and closing_ set, a worker leaves its loop as soon as it has
        // finished the file in its hands.
        queue_.clear();
        closing_ = true;
    }
    workArrived_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

bool ParallelFileWriter::HasRoomFor(std::size_t size) const {
    if (filesHeld_ == 0) return true;
    // With a largest file of 30 MiB the byte limit is 90 MiB, so three such files fit where 64 MiB
    // would hold two.
    return filesHeld_ < mostFiles_ &&
           bytesHeld_ + size <= std::max(kByteBudget, 3 * std::max(largest_, size));
}

void ParallelFileWriter::ThrowFailure() {
    // failure_ stays set, so later calls of Write and Finish throw it again.
    const std::exception_ptr failure = failure_;
    std::rethrow_exception(failure);
}

void ParallelFileWriter::Write(std::string path, std::unique_ptr<char[]> bytes, std::size_t size) {
    {
        std::unique_lock lock(mutex_);
        // A failure ends the wait too, so nothing more is queued after one.
        fileDone_.wait(lock, [&] { return failure_ || HasRoomFor(size); });
        if (failure_) ThrowFailure();
        largest_ = std::max(largest_, size);
        ++filesHeld_;
        bytesHeld_ += size;
        queue_.push_back({std::move(path), std::move(bytes), size});
    }
    workArrived_.notify_one();
}

void ParallelFileWriter::Finish() {
    std::unique_lock lock(mutex_);
    // Waits for the remaining files even after a failure, since workers go on with the queue.
    fileDone_.wait(lock, [&] { return filesHeld_ == 0; });
    if (failure_) ThrowFailure();
}

void ParallelFileWriter::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        workArrived_.wait(lock, [this] { return closing_ || !queue_.empty(); });
        // The wait ends with an empty queue only when closing_ is set.
        if (queue_.empty()) return;
        const File file = std::move(queue_.front());
        queue_.pop_front();
        // Without the lock the workers can write at the same time, and Write can go on queueing.
        lock.unlock();
        std::exception_ptr failure;
        // An exception that left the thread's function would end the whole program.
        try {
            WriteFile(file.path, file.bytes.get(), file.size);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !failure_) failure_ = failure;
        --filesHeld_;
        bytesHeld_ -= file.size;
        fileDone_.notify_all();
    }
}

}  // namespace qb::bench
