// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>

namespace qb {

// Calls `task(index, worker)` for every index below `count`, on `threads`
// threads side by side (the caller's own among them), each taking the next
// index when it is done with one; returns when all are done. `worker`, below
// `threads`, tells the threads apart, for state that each keeps for all its
// tasks (a thread_local with a destructor would corrupt the heap under
// mingw-w64). `task` must not throw.
void RunInParallel(std::size_t count, int threads,
                   const std::function<void(std::size_t index, std::size_t worker)>& task);

}  // namespace qb
