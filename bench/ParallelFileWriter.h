// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qb::bench {

// The baseline's writing on several threads: each Write hands over one
// file's path and bytes, and a worker creates the file, writes the bytes
// with one write and closes it. What waits or is being written is bounded
// as in the console tool's writer: at most 4 files per worker, and at most
// 64 MiB or 3 x the largest file so far, whichever is larger; Write waits
// for room. Write and Finish are called from one thread.
class ParallelFileWriter {
public:
    explicit ParallelFileWriter(int jobs);
    // Drops what no worker has begun and waits for the workers.
    ~ParallelFileWriter();
    ParallelFileWriter(const ParallelFileWriter&) = delete;
    ParallelFileWriter& operator=(const ParallelFileWriter&) = delete;

    // Throws std::runtime_error for an earlier write that failed.
    void Write(std::string path, std::unique_ptr<char[]> bytes, std::size_t size);
    // Waits until every file is written; throws std::runtime_error for the
    // first write that failed.
    void Finish();

private:
    struct File {
        std::string path;
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };

    void Work();
    bool HasRoomFor(std::size_t size) const;
    void ThrowFailure();

    const std::size_t mostFiles_;
    std::size_t largest_ = 0;

    std::mutex mutex_;
    std::condition_variable workArrived_;
    std::condition_variable fileDone_;
    std::deque<File> queue_;
    std::size_t filesHeld_ = 0;  // waiting or being written
    std::size_t bytesHeld_ = 0;
    std::exception_ptr failure_;
    bool closing_ = false;
    std::vector<std::thread> workers_;  // last: started after everything they use
};

}  // namespace qb::bench
