// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

// Starts a program as a child process, waits for it and reports what it cost, with helpers for
// judging such figures. RunChild takes the wall time from a steady clock read around the spawn and
// the wait, and the CPU times and peak memory from the usage record that wait4 fills for that one
// child. OwnPeakRssMiB reads the same kind of record for the calling process, and Median reduces a
// list of figures to one.
extern char** environ;

namespace qb::bench {
namespace {

double Seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }

// The actions that send the child's standard output and error to /dev/null.
class QuietOutput {
public:
    QuietOutput() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    ~QuietOutput() { posix_spawn_file_actions_destroy(&actions_); }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

}  // namespace

ChildCost RunChild(const std::vector<std::string>& command) {
    // The pointers refer to the strings in `command`, so those must stay unchanged until the spawn
    // returns. The null at the end marks where the arguments stop.
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    QuietOutput quiet;

    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    // posix_spawn does not search PATH, so command[0] must be a path to the program. It returns
    // the error number itself, which is why rc and not errno goes into the message.
    if (const int rc = posix_spawn(&child, argv[0], quiet.get(), nullptr, argv.data(), environ); rc != 0) {
        throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(rc));
    }
    int status = 0;
    rusage usage{};
    // A signal handled by the caller can interrupt the wait with EINTR while the child still runs,
    // so the wait starts again.
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) throw std::runtime_error("cannot wait for " + command[0]);
    }
    const auto ended = std::chrono::steady_clock::now();

    ChildCost cost;
    cost.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    cost.wallSeconds = std::chrono::duration<double>(ended - started).count();
    cost.userSeconds = Seconds(usage.ru_utime);
    cost.systemSeconds = Seconds(usage.ru_stime);
    cost.peakRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux counts KiB
    return cost;
}

double OwnPeakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // For {10, 1, 3, 2} the sorted values are 1, 2, 3, 10 and middle is 2, so the result is (2 +
    // 3) / 2 = 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace qb::bench
