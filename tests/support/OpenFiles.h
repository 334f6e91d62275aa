// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace qb::test {

// Whether this process holds `path` open (read off /proc/self/fd). On
// Windows, whether anybody holds it open: a file open elsewhere cannot be
// opened without sharing.
bool HeldOpenByThisProcess(const std::string& path);

// How many file descriptors this process holds open; a file removed while
// it is open still counts, which no path can show. -1 on Windows, where
// the count is not this program's own alone.
int OpenDescriptorCount();

// Whether another connection can take the database's exclusive lock, that
// is whether nobody holds it open in a transaction.
bool DatabaseIsFree(const std::string& path);

}  // namespace qb::test
