// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/OpenFiles.h"

#include <sqlite3.h>

#include <filesystem>

#ifdef _WIN32
#include <windows.h>

#include "files/FileLayer.h"
#endif

namespace qb::test {

#ifdef _WIN32
// Lets a test see whether files, descriptors and database locks have been let go. Windows is asked
// by opening the file without sharing, where only a sharing violation counts as held; elsewhere
// the links in /proc/self/fd are read. DatabaseIsFree takes SQLite's exclusive lock and gives it
// back at once.
bool HeldOpenByThisProcess(const std::string& path) {
    const auto wide = WidePath(path);
    if (!wide) return false;
    const HANDLE handle = CreateFileW(wide->c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}
#else
bool HeldOpenByThisProcess(const std::string& path) {
    std::error_code ignored;
    // The links in /proc/self/fd hold absolute, resolved paths, so `path` must be brought to that
    // form to compare equal.
    const auto wanted = std::filesystem::weakly_canonical(path, ignored);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ignored)) {
        const auto target = std::filesystem::read_symlink(entry.path(), ignored);
        if (!ignored && target == wanted) return true;
    }
    return false;
}
#endif

int OpenDescriptorCount() {
#ifdef _WIN32
    return -1;  // Wine's own handles come and go meanwhile; files are checked one by one
#else
    // The iterator's own descriptor is counted too, so compare two counts rather than trusting
    // one.
    std::error_code ignored;
    int count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ignored);
         it != std::filesystem::directory_iterator(); it.increment(ignored)) {
        ++count;
    }
    return count;
#endif
}

bool DatabaseIsFree(const std::string& path) {
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file gives false and is not created.
    bool free = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                sqlite3_exec(db, "BEGIN EXCLUSIVE; ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
    // Needed after a failed open as well, which usually still hands out a connection.
    sqlite3_close(db);
    return free;
}

}  // namespace qb::test
