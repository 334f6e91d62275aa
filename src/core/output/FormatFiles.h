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
    // `outputDirectory` ends with the directory separator.
    FormatFiles(std::string outputDirectory, StoreLayout store, FileSystem& files);

    const std::string& OutputDirectory() const noexcept { return outputDirectory_; }
    FileSystem& Files() const noexcept { return files_; }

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
};

}  // namespace qb
