// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/MboxReader.h"

#include <algorithm>

#include "common/Error.h"
#include "files/FileSystem.h"
#include "verify/MboxSplitter.h"
#include "verify/ParallelTasks.h"

namespace qb {

// Reads one mbox file per mailbox and lets an MboxSplitter cut it into messages. Read spreads the
// mailboxes over the threads, and ReadFile feeds one file to its splitter in pieces of up to 1
// MiB. The path comes from `fileOf_`, which is called on those threads and so must bear concurrent
// calls.
MboxReader::MboxReader(std::string outputDirectory, FileSystem& files, int jobs)
    : MboxReader([directory = std::move(outputDirectory)](
                     const std::string& mailbox) { return directory + mailbox + ".mbox"; },
                 MboxSplitter(), files, jobs) {}

MboxReader::MboxReader(FileOf fileOf, MboxSplitter splitter, FileSystem& files, int jobs)
    : fileOf_(std::move(fileOf)), splitter_(std::move(splitter)), files_(files), jobs_(jobs) {}

std::vector<FoundMessage> MboxReader::ReadFile(const std::string& path) const {
    constexpr std::size_t kReadSize = std::size_t{1} << 20;
    // A splitter carries the state of its file, so each call works on a copy of its own and leaves
    // the member unused for the next.
    MboxSplitter splitter = splitter_;
    try {
        InputFile file = files_.OpenForReading(path);
        std::string buffer(kReadSize, '\0');
        for (std::int64_t left = file.Size(); left > 0;) {
            const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(left, kReadSize));
            file.ReadExact(buffer.data(), count);
            splitter.Feed({buffer.data(), count});
            left -= static_cast<std::int64_t>(count);
        }
    } catch (const Error&) {
        // What was read up to a failure counts; the rest is missing.
    }
    return splitter.Finish();
}

std::vector<std::vector<FoundMessage>> MboxReader::Read(const std::vector<std::string>& mailboxes) {
    std::vector<std::vector<FoundMessage>> found(mailboxes.size());
    RunInParallel(mailboxes.size(), jobs_, [&](std::size_t m, std::size_t) {
        const std::string path = fileOf_(mailboxes[m]);
        // Each task writes only the element of its own mailbox in a vector sized beforehand, so no
        // lock is needed.
        if (!path.empty() && files_.FileExists(path)) found[m] = ReadFile(path);
    });
    return found;
}

}  // namespace qb
