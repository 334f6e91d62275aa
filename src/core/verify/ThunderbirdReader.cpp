// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/ThunderbirdReader.h"

#include <algorithm>

#include "common/Error.h"
#include "files/FileLayer.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "output/ThunderbirdFolderName.h"
#include "output/ThunderbirdMessage.h"
#include "output/ThunderbirdTarget.h"
#include "verify/MboxReader.h"
#include "verify/NumberedFileReader.h"

namespace qb {
namespace {

std::string TopOf(const ThunderbirdLocalFolders& local, const std::string& folderName) {
    return WithTrailingSeparator(local.directory) + folderName + ".sbd" + kDirectorySeparator;
}

// The record keeps its paths with "/" between the levels.
std::string NativePath(std::string path) {
    std::replace(path.begin(), path.end(), '/', kDirectorySeparator);
    return path;
}

// Whether another entry lies below `entry`: the folder of an identity,
// which holds the folders of its store's mailboxes.
bool HoldsOthers(const WrittenEntry& entry, const std::vector<WrittenEntry>& written) {
    const std::string below = entry.path + ".sbd/";
    return std::any_of(written.begin(), written.end(), [&](const WrittenEntry& other) {
        return other.path.compare(0, below.size(), below) == 0;
    });
}

const Conversion* ConversionIn(const std::optional<ConversionRecord>& record, const StoreIdentity& store) {
    if (!record) return nullptr;
    const Conversion* conversion = record->Find(store);
    return conversion && conversion->format == ThunderbirdTarget::kFormat ? conversion : nullptr;
}

}  // namespace

ThunderbirdReader::ThunderbirdReader(ThunderbirdLocalFolders local, std::string folderName,
                                     StoreIdentity store, FileSystem& files, int jobs)
    : local_(std::move(local)),
      top_(TopOf(local_, folderName)),
      store_(std::move(store)),
      files_(files),
      jobs_(jobs) {}

std::map<std::string, std::string> ThunderbirdReader::FoldersOfMailboxes() const {
    const std::optional<ConversionRecord> record = ConversionRecord::Read(top_, files_);
    const Conversion* conversion = ConversionIn(record, store_);
    if (!conversion) {
        throw Error("The folder \"" + top_ + "\" holds no conversion of the store \"" + store_.path +
                    "\" into Thunderbird");
    }
    std::map<std::string, std::string> folders;
    for (const WrittenEntry& entry : conversion->written) {
        // The later entry of a mailbox is the folder it went into last.
        if (!HoldsOthers(entry, conversion->written)) folders[entry.mailbox] = top_ + NativePath(entry.path);
    }
    return folders;
}

std::vector<std::vector<FoundMessage>> ThunderbirdReader::Read(const std::vector<std::string>& mailboxes) {
    const std::map<std::string, std::string> folders = FoldersOfMailboxes();
    const auto folderOf = [folders](const std::string& mailbox) {
        const auto found = folders.find(mailbox);
        return found == folders.end() ? std::string() : found->second;
    };
    if (local_.kind == ThunderbirdStoreKind::Mbox) {
        // A message Thunderbird deleted stays in the mbox until the folder
        // is compacted, but Thunderbird shows it no more.
        const MboxSplitter splitter(MboxLineEnds::CrLf, IsThunderbirdStatusLine, IsThunderbirdExpungedStatus);
        MboxReader reader(folderOf, splitter, files_, jobs_);
        return reader.Read(mailboxes);
    }
    NumberedFileReader reader(
        NumberedFileReader::Naming::Maildir,
        [folderOf](const std::string& mailbox) {
            const std::string folder = folderOf(mailbox);
            return folder.empty() ? folder : folder + kDirectorySeparator + "cur";
        },
        ThunderbirdStatusLength, files_, jobs_);
    return reader.Read(mailboxes);
}

std::optional<std::string> ThunderbirdFolderHolding(const ThunderbirdLocalFolders& local,
                                                    const StoreIdentity& store, FileSystem& files) {
    const std::optional<std::vector<DirectoryEntry>> entries = ListDirectory(local.directory);
    if (!entries) return std::nullopt;
    // Each "IncrediMail N" has its ".sbd" among the entries: there are no
    // more of them than entries.
    for (std::size_t number = 1; number <= entries->size(); ++number) {
        const std::string name =
            number == 1 ? std::string(ThunderbirdTarget::kFolderName)
                        : NumberedFolderName(ThunderbirdTarget::kFolderName, static_cast<int>(number));
        const std::string top = TopOf(local, name);
        if (!files.FileExists(ConversionRecord::PathIn(top))) continue;
        std::optional<ConversionRecord> record;
        try {
            record = ConversionRecord::Read(top, files);
        } catch (const Error&) {
            continue;  // not a record to trust: not this program's folder
        }
        if (ConversionIn(record, store)) return name;
    }
    return std::nullopt;
}

}  // namespace qb
