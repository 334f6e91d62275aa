// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/ThunderbirdProfileLock.h"

#include "common/Error.h"
#include "files/PathNames.h"

namespace qb {
namespace {

#ifdef _WIN32
constexpr const char* kLockFile = "parent.lock";
#else
constexpr const char* kLockFile = ".parentlock";
#endif

Error ProfileInUse(const std::string& profileDirectory) {
    return Error("Thunderbird has the profile \"" + profileDirectory +
                 "\" open: close Thunderbird first, then run this again. Nothing was written.");
}

// The process that the profile's "lock" link names ("127.0.0.1:+4711"), when
// it runs. Thunderbird leaves the link behind when it quits, and process IDs
// come round again, so the link is asked only where the lock file tells
// nothing: every Thunderbird that runs holds that file.
bool LinkedProcessRuns(const std::string& profileDirectory) {
    const std::optional<std::string> target =
        SymbolicLinkTarget(WithTrailingSeparator(profileDirectory) + "lock");
    if (!target) return false;
    const std::size_t plus = target->rfind('+');
    if (plus == std::string::npos || plus + 1 == target->size() || target->size() - plus > 10) return false;
    const std::string digits = target->substr(plus + 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    return ProcessIsRunning(std::stol(digits));
}

}  // namespace

ThunderbirdProfileLock::ThunderbirdProfileLock(const std::string& profileDirectory) {
    HeldLockFile::Taking how = HeldLockFile::Taking::Failed;
    file_ = HeldLockFile::Take(WithTrailingSeparator(profileDirectory) + kLockFile, how);
    if (how == HeldLockFile::Taking::InUse) throw ProfileInUse(profileDirectory);
    if (how == HeldLockFile::Taking::Failed && LinkedProcessRuns(profileDirectory)) {
        throw ProfileInUse(profileDirectory);
    }
}

}  // namespace qb
