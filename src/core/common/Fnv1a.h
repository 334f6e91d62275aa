// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

namespace qb {

// The 64-bit FNV-1a hash, fed in parts: a cheap fingerprint of bytes that
// only has to tell different inputs apart, never to withstand one made to
// collide.
class Fnv1a {
public:
    void Add(std::string_view bytes) noexcept {
        for (const char c : bytes) {
            hash_ ^= static_cast<unsigned char>(c);
            hash_ *= 1099511628211ull;
        }
    }
    std::uint64_t Value() const noexcept { return hash_; }

private:
    std::uint64_t hash_ = 14695981039346656037ull;
};

}  // namespace qb
