// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace qb {

class FileSystem;
struct WrittenEntry;

// Whether a file of that name in a mailbox's folder is a message file that
// this program writes: "<n>.eml" (and "<n>.eml.writing" on its way), and in
// a Maildir's cur/ and new/ "<n>.quillbridge" with whatever flags a mail
// reader has put after it since, in its tmp/ "<n>.quillbridge.<process>".
bool IsWrittenMessageFile(std::string_view name);

// Removes the message files this program writes from `folder` and from its
// Maildir folders cur/, new/ and tmp/, and the Maildir folders that are left
// empty; anything else in them stays. `folder` itself is removed too when it
// is left empty and `removeEmptyFolder` says so. Nothing happens when the
// folder is not there. Throws Error "Unable to remove "<path>": <reason>".
void RemoveWrittenFiles(const std::string& folder, FileSystem& files, bool removeEmptyFolder);

// Removes what a conversion recorded as written below `destination` (which
// ends with the directory separator): a file as it is, a folder's message
// files as RemoveWrittenFiles does, the folder with them when it is left
// empty. Throws as RemoveWrittenFiles.
void RemoveWrittenEntry(const std::string& destination, const WrittenEntry& entry, FileSystem& files);

}  // namespace qb
