// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "files/FileLayer.h"

namespace qb::imap {

// The journal's file: opened for reading what it holds and appending to it,
// held by this process alone (a second run with the same journal is told
// so), closed with the object. Lines are appended whole with one write each,
// so a process killed in the middle leaves at most its last line cut short,
// which opening cuts off.
class JournalFile {
public:
    // Opens the file at `path`, made when missing; its bytes up to the last
    // line end in `content`. Throws Error when it cannot be opened or another
    // process holds it.
    JournalFile(const std::string& path, std::string& content);

    // Appends the bytes; throws Error "Stream write error" when the system
    // takes fewer.
    void Append(std::string_view bytes);
    // Hands what was appended to the disk.
    void Sync() noexcept;

private:
    LockedFile file_;
};

}  // namespace qb::imap
