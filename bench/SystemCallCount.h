// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qb::bench {

// What one run asked of the system, as strace counted it over all threads.
struct SystemCalls {
    std::int64_t total = 0;
    std::map<std::string, std::int64_t> calls;  // by the call's name
    // The stat family split by what it asks about. The C library makes
    // fstat a newfstatat of the descriptor with an empty path, so strace's
    // own count does not tell the two apart.
    std::int64_t statsOfOpenFiles = 0;  // fstat, or newfstatat/statx of a descriptor and ""
    std::int64_t statsOfPaths = 0;      // stat, lstat, newfstatat/statx of a path
};

// Runs `command` twice under `strace` -f, with `prepare` before each: once
// with -c for the count of every call, once tracing the stat family into
// `logFile`, to split it. Throws std::runtime_error when a run fails.
SystemCalls CountSystemCalls(const std::string& strace, const std::vector<std::string>& command,
                             const std::string& logFile, const std::function<void()>& prepare);

}  // namespace qb::bench
