// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/ConversionRecord.h"

namespace qb {

class FileSystem;
class StoreLayout;

// What a look at a store's database tells before anything is converted.
struct StoreSurvey {
    struct Mailbox {
        std::string name;
        std::int32_t messages = 0;  // header rows that name it
    };
    StoreIdentity identity;
    // In the order a run comes to them; a name that comes back after another
    // counts with its first place, as the run's account counts it.
    std::vector<Mailbox> mailboxes;
    std::int32_t rows = 0;                // every header row
    std::int32_t rowsWithoutMailbox = 0;  // rows whose container names no mailbox file

    // The messages of every mailbox together.
    std::int32_t Messages() const noexcept;
};

// Reads the store's database without reading a mailbox file, on a read-only
// connection that creates nothing: every header row with the container it
// names, as a run goes through them, and the store's identity (the resolved
// store folder, and a fingerprint of its containers and header rows). Throws
// Error naming the database and what is wrong with it: missing, empty (0
// bytes), not an SQLite database, not IncrediMail's (a table or a column
// missing), locked or damaged.
StoreSurvey SurveyStore(const StoreLayout& store, FileSystem& files);

}  // namespace qb
