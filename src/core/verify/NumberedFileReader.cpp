// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/NumberedFileReader.h"

#include <algorithm>
#include <charconv>

#include "common/Error.h"
#include "files/FileLayer.h"
#include "files/FileSystem.h"
#include "files/PathNames.h"
#include "verify/FileDigest.h"
#include "verify/ParallelTasks.h"

namespace qb {
namespace {

// Decimal digits without a leading zero, as the writer names files, taken
// from the front of `name`.
std::optional<std::int32_t> LeadingNumber(std::string_view name, std::size_t& length) {
    // from_chars alone would take "007" and "-3"; the check on the first character refuses both,
    // and 0 as well.
    if (name.empty() || name.front() < '1' || name.front() > '9') return std::nullopt;
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    // Digits beyond the range of int32, such as 2147483648, end here.
    if (error != std::errc()) return std::nullopt;
    // For "12.eml" the length is 2, which leaves ".eml" to the caller.
    length = static_cast<std::size_t>(end - name.data());
    return number;
}

// One file whose name gave a number. `mailbox` is an index into the list passed to Read, and so
// also into its result.
struct FileToRead {
    std::size_t mailbox;
    std::int32_t number;
    std::string path;
};

}  // namespace

NumberedFileReader::NumberedFileReader(Naming naming, std::string outputDirectory, FileSystem& files,
                                       int jobs)
    : NumberedFileReader(
          naming,
          [naming, directory = std::move(outputDirectory)](const std::string& mailbox) {
              const std::string folder = directory + mailbox;
              return naming == Naming::Maildir ? folder + kDirectorySeparator + "cur" : folder;
          },
          nullptr, files, jobs) {}

NumberedFileReader::NumberedFileReader(Naming naming, FolderOf folderOf, Preamble preamble, FileSystem& files,
                                       int jobs)
    : naming_(naming), folderOf_(std::move(folderOf)), preamble_(preamble), files_(files), jobs_(jobs) {}

// Decides from the name alone whether a file is a message of the given naming. FileFormatFound
// uses it too, to recognise folders of .eml files.
std::optional<std::int32_t> NumberedFileReader::NumberOf(Naming naming, std::string_view name) {
    std::size_t length = 0;
    const std::optional<std::int32_t> number = LeadingNumber(name, length);
    if (!number) return std::nullopt;
    const std::string_view rest = name.substr(length);
    // The rest has to match exactly: "12.eml" gives 12, "12.eml.bak" and "12a.eml" give nothing.
    if (naming == Naming::Eml) return rest == ".eml" ? number : std::nullopt;
    // A Maildir reader keeps the unique part and may change or drop what
    // follows it (the flags), or add fields of its own after a ",".
    constexpr std::string_view kUnique = ".quillbridge";
    if (rest.substr(0, kUnique.size()) != kUnique) return std::nullopt;
    const std::string_view info = rest.substr(kUnique.size());
    // With nothing after the unique part, or with ":2,S", the number stands; a letter directly
    // after it makes it another file's name.
    if (!info.empty() && info.front() != ':' && info.front() != '!' && info.front() != ',')
        return std::nullopt;
    return number;
}

std::vector<std::vector<FoundMessage>> NumberedFileReader::Read(const std::vector<std::string>& mailboxes) {
    std::vector<FileToRead> toRead;
    for (std::size_t m = 0; m < mailboxes.size(); ++m) {
        const std::string folder = folderOf_(mailboxes[m]);
        if (folder.empty() || !files_.DirectoryExists(folder)) continue;  // its messages are missing
        const auto entries = ListDirectory(folder);
        // A folder that is absent merely leaves its list empty, but one that exists and cannot be
        // listed ends the whole reading, since its messages would otherwise all look missing.
        if (!entries) throw Error("Unable to read the folder \"" + folder + "\"");
        for (const DirectoryEntry& entry : *entries) {
            if (entry.directory) continue;
            if (const auto number = NumberOf(naming_, entry.name)) {
                toRead.push_back({m, *number, folder + kDirectorySeparator + entry.name});
            }
        }
    }
    // In the order of the numbers, as the run wrote them.
    std::sort(toRead.begin(), toRead.end(), [](const FileToRead& a, const FileToRead& b) {
        // Mailbox first, then number, compared as integers, so 9 comes before 10 whatever order
        // the listing had. Two files of one number both stay, in no set order between them.
        return a.mailbox != b.mailbox ? a.mailbox < b.mailbox : a.number < b.number;
    });

    std::vector<std::optional<ContentDigest>> digests(toRead.size());
    // One buffer per worker, reused from file to file; two workers must never share one. The max
    // keeps at least one buffer when `jobs_` is 0 or less.
    std::vector<std::string> buffers(static_cast<std::size_t>(std::max(jobs_, 1)));
    RunInParallel(toRead.size(), jobs_, [&](std::size_t index, std::size_t worker) {
        // The result goes into the slot of its file, so the order in which threads finish does not
        // matter.
        digests[index] = FileDigest(toRead[index].path, files_, buffers[worker], preamble_);
    });

    std::vector<std::vector<FoundMessage>> found(mailboxes.size());
    for (std::size_t index = 0; index < toRead.size(); ++index) {
        // A file without a digest could not be read and is dropped. The rest are added in sorted
        // order, which leaves each mailbox's list ascending by number.
        if (digests[index])
            found[toRead[index].mailbox].push_back({toRead[index].number, *digests[index], false});
    }
    return found;
}

}  // namespace qb
