// SPDX-License-Identifier: GPL-3.0-or-later
#include "verify/DigestFormat.h"

#include "convert/LfText.h"
#include "output/ThunderbirdMessage.h"

namespace qb {

// Runs each message through the preparation of FormatFiles, then hashes the prepared content in
// the one form fixed at construction, so the digest can be compared with one taken from the
// destination read back.
void DigestFormat::Store(const OutgoingMessage& message, StoredMessage& stored) {
    const PreparedMessage prepared = files_.Prepare(message, stored);
    switch (form_) {
        case ReadBack::AsPrepared:
            stored.digest = DigestOf(prepared.Content());
            return;
        case ReadBack::WithLfLineEnds:
            stored.digest = LfDigest(prepared.Content());
            return;
        case ReadBack::ThunderbirdCopy:
            stored.digest = ThunderbirdReadBackDigest(prepared.Content());
            return;
    }
}

}  // namespace qb
