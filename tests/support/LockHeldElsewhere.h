// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "files/FileLayer.h"

namespace qb::test {

// Another process holds the lock file at `path` (a profile's .parentlock) as
// a running Thunderbird holds it, until the object goes.
class LockHeldElsewhere {
public:
    explicit LockHeldElsewhere(const std::string& path) {
        int ready[2];
        ::pipe(ready);
        ::pipe(release_);
        child_ = ::fork();
        if (child_ == 0) {
            ::close(release_[1]);
            ::close(ready[0]);
            HeldLockFile::Taking how;
            const auto lock = HeldLockFile::Take(path, how);
            char c = lock ? 'y' : 'n';
            (void)::write(ready[1], &c, 1);
            (void)::read(release_[0], &c, 1);
            ::_exit(0);
        }
        ::close(release_[0]);
        ::close(ready[1]);
        char c = 0;
        (void)::read(ready[0], &c, 1);
        ::close(ready[0]);
        EXPECT_EQ(c, 'y');
    }
    ~LockHeldElsewhere() {
        ::close(release_[1]);
        ::waitpid(child_, nullptr, 0);
    }

private:
    int release_[2] = {-1, -1};
    pid_t child_ = -1;
};

}  // namespace qb::test
#endif
