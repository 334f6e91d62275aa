// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qb {

// Base64 with the standard alphabet and "=" padding (RFC 4648, section 4), as
// one line without breaks. Bytes may come in blocks of any size; the text
// is written from `out` on, which must have room for the EncodedSize of all
// the bytes fed.
class Base64Encoder {
public:
    explicit Base64Encoder(char* out) : out_(out) {}

    void Feed(const char* data, std::size_t count);
    // Encodes the last one or two bytes with their padding. Call once, last.
    void Finish();
    // The end of the text written so far.
    char* End() const noexcept { return out_; }

    static std::size_t EncodedSize(std::size_t bytes) { return (bytes + 2) / 3 * 4; }

private:
    char* out_;
    unsigned char carry_[2] = {0, 0};
    std::size_t carried_ = 0;
};

std::string Base64Encode(std::string_view bytes);

}  // namespace qb
