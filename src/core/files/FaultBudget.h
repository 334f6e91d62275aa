// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace qb {

// Takes up to `count` bytes out of an injected fault's budget and returns
// how many the transfer may move: all of them when the budget is negative
// (no fault), 0 once it is spent. Safe from several threads at once.
inline std::size_t TakeFromBudget(std::atomic<std::int64_t>& budget, std::size_t count) noexcept {
    std::int64_t left = budget.load();
    for (;;) {
        if (left < 0) return count;
        const std::int64_t taken = std::min<std::int64_t>(left, static_cast<std::int64_t>(count));
        if (budget.compare_exchange_weak(left, left - taken)) return static_cast<std::size_t>(taken);
    }
}

}  // namespace qb
