// Searches for one or two byte values in a range, sixteen bytes at a time
// where the processor has SSE2 (every x86-64 processor), byte by byte
// elsewhere. Both versions are compiled wherever they can be, so that the
// tests hold them to the same results; the program uses the best one.
//
// Defining ZANTHOR_PORTABLE_BYTE_SCAN builds the program with the portable
// searches only.
//
// Every function returns the first position in [p, end) that holds one of
// the bytes looked for, or `end`. Nothing outside [p, end) is read.
#pragma once

#include <cstddef>
#include <cstring>

#if !defined(ZANTHOR_PORTABLE_BYTE_SCAN) && \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define ZANTHOR_HAVE_SSE2 1
#include <emmintrin.h>
#else
#define ZANTHOR_HAVE_SSE2 0
#endif

namespace rtl {

namespace portable {

inline const char* Find(const char* p, const char* end, char a) {
  while (p < end && *p != a) ++p;
  return p;
}

inline const char* FindEither(const char* p, const char* end, char a, char b) {
  while (p < end && *p != a && *p != b) ++p;
  return p;
}

}  // namespace portable

#if ZANTHOR_HAVE_SSE2
namespace sse2 {

// The offset of the lowest set bit of a non-zero mask.
inline unsigned LowestBit(unsigned mask) {
#if defined(__GNUC__) || defined(__clang__)
  return static_cast<unsigned>(__builtin_ctz(mask));
#else
  unsigned n = 0;
  while ((mask & 1u) == 0) {
    mask >>= 1;
    ++n;
  }
  return n;
#endif
}

inline const char* Find(const char* p, const char* end, char a) {
  const __m128i wanted = _mm_set1_epi8(a);
  while (end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
    if (mask != 0) return p + LowestBit(mask);
    p += 16;
  }
  return portable::Find(p, end, a);
}

inline const char* FindEither(const char* p, const char* end, char a, char b) {
  const __m128i first = _mm_set1_epi8(a);
  const __m128i second = _mm_set1_epi8(b);
  while (end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(block, first), _mm_cmpeq_epi8(block, second));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return p + LowestBit(mask);
    p += 16;
  }
  return portable::FindEither(p, end, a, b);
}

}  // namespace sse2
#endif

#if ZANTHOR_HAVE_SSE2
using sse2::Find;
using sse2::FindEither;
#else
using portable::Find;
using portable::FindEither;
#endif

}  // namespace rtl
