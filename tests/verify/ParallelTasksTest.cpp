// SPDX-License-Identifier: GPL-3.0-or-later
// Tasks side by side: each index once, and a worker number that tells the
// threads apart, so that state kept per worker is never shared.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "verify/ParallelTasks.h"

namespace qb {
namespace {

TEST(ParallelTasksTest, EachIndexOnceAndEachWorkerOnOneThread) {
    for (const int threads : {1, 4}) {
        constexpr std::size_t kCount = 200;
        std::vector<std::atomic<int>> calls(kCount);
        std::mutex mutex;
        std::vector<std::set<std::thread::id>> threadsOfWorker(static_cast<std::size_t>(threads));
        RunInParallel(kCount, threads, [&](std::size_t index, std::size_t worker) {
            ++calls[index];
            ASSERT_LT(worker, static_cast<std::size_t>(threads));
            const std::lock_guard lock(mutex);
            threadsOfWorker[worker].insert(std::this_thread::get_id());
        });
        for (std::size_t index = 0; index < kCount; ++index) EXPECT_EQ(calls[index], 1) << index;
        for (const auto& seen : threadsOfWorker) EXPECT_LE(seen.size(), 1u) << threads;
    }
}

TEST(ParallelTasksTest, NothingToDoCallsNothing) {
    bool called = false;
    RunInParallel(0, 4, [&](std::size_t, std::size_t) { called = true; });
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace qb
