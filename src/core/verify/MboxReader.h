// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

#include "verify/DestinationReader.h"
#include "verify/MboxSplitter.h"

namespace qb {

class FileSystem;

// Reads back one mboxrd file per mailbox, split as a mail reader splits it
// (MboxSplitter); the files are read on `jobs` threads, one file each, each
// in pieces, so that what is held is a piece per thread and the digests. A
// file that cannot be opened holds no messages.
class MboxReader : public DestinationReader {
public:
    // The mbox file of a mailbox: its path, or "" when it has none.
    using FileOf = std::function<std::string(const std::string& mailbox)>;

    // `<output>/<mailbox>.mbox`, as the mbox format writes them;
    // `outputDirectory` ends with the directory separator.
    MboxReader(std::string outputDirectory, FileSystem& files, int jobs);
    // The files that `fileOf` names, split as `splitter` is made.
    MboxReader(FileOf fileOf, MboxSplitter splitter, FileSystem& files, int jobs);

    std::vector<std::vector<FoundMessage>> Read(const std::vector<std::string>& mailboxes) override;

private:
    std::vector<FoundMessage> ReadFile(const std::string& path) const;

    const FileOf fileOf_;
    const MboxSplitter splitter_;  // a fresh one, copied for each file
    FileSystem& files_;
    const int jobs_;
};

}  // namespace qb
