// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace qb {

// The base64 of the whole triples among `count` bytes, 4 characters for
// every 3 bytes written at `out`; returns the bytes used (count rounded down
// to a multiple of 3). EncodeTriples takes the processor's fastest way,
// EncodeTriplesPortable the one that every processor has; both give the same
// characters.
std::size_t EncodeTriples(const unsigned char* in, std::size_t count, char* out);
std::size_t EncodeTriplesPortable(const unsigned char* in, std::size_t count, char* out);

}  // namespace qb
