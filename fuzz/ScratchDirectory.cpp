// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScratchDirectory.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace qb::fuzz {
namespace {

// Ties the life of one temporary directory to a single function-local static object: the first
// call makes the directory, later calls return the same path, and static destruction removes it.
class Scratch {
public:
    Scratch() {
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        // create_directory returns false for a name already taken, so another is then drawn; path_
        // stays empty until one is made.
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const auto candidate = base / ("quillbridge-fuzz-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate)) path_ = candidate.string();
        }
        if (path_.empty()) {
            std::fprintf(stderr, "cannot make a scratch directory in %s\n", base.string().c_str());
            std::abort();
        }
    }
    ~Scratch() {
        // With an error_code, a failed removal does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy's destructor would delete the directory still in use.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

const std::string& ScratchDirectory() {
    static const Scratch scratch;
    return scratch.path();
}

void WriteBytes(const std::string& path, const char* bytes, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes, static_cast<std::streamsize>(size));
    // A failed open shows here too, since it leaves the stream failed.
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
}

}  // namespace qb::fuzz
