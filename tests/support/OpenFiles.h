#pragma once

#include <string>

namespace qb::test {

// Whether this process holds `path` open (read off /proc/self/fd).
bool HeldOpenByThisProcess(const std::string& path);

// How many file descriptors this process holds open; a file removed while
// it is open still counts, which no path can show.
int OpenDescriptorCount();

// Whether another connection can take the database's exclusive lock, that
// is whether nobody holds it open in a transaction.
bool DatabaseIsFree(const std::string& path);

}  // namespace qb::test
