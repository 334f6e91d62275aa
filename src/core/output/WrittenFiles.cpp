// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/WrittenFiles.h"

#include <algorithm>

#include "common/Error.h"
#include "files/FileLayer.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "output/ConversionRecord.h"

namespace qb {
namespace {

// A plain range comparison: a byte of a non-ASCII character in a name is never a digit, whatever
// the locale.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What comes after "<n>": the rest of the name.
std::string_view AfterNumber(std::string_view name) {
    std::size_t digits = 0;
    while (digits < name.size() && IsDigit(name[digits])) ++digits;
    // "?" matches no suffix that IsWrittenMessageFile accepts, so a bare ".eml" without a number
    // is not taken for a message file; "12.eml" gives ".eml".
    return digits == 0 ? std::string_view("?") : name.substr(digits);
}

// Call it directly after the failed removal, since another system call in between could replace
// the last error.
Error RemoveFailure(const std::string& path) {
    return Error("Unable to remove \"" + path + "\": " + SystemErrorText(LastSystemError()));
}

void RemoveMessageFiles(const std::string& folder, FileSystem& files) {
    const auto entries = ListDirectory(folder);
    // A folder that cannot be listed is passed over without an error.
    if (!entries) return;
    for (const DirectoryEntry& entry : *entries) {
        if (entry.directory || !IsWrittenMessageFile(entry.name)) continue;
        const std::string path = WithTrailingSeparator(folder) + entry.name;
        // The first failure ends the removal: files already removed stay removed, the later ones
        // remain.
        if (!files.Remove(path)) throw RemoveFailure(path);
    }
}

// Removes the folder when it holds nothing; leaves it when it holds more.
void RemoveIfEmpty(const std::string& folder, FileSystem& files) {
    const auto entries = ListDirectory(folder);
    if (entries && entries->empty() && !files.RemoveDirectoryLevel(folder)) throw RemoveFailure(folder);
}

// The path below the destination with the system's separator between its
// levels.
std::string NativePath(const std::string& destination, std::string path) {
    std::replace(path.begin(), path.end(), '/', kDirectorySeparator);
    return destination + path;
}

}  // namespace

bool IsWrittenMessageFile(std::string_view name) {
    const std::string_view rest = AfterNumber(name);
    // The whole rest must match, so "12.eml.bak" stays.
    if (rest == ".eml" || rest == ".eml.writing") return true;
    constexpr std::string_view kMaildir = ".quillbridge";
    if (rest.substr(0, kMaildir.size()) != kMaildir) return false;
    // Flags after ":" or "!", Dovecot's fields after ",", a process after ".".
    const std::string_view tail = rest.substr(kMaildir.size());
    // "7.quillbridge:2,S" passes with the tail ":2,S", while "7.quillbridgeX" does not.
    return tail.empty() || tail[0] == ':' || tail[0] == '!' || tail[0] == ',' || tail[0] == '.';
}

void RemoveWrittenFiles(const std::string& folder, FileSystem& files, bool removeEmptyFolder) {
    if (!files.DirectoryExists(folder)) return;
    RemoveMessageFiles(folder, files);
    for (const char* part : {"cur", "new", "tmp"}) {
        const std::string maildir = WithTrailingSeparator(folder) + part;
        if (!files.DirectoryExists(maildir)) continue;
        RemoveMessageFiles(maildir, files);
        RemoveIfEmpty(maildir, files);
    }
    // Comes last, because a Maildir folder still inside would keep `folder` from being empty.
    if (removeEmptyFolder) RemoveIfEmpty(folder, files);
}

void RemoveWrittenEntry(const std::string& destination, const WrittenEntry& entry, FileSystem& files) {
    const std::string path = NativePath(destination, entry.path);
    if (entry.kind == WrittenEntry::Kind::Folder) return RemoveWrittenFiles(path, files, true);
    // A recorded file that is already gone counts as removed, so a removal that broke off can be
    // repeated.
    if (files.FileExists(path) && !files.Remove(path)) throw RemoveFailure(path);
}

}  // namespace qb
