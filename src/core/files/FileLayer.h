// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Error.h"
#include "files/FileFaults.h"

// The program's one door to the file system. Paths are byte strings handed to
// the operating system unchanged: FileLayerPosix.cpp on POSIX systems;
// FileLayerWindows.cpp on Windows, which takes them as UTF-8 for the wide
// calls and opens every file here without sharing, so that a file another
// program holds open cannot be opened, and none can open ours meanwhile.
// A run reaches these through its FileSystem (FileSystem.h).

namespace qb {

bool DirectoryExists(const std::string& path);
// Something that is not a directory exists at the path.
bool FileExists(const std::string& path);
// Something exists at the path and is not itself a link (a symbolic link; on
// Windows also a junction or another reparse point).
bool ExistsNotAsLink(const std::string& path);
// Creates one directory level; false when that fails.
bool CreateDirectoryLevel(const std::string& path);
// Removes an empty directory; false when that fails (it is not empty).
bool RemoveDirectoryLevel(const std::string& path);
// Moves `from` to `to`, replacing a file there; false when that fails.
bool RenameFile(const std::string& from, const std::string& to);
// Removes a file; false when that fails.
bool RemoveFile(const std::string& path);
// Marks the file hidden where a file system keeps that mark (Windows); on
// other systems a name that begins with "." hides it. False when that fails.
bool HideFile(const std::string& path);
// Creates the directory with every missing parent; false when that fails.
bool CreateDirectoryPath(const std::string& path);
// The path with every symbolic link followed, "." and ".." resolved and made
// absolute; nothing when it names nothing.
std::optional<std::string> ResolvedPath(const std::string& path);
// Whether the folder at `path` (or, while it is not made yet, the nearest
// folder above it) lies on a file system in memory (tmpfs, ramfs); false
// where that cannot be told (Windows).
bool LiesInMemory(const std::string& path);
// The path made absolute for people to read: resolved as far as it exists,
// the levels that do not exist yet after that, no separator at its end.
std::string AbsolutePath(const std::string& path);
// The names of a directory's entries (not "." and ".."), whether each is a
// directory (its link followed) and whether it is a link (a symbolic link;
// on Windows also a junction or another reparse point); nothing when it
// cannot be read.
struct DirectoryEntry {
    std::string name;
    bool directory = false;
    bool link = false;
};
std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& path);
// The roots of the drives the system has ("C:\\", "D:\\", ...) on Windows;
// none elsewhere, where one tree holds every disk.
std::vector<std::string> DriveRoots();
// An environment variable's value as UTF-8; nothing when it is not set.
std::optional<std::string> EnvironmentValue(const char* name);
// Asks on the terminal (not standard input and output, which may be
// redirected) with `prompt` and reads one line without showing what is typed,
// for a password; nothing when there is no terminal.
std::optional<std::string> ReadLineWithoutEcho(const std::string& prompt);
// Keeps the C library from giving every thread a memory arena of its own
// (at most `arenas` for the process): an arena keeps the buffers that a
// thread freed as resident memory, so that each worker thread would add
// megabytes. Nothing where the C library has no such arenas.
void LimitMemoryArenas(int arenas) noexcept;

// Hands the memory that the C library's arenas keep free back to the system
// (glibc's malloc_trim): what freed buffers of many sizes leave between the
// ones in use stays resident otherwise. Nothing where there is no such call.
void ReturnFreeMemory() noexcept;
// The running program's process ID, which makes names of temporary files
// unique among programs.
long CurrentProcessId() noexcept;
// The error code that the last system call which failed on this thread left
// (errno; GetLastError on Windows), and the system's words for a code
// ("No space left on device"), as UTF-8 without a full stop at the end.
int LastSystemError() noexcept;
std::string SystemErrorText(int code);
// Whether a process with that ID runs on this computer now (also one that
// belongs to another user).
bool ProcessIsRunning(long processId) noexcept;
// What the symbolic link at `path` points to, as it stands in the link;
// nothing when there is no link there (always on Windows, where the programs
// this is asked for keep no links).
std::optional<std::string> SymbolicLinkTarget(const std::string& path);
// The size of the file at `path`; nothing when there is none, or it is a
// directory.
std::optional<std::int64_t> FileSize(const std::string& path);

#ifdef _WIN32
// The path as the wide calls take it: UTF-16, and a full path with "\\?\"
// before it when it is too long for the plain form. Nothing when the bytes
// are not UTF-8 or hold a NUL; such a path names no file.
std::optional<std::wstring> WidePath(const std::string& path);
#endif

// An open file of the operating system, closed with its owner.
#ifdef _WIN32
struct HandleCloser {
    void operator()(void* handle) const noexcept;
};
using FileHandle = std::unique_ptr<void, HandleCloser>;  // a HANDLE; null when none
#else
// A file descriptor in the form std::unique_ptr takes for its pointer.
class Descriptor {
public:
    Descriptor() noexcept = default;
    Descriptor(std::nullptr_t) noexcept {}
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    friend bool operator==(Descriptor a, Descriptor b) noexcept { return a.fd_ == b.fd_; }
    friend bool operator==(Descriptor a, std::nullptr_t) noexcept { return a.fd_ < 0; }

private:
    int fd_ = -1;
};
struct DescriptorCloser {
    using pointer = Descriptor;
    void operator()(Descriptor descriptor) const noexcept;
};
using FileHandle = std::unique_ptr<Descriptor, DescriptorCloser>;
#endif

// An existing file open for reading. Movable, not copyable; closed with it.
class InputFile {
public:
    // Throws Error "Unable to open file "<path>"" when the file is missing,
    // is a directory or cannot be opened. Never creates anything. Reads
    // suffer the `faults` given, when any. Where files are opened without
    // sharing (Windows), `shareReads` lets other readers open it too.
    explicit InputFile(const std::string& path, FileFaults* faults = nullptr, bool shareReads = false);

    // The size the file had when it was opened.
    std::int64_t Size() const noexcept { return size_; }
    // The size the system reports now; throws Error "Stream read error".
    std::int64_t CurrentSize() const;
    std::int64_t Position() const noexcept { return position_; }
    // Moves to `position` bytes from the start; 0 on success, else the
    // operating system's error code, the position staying where it was.
    int SetPosition(std::int64_t position) noexcept;
    // Reads exactly `count` bytes; throws Error "Stream read error" when
    // fewer come.
    void ReadExact(char* buffer, std::size_t count);

private:
    FileHandle handle_;
    std::int64_t size_ = 0;
    std::int64_t position_ = 0;
    FileFaults* faults_ = nullptr;
};

// Every byte of the file at `path`. Throws Error "Unable to open file
// "<path>"" or "Stream read error".
std::string ReadWholeFile(const std::string& path);

// A file held by this process alone while the object lives, for reading
// what it holds and adding to it: another program, or another run of this
// one, cannot open it meanwhile. Movable, not copyable.
class LockedFile {
public:
    enum class Opening { Opened, InUse, Failed };
    // Opens the file at `path` for reading and writing, made when missing.
    static std::optional<LockedFile> Open(const std::string& path, Opening& how);

    // Every byte it holds, from the start; throws Error "Stream read error".
    std::string ReadAll();
    // Cuts it to its first `size` bytes, the next write going there; false
    // when that fails.
    bool CutTo(std::int64_t size) noexcept;
    // Writes every byte at the end of what was written; throws Error "Stream
    // write error".
    void Append(std::string_view bytes);
    // Hands what was written to the disk.
    void Sync() noexcept;

private:
    explicit LockedFile(FileHandle handle) : handle_(std::move(handle)) {}
    FileHandle handle_;
};

// How a failed write is worded: as the window words it ("Stream write
// error"), or with the file and the system's reason ("Unable to write
// "<path>": No space left on device").
enum class FailureWords { Brief, Named };

// A lock file held the way Mozilla's programs (Thunderbird, Firefox) hold
// the one of their profile, so that they see it taken: on POSIX systems a
// record lock (fcntl) for writing over the whole file, which they test and
// take the same way; on Windows the file opened without sharing, and removed
// when it is closed, as they do. Held while the object lives; movable, not
// copyable. A record lock belongs to the process: this process must not open
// and close the same file elsewhere meanwhile, which would let it go.
class HeldLockFile {
public:
    enum class Taking { Taken, InUse, Failed };
    // Takes the lock of the file at `path`, which is made when missing.
    // Nothing, and `how` InUse, when another process holds it.
    static std::optional<HeldLockFile> Take(const std::string& path, Taking& how);

private:
    explicit HeldLockFile(FileHandle handle) : handle_(std::move(handle)) {}
    FileHandle handle_;
};

// A file open for writing. Movable, not copyable; closed with it.
class OutputFile {
public:
    // Created, or emptied when it exists; nothing when that fails, the
    // system's error code left as LastSystemError.
    static std::optional<OutputFile> Create(const std::string& path, FileFaults* faults = nullptr,
                                            FailureWords words = FailureWords::Brief);
    // Open to write after what it holds, created when missing; nothing when
    // that fails.
    static std::optional<OutputFile> Append(const std::string& path, FileFaults* faults = nullptr,
                                            FailureWords words = FailureWords::Brief);

    // Writes every byte at the end of what was written; throws Error "Stream
    // write error", or the named failure, when the system takes fewer (a
    // full disk).
    void WriteAll(std::string_view bytes);
    // The bytes written so far.
    std::int64_t Size() const noexcept { return size_; }
    // Cuts the file back to its first `size` bytes, so that a write that
    // failed half-way leaves nothing behind; false when that fails.
    bool CutTo(std::int64_t size) noexcept;
    // Closes the file; throws Error as WriteAll when the system reports that
    // written bytes were lost.
    void Close();

private:
    OutputFile(FileHandle handle, FileFaults* faults, FailureWords words, const std::string& path,
               std::int64_t size = 0);
    // How many of `count` bytes the next write may put, by the faults.
    std::size_t WritableBytes(std::size_t count) const noexcept;
    // The error of a write that failed with the system's `code`.
    Error WriteFailure(int code) const;

    FileHandle handle_;
    std::int64_t size_ = 0;
    FileFaults* faults_ = nullptr;
    bool underWriteFault_ = false;
    FailureWords words_ = FailureWords::Brief;
    std::string path_;
};

}  // namespace qb
