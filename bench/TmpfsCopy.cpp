// SPDX-License-Identifier: GPL-3.0-or-later
#include "TmpfsCopy.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace qb::bench {
namespace {

// What else the machine needs while the copy is there: the runs' own memory
// and the page cache of everything else.
constexpr std::int64_t kMemoryReserve = std::int64_t{2} << 30;

// Adds up the files' lengths, not the blocks they take on disk.
std::int64_t BytesUnder(const std::string& directory) {
    std::int64_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        if (entry.is_regular_file()) bytes += static_cast<std::int64_t>(entry.file_size());
    }
    return bytes;
}

// /proc/meminfo's estimate of the memory that can be had without swapping;
// what a tmpfs holds is not part of it.
std::int64_t AvailableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    std::int64_t kib = 0;
    std::string unit;
    // Reads a name, a number and a unit at a time, as in "MemAvailable: 2048 kB". The loop stops
    // at the first text that does not fit this form.
    while (meminfo >> name >> kib >> unit) {
        if (name == "MemAvailable:") return kib * 1024;
    }
    // With 0 as the answer WhyNot refuses the copy, since the reserve alone is more.
    return 0;
}

std::string GiB(std::int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GiB", static_cast<double>(bytes) / (1 << 30));
    return text;
}

}  // namespace

// The checks end at the first reason found, and the store is walked only once the root is known to
// be a tmpfs.
std::string TmpfsCopy::WhyNot(const std::string& root, const std::string& store, std::int64_t outputBytes) {
    struct statfs info {};
    if (::statfs(root.c_str(), &info) != 0) return root + " does not exist";
    if (info.f_type != TMPFS_MAGIC) return root + " is not a tmpfs";
    const std::int64_t needed = BytesUnder(store) + outputBytes;
    // Both factors are widened before they are multiplied, so the product is formed in 64 bits.
    const auto room = static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_bsize);
    if (needed > room) return root + " has " + GiB(room) + " free of the " + GiB(needed) + " needed";
    const std::int64_t memory = AvailableMemory();
    // A tmpfs keeps its files in memory, so free room on it does not mean that the memory is
    // there. A need of 3 GiB asks for 5 GiB available.
    if (needed + kMemoryReserve > memory) {
        return "the system has " + GiB(memory) + " of memory available, not " + GiB(needed) + " + " +
               GiB(kMemoryReserve);
    }
    return {};
}

// The process ID keeps runs at the same time apart. directory_ must stay declared before store_
// and output_, which are built from it.
TmpfsCopy::TmpfsCopy(const std::string& root, const std::string& store)
    : directory_(root + "/quillbridge-bench-" + std::to_string(::getpid())),
      store_(directory_ + "/store"),
      output_(directory_ + "/out") {
    try {
        // An ended process with the same ID may have left its directory behind.
        fs::remove_all(directory_);
        fs::create_directories(directory_);
        fs::copy(store, store_, fs::copy_options::recursive);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the partial copy is removed
        // here. The error code keeps a failed removal from replacing the first exception.
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
        throw;
    }
}

TmpfsCopy::~TmpfsCopy() {
    // An exception leaving a destructor would end the program, so a failed removal is dropped.
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
}

}  // namespace qb::bench
