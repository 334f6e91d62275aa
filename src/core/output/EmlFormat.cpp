// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/EmlFormat.h"

#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "output/WrittenFiles.h"

namespace qb {

void EmlFormat::BeginMailbox(const MailboxVisit& visit) {
    const std::string folder = files_.OutputDirectory() + visit.name;
    if (files_.Exact() && !visit.again) RemoveWrittenFiles(folder, files_.Files(), false);
    files_.EnsureFolder(folder);
}

void EmlFormat::Store(const OutgoingMessage& message, StoredMessage& stored) {
    const PreparedMessage prepared = files_.Prepare(message, stored);
    const std::string path = files_.OutputDirectory() + message.mailbox + kDirectorySeparator +
                             std::to_string(message.number) + ".eml";
    files_.WriteMessageFile(path, path + ".writing", false, stored, [&](OutputFile& file) {
        if (!prepared.Content().empty()) file.WriteAll(prepared.Content());
    });
    if (files_.TakesDigests()) stored.digest = DigestOf(prepared.Content());
}

}  // namespace qb
