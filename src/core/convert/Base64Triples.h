// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace qb {

// The base64 of the whole triples among `count` bytes, 4 characters for
// every 3 bytes written at `out`; returns the bytes used (count rounded down
// to a multiple of 3). EncodeTriples takes the processor's fastest way,
// EncodeTriplesPortable the one that every processor has; all of them give
// the same characters.
std::size_t EncodeTriples(const unsigned char* in, std::size_t count, char* out);
std::size_t EncodeTriplesPortable(const unsigned char* in, std::size_t count, char* out);

// The ways of the processor, fastest first. Each takes as many triples as
// its steps allow and leaves the rest to the next ones.
enum class Base64Way { Avx2, Ssse3, Portable };
// Whether this processor can take the way (asked of it at run time: the
// same program runs on processors with and without AVX2).
bool ProcessorHas(Base64Way way);
// EncodeTriples by the given way, which the processor must have; EncodeTriples
// is this with the fastest it has. Named ways let the tests hold every one
// of them to the portable loop.
std::size_t EncodeTriplesWith(Base64Way way, const unsigned char* in, std::size_t count, char* out);

}  // namespace qb
