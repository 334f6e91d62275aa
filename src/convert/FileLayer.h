#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The program's one door to the file system. Paths are byte strings handed to
// the operating system unchanged. A build for another system replaces
// FileLayerPosix.cpp; Windows would also open every file here without sharing.

namespace qb {

bool DirectoryExists(const std::string& path);
// Something that is not a directory exists at the path.
bool FileExists(const std::string& path);
// Creates one directory level; false when that fails.
bool CreateDirectoryLevel(const std::string& path);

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
    int fd_ = -1;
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
    explicit OutputFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace qb
