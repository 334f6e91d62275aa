// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Sha256.h"

namespace qb {

// Finish hands out hash and byte count together and resets both; DigestOf runs one whole text
// through a fresh object.
ContentDigest Sha256::Finish() {
    ContentDigest digest;
    sha256_digest(&context_, digest.sha256.size(), digest.sha256.data());  // also starts afresh
    digest.size = size_;
    size_ = 0;
    return digest;
}

ContentDigest DigestOf(std::string_view bytes) {
    Sha256 hash;
    hash.Add(bytes);
    return hash.Finish();
}

}  // namespace qb
