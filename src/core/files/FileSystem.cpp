// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileSystem.h"

#include "common/Error.h"
#include "files/PathNames.h"

namespace qb {

// Passes path operations to the free functions of the file layer, and hands the files it opens a
// pointer to this object's faults with its sharing or wording setting. Results that are bool or
// optional leave a failure to the caller, while Create, OpenForAppending and PutInPlace turn it
// into the Error that CreateFailure words. A whole-file write goes through a temporary file,
// closed before it is renamed into place.
bool FileSystem::DirectoryExists(const std::string& path) const { return qb::DirectoryExists(path); }

bool FileSystem::FileExists(const std::string& path) const { return qb::FileExists(path); }

std::optional<std::int64_t> FileSystem::FileSize(const std::string& path) const {
    const std::optional<std::int64_t> size = qb::FileSize(path);
    if (!size) return size;
    // The injected growth is taken off: with 10 set, a file of 100 bytes is reported as 90, as if
    // ten had come after the look.
    return *size - faults_.grownSinceLooked.load();
}

bool FileSystem::CreateDirectoryLevel(const std::string& path) const {
    return qb::CreateDirectoryLevel(path);
}

bool FileSystem::RemoveDirectoryLevel(const std::string& path) const {
    return qb::RemoveDirectoryLevel(path);
}

InputFile FileSystem::OpenForReading(const std::string& path) {
    return InputFile(path, &faults_, shareReads_);
}

std::optional<OutputFile> FileSystem::CreateForWriting(const std::string& path) {
    return OutputFile::Create(path, &faults_, words_);
}

OutputFile FileSystem::Create(const std::string& path) {
    std::optional<OutputFile> file = CreateForWriting(path);
    if (!file) throw CreateFailure(path, LastSystemError());
    return std::move(*file);
}

OutputFile FileSystem::OpenForAppending(const std::string& path) {
    std::optional<OutputFile> file = OutputFile::Append(path, &faults_, words_);
    if (!file) throw CreateFailure(path, LastSystemError());
    return std::move(*file);
}

Error FileSystem::CreateFailure(const std::string& path, int code) const {
    std::string text = "Unable to create file \"" + path + "\"";
    if (words_ == FailureWords::Named) text += ": " + SystemErrorText(code);
    return Error(std::move(text));
}

bool FileSystem::Rename(const std::string& from, const std::string& to) const { return RenameFile(from, to); }

bool FileSystem::Remove(const std::string& path) const { return RemoveFile(path); }

bool FileSystem::Hide(const std::string& path) const { return HideFile(path); }

void FileSystem::WriteWhole(const std::string& temporary, const std::string& path, std::string_view bytes) {
    WriteWhole(temporary, path, [bytes](OutputFile& file) { file.WriteAll(bytes); });
}

void FileSystem::WriteWhole(const std::string& temporary, const std::string& path,
                            const std::function<void(OutputFile&)>& write) {
    WriteTemporary(temporary, write);
    PutInPlace(temporary, path);
}

void FileSystem::WriteTemporary(const std::string& temporary, const std::function<void(OutputFile&)>& write) {
    std::optional<OutputFile> file = Create(temporary);
    // Create stands before the try, so when it fails, a file already at the temporary name is not
    // removed.
    try {
        write(*file);
        file->Close();
    } catch (...) {
        // The file is let go before its removal, since Windows may refuse to delete a file that is
        // still open.
        file.reset();
        Remove(temporary);
        throw;
    }
}

void FileSystem::PutInPlace(const std::string& temporary, const std::string& path) {
    if (Rename(temporary, path)) return;
    // Read before Remove, whose own system calls could replace the code of the failed rename.
    const int code = LastSystemError();
    Remove(temporary);
    throw CreateFailure(path, code);
}

}  // namespace qb
