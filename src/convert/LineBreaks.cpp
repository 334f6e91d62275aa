#include "convert/LineBreaks.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qb {
namespace {

// The first CR or LF at or after `p`, or `end`.
const char* FindLineBreak(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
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
// an LF" and "byte j-1 is a CR" holds. That needs no branch per break: 16
// positions at a time are compared with the bytes at j and j-1, and the lone
// ones are summed in byte lanes.
struct LoneCount {
    std::size_t lone = 0;
    bool watchedSeen = false;
};

LoneCount CountLoneBreaks(std::string_view text, char watched) {
    const char* const p = text.data();
    const std::size_t n = text.size();
    LoneCount count;
    if (n == 0) return count;
    count.lone = p[0] == '\n' ? 1 : 0;
    count.watchedSeen = p[0] == watched;
    std::size_t j = 1;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i mark = _mm_set1_epi8(watched);
    const __m128i zero = _mm_setzero_si128();
    __m128i seen = zero;
    while (n - j >= 16) {
        // Each lane counts at most 255 before the lanes are summed.
        __m128i lanes = zero;
        for (int round = 0; round < 255 && n - j >= 16; ++round, j += 16) {
            const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j - 1));
            const __m128i isLone = _mm_xor_si128(_mm_cmpeq_epi8(at, lf), _mm_cmpeq_epi8(before, cr));
            lanes = _mm_sub_epi8(lanes, isLone);  // a lone lane is -1
            seen = _mm_or_si128(seen, _mm_cmpeq_epi8(at, mark));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        count.lone += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                      static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
    count.watchedSeen = count.watchedSeen || _mm_movemask_epi8(seen) != 0;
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

std::string WithCrLfLineEnds(std::string_view text) {
    if (text.empty()) return {};
    const char last = text.back();
    const bool needsFinalBreak = last != '\r' && last != '\n';
    std::string out;
    out.resize(CrLfSize(text));
    char* o = out.data();
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* br = FindLineBreak(p, end);
        std::memcpy(o, p, static_cast<std::size_t>(br - p));
        o += br - p;
        if (br == end) break;
        *o++ = '\r';
        *o++ = '\n';
        p = br + ((*br == '\r' && br + 1 < end && br[1] == '\n') ? 2 : 1);
    }
    if (needsFinalBreak) {
        *o++ = '\r';
        *o++ = '\n';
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
