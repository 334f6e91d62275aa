// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace qb::imap {

// The journal's file: opened for reading what it holds and appending to it,
// held by this process alone (a second run with the same journal is told
// so), closed with the object. Lines are appended whole with one write each,
// so a process killed in the middle leaves at most its last line cut short,
// which Open cuts off. The core's file layer writes whole files only; this is
// its append-only counterpart.
class JournalFile {
public:
    // Opens the file at `path`, made when missing; its bytes up to the last
    // line end in `content`. Throws Error when it cannot be opened or another
    // process holds it.
    JournalFile(const std::string& path, std::string& content);
    ~JournalFile();
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    // Appends the bytes; throws Error "Stream write error" when the system
    // takes fewer.
    void Append(std::string_view bytes);
    // Hands what was appended to the disk.
    void Sync() noexcept;

private:
#ifdef _WIN32
    void* handle_ = nullptr;  // a HANDLE
#else
    int fd_ = -1;
#endif
    std::string path_;
};

}  // namespace qb::imap
