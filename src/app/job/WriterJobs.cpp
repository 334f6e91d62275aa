// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/WriterJobs.h"

#include <algorithm>
#include <thread>

namespace qb {
namespace {

// Writing scales with the processors up to about this many threads.
constexpr unsigned kMostDefaultJobs = 8;

}  // namespace

int DefaultWriterJobs() {
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, kMostDefaultJobs));
}

}  // namespace qb
