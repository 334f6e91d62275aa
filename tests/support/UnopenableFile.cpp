// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/UnopenableFile.h"

#include "support/Sockets.h"
#include "support/TempDir.h"
#ifdef _WIN32
#include "support/WindowsProcess.h"
#endif

namespace qb::test {

#ifdef _WIN32
// Occupies the path in the way the platform offers: a file held by another process on Windows, a
// bound socket elsewhere.
UnopenableFile::UnopenableFile(const std::string& path) {
    WriteFile(path, "");
    holder_ = std::make_unique<FileHeldElsewhere>(path);
    made_ = true;
}
#else
class FileHeldElsewhere {};

UnopenableFile::UnopenableFile(const std::string& path) : made_(MakeUnopenableFile(path)) {}
#endif

// Defaulted here, where FileHeldElsewhere is complete, as the unique_ptr's deleter needs.
UnopenableFile::~UnopenableFile() = default;

}  // namespace qb::test
