// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/EmlFormat.h"

#include "common/Error.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"

namespace qb {

// Writes each message to its own numbered file in its mailbox's folder, preparing the whole
// content before a file is created, so that an attachment's error neither leaves a new file nor
// touches an earlier one.
void EmlFormat::BeginMailbox(const MailboxVisit& visit) {
    files_.EnsureFolder(files_.OutputDirectory() + visit.name);
}

void EmlFormat::Store(const OutgoingMessage& message, StoredMessage& stored) {
    const PreparedMessage prepared = files_.Prepare(message, stored);
    const std::string folder = files_.OutputDirectory() + message.mailbox;
    const std::string path = folder + kDirectorySeparator + std::to_string(message.number) + ".eml";
    std::optional<OutputFile> file = files_.Files().CreateForWriting(path);
    if (!file) {
        // The folder may have gone since it was made: look again once.
        files_.EnsureFolder(folder);
        file = files_.Files().CreateForWriting(path);
    }
    if (!file) throw Error("Unable to create file \"" + path + "\"");
    // Set once the file exists but before its content is written: if the write throws, `stored`
    // already names the partial file when it reaches Undo.
    stored.path = path;
    if (!prepared.Content().empty()) file->WriteAll(prepared.Content());
    file->Close();
    if (files_.TakesDigests()) stored.digest = DigestOf(prepared.Content());
}

}  // namespace qb
