// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "verify/DestinationReader.h"

namespace qb {

class FileSystem;

// Reads back a destination of one file per message, named by its number:
// .eml files (`<output>/<mailbox>/<number>.eml`) or Maildir
// (`<output>/<mailbox>/cur/<number>.quillbridge:2,S`, whatever flags a mail
// reader has set since, with "!" for ":" as on Windows). Each file's digest is
// that of its bytes; the files are read on `jobs` threads.
class NumberedFileReader : public DestinationReader {
public:
    enum class Naming { Eml, Maildir };

    // `outputDirectory` ends with the directory separator.
    NumberedFileReader(Naming naming, std::string outputDirectory, FileSystem& files, int jobs);

    std::vector<std::vector<FoundMessage>> Read(const std::vector<std::string>& mailboxes) override;

    // The message number that a file name of the naming stands for; nothing
    // for a name this program does not give.
    static std::optional<std::int32_t> NumberOf(Naming naming, std::string_view name);

private:
    // The folder that holds the files of `mailbox`.
    std::string FolderOf(const std::string& mailbox) const;

    const Naming naming_;
    const std::string outputDirectory_;
    FileSystem& files_;
    const int jobs_;
};

}  // namespace qb
