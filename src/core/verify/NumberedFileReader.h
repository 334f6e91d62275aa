// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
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
    // The folder that holds the files of a mailbox (for Maildir its cur/),
    // or "" when it has none.
    using FolderOf = std::function<std::string(const std::string& mailbox)>;
    // The length of what a file begins with that is not the message's (a
    // mail program's status lines at its top), given the file's first bytes.
    using Preamble = std::size_t (*)(std::string_view start);

    // `<output>/<mailbox>` as the .eml and Maildir formats write them;
    // `outputDirectory` ends with the directory separator.
    NumberedFileReader(Naming naming, std::string outputDirectory, FileSystem& files, int jobs);
    // The files in the folders that `folderOf` names, each one's digest
    // taken without its `preamble` when there is one.
    NumberedFileReader(Naming naming, FolderOf folderOf, Preamble preamble, FileSystem& files, int jobs);

    std::vector<std::vector<FoundMessage>> Read(const std::vector<std::string>& mailboxes) override;

    // The message number that a file name of the naming stands for; nothing
    // for a name this program does not give.
    static std::optional<std::int32_t> NumberOf(Naming naming, std::string_view name);

private:
    const Naming naming_;
    const FolderOf folderOf_;
    const Preamble preamble_;
    FileSystem& files_;
    const int jobs_;
};

}  // namespace qb
