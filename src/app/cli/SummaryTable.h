// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <vector>

#include "job/RunReport.h"

namespace qb {

// Per mailbox: messages in the store, written, unreadable, missing
// attachments; then what the rows of the store that name no mailbox, or that
// the run did not reach, come to. One block for each store.
void PrintSummaryTable(std::ostream& out, const std::vector<StoreRun>& runs);

// What --list shows of a store: per mailbox its messages, bytes, messages
// with attachments and attachments missing from the store.
void PrintListing(std::ostream& out, const StoreRun& run);

}  // namespace qb
