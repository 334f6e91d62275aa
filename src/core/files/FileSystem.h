// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "files/FileFaults.h"
#include "files/FileLayer.h"

namespace qb {

// The file system as one run sees it: every file a run opens, creates or
// removes goes through the object given to it, so that a test can inject
// faults into one run without touching any other. Safe to use from several
// threads at once.
class FileSystem {
public:
    bool DirectoryExists(const std::string& path) const;
    // Something that is not a directory exists at the path.
    bool FileExists(const std::string& path) const;
    // The size of the file at `path`, in the one look that FileExists takes;
    // nothing when there is none, or it is a directory.
    std::optional<std::int64_t> FileSize(const std::string& path) const;
    // Creates one directory level; false when that fails.
    bool CreateDirectoryLevel(const std::string& path) const;
    // Removes an empty directory; false when that fails.
    bool RemoveDirectoryLevel(const std::string& path) const;
    // Throws Error "Unable to open file "<path>"" when the file is missing,
    // is a directory or cannot be opened. Never creates anything.
    InputFile OpenForReading(const std::string& path);
    // Created, or emptied when it exists; nothing when that fails.
    std::optional<OutputFile> CreateForWriting(const std::string& path);
    // The same; throws Error "Unable to create file "<path>"" when it fails,
    // with the system's reason after it when failures are named.
    OutputFile Create(const std::string& path);
    // Open to write after what it holds, created when missing; throws as
    // Create.
    OutputFile OpenForAppending(const std::string& path);
    // Moves `from` to `to`, replacing a file there; false when that fails.
    bool Rename(const std::string& from, const std::string& to) const;
    // Removes a file; false when that fails.
    bool Remove(const std::string& path) const;
    // Marks the file hidden (Windows; a "." name hides it elsewhere); false
    // when that fails.
    bool Hide(const std::string& path) const;
    // Writes `bytes` into `temporary`, then renames it to `path`, so that a
    // reader never finds `path` half written; leaves nothing behind when it
    // fails. Throws Error "Unable to create file "<path>"" (naming the file
    // that could not be made) or the failed write's error.
    void WriteWhole(const std::string& temporary, const std::string& path, std::string_view bytes);
    // The same with the bytes that `write` writes into the file.
    void WriteWhole(const std::string& temporary, const std::string& path,
                    const std::function<void(OutputFile&)>& write);
    // The first half of that: the bytes `write` writes into `temporary`,
    // which is closed, and removed when that fails.
    void WriteTemporary(const std::string& temporary, const std::function<void(OutputFile&)>& write);
    // The second half: renames `temporary` to `path`, replacing a file there;
    // removes `temporary` and throws as Create when that fails.
    void PutInPlace(const std::string& temporary, const std::string& path);

    // Lets files opened for reading be opened by other readers meanwhile,
    // where files are otherwise opened without sharing (Windows): for worker
    // threads that may read one attachment at the same time.
    void ShareReads(bool share) noexcept { shareReads_ = share; }

    // How the failures of files written through it are worded: Brief, as
    // the window words them, unless a caller asks for the file and the
    // system's reason to be Named.
    void WordFailures(FailureWords words) noexcept { words_ = words; }
    // The error of a file at `path` that could not be made, with the
    // system's `code`.
    Error CreateFailure(const std::string& path, int code) const;

    // The faults this object injects into the files it opens (tests only).
    FileFaults& Faults() noexcept { return faults_; }

private:
    FileFaults faults_;
    bool shareReads_ = false;
    FailureWords words_ = FailureWords::Brief;
};

}  // namespace qb
