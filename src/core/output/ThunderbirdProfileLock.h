// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "files/FileLayer.h"

namespace qb {

// A Thunderbird profile held against Thunderbird while the object lives:
// taken only when no Thunderbird has the profile open, and held the way
// Thunderbird holds it, so that a Thunderbird started meanwhile finds the
// profile in use and does not open it.
class ThunderbirdProfileLock {
public:
    // Throws Error "Thunderbird has the profile ... open: close Thunderbird
    // first ..." when a running Thunderbird holds the profile: its lock file
    // is held (.parentlock; on Windows parent.lock), or, where that file
    // cannot be locked at all (a file system without record locks), the
    // process that its "lock" link names runs. A link that a Thunderbird
    // which has ended left behind does not count. Makes the lock file when
    // it is missing, and writes nothing else.
    explicit ThunderbirdProfileLock(const std::string& profileDirectory);

private:
    std::optional<HeldLockFile> file_;
};

}  // namespace qb
