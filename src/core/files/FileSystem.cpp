// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileSystem.h"

#include "common/Error.h"
#include "files/PathNames.h"

namespace qb {

bool FileSystem::DirectoryExists(const std::string& path) const { return qb::DirectoryExists(path); }

bool FileSystem::FileExists(const std::string& path) const { return qb::FileExists(path); }

bool FileSystem::CreateDirectoryLevel(const std::string& path) const {
    return qb::CreateDirectoryLevel(path);
}

InputFile FileSystem::OpenForReading(const std::string& path) {
    return InputFile(path, &faults_, shareReads_);
}

std::optional<OutputFile> FileSystem::CreateForWriting(const std::string& path) {
    return OutputFile::Create(path, &faults_);
}

std::optional<OutputFile> FileSystem::OpenForAppending(const std::string& path) {
    return OutputFile::Append(path, &faults_);
}

bool FileSystem::Rename(const std::string& from, const std::string& to) const { return RenameFile(from, to); }

bool FileSystem::Remove(const std::string& path) const { return RemoveFile(path); }

bool FileSystem::Hide(const std::string& path) const { return HideFile(path); }

void FileSystem::WriteWhole(const std::string& temporary, const std::string& path, std::string_view bytes) {
    WriteWhole(temporary, path, [bytes](OutputFile& file) { file.WriteAll(bytes); });
}

void FileSystem::WriteWhole(const std::string& temporary, const std::string& path,
                            const std::function<void(OutputFile&)>& write) {
    std::optional<OutputFile> file = CreateForWriting(temporary);
    if (!file) throw Error("Unable to create file \"" + temporary + "\"");
    try {
        write(*file);
        file->Close();
    } catch (...) {
        file.reset();
        Remove(temporary);
        throw;
    }
    if (!Rename(temporary, path)) {
        Remove(temporary);
        throw Error("Unable to create file \"" + path + "\"");
    }
}

}  // namespace qb
