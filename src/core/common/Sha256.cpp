// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Sha256.h"

namespace qb {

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

std::string HexText(const ContentDigest& digest) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * digest.sha256.size());
    for (const std::uint8_t byte : digest.sha256) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0f];
    }
    return text;
}

}  // namespace qb
