// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "verify/DestinationReader.h"

namespace qb {

class FileSystem;

// Reads back one mboxrd file per mailbox, `<output>/<mailbox>.mbox`, split
// as a mail reader splits it (MboxSplitter); the files are read on `jobs`
// threads, one file each. A file that cannot be opened holds no messages.
class MboxReader : public DestinationReader {
public:
    // `outputDirectory` ends with the directory separator.
    MboxReader(std::string outputDirectory, FileSystem& files, int jobs);

    std::vector<std::vector<FoundMessage>> Read(const std::vector<std::string>& mailboxes) override;

private:
    std::vector<FoundMessage> ReadFile(const std::string& path) const;

    const std::string outputDirectory_;
    FileSystem& files_;
    const int jobs_;
};

}  // namespace qb
