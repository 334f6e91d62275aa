// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The program's one door to the file system. Paths are byte strings handed to
// the operating system unchanged: FileLayerPosix.cpp on POSIX systems;
// FileLayerWindows.cpp on Windows, which takes them as UTF-8 for the wide
// calls and opens every file here without sharing, so that a file another
// program holds open cannot be opened, and none can open ours meanwhile.

namespace qb {

bool DirectoryExists(const std::string& path);
// Something that is not a directory exists at the path.
bool FileExists(const std::string& path);
// Creates one directory level; false when that fails.
bool CreateDirectoryLevel(const std::string& path);

#ifdef _WIN32
// The path as the wide calls take it: UTF-16, and a full path with "\\?\"
// before it when it is too long for the plain form. Nothing when the bytes
// are not UTF-8 or hold a NUL; such a path names no file.
std::optional<std::wstring> WidePath(const std::string& path);
#endif

// An existing file open for reading. Movable, not copyable; closed with it.
class InputFile {
public:
    // Throws Error "Unable to open file "<path>"" when the file is missing,
    // is a directory or cannot be opened. Never creates anything.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::int64_t Size() const;
    std::int64_t Position() const noexcept { return position_; }
    // Moves to `position` bytes from the start; 0 on success, else the
    // operating system's error code, the position staying where it was.
    int SetPosition(std::int64_t position) noexcept;
    // Reads exactly `count` bytes; throws Error "Stream read error" when
    // fewer come.
    void ReadExact(char* buffer, std::size_t count);

private:
#ifdef _WIN32
    void* handle_;  // a HANDLE
#else
    int fd_ = -1;
#endif
    std::int64_t position_ = 0;
};

// A file created, or emptied when it exists, for writing. Closed with it.
class OutputFile {
public:
    // Nothing when the file cannot be created.
    static std::optional<OutputFile> Create(const std::string& path);
    ~OutputFile();
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Writes every byte; throws Error "Stream write error" when the system
    // takes fewer (a full disk).
    void WriteAll(std::string_view bytes);
    // Closes the file; throws Error "Stream write error" when the system
    // reports that written bytes were lost.
    void Close();

private:
#ifdef _WIN32
    explicit OutputFile(void* handle) : handle_(handle) {}
    void* handle_;  // a HANDLE
#else
    explicit OutputFile(int fd) : fd_(fd) {}
    int fd_ = -1;
#endif
};

}  // namespace qb
