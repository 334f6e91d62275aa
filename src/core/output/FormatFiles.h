// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

#include "convert/PreparedMessage.h"
#include "files/FileLayer.h"
#include "files/StoreLayout.h"
#include "output/OutputFormat.h"

namespace qb {

class FileSystem;

// What every file format works with: the output directory, the store the
// messages come from, and the file system. Safe to use from worker threads.
class FormatFiles {
public:
    // `outputDirectory` ends with the directory separator. `exact`: see
    // FileOutput::exact. With `takeDigests` the formats put the digest of
    // each message into its StoredMessage, as a reader of the format gets the
    // message back.
    FormatFiles(std::string outputDirectory, StoreLayout store, FileSystem& files, bool exact = false,
                bool takeDigests = false);

    const std::string& OutputDirectory() const noexcept { return outputDirectory_; }
    FileSystem& Files() const noexcept { return files_; }
    bool Exact() const noexcept { return exact_; }
    bool TakesDigests() const noexcept { return takeDigests_; }

    // The message prepared; what it holds of attachments goes into `stored`.
    PreparedMessage Prepare(const OutgoingMessage& message, StoredMessage& stored) const;
    // Makes the folder (one level) when there is none. A failed creation
    // shows as the failure to create a file in it.
    void EnsureFolder(const std::string& folder) const;
    // Removes the file of a message taken back: the temporary one when it
    // was not put in its place yet.
    void RemoveStored(const StoredMessage& stored) const noexcept;
    // Writes a message's file at `path` and names it in `stored` as soon as
    // it is made. It goes through `temporary` when it is to be put in place
    // at Commit (StoredMessage::placeAtCommit; PutInPlace renames it then),
    // and with `replaceAtOnce` (a Maildir's tmp/), when it is renamed as
    // soon as it is whole. A file cut by a failed write is removed when it
    // went through tmp/ or the output is exact, and else left at `path` as
    // far as it got. Throws the file's Error.
    void WriteMessageFile(const std::string& path, const std::string& temporary, bool replaceAtOnce,
                          StoredMessage& stored, const std::function<void(OutputFile&)>& write) const;
    // Commit's half of WriteMessageFile: the temporary file renamed into its
    // place, if it waits for that. Throws Error as FileSystem::PutInPlace.
    void PutInPlace(StoredMessage& stored) const;

private:
    const std::string outputDirectory_;
    const StoreLayout store_;
    FileSystem& files_;
    const bool exact_;
    const bool takeDigests_;
};

}  // namespace qb
