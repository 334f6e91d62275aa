// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb {

struct StoreSize {
    std::int32_t mailboxes = 0;
    std::int32_t messages = 0;  // header rows that name a mailbox
    // The mailboxes' names in the order a run comes to them.
    std::vector<std::string> mailboxNames;
};

// Counts a store's mailboxes and messages from its database alone, without
// reading a mailbox file, and without writing anything into the store: the
// counts of SurveyStore (find/StoreSurvey.h), which says what a database
// that is no store's is. Throws Error.
StoreSize MeasureStore(const std::string& storeDirectory);

}  // namespace qb
