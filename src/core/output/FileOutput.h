// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "files/StoreLayout.h"
#include "output/ConversionRecord.h"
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
    int jobs = 1;  // 0: DefaultJobs of the output directory
    // The output holds exactly what the run counted, as the console tool
    // promises (the window leaves files as it has always left them): a
    // message file that could not be written whole is removed, and a
    // mailbox's message files of an earlier run are removed when the run
    // first comes to the mailbox, so that no message of an earlier run stays
    // beside this run's (in a Maildir also those a mail reader renamed).
    bool exact = false;
    // Each message's digest taken as it is written, for verification
    // (Delivery::digest).
    bool digests = false;
};

// The worker threads a run into files writes with unless it is told
// otherwise: the processors, at most kMostDiskJobs on a disk and at most
// kMostMemoryJobs on a file system in memory (tmpfs), which measure fastest
// there (within 5 % of the best; docs/performance.md). On a disk a writer
// waits for the disk, and more of them keep it busy; in memory a write is
// the processor's own work, and beyond four writers they wait for one
// another.
inline constexpr int kMostDiskJobs = 8;
inline constexpr int kMostMemoryJobs = 4;
int DefaultJobs(const std::string& outputDirectory);

// What a mailbox's messages are written to in `format`, below the output
// directory, for the record of the conversion: its folder (.eml, Maildir)
// or its file (mbox).
std::vector<WrittenEntry> FileFormatEntries(FileFormat format, const std::string& mailbox);

// The destination of `output` under `outputDirectory` (which ends with the
// directory separator), for messages of `store`; mbox and Maildir in `style`.
// Jobs 0 are DefaultJobs(outputDirectory). With more than one job the reads
// of `files` are shared, for workers that read one attachment at once.
std::unique_ptr<Destination> MakeFileDestination(const FileOutput& output, const std::string& outputDirectory,
                                                 const StoreLayout& store, FileSystem& files,
                                                 const MailboxStyle& style = {});

}  // namespace qb
