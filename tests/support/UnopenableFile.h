// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

namespace qb::test {

class FileHeldElsewhere;

// For as long as it lives, something at `path` that exists and is no
// directory but that nobody can open as a file, a trap for code that must
// not touch it: a Unix socket on POSIX (left behind), on Windows a file that
// another process holds open without sharing. made() is false where neither
// can be had.
class UnopenableFile {
public:
    explicit UnopenableFile(const std::string& path);
    ~UnopenableFile();
    UnopenableFile(const UnopenableFile&) = delete;
    UnopenableFile& operator=(const UnopenableFile&) = delete;

    bool made() const { return made_; }

private:
    bool made_ = false;
    std::unique_ptr<FileHeldElsewhere> holder_;
};

}  // namespace qb::test
