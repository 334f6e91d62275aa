// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "verify/DestinationReader.h"
#include "verify/ExpectedMessages.h"
#include "verify/Verification.h"

namespace qb {

// Holds what one mailbox of the destination was found to hold against what
// the store holds for it. A message counts as intact when a found message
// has its digest (whatever its number or place, once); a found message that
// has the digest of one already matched, or the number of one, makes that
// one duplicated. The others are taken to be damaged copies in their place:
// found messages with the number of an unmatched message (or, when the
// destination tells only their order, those between the same intact
// neighbours, paired by size) make it differ or truncated; what is left of
// the store's messages is missing. Found messages that match none of the
// store's by digest, number or place are not this run's and are passed over.
MailboxVerification CompareMailbox(const ExpectedMessages::Mailbox& expected,
                                   const std::vector<FoundMessage>& found);

// Every mailbox of `expected` read back through `reader` and compared.
// Throws what the reader throws.
Verification Verify(const ExpectedMessages& expected, DestinationReader& reader);

}  // namespace qb
