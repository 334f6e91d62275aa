// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/LineBreaks.h"

#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qb {
namespace {

#if defined(__SSE2__)
// A bit for each of the 16 bytes of `chunk` that is a CR or an LF.
unsigned BreakMask(__m128i chunk) {
    const __m128i breaks =
        _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n')));
    return static_cast<unsigned>(_mm_movemask_epi8(breaks));
}
#endif

// The first CR or LF at or after `p`, or `end`.
const char* FindLineBreak(const char* p, const char* end) {
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16) {
        const unsigned mask = BreakMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (mask != 0) return p + __builtin_ctz(mask);
    }
#endif
    for (; p < end; ++p) {
        if (*p == '\r' || *p == '\n') return p;
    }
    return end;
}

// How many breaks are a lone CR or a lone LF (each of them grows by one
// byte), and whether the watched byte occurs. A CR followed by an LF is a pair
// and stays; every other CR or LF is lone. So at every position j of the
// text, from 0 to its size, one break is lone when exactly one of "byte j is
// an LF" and "byte j-1 is a CR" holds. That needs no branch per break: 16 or
// 32 positions at a time are compared with the bytes at j and j-1, and the
// lone ones are summed in byte lanes.
struct LoneCount {
    std::size_t lone = 0;
    bool watchedSeen = false;
};

#if defined(__GNUC__) && defined(__x86_64__)
#define QB_LINE_BREAKS_AVX2 1

// The lone breaks among the 32 positions from `j` on, -1 in each lane that
// holds one.
__attribute__((target("avx2"))) inline __m256i LoneAvx2(const char* p, std::size_t j) {
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j - 1));
    return _mm256_xor_si256(_mm256_cmpeq_epi8(at, _mm256_set1_epi8('\n')),
                            _mm256_cmpeq_epi8(before, _mm256_set1_epi8('\r')));
}

// The positions from j on, 64 at a time while 64 bytes are left; returns the
// first position not counted. Two blocks a round halve the loop's own work,
// which cost as much as the comparisons.
__attribute__((target("avx2"))) std::size_t CountAvx2(const char* p, std::size_t n, std::size_t j,
                                                      char watched, LoneCount& count) {
    const __m256i mark = _mm256_set1_epi8(watched);
    const __m256i zero = _mm256_setzero_si256();
    __m256i seen = zero;
    while (n - j >= 64) {
        // Each lane counts at most 254 before the lanes are summed.
        __m256i lanes = zero;
        for (int round = 0; round < 127 && n - j >= 64; ++round, j += 64) {
            lanes = _mm256_sub_epi8(lanes, _mm256_add_epi8(LoneAvx2(p, j), LoneAvx2(p, j + 32)));
            seen = _mm256_or_si256(
                seen,
                _mm256_or_si256(
                    _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j)), mark),
                    _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j + 32)),
                                      mark)));
        }
        const __m256i sums = _mm256_sad_epu8(lanes, zero);
        count.lone += static_cast<std::size_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                               _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
    }
    count.watchedSeen = count.watchedSeen || _mm256_movemask_epi8(seen) != 0;
    return j;
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

#if defined(__SSE2__)
// The same, 16 positions at a time while 16 bytes are left.
std::size_t CountSse2(const char* p, std::size_t n, std::size_t j, char watched, LoneCount& count) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i mark = _mm_set1_epi8(watched);
    const __m128i zero = _mm_setzero_si128();
    __m128i seen = zero;
    while (n - j >= 16) {
        __m128i lanes = zero;
        for (int round = 0; round < 255 && n - j >= 16; ++round, j += 16) {
            const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j - 1));
            lanes = _mm_sub_epi8(lanes, _mm_xor_si128(_mm_cmpeq_epi8(at, lf), _mm_cmpeq_epi8(before, cr)));
            seen = _mm_or_si128(seen, _mm_cmpeq_epi8(at, mark));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        count.lone += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                      static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
    count.watchedSeen = count.watchedSeen || _mm_movemask_epi8(seen) != 0;
    return j;
}
#endif

LoneCount CountLoneBreaks(std::string_view text, char watched) {
    const char* const p = text.data();
    const std::size_t n = text.size();
    LoneCount count;
    if (n == 0) return count;
    count.lone = p[0] == '\n' ? 1 : 0;
    count.watchedSeen = p[0] == watched;
    std::size_t j = 1;
#if defined(QB_LINE_BREAKS_AVX2)
    if (HasAvx2()) j = CountAvx2(p, n, j, watched, count);
#endif
#if defined(__SSE2__)
    j = CountSse2(p, n, j, watched, count);
#endif
    for (; j < n; ++j) {
        if ((p[j] == '\n') != (p[j - 1] == '\r')) ++count.lone;
        if (p[j] == watched) count.watchedSeen = true;
    }
    if (p[n - 1] == '\r') ++count.lone;  // a CR as the last byte has no LF after it
    return count;
}

}  // namespace

TextSurvey SurveyText(std::string_view text, char watched) {
    if (text.empty()) return {};
    const LoneCount count = CountLoneBreaks(text, watched);
    const char last = text.back();
    const bool needsFinalBreak = last != '\r' && last != '\n';
    return {text.size() + count.lone + (needsFinalBreak ? 2 : 0), count.watchedSeen};
}

std::size_t CrLfSize(std::string_view text) { return SurveyText(text, '\n').crLfSize; }

std::string WithCrLfLineEnds(std::string_view text) { return WithCrLfLineEnds(text, CrLfSize(text)); }

std::string WithCrLfLineEnds(std::string_view text, std::size_t crLfSize) {
    std::string out(crLfSize, '\0');
    WriteWithCrLfLineEnds(text, out.data());
    return out;
}

#if defined(__SSE2__)
namespace {

// The part of WriteWithCrLfLineEnds while 16 bytes of the text are left; moves
// `p` and `out` past what it wrote. Each 16 bytes are stored as they stand
// and a break found among them then written over; the result is never
// shorter than the text, so the 16 bytes fit. Lines of mail are short: a
// call of memcpy for each of them would cost more than its copying.
void WriteLongStretch(const char*& p, const char* end, char*& out) {
    while (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chunk);
        const unsigned mask = BreakMask(chunk);
        if (mask == 0) {
            p += 16;
            out += 16;
            continue;
        }
        const int at = __builtin_ctz(mask);
        p += at;
        out += at;
        *out++ = '\r';
        *out++ = '\n';
        p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
    }
}

}  // namespace
#endif

char* WriteWithCrLfLineEnds(std::string_view text, char* out) {
    if (text.empty()) return out;
    const char last = text.back();
    const bool needsFinalBreak = last != '\r' && last != '\n';
    const char* p = text.data();
    const char* const end = p + text.size();
#if defined(__SSE2__)
    WriteLongStretch(p, end, out);
#endif
    while (p < end) {
        const char* br = FindLineBreak(p, end);
        std::memcpy(out, p, static_cast<std::size_t>(br - p));
        out += br - p;
        if (br == end) break;
        *out++ = '\r';
        *out++ = '\n';
        p = br + ((*br == '\r' && br + 1 < end && br[1] == '\n') ? 2 : 1);
    }
    if (needsFinalBreak) {
        *out++ = '\r';
        *out++ = '\n';
    }
    return out;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* br = FindLineBreak(p, end);
        lines.emplace_back(p, static_cast<std::size_t>(br - p));
        p = br;
        if (p < end && *p == '\r') ++p;
        if (p < end && *p == '\n') ++p;
    }
    return lines;
}

}  // namespace qb
