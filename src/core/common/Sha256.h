// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <nettle/sha2.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace qb {

// What a message's bytes come to: their SHA-256 and their count. Two texts
// with the same digest are taken to be the same text.
struct ContentDigest {
    std::array<std::uint8_t, 32> sha256{};
    std::uint64_t size = 0;

    friend bool operator==(const ContentDigest&, const ContentDigest&) = default;
};

// SHA-256 over bytes given in any number of pieces (Nettle's, which uses
// the processor's SHA instructions where it has them). Holds no resource;
// one object per text, on one thread at a time.
class Sha256 {
public:
    Sha256() { sha256_init(&context_); }

    void Add(std::string_view bytes) {
        sha256_update(&context_, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
        size_ += bytes.size();
    }
    // The digest of everything added; the object starts afresh.
    ContentDigest Finish();

private:
    sha256_ctx context_;
    std::uint64_t size_ = 0;
};

// The digest of one text given whole.
ContentDigest DigestOf(std::string_view bytes);

}  // namespace qb
