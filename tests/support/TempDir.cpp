// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "files/PathNames.h"
#ifdef _WIN32
#include <windows.h>

#include "files/FileLayer.h"
#include "store/Utf16.h"
#endif

namespace qb::test {
namespace {

#ifdef _WIN32
// Makes a temporary directory and clears it away again, with the small file helpers the tests
// share. Paths travel as UTF-8 strings and are turned into the system's form just before a file
// call. The constructor claims a fresh random name; the destructor removes the tree, on Windows by
// a recursive walk of its own that deletes links rather than follow them.
void RemoveTree(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // a read-only file would stay
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // A link to a directory is refused by DeleteFileW and goes by RemoveDirectoryW, which
        // leaves its target alone.
        if (!DeleteFileW(path.c_str())) RemoveDirectoryW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
        } while (FindNextFileW(search, &entry));
        // Closed before the removal below, as an open search handle keeps the directory from
        // going.
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}
#endif

}  // namespace

std::filesystem::path NativePath(const std::string& path) {
#ifdef _WIN32
    const auto wide = WidePath(path);
    if (!wide) throw std::runtime_error("not a UTF-8 path: " + path);
    return std::filesystem::path(*wide);
#else
    return std::filesystem::path(path);
#endif
}

std::string Utf8Path(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::wstring& wide = path.native();
    return Utf8FromUtf16(reinterpret_cast<const char16_t*>(wide.data()), wide.size());
#else
    return path.string();
#endif
}

TempDir::TempDir() {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = base / ("quillbridge-test-" + std::to_string(random()));
        // False means that a directory of that name is there already, so another number is tried;
        // other failures throw at once.
        if (std::filesystem::create_directory(candidate)) {
            path_ = Utf8Path(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary directory");
}

std::string TempDir::operator/(const std::string& name) const {
    std::string joined = path_ + kDirectorySeparator + name;
    // Starts behind path_, so that the directory's own path stays as it is.
    for (std::size_t i = path_.size(); i < joined.size(); ++i) {
        if (joined[i] == '/') joined[i] = kDirectorySeparator;
    }
    return joined;
}

TempDir::~TempDir() {
#ifdef _WIN32
    // The "\\?\" form reaches paths of any length, and names that end in
    // blanks or dots, which the plain form (and std::filesystem) would change.
    RemoveTree(L"\\\\?\\" + NativePath(path_).wstring());
#else
    // Tests may take rights away; give them back so that everything goes.
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        // The rights come back before the increment, which must open a directory to walk into it.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
#endif
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(NativePath(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(NativePath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed through write(), so it is caught here too.
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool PathExists(const std::string& path) {
    std::error_code ignored;
    // symlink_status looks at the link itself, so a dangling link counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(NativePath(path), ignored));
}

// Makes missing parents as well; a directory that exists is no error.
void MakeDirectory(const std::string& path) { std::filesystem::create_directories(NativePath(path)); }

}  // namespace qb::test
