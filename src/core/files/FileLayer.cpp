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

OutputFile::OutputFile(FileHandle handle, FileFaults* faults, const std::string& path, std::int64_t size)
    : handle_(std::move(handle)), size_(size), faults_(faults) {
    if (faults_ && faults_->writeFault) {
        const std::string& suffix = faults_->writeFault->pathSuffix;
        underWriteFault_ = path.size() >= suffix.size() &&
                           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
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

std::string ReadWholeFile(const std::string& path) {
    InputFile file(path);
    std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
    if (!bytes.empty()) file.ReadExact(bytes.data(), bytes.size());
    return bytes;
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
