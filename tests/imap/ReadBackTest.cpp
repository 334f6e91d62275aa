// SPDX-License-Identifier: GPL-3.0-or-later
// Reading an account back: every message of the folders, over several
// connections, in pipelined batches, also when a connection is lost.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "imap/FaultyStream.h"
#include "imap/FolderFetcher.h"
#include "imap/UploadFixture.h"

namespace qb::test {
namespace {

// Builds an account of 150 Inbox and 150 Archive messages, uploads it in the constructor and reads
// it back through a FolderFetcher. Read collects the bytes under a pair of folder index and place,
// and ExpectEveryMessage compares them with the vectors the constructor filled, so an index means
// the same message on both sides. The tests set the connections and any fault in the options
// before they call Read.
class ReadBackTest : public UploadFixture {
protected:
    ReadBackTest() {
        builder.Container("{A}", "Inbox").Container("{B}", "Archive");
        for (int n = 1; n <= 150; ++n) {
            // The sizes run from 2000 bytes (n = 9) to 242000 (n = 8), so small and large messages
            // sit side by side.
            inbox.push_back(AsAppended(NumberedMessage(n, 2000 + static_cast<std::size_t>(n % 9) * 30000)));
            archive.push_back(AsAppended(NumberedMessage(500 + n, 3000)));
            builder.Message("{A}", "In", inbox.back()).Message("{B}", "Out", archive.back());
        }
        builder.Build();
        EXPECT_EQ(Upload(), "");
    }

    // The bytes read, by folder and place.
    std::map<std::pair<std::size_t, std::size_t>, std::string> Read(
        std::vector<imap::FolderFetcher::Folder>& folders) {
        std::map<std::pair<std::size_t, std::size_t>, std::string> read;
        std::mutex mutex;
        const imap::ImapAccount account = TlsAccount();
        imap::FolderFetcher fetcher(account, options);
        folders = fetcher.Read({"INBOX", "Archive", "Nothing"},
                               [&](std::size_t f, std::size_t k, std::string_view bytes) {
                                   // An insertion changes the whole map, so callbacks running at
                                   // the same time need the lock even when their keys differ.
                                   const std::lock_guard lock(mutex);
                                   read[{f, k}] = std::string(bytes);
                               });
        return read;
    }

    void ExpectEveryMessage(const std::vector<imap::FolderFetcher::Folder>& folders,
                            const std::map<std::pair<std::size_t, std::size_t>, std::string>& read) const {
        // The ASSERTs leave this method on a mismatch, which keeps the indexing below within
        // bounds.
        ASSERT_EQ(folders.size(), 3u);
        EXPECT_TRUE(folders[0].exists && folders[1].exists);
        EXPECT_FALSE(folders[2].exists);
        ASSERT_EQ(folders[0].uids.size(), inbox.size());
        ASSERT_EQ(folders[1].uids.size(), archive.size());
        EXPECT_EQ(read.size(), inbox.size() + archive.size());
        // Comparing inside EXPECT_TRUE makes a failure print the place k, not two messages of up
        // to 242000 bytes.
        for (std::size_t k = 0; k < inbox.size(); ++k) EXPECT_TRUE(read.at({0, k}) == inbox[k]) << k;
        for (std::size_t k = 0; k < archive.size(); ++k) EXPECT_TRUE(read.at({1, k}) == archive[k]) << k;
    }

    std::vector<std::string> inbox;
    std::vector<std::string> archive;
};

TEST_F(ReadBackTest, EveryMessageOfTheFoldersComesOnceInItsPlace) {
    options.connections = 3;
    std::vector<imap::FolderFetcher::Folder> folders;
    const auto read = Read(folders);
    ExpectEveryMessage(folders, read);
    ExpectReleased();
}

TEST_F(ReadBackTest, AConnectionLostInTheMiddleLeavesItsBatchesToTheOthers) {
    options.connections = 2;
    auto faults = std::make_shared<ConnectionFaults>();
    // The listing's connection, which fetches the first batches at once: a
    // second one, still logging in on a busy machine, may find none left.
    faults->faulty = 1;
    faults->fault = {StreamFault::Kind::CutLine, 0, "BODY.PEEK[]"};
    options.connect = FaultyConnector(faults);
    std::vector<imap::FolderFetcher::Folder> folders;
    const auto read = Read(folders);
    // Without this check the test would also pass when the fault never happened.
    EXPECT_TRUE(*faults->struck);
    ExpectEveryMessage(folders, read);
}

}  // namespace
}  // namespace qb::test
