// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <optional>
#include <string>

#include "find/ThunderbirdLocalFolders.h"
#include "output/ConversionRecord.h"
#include "verify/DestinationReader.h"

namespace qb {

class FileSystem;

// Reads back one store's conversion into a Thunderbird profile as Thunderbird
// reads its local folders: in Local Folders the folder `folderName`
// ("IncrediMail", "IncrediMail 2", ...), whose conversion record names the
// store and the folder of each of its mailboxes (a name Thunderbird keeps,
// perhaps numbered; below the identity's folder with several stores). In the
// mbox store each folder is an mbox of CR LF line ends (MboxSplitter), in the
// Maildir store a Maildir of cur/<number>.quillbridge files
// (NumberedFileReader); either way a message is taken back without the
// status lines that Thunderbird keeps and rewrites at its top
// (ThunderbirdReadBackDigest), and a message of an mbox that Thunderbird
// marked deleted (expunged, until it compacts the folder) is not there.
// Reads on `jobs` threads. Takes no lock:
// reading does Thunderbird no harm, whether it runs or not.
class ThunderbirdReader : public DestinationReader {
public:
    ThunderbirdReader(ThunderbirdLocalFolders local, std::string folderName, StoreIdentity store,
                      FileSystem& files, int jobs);

    // Throws Error when the folder's record cannot be read or names no
    // conversion of the store into Thunderbird.
    std::vector<std::vector<FoundMessage>> Read(const std::vector<std::string>& mailboxes) override;

private:
    // The path of each mailbox's folder (its mbox, or its Maildir), as the
    // record names it.
    std::map<std::string, std::string> FoldersOfMailboxes() const;

    const ThunderbirdLocalFolders local_;
    const std::string top_;  // the folder's ".sbd" directory, with a separator at its end
    const StoreIdentity store_;
    FileSystem& files_;
    const int jobs_;
};

// The folder of `local` ("IncrediMail", else the first "IncrediMail N")
// whose record holds a conversion of `store` into Thunderbird; nothing when
// none does.
std::optional<std::string> ThunderbirdFolderHolding(const ThunderbirdLocalFolders& local,
                                                    const StoreIdentity& store, FileSystem& files);

}  // namespace qb
