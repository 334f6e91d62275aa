#include "support/OpenFiles.h"

#include <sqlite3.h>

#include <filesystem>

namespace qb::test {

bool HeldOpenByThisProcess(const std::string& path) {
    std::error_code ignored;
    const auto wanted = std::filesystem::weakly_canonical(path, ignored);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ignored)) {
        const auto target = std::filesystem::read_symlink(entry.path(), ignored);
        if (!ignored && target == wanted) return true;
    }
    return false;
}

int OpenDescriptorCount() {
    std::error_code ignored;
    int count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ignored);
         it != std::filesystem::directory_iterator(); it.increment(ignored)) {
        ++count;
    }
    return count;
}

bool DatabaseIsFree(const std::string& path) {
    sqlite3* db = nullptr;
    bool free = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                sqlite3_exec(db, "BEGIN EXCLUSIVE; ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return free;
}

}  // namespace qb::test
