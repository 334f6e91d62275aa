// SPDX-License-Identifier: GPL-3.0-or-later
#include "imap/JournalFile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "common/Error.h"
#include "files/FileLayer.h"

namespace qb::imap {
namespace {

// The content up to and with its last line end: a line cut short by a
// process killed in the middle of writing it is no record.
std::size_t WholeLines(const std::string& content) {
    const std::size_t lastEnd = content.rfind('\n');
    return lastEnd == std::string::npos ? 0 : lastEnd + 1;
}

}  // namespace

#ifdef _WIN32

JournalFile::JournalFile(const std::string& path, std::string& content) : path_(path) {
    const std::optional<std::wstring> wide = WidePath(path);
    if (!wide) throw Error("Unable to open file \"" + path + "\"");
    // No sharing: a second run with the same journal cannot open it.
    HANDLE handle = CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_SHARING_VIOLATION) {
            throw Error("The journal \"" + path + "\" is in use by another run");
        }
        throw Error("Unable to open file \"" + path + "\"");
    }
    handle_ = handle;
    content.clear();
    char buffer[64 * 1024];
    DWORD read = 0;
    while (ReadFile(handle, buffer, sizeof buffer, &read, nullptr) && read > 0) content.append(buffer, read);
    content.resize(WholeLines(content));
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(content.size());
    if (!SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
        CloseHandle(handle);
        throw Error("Unable to open file \"" + path + "\"");
    }
}

JournalFile::~JournalFile() {
    if (handle_ != nullptr) CloseHandle(handle_);
}

void JournalFile::Append(std::string_view bytes) {
    DWORD written = 0;
    if (!WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size()) {
        throw Error("Stream write error");
    }
}

void JournalFile::Sync() noexcept { FlushFileBuffers(handle_); }

#else

JournalFile::JournalFile(const std::string& path, std::string& content) : path_(path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw Error("Unable to open file \"" + path + "\"");
    fd_ = fd;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        throw Error("The journal \"" + path + "\" is in use by another run");
    }
    content.clear();
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t read = ::read(fd, buffer, sizeof buffer);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) {
            ::close(fd);
            throw Error("Unable to open file \"" + path + "\"");
        }
        if (read == 0) break;
        content.append(buffer, static_cast<std::size_t>(read));
    }
    content.resize(WholeLines(content));
    if (::ftruncate(fd, static_cast<off_t>(content.size())) != 0 ||
        ::lseek(fd, static_cast<off_t>(content.size()), SEEK_SET) < 0) {
        ::close(fd);
        throw Error("Unable to open file \"" + path + "\"");
    }
}

JournalFile::~JournalFile() {
    if (fd_ >= 0) ::close(fd_);
}

void JournalFile::Append(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw Error("Stream write error");
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void JournalFile::Sync() noexcept { ::fdatasync(fd_); }

#endif

}  // namespace qb::imap
