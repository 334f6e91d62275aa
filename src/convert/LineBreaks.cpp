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

// How many breaks are a lone CR or a lone LF: each of them grows by one byte.
std::size_t LoneBreaks(std::string_view text) {
    std::size_t lone = 0;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* p = FindLineBreak(begin, end); p < end; p = FindLineBreak(p + 1, end)) {
        if (*p == '\r') {
            if (p + 1 < end && p[1] == '\n') {
                ++p;  // a CR LF pair stays as it is
                continue;
            }
            ++lone;
        } else {
            ++lone;
        }
    }
    return lone;
}

}  // namespace

std::string WithCrLfLineEnds(std::string_view text) {
    if (text.empty()) return {};
    const char last = text.back();
    const bool needsFinalBreak = last != '\r' && last != '\n';
    std::string out;
    out.resize(text.size() + LoneBreaks(text) + (needsFinalBreak ? 2 : 0));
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
