// SPDX-License-Identifier: GPL-3.0-or-later
// What the file layer does alike on every system: the injected faults, the
// whole-file read and the making of a folder with its parents.
#include "files/FileLayer.h"

#include "files/FaultBudget.h"

namespace qb {
namespace {

#ifdef _WIN32
constexpr const char* kSeparators = "\\/";
#else
constexpr const char* kSeparators = "/";
#endif

bool IsSeparator(char c) { return std::string_view(kSeparators).find(c) != std::string_view::npos; }

}  // namespace

OutputFile::OutputFile(FileHandle handle, FileFaults* faults, FailureWords words, const std::string& path,
                       std::int64_t size)
    : handle_(std::move(handle)), size_(size), faults_(faults), words_(words), path_(path) {
    if (faults_ && faults_->writeFault) {
        underWriteFault_ = path.find(faults_->writeFault->pathPart) != std::string::npos;
    }
}

std::size_t OutputFile::WritableBytes(std::size_t count) const noexcept {
    if (!faults_) return count;
    if (underWriteFault_) {
        const std::int64_t left = faults_->writeFault->bytesBeforeFailure - size_;
        if (left <= 0) return 0;
        count = std::min<std::size_t>(count, static_cast<std::size_t>(left));
    }
    return TakeFromBudget(faults_->writableBytes, count);
}

Error OutputFile::WriteFailure(int code) const {
    if (words_ == FailureWords::Brief) return Error("Stream write error");
    return Error("Unable to write \"" + path_ + "\": " + SystemErrorText(code));
}

std::string ReadWholeFile(const std::string& path) {
    InputFile file(path);
    std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
    if (!bytes.empty()) file.ReadExact(bytes.data(), bytes.size());
    return bytes;
}

namespace {

std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
    return path;
}

// A resolved path as people write it: on Windows without the "\\?\" that
// the system puts before a final path.
std::string Readable(std::string path) {
#ifdef _WIN32
    if (path.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + path.substr(8);
    if (path.rfind("\\\\?\\", 0) == 0) return path.substr(4);
#endif
    return path;
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
    std::string existing = WithoutTrailingSeparators(path);
    std::string rest;
    while (!existing.empty()) {
        if (std::optional<std::string> resolved = ResolvedPath(existing)) {
            return Readable(WithoutTrailingSeparators(*resolved)) + rest;
        }
        const std::size_t separator = existing.find_last_of(kSeparators);
        if (separator == std::string::npos) break;
        rest = std::string(1, kSeparators[0]) + existing.substr(separator + 1) + rest;
        existing = existing.substr(0, separator);
    }
    // A relative path none of whose levels exists lies in the current folder.
    if (std::optional<std::string> here = ResolvedPath(".")) {
        return Readable(WithoutTrailingSeparators(*here)) + kSeparators[0] + WithoutTrailingSeparators(path);
    }
    return path;
}

bool CreateDirectoryPath(const std::string& path) {
    if (path.empty() || DirectoryExists(path)) return !path.empty();
    // The parent first: everything before the last separator that is not
    // the path's end.
    std::string trimmed = path;
    while (trimmed.size() > 1 && IsSeparator(trimmed.back())) trimmed.pop_back();
    const std::size_t last = trimmed.find_last_of(kSeparators);
    if (last != std::string::npos && last > 0) {
        const std::string parent = trimmed.substr(0, last);
        if (!DirectoryExists(parent) && !CreateDirectoryPath(parent)) return false;
    }
    return CreateDirectoryLevel(trimmed) || DirectoryExists(trimmed);
}

}  // namespace qb
