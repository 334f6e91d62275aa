// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/EmlFormat.h"

#include "common/Error.h"
#include "convert/PreparedMessage.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"

namespace qb {

EmlFormat::EmlFormat(std::string outputDirectory, StoreLayout store, FileSystem& files)
    : outputDirectory_(std::move(outputDirectory)), store_(std::move(store)), files_(files) {}

void EmlFormat::EnsureFolder(const std::string& folder) const {
    // A failed creation shows as the failure to create the file.
    if (!files_.DirectoryExists(folder)) files_.CreateDirectoryLevel(folder);
}

void EmlFormat::BeginMailbox(const std::string& mailbox) { EnsureFolder(outputDirectory_ + mailbox); }

void EmlFormat::Store(const OutgoingMessage& message, StoredMessage& stored) {
    const PreparedMessage prepared(message.text.view(), store_, files_);
    stored.missingAttachments = prepared.MissingAttachments();
    stored.placeholderLines = prepared.PlaceholderLines();
    const std::string folder = outputDirectory_ + message.mailbox;
    const std::string path = folder + kDirectorySeparator + std::to_string(message.number) + ".eml";
    std::optional<OutputFile> file = files_.CreateForWriting(path);
    if (!file) {
        // The folder may have gone since it was made: look again once.
        EnsureFolder(folder);
        file = files_.CreateForWriting(path);
    }
    if (!file) throw Error("Unable to create file \"" + path + "\"");
    stored.path = path;
    if (!prepared.Content().empty()) file->WriteAll(prepared.Content());
    file->Close();
}

void EmlFormat::Undo(const StoredMessage& stored) noexcept {
    if (!stored.path.empty()) files_.Remove(stored.path);
}

}  // namespace qb
