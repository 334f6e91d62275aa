// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/ParallelTasks.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace qb {

// One atomic counter hands each index to one thread, until a thread draws a number not below
// count.
void RunInParallel(std::size_t count, int threads,
                   const std::function<void(std::size_t index, std::size_t worker)>& task) {
    std::atomic<std::size_t> next{0};
    const auto work = [&](std::size_t worker) {
        for (std::size_t index; (index = next.fetch_add(1)) < count;) task(index, worker);
    };
    // Count 3 with threads 8 gives 2 helpers; count 0 gives none.
    const std::size_t helpers =
        std::min<std::size_t>(count, static_cast<std::size_t>(std::max(threads, 1))) - (count > 0);
    // Destroyed first on return, which joins the helpers while next still exists.
    std::vector<std::jthread> started;
    started.reserve(helpers);
    for (std::size_t worker = 1; worker <= helpers; ++worker) started.emplace_back(work, worker);
    work(0);
}

}  // namespace qb
