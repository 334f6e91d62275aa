// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/FormatFiles.h"

#include "files/FileSystem.h"

namespace qb {

// Holds the context the formats share and fills the first part of a StoredMessage: Prepare sets
// its mailbox and attachment findings, and RemoveStored later goes by the path in that same
// record. The file system is kept by reference, so it must outlive this object.
FormatFiles::FormatFiles(std::string outputDirectory, StoreLayout store, FileSystem& files, bool takeDigests)
    : outputDirectory_(std::move(outputDirectory)),
      store_(std::move(store)),
      files_(files),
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
    // An empty path means that no file was created for the message, so there is nothing to take
    // back.
    if (!stored.path.empty()) files_.Remove(stored.path);
}

}  // namespace qb
