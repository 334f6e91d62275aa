// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/FileVerification.h"

#include "common/ErrorText.h"
#include "files/FileLayer.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "output/ConversionRecord.h"
#include "output/FileDestination.h"
#include "verify/MboxReader.h"
#include "verify/NumberedFileReader.h"

namespace qb {

// Ties each file format to what a verification needs: the form its digests take, the reader of its
// files, and a destination that only computes digests. The form given to MakeDigestDestination has
// to be the one ReadBackOf gives for the format being read, or equal messages would differ in
// their digests. When the format is not known, FileFormatFound works it out from the conversion
// record first and from the directory's contents second.
ReadBack ReadBackOf(FileFormat format) {
    return format == FileFormat::Eml ? ReadBack::AsPrepared : ReadBack::WithLfLineEnds;
}

std::unique_ptr<DestinationReader> MakeFileReader(FileFormat format, const std::string& outputDirectory,
                                                  FileSystem& files, int jobs) {
    switch (format) {
        case FileFormat::Eml:
            return std::make_unique<NumberedFileReader>(NumberedFileReader::Naming::Eml, outputDirectory,
                                                        files, jobs);
        case FileFormat::Maildir:
            return std::make_unique<NumberedFileReader>(NumberedFileReader::Naming::Maildir, outputDirectory,
                                                        files, jobs);
        case FileFormat::Mbox:
            return std::make_unique<MboxReader>(outputDirectory, files, jobs);
    }
    // Reached only with a value outside the three enumerators.
    return nullptr;
}

std::unique_ptr<Destination> MakeDigestDestination(ReadBack form, const StoreLayout& store, FileSystem& files,
                                                   int jobs) {
    // Workers may read one attachment at the same time.
    if (jobs > 1) files.ShareReads(true);
    return std::make_unique<FileDestination>(
        std::make_unique<DigestFormat>(FormatFiles("", store, files), form), jobs);
}

namespace {

std::optional<FileFormat> RecordedFormat(const std::string& directory, FileSystem& files) {
    std::optional<ConversionRecord> record;
    // A record that cannot be read tells nothing; the names still do.
    if (ErrorTextOf([&] { record = ConversionRecord::Read(directory, files); }) || !record)
        return std::nullopt;
    std::optional<FileFormat> recorded;
    for (const Conversion& conversion : record->conversions) {
        std::optional<FileFormat> format;
        for (FileFormat known : {FileFormat::Eml, FileFormat::Mbox, FileFormat::Maildir}) {
            if (conversion.format == FileFormatName(known)) format = known;
        }
        // One unknown format name, or two different formats, makes the record undecided: Eml, Eml
        // gives Eml, but Eml, Mbox gives nothing, and the caller goes on to the names.
        if (!format || (recorded && recorded != format)) return std::nullopt;
        recorded = format;
    }
    // Still empty when the record lists no conversions.
    return recorded;
}

}  // namespace

std::optional<FileFormat> FileFormatFound(const std::string& directory, FileSystem& files) {
    if (const auto recorded = RecordedFormat(directory, files)) return recorded;
    const auto entries = ListDirectory(directory);
    if (!entries) return std::nullopt;
    const std::string folder = WithTrailingSeparator(directory);
    bool eml = false;
    for (const DirectoryEntry& entry : *entries) {
        const std::string_view name = entry.name;
        // The size must exceed 5, so a file named just ".mbox", with no mailbox name before it,
        // does not count.
        if (!entry.directory && name.size() > 5 && name.substr(name.size() - 5) == ".mbox")
            return FileFormat::Mbox;
    }
    for (const DirectoryEntry& entry : *entries) {
        if (!entry.directory) continue;
        const std::string mailbox = folder + entry.name;
        // Maildir is settled by the first folder that has "cur", while .eml files are only noted
        // in `eml`, because a later folder may still turn out to be a Maildir.
        if (DirectoryExists(mailbox + kDirectorySeparator + "cur")) return FileFormat::Maildir;
        // Once one numbered .eml file is known, the remaining folders need only the check for
        // "cur", not a listing.
        if (eml) continue;
        // A folder that cannot be listed is passed over and the search goes on.
        if (const auto names = ListDirectory(mailbox)) {
            for (const DirectoryEntry& file : *names) {
                if (NumberedFileReader::NumberOf(NumberedFileReader::Naming::Eml, file.name)) eml = true;
            }
        }
    }
    if (eml) return FileFormat::Eml;
    return std::nullopt;
}

}  // namespace qb
