// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "files/FileFaults.h"
#include "files/FileLayer.h"
#include "common/Error.h"

namespace qb {
namespace {

bool StatPath(const std::string& path, struct stat& info) { return ::stat(path.c_str(), &info) == 0; }

void CloseQuietly(int fd) noexcept {
    if (fd >= 0) ::close(fd);
}

Error OpenError(const std::string& path) { return Error("Unable to open file \"" + path + "\""); }

// How many of `count` bytes the next read may ask for; 0 when an injected
// read fault is due.
std::size_t ReadableBytes(std::size_t count) noexcept {
    const auto& budget = InjectedFileFaults().readableBytes;
    if (!budget) return count;
    return static_cast<std::size_t>(std::min<std::int64_t>(*budget, static_cast<std::int64_t>(count)));
}

void SpendReadableBytes(ssize_t got) noexcept {
    auto& budget = InjectedFileFaults().readableBytes;
    if (budget && got > 0) *budget -= got;
}

}  // namespace

bool DirectoryExists(const std::string& path) {
    struct stat info {};
    return StatPath(path, info) && S_ISDIR(info.st_mode);
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return StatPath(path, info) && !S_ISDIR(info.st_mode);
}

bool CreateDirectoryLevel(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

InputFile::InputFile(const std::string& path) {
    // Without O_NONBLOCK a named pipe where a file should be would hold the
    // open until some other program writes to it; regular files ignore it.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) throw OpenError(path);
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
        CloseQuietly(std::exchange(fd_, -1));
        throw OpenError(path);
    }
}

InputFile::~InputFile() { CloseQuietly(fd_); }

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), position_(other.position_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        CloseQuietly(fd_);
        fd_ = std::exchange(other.fd_, -1);
        position_ = other.position_;
    }
    return *this;
}

std::int64_t InputFile::Size() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) throw Error("Stream read error");
    return static_cast<std::int64_t>(info.st_size);
}

int InputFile::SetPosition(std::int64_t position) noexcept {
    const off_t reached = ::lseek(fd_, static_cast<off_t>(position), SEEK_SET);
    if (reached < 0) return errno;
    position_ = static_cast<std::int64_t>(reached);
    return 0;
}

void InputFile::ReadExact(char* buffer, std::size_t count) {
    while (count > 0) {
        const std::size_t allowed = ReadableBytes(count);
        if (allowed == 0) throw Error("Stream read error");
        const ssize_t got = ::read(fd_, buffer, allowed);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw Error("Stream read error");
        SpendReadableBytes(got);
        buffer += got;
        count -= static_cast<std::size_t>(got);
        position_ += got;
    }
}

std::optional<OutputFile> OutputFile::Create(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::nullopt;
    return OutputFile(fd);
}

OutputFile::~OutputFile() { CloseQuietly(fd_); }

OutputFile::OutputFile(OutputFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        CloseQuietly(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void OutputFile::WriteAll(std::string_view bytes) {
    // One call writes the whole content; the loop only matters for what the
    // system takes in parts (more than about 2 GiB, or a signal).
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) throw Error("Stream write error");
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

void OutputFile::Close() {
    const int fd = std::exchange(fd_, -1);
    if (fd < 0) return;
    const bool closed = ::close(fd) == 0 || errno == EINTR;
    if (!closed || InjectedFileFaults().closeFails) throw Error("Stream write error");
}

}  // namespace qb
