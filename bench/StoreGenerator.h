// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace qb::bench {

// Synthetic stores, made of our own data, reproducible from a seed.
struct StoreShape {
    std::int64_t messages = 1000;
    int mailboxes = 8;
    std::uint64_t seed = 1;
    double attachmentShare = 0.1;  // messages with an attachment
    double mediumShare = 0.06;     // messages of 16 KiB to 512 KiB; the others have 1 to 12 KiB
    double largeShare = 0.012;     // messages of one to four MiB
    double gapShare = 0.02;        // rows after a stretch of unused mailbox bytes
};

// With the default shape a store of N messages holds about N x 53 KiB of
// messages (20,000 messages: about 1 GiB), plus N x 6.7 KiB of attachments.
struct GeneratedStore {
    std::int64_t messages = 0;
    std::int64_t mailboxBytes = 0;
    std::int64_t attachmentBytes = 0;
    std::int64_t largestMessage = 0;
};

// Writes Containers.db, one .imm file per mailbox and the Attachments folder
// into `directory`, which must exist and be empty of a store.
GeneratedStore GenerateStore(const std::string& directory, const StoreShape& shape);

// A small store for a first try: three mailboxes, a dozen messages, one with
// an attachment.
GeneratedStore GenerateSampleStore(const std::string& directory);

}  // namespace qb::bench
