// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

class FileSystem;

// What this program wrote into a folder of a Thunderbird profile, kept in a
// small hidden file in the folder's ".sbd" directory (Thunderbird passes over
// names that begin with "."), so that a later run can tell its own folders
// from anything else there and replace only those: no record, a new
// conversion; a record of the same source, a rerun, which may replace the
// folders it lists; anything else, someone else's.
//
// The file `.quillbridge-conversion` (kFileName) holds lines of UTF-8 text:
//
//   quillbridge-conversion 1
//   source <the store, or the folder of stores, converted: a full path>
//   wrote <bytes, or - when not known> <a folder below the top, its names joined by "/">
//
// "\" and line ends in a name are written "\\", "\n" and "\r"; every other
// byte stands as it is. The sizes let a rerun see that Thunderbird changed
// an mbox since (messages moved into it).
class ThunderbirdRecord {
public:
    static constexpr const char* kFileName = ".quillbridge-conversion";

    struct Entry {
        std::string path;
        std::optional<std::int64_t> bytes;
    };

    explicit ThunderbirdRecord(std::string source) : source_(std::move(source)) {}

    // The record in `directory`; nothing when there is none. Throws Error
    // "Unable to open file ..." or, for a file that is no record, Error
    // naming it.
    static std::optional<ThunderbirdRecord> Read(const std::string& directory, FileSystem& files);
    // How a record names the store (or folder of stores) at `path`: its full
    // path with every link followed, so that one store named in two ways is
    // one source; the path as given when it does not resolve.
    static std::string SourceOf(const std::string& path);

    const std::string& Source() const noexcept { return source_; }
    const std::vector<Entry>& Entries() const noexcept { return entries_; }
    // The entry of `path`, when there is one.
    const Entry* Find(std::string_view path) const;
    // Adds the entry of `path`, or sets the size of the one there.
    void Set(const std::string& path, std::optional<std::int64_t> bytes = std::nullopt);
    void Remove(std::string_view path);

    // Writes the record into `directory` whole (a temporary file renamed into
    // place), so that no reader finds half a record. Throws Error "Unable to
    // create file ..." or "Stream write error".
    void Write(const std::string& directory, FileSystem& files) const;

private:
    std::string source_;
    std::vector<Entry> entries_;
};

}  // namespace qb
