// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace qb::bench {

// A copy of a store on a memory file system (tmpfs), with an output
// directory beside it; both removed with it, also when a run fails.
class TmpfsCopy {
public:
    // Nothing (an empty text) when `root` is a tmpfs with room for the store
    // and `outputBytes` more, both on the file system and in the memory the
    // system has available; else why not.
    static std::string WhyNot(const std::string& root, const std::string& store, std::int64_t outputBytes);

    // Copies the store into a new directory under `root`. Throws
    // std::filesystem::filesystem_error, having removed what it made.
    TmpfsCopy(const std::string& root, const std::string& store);
    ~TmpfsCopy();
    TmpfsCopy(const TmpfsCopy&) = delete;
    TmpfsCopy& operator=(const TmpfsCopy&) = delete;

    const std::string& Store() const noexcept { return store_; }
    const std::string& Output() const noexcept { return output_; }

private:
    std::string directory_;
    std::string store_;
    std::string output_;
};

}  // namespace qb::bench
