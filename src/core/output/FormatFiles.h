// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "convert/PreparedMessage.h"
#include "files/StoreLayout.h"
#include "output/OutputFormat.h"

namespace qb {

class FileSystem;

// What every file format works with: the output directory, the store the
// messages come from, and the file system. Safe to use from worker threads.
class FormatFiles {
public:
    // `outputDirectory` ends with the directory separator. With
    // `takeDigests` the formats put the digest of each message into its
    // StoredMessage, as a reader of the format gets the message back.
    FormatFiles(std::string outputDirectory, StoreLayout store, FileSystem& files, bool takeDigests = false);

    const std::string& OutputDirectory() const noexcept { return outputDirectory_; }
    FileSystem& Files() const noexcept { return files_; }
    bool TakesDigests() const noexcept { return takeDigests_; }

    // The message prepared; what it holds of attachments goes into `stored`.
    PreparedMessage Prepare(const OutgoingMessage& message, StoredMessage& stored) const;
    // Makes the folder (one level) when there is none. A failed creation
    // shows as the failure to create a file in it.
    void EnsureFolder(const std::string& folder) const;
    // Removes the file of a message taken back.
    void RemoveStored(const StoredMessage& stored) const noexcept;

private:
    const std::string outputDirectory_;
    const StoreLayout store_;
    FileSystem& files_;
    const bool takeDigests_;
};

}  // namespace qb
