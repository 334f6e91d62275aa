// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "files/StoreLayout.h"
#include "output/Destination.h"
#include "output/MailboxStyle.h"

namespace qb {

class FileSystem;

enum class FileFormat {
    Eml,      // one .eml file per message, one folder per mailbox
    Mbox,     // one mboxrd file per mailbox
    Maildir,  // one Maildir per mailbox
};

// The format's name as the console tool takes it: "eml", "mbox", "maildir".
const char* FileFormatName(FileFormat format);

// Files a run writes: their format, and the worker threads that write them
// (1: on the run's own thread).
struct FileOutput {
    FileFormat format = FileFormat::Eml;
    int jobs = 1;
    // Each message's digest taken as it is written, for verification
    // (Delivery::digest).
    bool digests = false;
};

// The destination of `output` under `outputDirectory` (which ends with the
// directory separator), for messages of `store`; mbox and Maildir in `style`.
std::unique_ptr<Destination> MakeFileDestination(const FileOutput& output, const std::string& outputDirectory,
                                                 const StoreLayout& store, FileSystem& files,
                                                 const MailboxStyle& style = {});

}  // namespace qb
