// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

namespace qb::test {

// A fresh directory under the system's temporary directory, removed with all
// it holds when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory's path, without a separator at its end.
    const std::string& path() const { return path_; }
    // path(), the directory separator and `name`, whose "/" become the
    // system's separators: dir / "out/Inbox/1.eml".
    std::string operator/(const std::string& name) const;

private:
    std::string path_;
};

// A path of the tests (UTF-8 bytes) as std::filesystem takes it, and back.
// On Windows std::filesystem would read the bytes in the system's code page.
std::filesystem::path NativePath(const std::string& path);
std::string Utf8Path(const std::filesystem::path& path);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool PathExists(const std::string& path);
void MakeDirectory(const std::string& path);

}  // namespace qb::test
