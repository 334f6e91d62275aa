// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/FormatFiles.h"

#include "files/FileSystem.h"
#include "files/PathNames.h"

namespace qb {

FormatFiles::FormatFiles(std::string outputDirectory, StoreLayout store, FileSystem& files, bool exact,
                         bool takeDigests)
    : outputDirectory_(std::move(outputDirectory)),
      store_(std::move(store)),
      files_(files),
      exact_(exact),
      takeDigests_(takeDigests) {}

PreparedMessage FormatFiles::Prepare(const OutgoingMessage& message, StoredMessage& stored) const {
    PreparedMessage prepared(message.text.view(), store_, files_);
    stored.mailbox = message.mailbox;
    stored.missingAttachments = prepared.MissingAttachments();
    stored.placeholderLines = prepared.PlaceholderLines();
    return prepared;
}

void FormatFiles::EnsureFolder(const std::string& folder) const {
    if (!files_.DirectoryExists(folder)) files_.CreateDirectoryLevel(folder);
}

void FormatFiles::RemoveStored(const StoredMessage& stored) const noexcept {
    if (!stored.temporary.empty()) {
        files_.Remove(stored.temporary);
    } else if (!stored.path.empty()) {
        files_.Remove(stored.path);
    }
}

void FormatFiles::WriteMessageFile(const std::string& path, const std::string& temporary, bool replaceAtOnce,
                                   StoredMessage& stored,
                                   const std::function<void(OutputFile&)>& write) const {
    const bool throughTemporary = stored.placeAtCommit || replaceAtOnce;
    const std::string& target = throughTemporary ? temporary : path;
    std::optional<OutputFile> file = files_.CreateForWriting(target);
    if (!file) {
        // The folder may have gone since it was made: look again once. The
        // reason is the folder's when it cannot be made, the file's when a
        // file stands in its place.
        const int code = LastSystemError();
        const std::size_t separator = target.find_last_of(kDirectorySeparator);
        const std::string folder = target.substr(0, separator == std::string::npos ? 0 : separator);
        if (!folder.empty() && !files_.DirectoryExists(folder)) {
            if (files_.FileExists(folder)) throw files_.CreateFailure(target, code);
            if (!files_.CreateDirectoryLevel(folder)) throw files_.CreateFailure(target, LastSystemError());
        }
        file = files_.Create(target);
    }
    stored.path = path;
    if (throughTemporary) stored.temporary = temporary;
    try {
        write(*file);
        file->Close();
    } catch (...) {
        file.reset();
        if (replaceAtOnce || exact_) {
            // Nothing cut is left: a Maildir's message never shows until it
            // is whole, and exact output holds only whole messages.
            files_.Remove(target);
            stored.path.clear();
        } else if (throughTemporary) {
            // What was written stands at the message's path, as one job
            // leaves it.
            files_.Rename(temporary, path);
        }
        stored.temporary.clear();
        throw;
    }
    if (throughTemporary && !stored.placeAtCommit) PutInPlace(stored);
}

void FormatFiles::PutInPlace(StoredMessage& stored) const {
    if (stored.temporary.empty()) return;
    const std::string temporary = std::move(stored.temporary);
    stored.temporary.clear();
    files_.PutInPlace(temporary, stored.path);
}

}  // namespace qb
