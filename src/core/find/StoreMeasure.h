// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace qb {

struct StoreSize {
    std::int32_t mailboxes = 0;
    std::int32_t messages = 0;  // header rows that name a mailbox
};

// Counts a store's mailboxes and messages from its database alone, without
// reading a mailbox file, and without writing anything into the store (the
// database is opened read-only). The store must hold Containers.db. Throws
// Error.
StoreSize MeasureStore(const std::string& storeDirectory);

}  // namespace qb
