// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/FileOutput.h"

#include <algorithm>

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

std::unique_ptr<Destination> MakeFileDestination(const FileOutput& output, const std::string& outputDirectory,
                                                 const StoreLayout& store, FileSystem& files,
                                                 const MailboxStyle& style) {
    FormatFiles formatFiles(outputDirectory, store, files, output.digests);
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
    return std::make_unique<FileDestination>(std::move(format), jobs);
}

}  // namespace qb
