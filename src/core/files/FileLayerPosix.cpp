// SPDX-License-Identifier: GPL-3.0-or-later
#include <dirent.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/Error.h"
#include "files/FaultBudget.h"
#include "files/FileLayer.h"

namespace qb {
namespace {

// Carries out the program's file, folder, console and process calls on POSIX systems. The free
// functions wrap one question or action each and report failure as false or an empty optional.
// Locked and output files come from factory functions that hand over an open handle or nothing,
// while an input file throws when it cannot be opened; once open, failed reads and writes throw.
// Reads and writes loop until the whole request is done, since the system may take it in parts,
// and the input and output files keep their own position or size in step with each part.
bool StatPath(const std::string& path, struct stat& info) { return ::stat(path.c_str(), &info) == 0; }

Error OpenError(const std::string& path) { return Error("Unable to open file \"" + path + "\""); }

}  // namespace

void DescriptorCloser::operator()(Descriptor descriptor) const noexcept { ::close(descriptor.get()); }

// Follows symbolic links, so a link to a folder counts as a folder and a dangling link as nothing.
bool DirectoryExists(const std::string& path) {
    struct stat info {};
    return StatPath(path, info) && S_ISDIR(info.st_mode);
}

// Everything that is there and not a folder counts, a pipe or device included.
bool FileExists(const std::string& path) {
    struct stat info {};
    return StatPath(path, info) && !S_ISDIR(info.st_mode);
}

// Makes the last level only: it fails when the parent is missing or the name is already taken. The
// umask narrows the 0777.
bool CreateDirectoryLevel(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

// Asks the file system under the path, or under its nearest ancestor that answers, so a file not
// made yet can be asked about.
bool LiesInMemory(const std::string& path) {
#ifdef __linux__
    constexpr unsigned long kTmpfsMagic = 0x01021994;
    constexpr unsigned long kRamfsMagic = 0x858458f6;
    std::string folder = AbsolutePath(path);
    for (;;) {
        struct statfs info {};
        if (::statfs(folder.c_str(), &info) == 0) {
            const auto type = static_cast<unsigned long>(info.f_type);
            return type == kTmpfsMagic || type == kRamfsMagic;
        }
        // Climbs one level. With "/dev/shm/a/b" and no "a" there, the loop tries "/dev/shm/a/b",
        // then "/dev/shm/a", then "/dev/shm", whose type decides.
        const std::size_t separator = folder.find_last_of('/');
        if (separator == std::string::npos || folder == "/") return false;
        // A separator at 0 means the parent is the root: "/x" becomes "/", not an empty string.
        // The check above then ends the loop if even the root gives no answer.
        folder = separator == 0 ? "/" : folder.substr(0, separator);
    }
#else
    (void)path;
    return false;
#endif
}

// Uses lstat, which looks at the link itself, so a link gives false whether or not its target
// exists.
bool ExistsNotAsLink(const std::string& path) {
    struct stat own {};
    return ::lstat(path.c_str(), &own) == 0 && !S_ISLNK(own.st_mode);
}

bool RemoveDirectoryLevel(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

// A file already at the new name is replaced in one step. Both names must be on the same file
// system, or the rename fails.
bool RenameFile(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// There is no hidden attribute to set here as on Windows, so this counts as done.
bool HideFile(const std::string&) { return true; }

std::optional<std::string> ResolvedPath(const std::string& path) {
    // Given a null buffer, realpath allocates the result with malloc, so it must go back through
    // free, not delete.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& path) {
    struct Closer {
        void operator()(DIR* directory) const noexcept { ::closedir(directory); }
    };
    const std::unique_ptr<DIR, Closer> directory(::opendir(path.c_str()));
    if (!directory) return std::nullopt;
    std::vector<DirectoryEntry> entries;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string full = path + "/" + name;
        struct stat own {};
        // lstat sees the link and DirectoryExists follows it, so a link to a folder is listed as
        // both folder and link. An entry that vanishes in between is listed as neither.
        const bool link = ::lstat(full.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
        entries.push_back({name, DirectoryExists(full), link});
    }
    return entries;
}

std::vector<std::string> DriveRoots() { return {}; }

// A variable that is set but empty gives an empty string; only an unset one gives no value.
std::optional<std::string> EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> ReadLineWithoutEcho(const std::string& prompt) {
    // Talks to the terminal itself, so prompt and answer work even when standard input or output
    // is redirected. Without a terminal there is no value.
    const FileHandle tty(Descriptor(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY)));
    if (!tty) return std::nullopt;
    const int fd = tty.get().get();
    termios saved{};
    if (::tcgetattr(fd, &saved) != 0) return std::nullopt;
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // Line mode lets the terminal handle backspace and hand over the line only at Enter.
    quiet.c_lflag |= ICANON;
    [[maybe_unused]] ssize_t ignored = ::write(fd, prompt.data(), prompt.size());
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    ::tcsetattr(fd, TCSAFLUSH, &saved);
    // The user's Enter was not echoed, so the cursor is moved to the next line here.
    ignored = ::write(fd, "\n", 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The lock belongs to this opening of the file and lasts until the handle is closed. A second Open
// of the same file, even in this process, reports InUse rather than waiting.
std::optional<LockedFile> LockedFile::Open(const std::string& path, Opening& how) {
    FileHandle handle(Descriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)));
    how = Opening::Failed;
    if (!handle) return std::nullopt;
    // An advisory lock: the other runs of this program ask for it too.
    if (::flock(handle.get().get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) how = Opening::InUse;
        return std::nullopt;
    }
    how = Opening::Opened;
    return LockedFile(std::move(handle));
}

std::string LockedFile::ReadAll() {
    const int fd = handle_.get().get();
    // Reading starts at the beginning wherever earlier calls left the offset, and ends at the end
    // of the file, where a following Append goes on.
    if (::lseek(fd, 0, SEEK_SET) < 0) throw Error("Stream read error");
    std::string content;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw Error("Stream read error");
        if (got == 0) return content;
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

bool LockedFile::CutTo(std::int64_t size) noexcept {
    const int fd = handle_.get().get();
    // ftruncate leaves the offset alone. Cutting 100 bytes to 40 without the seek would let the
    // next write land at 100 and fill the gap with zeros.
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
           ::lseek(fd, static_cast<off_t>(size), SEEK_SET) >= 0;
}

void LockedFile::Append(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(handle_.get().get(), bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw Error("Stream write error");
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

// Waits until the data, and the metadata needed to read it back such as the size, is on the
// device.
void LockedFile::Sync() noexcept { ::fdatasync(handle_.get().get()); }

void LimitMemoryArenas(int arenas) noexcept {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, arenas);
#else
    (void)arenas;
#endif
}

void ReturnFreeMemory() noexcept {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

long CurrentProcessId() noexcept { return static_cast<long>(::getpid()); }

// Must be called straight after the failed call, as later system calls may overwrite errno.
int LastSystemError() noexcept { return errno; }

std::string SystemErrorText(int code) {
    char buffer[256];
    // The GNU strerror_r returns its text, which need not be in the buffer;
    // the POSIX one fills the buffer.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    return ::strerror_r(code, buffer, sizeof buffer);
#else
    if (::strerror_r(code, buffer, sizeof buffer) != 0) return "error " + std::to_string(code);
    return buffer;
#endif
}

bool ProcessIsRunning(long processId) noexcept {
    // kill takes 0 and negative numbers as process groups, so these must not reach it.
    if (processId <= 0) return false;
    // Signal 0 only asks; EPERM means the process is there but another user's.
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

std::optional<std::string> SymbolicLinkTarget(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return std::nullopt;
    // Some links, such as those in /proc, report size 0 and get a 256-byte buffer; a target of 11
    // bytes gets 12.
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return std::nullopt;
    // readlink writes no terminating zero and returns the length, so the string is cut to that.
    target.resize(static_cast<std::size_t>(length));
    return target;
}

std::optional<std::int64_t> FileSize(const std::string& path) {
    struct stat info {};
    if (!StatPath(path, info) || S_ISDIR(info.st_mode)) return std::nullopt;
    return static_cast<std::int64_t>(info.st_size);
}

// A write lock needs a descriptor open for writing, hence O_WRONLY though nothing is written.
std::optional<HeldLockFile> HeldLockFile::Take(const std::string& path, Taking& how) {
    how = Taking::Failed;
    FileHandle handle(Descriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666)));
    if (!handle) return std::nullopt;
    // Start and length stay 0, which for fcntl means from the first byte to the end, however far
    // the file grows.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(handle.get().get(), F_SETLK, &whole) != 0) {
        // POSIX allows either code for a lock held by another process.
        if (errno == EACCES || errno == EAGAIN) how = Taking::InUse;
        return std::nullopt;
    }
    how = Taking::Taken;
    return HeldLockFile(std::move(handle));
}

InputFile::InputFile(const std::string& path, FileFaults* faults, bool) : faults_(faults) {
    // Without O_NONBLOCK a named pipe where a file should be would hold the
    // open until some other program writes to it; regular files ignore it.
    handle_.reset(Descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)));
    if (!handle_) throw OpenError(path);
    struct stat info {};
    // A folder can be opened read-only, so it has to be turned away here.
    if (::fstat(handle_.get().get(), &info) != 0 || S_ISDIR(info.st_mode)) throw OpenError(path);
    size_ = static_cast<std::int64_t>(info.st_size);
}

std::int64_t InputFile::CurrentSize() const {
    struct stat info {};
    if (::fstat(handle_.get().get(), &info) != 0) throw Error("Stream read error");
    return static_cast<std::int64_t>(info.st_size);
}

// Returns 0 or the system's error code; on failure position_ keeps its old value.
int InputFile::SetPosition(std::int64_t position) noexcept {
    const off_t reached = ::lseek(handle_.get().get(), static_cast<off_t>(position), SEEK_SET);
    if (reached < 0) return errno;
    position_ = static_cast<std::int64_t>(reached);
    return 0;
}

// Delivers exactly count bytes or throws, also when the file ends early. Bytes read before the
// throw have already moved position_.
void InputFile::ReadExact(char* buffer, std::size_t count) {
    while (count > 0) {
        // With faults set, the read budget limits each piece, and a spent budget fails like a real
        // read error.
        const std::size_t allowed = faults_ ? TakeFromBudget(faults_->readableBytes, count) : count;
        if (allowed == 0) throw Error("Stream read error");
        const ssize_t got = ::read(handle_.get().get(), buffer, allowed);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw Error("Stream read error");
        buffer += got;
        count -= static_cast<std::size_t>(got);
        position_ += got;
    }
}

std::optional<OutputFile> OutputFile::Create(const std::string& path, FileFaults* faults,
                                             FailureWords words) {
    FileHandle handle(Descriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)));
    if (!handle) return std::nullopt;
    return OutputFile(std::move(handle), faults, words, path);
}

std::optional<OutputFile> OutputFile::Append(const std::string& path, FileFaults* faults,
                                             FailureWords words) {
    FileHandle handle(Descriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666)));
    if (!handle) return std::nullopt;
    // The end found here is both where writing starts and the size the object begins with.
    const off_t end = ::lseek(handle.get().get(), 0, SEEK_END);
    if (end < 0) return std::nullopt;
    return OutputFile(std::move(handle), faults, words, path, static_cast<std::int64_t>(end));
}

void OutputFile::WriteAll(std::string_view bytes) {
    // One call writes the whole content; the loop only matters for what the
    // system takes in parts (more than about 2 GiB, or a signal).
    while (!bytes.empty()) {
        const std::size_t allowed = WritableBytes(bytes.size());
        if (allowed == 0) throw WriteFailure(ENOSPC);
        const ssize_t put = ::write(handle_.get().get(), bytes.data(), allowed);
        if (put < 0 && errno == EINTR) continue;
        // A regular file that takes no byte at all is full.
        if (put <= 0) throw WriteFailure(put < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(put));
        // Counted piece by piece, so after a failure size_ still tells how much was written.
        size_ += put;
    }
}

bool OutputFile::CutTo(std::int64_t size) noexcept {
    if (::ftruncate(handle_.get().get(), static_cast<off_t>(size)) != 0) return false;
    if (::lseek(handle_.get().get(), static_cast<off_t>(size), SEEK_SET) < 0) return false;
    // Changed only after both calls succeed.
    size_ = size;
    return true;
}

void OutputFile::Close() {
    if (!handle_) return;
    // Released before closing, so that a throw below cannot lead to a second close of the same
    // number; calling Close again does nothing.
    const int fd = handle_.release().get();
    const bool closed = ::close(fd) == 0 || errno == EINTR;
    if (!closed) throw WriteFailure(errno);
    // The simulated failure comes after the real close, so no descriptor is left open.
    if (faults_ && faults_->closeFails) throw WriteFailure(EIO);
}

}  // namespace qb
