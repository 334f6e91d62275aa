// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/Base64Encoder.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "convert/Base64Triples.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace qb {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit value, so that three bytes cost two
// lookups.
struct PairTable {
    std::array<char, 2 * 4096> pairs{};
    constexpr PairTable() {
        for (int v = 0; v < 4096; ++v) {
            pairs[static_cast<std::size_t>(2 * v)] = kAlphabet[v >> 6];
            pairs[static_cast<std::size_t>(2 * v + 1)] = kAlphabet[v & 63];
        }
    }
};
constexpr PairTable kPairs;

inline void EncodeTriple(const unsigned char* in, char* out) {
    const std::uint32_t v = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    std::memcpy(out, &kPairs.pairs[2 * (v >> 12)], 2);
    std::memcpy(out + 2, &kPairs.pairs[2 * (v & 0xFFF)], 2);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QB_BASE64_SSSE3 1

// Twelve bytes become sixteen characters at a time (the method of Mula and
// Lemire): a shuffle puts the bytes of each triple where their four 6-bit
// values can be cut out by two multiplications, and a second shuffle adds
// to each value the offset of its range in the alphabet. Reads 16 bytes for
// every 12 it encodes, so it stops while 16 are left.
__attribute__((target("ssse3"))) std::size_t EncodeTriplesSsse3(const unsigned char* in, std::size_t count,
                                                                char* out) {
    const __m128i spread = _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1);
    const __m128i firstAndThird = _mm_set1_epi32(0x0fc0fc00);
    const __m128i firstAndThirdShift = _mm_set1_epi32(0x04000040);
    const __m128i secondAndFourth = _mm_set1_epi32(0x003f03f0);
    const __m128i secondAndFourthShift = _mm_set1_epi32(0x01000010);
    // Offsets of the ranges A-Z, a-z, 0-9 (ten entries), + and /.
    const __m128i offsets =
        _mm_setr_epi8('A', 'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                      '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 0, 0);
    std::size_t used = 0;
    for (; count - used >= 16; used += 12, out += 16) {
        const __m128i bytes =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + used)), spread);
        const __m128i high = _mm_mulhi_epu16(_mm_and_si128(bytes, firstAndThird), firstAndThirdShift);
        const __m128i low = _mm_mullo_epi16(_mm_and_si128(bytes, secondAndFourth), secondAndFourthShift);
        const __m128i values = _mm_or_si128(high, low);
        // The range of each value: 0 for 0-25, 1 for 26-51, 2 to 11 for 52-61,
        // 12 for 62 and 13 for 63.
        __m128i range = _mm_subs_epu8(values, _mm_set1_epi8(51));
        range = _mm_sub_epi8(range, _mm_cmpgt_epi8(values, _mm_set1_epi8(25)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_add_epi8(values, _mm_shuffle_epi8(offsets, range)));
    }
    return used;
}

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// Twenty-four bytes become thirty-two characters at a time: the same method
// in both 128-bit lanes. The second lane's twelve bytes come where the
// shuffle above expects them, the first lane's 4 bytes further up, so the
// bytes are loaded from 4 before the next ones to encode (the first time,
// when nothing may be read before them, they are moved up by 4 instead).
// Reads 32 bytes for every 24 it encodes, so it stops while 28 are left.
__attribute__((target("avx2"))) std::size_t EncodeTriplesAvx2(const unsigned char* in, std::size_t count,
                                                              char* out) {
    if (count < 32) return 0;
    const __m256i spread = _mm256_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1,  // second lane
                                           14, 15, 13, 14, 11, 12, 10, 11, 8, 9, 7, 8, 5, 6, 4, 5);
    const __m256i firstAndThird = _mm256_set1_epi32(0x0fc0fc00);
    const __m256i firstAndThirdShift = _mm256_set1_epi32(0x04000040);
    const __m256i secondAndFourth = _mm256_set1_epi32(0x003f03f0);
    const __m256i secondAndFourthShift = _mm256_set1_epi32(0x01000010);
    const __m256i offsets = _mm256_setr_epi8(
        'A', 'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
        '0' - 52, '0' - 52, '+' - 62, '/' - 63, 0, 0, 'A', 'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
        '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 0, 0);
    __m256i loaded = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)),
                                                 _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6));
    std::size_t used = 0;
    for (;;) {
        const __m256i bytes = _mm256_shuffle_epi8(loaded, spread);
        const __m256i high = _mm256_mulhi_epu16(_mm256_and_si256(bytes, firstAndThird), firstAndThirdShift);
        const __m256i low =
            _mm256_mullo_epi16(_mm256_and_si256(bytes, secondAndFourth), secondAndFourthShift);
        const __m256i values = _mm256_or_si256(high, low);
        __m256i range = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
        range = _mm256_sub_epi8(range, _mm256_cmpgt_epi8(values, _mm256_set1_epi8(25)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, range)));
        used += 24;
        out += 32;
        if (count - used < 28) return used;
        loaded = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + used - 4));
    }
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace

std::size_t EncodeTriplesPortable(const unsigned char* in, std::size_t count, char* out) {
    const std::size_t triples = count / 3;
    std::size_t t = 0;
    for (; t + 4 <= triples; t += 4) {
        EncodeTriple(in + 3 * t, out + 4 * t);
        EncodeTriple(in + 3 * t + 3, out + 4 * t + 4);
        EncodeTriple(in + 3 * t + 6, out + 4 * t + 8);
        EncodeTriple(in + 3 * t + 9, out + 4 * t + 12);
    }
    for (; t < triples; ++t) EncodeTriple(in + 3 * t, out + 4 * t);
    return triples * 3;
}

bool ProcessorHas(Base64Way way) {
    switch (way) {
#if defined(QB_BASE64_SSSE3)
        case Base64Way::Avx2:
            return HasAvx2() && HasSsse3();
        case Base64Way::Ssse3:
            return HasSsse3();
#else
        case Base64Way::Avx2:
        case Base64Way::Ssse3:
            return false;
#endif
        case Base64Way::Portable:
            return true;
    }
    return false;
}

std::size_t EncodeTriplesWith(Base64Way way, const unsigned char* in, std::size_t count, char* out) {
    std::size_t used = 0;
#if defined(QB_BASE64_SSSE3)
    // AVX2 stops while 28 bytes are left, SSSE3 while 16 are: each leaves
    // the rest to the next.
    if (way == Base64Way::Avx2) used = EncodeTriplesAvx2(in, count, out);
    if (way != Base64Way::Portable) used += EncodeTriplesSsse3(in + used, count - used, out + used / 3 * 4);
#else
    (void)way;
#endif
    return used + EncodeTriplesPortable(in + used, count - used, out + used / 3 * 4);
}

std::size_t EncodeTriples(const unsigned char* in, std::size_t count, char* out) {
    // Asked of the processor once, on the first use.
    static const Base64Way fastest = ProcessorHas(Base64Way::Avx2)    ? Base64Way::Avx2
                                     : ProcessorHas(Base64Way::Ssse3) ? Base64Way::Ssse3
                                                                      : Base64Way::Portable;
    return EncodeTriplesWith(fastest, in, count, out);
}

void Base64Encoder::Feed(const char* data, std::size_t count) {
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    if (carried_ > 0) {
        while (carried_ < 2 && count > 0) {
            carry_[carried_++] = *in++;
            --count;
        }
        if (count == 0) return;
        const unsigned char triple[3] = {carry_[0], carry_[1], *in++};
        --count;
        carried_ = 0;
        EncodeTriple(triple, out_);
        out_ += 4;
    }
    const std::size_t used = EncodeTriples(in, count, out_);
    out_ += used / 3 * 4;
    for (std::size_t k = used; k < count; ++k) carry_[carried_++] = in[k];
}

void Base64Encoder::Finish() {
    if (carried_ == 0) return;
    const unsigned char b0 = carry_[0];
    const unsigned char b1 = carried_ == 2 ? carry_[1] : 0;
    out_[0] = kAlphabet[b0 >> 2];
    out_[1] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    out_[2] = carried_ == 2 ? kAlphabet[(b1 & 15) << 2] : '=';
    out_[3] = '=';
    out_ += 4;
    carried_ = 0;
}

std::string Base64Encode(std::string_view bytes) {
    std::string out(Base64Encoder::EncodedSize(bytes.size()), '\0');
    Base64Encoder encoder(out.data());
    encoder.Feed(bytes.data(), bytes.size());
    encoder.Finish();
    return out;
}

}  // namespace qb
