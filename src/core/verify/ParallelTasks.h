// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>

namespace qb {

// Calls `task(index)` for every index below `count`, on `threads` threads
// side by side (the caller's own among them), each taking the next index
// when it is done with one; returns when all are done. `task` must not throw.
void RunInParallel(std::size_t count, int threads, const std::function<void(std::size_t index)>& task);

}  // namespace qb
