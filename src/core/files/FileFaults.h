// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace qb {

// Faults that tests inject into the files of one FileSystem, where the
// machine cannot make them for real. Nothing in the program sets them. The
// counters may be spent from several threads; the write fault is set before
// a run and only read during it.
struct FileFaults {
    // Reads fail with "Stream read error" once this many more bytes have been
    // read, as a failing disk would (EIO). Negative: never.
    std::atomic<std::int64_t> readableBytes{-1};
    // Writes fail with "Stream write error" once this many more bytes have
    // been written, as a disk that fills up would. Negative: never.
    std::atomic<std::int64_t> writableBytes{-1};
    // Closing a written file reports lost bytes, as a network share or a full
    // quota may do only at close.
    std::atomic<bool> closeFails{false};
    // FileSize reports this many bytes fewer than a file holds when it is
    // opened, as for a file that grew (or, negative, shrank) between the look
    // and its opening.
    std::atomic<std::int64_t> grownSinceLooked{0};

    // Writes into files whose path holds `pathPart` fail once
    // `bytesBeforeFailure` bytes of that file are written ("Inbox/3.eml"
    // meets the message's file also under the temporary name it may be
    // written as, "Inbox/3.eml.writing").
    struct PathWriteFault {
        std::string pathPart;
        std::int64_t bytesBeforeFailure = 0;
    };
    std::optional<PathWriteFault> writeFault;
};

}  // namespace qb
