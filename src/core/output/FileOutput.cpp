// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/FileOutput.h"

#include <algorithm>
#include <thread>

#include "files/FileLayer.h"
#include "files/FileSystem.h"
#include "output/EmlFormat.h"
#include "output/FileDestination.h"
#include "output/MaildirFormat.h"
#include "output/MboxFormat.h"

namespace qb {

const char* FileFormatName(FileFormat format) {
    switch (format) {
        case FileFormat::Eml:
            return "eml";
        case FileFormat::Mbox:
            return "mbox";
        case FileFormat::Maildir:
            return "maildir";
    }
    return "eml";
}

int DefaultJobs(const std::string& outputDirectory) {
    const int most = LiesInMemory(outputDirectory) ? kMostMemoryJobs : kMostDiskJobs;
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, most);
}

std::vector<WrittenEntry> FileFormatEntries(FileFormat format, const std::string& mailbox) {
    if (format == FileFormat::Mbox)
        return {{WrittenEntry::Kind::File, MboxFormat::MboxFileName(mailbox), mailbox}};
    return {{WrittenEntry::Kind::Folder, mailbox, mailbox}};
}

std::unique_ptr<Destination> MakeFileDestination(const FileOutput& wanted, const std::string& outputDirectory,
                                                 const StoreLayout& store, FileSystem& files,
                                                 const MailboxStyle& style) {
    FileOutput output = wanted;
    if (output.jobs <= 0) output.jobs = DefaultJobs(outputDirectory);
    if (output.jobs > 1) files.ShareReads(true);
    FormatFiles formatFiles(outputDirectory, store, files, output.exact, output.digests);
    std::unique_ptr<OutputFormat> format;
    switch (output.format) {
        case FileFormat::Eml:
            format = std::make_unique<EmlFormat>(std::move(formatFiles));
            break;
        case FileFormat::Mbox:
            format = std::make_unique<MboxFormat>(std::move(formatFiles), style);
            break;
        case FileFormat::Maildir:
            format = std::make_unique<MaildirFormat>(std::move(formatFiles), style);
            break;
    }
    // An mbox is one stream per mailbox, appended in order: beyond two
    // workers, handing messages over costs more than preparing them side by
    // side saves (measured with the benchmark on 8 processors). Hashing each
    // message for verification makes a worker's part heavier, and a third
    // worker pays off (the bench's store with --verify, medians of 5: 2.99 s
    // with two, 2.54 s with three, 2.48 s with four), where a fourth would
    // hold too much (peak RSS 57, 84 and 95 MiB, against the bench's 89.8).
    const int mostMboxJobs = output.digests ? 3 : 2;
    const int jobs = output.format == FileFormat::Mbox ? std::min(output.jobs, mostMboxJobs) : output.jobs;
    // Workers must not replace a file counted earlier in the run before
    // their turn; nor may a write that fails replace it when the output is
    // to be exact.
    const bool placeRevisitsAtCommit = jobs > 1 || output.exact;
    return std::make_unique<FileDestination>(std::move(format), jobs, placeRevisitsAtCommit);
}

}  // namespace qb
