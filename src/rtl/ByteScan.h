// Searches for byte values in a range, sixteen bytes at a time where the
// processor has SSE2 (every x86-64 processor), byte by byte elsewhere. Both
// versions are compiled wherever they can be, so that the tests hold them to
// the same results; the program uses the best one.
//
// Defining ZANTHOR_PORTABLE_BYTE_SCAN builds the program with the portable
// searches only.
//
// Every search returns the first position in [p, end) that holds one of
// the bytes looked for, or `end`. Nothing outside [p, end) is read, except
// by the ...Padded searches, which may read up to kPadding - 1 bytes past
// `end` (the caller's buffer must have them, initialised) and so need no
// byte-by-byte loop for the last bytes of a range.
//
// TagMasks classifies a block of 64 bytes at once into bit masks (bit i for
// the byte at p + i), and TagBytes answers the scan's searches for "<" and
// ">", and trims its segments, from them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if !defined(ZANTHOR_PORTABLE_BYTE_SCAN) && \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define ZANTHOR_HAVE_SSE2 1
#include <emmintrin.h>
#else
#define ZANTHOR_HAVE_SSE2 0
#endif

namespace rtl {

inline constexpr std::size_t kPadding = 64;

namespace portable {

inline const char* FindEither(const char* p, const char* end, char a, char b) {
  while (p < end && *p != a && *p != b) ++p;
  return p;
}

// The first byte of [p, end) above code 32 or equal to `stop`.
inline const char* SkipBlanksPadded(const char* p, const char* end, char stop) {
  while (p < end && static_cast<unsigned char>(*p) <= 32 && *p != stop) ++p;
  return p;
}

// The end of [p, end) without the blanks (code 0 to 32) at its end: p when
// all are blanks. Reads nothing outside the range.
inline const char* TrimEnd(const char* p, const char* end) {
  while (end > p && static_cast<unsigned char>(end[-1]) <= 32) --end;
  return end;
}

// How many bytes of [p, end) are digits, ASCII letters or of code 192 to
// 255. Written with bitwise operators, so that it costs no branch.
inline std::size_t CountWordBytes(const char* p, const char* end) {
  std::size_t counted = 0;
  for (; p < end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    const bool digit = static_cast<unsigned char>(c - '0') < 10;
    const bool letter = static_cast<unsigned char>((c | 0x20) - 'a') < 26;
    const bool high = c >= 192;
    counted += (digit | letter | high) ? 1u : 0u;
  }
  return counted;
}

// The masks of the "<", of the ">", of the blanks (code 0 to 32) and of the
// line breaks (LF and CR) among the 64 bytes at p.
inline void TagMasks(const char* p, std::uint64_t& open, std::uint64_t& close, std::uint64_t& blank,
                     std::uint64_t& breaks) {
  open = close = blank = breaks = 0;
  for (unsigned i = 0; i < 64; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    open |= std::uint64_t{c == '<'} << i;
    close |= std::uint64_t{c == '>'} << i;
    blank |= std::uint64_t{c <= 32} << i;
    breaks |= std::uint64_t{c == '\n' || c == '\r'} << i;
  }
}

// Copies the bytes of [p, end) to `out` up to the first that equals `a` or
// `b`, and returns where it stopped (that byte, or end). The vector version
// copies 16 bytes at a time: it may write up to 16 bytes past what it
// copies (15 when it stops at end), and read up to 15 past end.
inline const char* CopyUntilEitherPadded(char* out, const char* p, const char* end, char a, char b) {
  const char* at = FindEither(p, end, a, b);
  std::memcpy(out, p, static_cast<std::size_t>(at - p));
  return at;
}

// Whether at least `need` bytes of [p, end) are word bytes (as
// CountWordBytes counts them). The vector version stops counting as soon as
// the answer is known.
inline bool HasWordBytesPadded(const char* p, const char* end, std::size_t need) {
  return CountWordBytes(p, end) >= need;
}

// As CopyUntilEitherPadded, up to the first '"', '\\' or byte of code 0
// to 13 (LF and CR among them: the bytes that a page's text, escaped for a
// JavaScript string, does not take as they are). The vector version copies
// 32 bytes at a time, and so may write up to 32 bytes past what it copies
// and read up to 31 past end.
inline const char* CopyUntilSpecialPadded(char* out, const char* p, const char* end) {
  const char* at = p;
  while (at < end && *at != '"' && *at != '\\' && static_cast<unsigned char>(*at) > 13) ++at;
  std::memcpy(out, p, static_cast<std::size_t>(at - p));
  return at;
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

// The set bits of a 16-bit mask, without a call (the baseline x86-64 has
// no population count instruction).
inline std::size_t PopCount(unsigned mask) {
  mask = mask - ((mask >> 1) & 0x5555u);
  mask = (mask & 0x3333u) + ((mask >> 2) & 0x3333u);
  mask = (mask + (mask >> 4)) & 0x0F0Fu;
  return (mask + (mask >> 8)) & 0x1Fu;
}

// The bits of a mask of the last block of a range (at p, with end - p at
// most 16) for the positions within the range.
inline unsigned WithinRange(unsigned mask, const char* p, const char* end) {
  const auto left = static_cast<unsigned>(end - p);
  return left >= 16 ? mask : mask & ((1u << left) - 1u);
}

// The mask of bytes of a block equal to one of two values.
inline unsigned Equal(__m128i block, __m128i a, __m128i b) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, a), _mm_cmpeq_epi8(block, b))));
}

// The mask of the bytes of a block that are blanks (code 0 to 32) other
// than `stop`.
inline unsigned Blanks(__m128i block, __m128i stop) {
  const __m128i blank = _mm_set1_epi8(32);
  // A byte is at most 32 when it is its own minimum with 32, unsigned.
  const __m128i blanks = _mm_cmpeq_epi8(_mm_min_epu8(block, blank), block);
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(block, stop), blanks)));
}

inline __m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline const char* SkipBlanksPadded(const char* p, const char* end, char stop) {
  if (p >= end) return end;
  const __m128i stops = _mm_set1_epi8(stop);
  for (; end - p > 16; p += 16) {
    const unsigned mask = ~Blanks(Load(p), stops) & 0xFFFFu;
    if (mask != 0) return p + LowestBit(mask);
  }
  const unsigned mask = WithinRange(~Blanks(Load(p), stops) & 0xFFFFu, p, end);
  return mask != 0 ? p + LowestBit(mask) : end;
}

// Sixteen bytes at a time from the end, so that the few blanks before a
// segment's end cost no loop that stops at a different byte each time.
inline const char* TrimEnd(const char* p, const char* end) {
  const __m128i space = _mm_set1_epi8(32);
  for (; end - p >= 16; end -= 16) {
    const __m128i block = Load(end - 16);
    const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, space), block)));
    const unsigned text = ~blanks & 0xFFFFu;
    if (text != 0) return end - 16 + std::bit_width(text);
  }
  return portable::TrimEnd(p, end);
}

// The bytes of a block that are digits, ASCII letters or of code 192 to
// 255, as -1, the others 0.
inline __m128i WordBytesMask(__m128i c) {
  const __m128i d = _mm_sub_epi8(c, _mm_set1_epi8('0'));
  const __m128i l = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  // x is at most n, unsigned, when min(x, n) is x; at least n when max(x, n) is x.
  const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
  const __m128i letter = _mm_cmpeq_epi8(_mm_min_epu8(l, _mm_set1_epi8(25)), l);
  const __m128i high = _mm_cmpeq_epi8(_mm_max_epu8(c, _mm_set1_epi8(static_cast<char>(192))), c);
  return _mm_or_si128(_mm_or_si128(digit, letter), high);
}

inline unsigned WordBytes(__m128i c) { return static_cast<unsigned>(_mm_movemask_epi8(WordBytesMask(c))); }

inline std::size_t CountWordBytes(const char* p, const char* end) {
  std::size_t counted = 0;
  for (; end - p >= 16; p += 16) counted += PopCount(WordBytes(Load(p)));
  return counted + portable::CountWordBytes(p, end);
}

// The first n bytes of a block (n from 1 to 16) set, the others clear.
inline __m128i Head(std::size_t n) {
  alignas(16) static constexpr signed char kOnes[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kOnes + 16 - n));
}

inline void TagMasks(const char* p, std::uint64_t& open, std::uint64_t& close, std::uint64_t& blank,
                     std::uint64_t& breaks) {
  const __m128i lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), space = _mm_set1_epi8(32);
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  open = close = blank = breaks = 0;
  for (unsigned i = 0; i < 64; i += 16) {
    const __m128i block = Load(p + i);
    const __m128i blanks = _mm_cmpeq_epi8(_mm_min_epu8(block, space), block);
    open |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lt)))} << i;
    close |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, gt)))} << i;
    blank |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(blanks))} << i;
    breaks |= std::uint64_t{Equal(block, lf, cr)} << i;
  }
}

inline const char* CopyUntilEitherPadded(char* out, const char* p, const char* end, char a, char b) {
  const __m128i first = _mm_set1_epi8(a);
  const __m128i second = _mm_set1_epi8(b);
  for (; p < end; p += 16, out += 16) {
    const __m128i block = Load(p);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
    const unsigned mask = Equal(block, first, second);
    if (mask != 0) {
      const char* at = p + LowestBit(mask);
      return at < end ? at : end;
    }
  }
  return end;
}

// The bytes of a block that CopyUntilSpecialPadded stops at.
inline unsigned Special(__m128i block) {
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), control = _mm_set1_epi8(13);
  const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(block, control), block);
  const __m128i escapes = _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(controls, escapes)));
}

inline const char* CopyUntilSpecialPadded(char* out, const char* p, const char* end) {
  for (; p < end; p += 32, out += 32) {
    const __m128i low = Load(p), high = Load(p + 16);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), high);
    const unsigned mask = Special(low) | (Special(high) << 16);
    if (mask != 0) {
      const char* at = p + LowestBit(mask);
      return at < end ? at : end;
    }
  }
  return end;
}

// Counts 64 bytes at a time, and stops when the bytes counted reach `need`
// or the bytes left cannot.
inline bool HasWordBytesPadded(const char* p, const char* end, std::size_t need) {
  const __m128i zero = _mm_setzero_si128();
  std::size_t counted = 0;
  while (counted < need) {
    const auto left = static_cast<std::size_t>(end - p);
    if (counted + left < need) return false;
    const char* const stop = left > 64 ? p + 64 : end;
    __m128i lanes = zero;
    for (; stop - p > 16; p += 16) lanes = _mm_sub_epi8(lanes, WordBytesMask(Load(p)));
    lanes = _mm_sub_epi8(lanes, _mm_and_si128(WordBytesMask(Load(p)), Head(static_cast<std::size_t>(stop - p))));
    p = stop;
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    counted += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
               static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
  return true;
}

}  // namespace sse2
#endif

#if ZANTHOR_HAVE_SSE2
using sse2::CopyUntilEitherPadded;
using sse2::CopyUntilSpecialPadded;
using sse2::CountWordBytes;
using sse2::FindEither;
using sse2::HasWordBytesPadded;
using sse2::SkipBlanksPadded;
using sse2::TagMasks;
using sse2::TrimEnd;
#else
using portable::CopyUntilEitherPadded;
using portable::CopyUntilSpecialPadded;
using portable::CountWordBytes;
using portable::FindEither;
using portable::HasWordBytesPadded;
using portable::SkipBlanksPadded;
using portable::TagMasks;
using portable::TrimEnd;
#endif

// The next "<" or ">" of a range followed by kPadding - 1 readable bytes,
// from the masks of the 64-byte block that holds the position asked for: a
// block is classified when a search first reaches past the one before, and
// then answers every search within it with a shift and a bit count.
// Positions asked for must not go backwards.
class TagBytes {
 public:
  TagBytes(const char* p, const char* end) : end_(end) { Classify(p); }

  const char* NextOpen(const char* q) { return Next<Kind::kOpen>(q); }
  const char* NextClose(const char* q) { return Next<Kind::kClose>(q); }
  // The next ">" or blank (code 0 to 32).
  const char* NextStop(const char* q) { return Next<Kind::kStop>(q); }

  // Whether [p, q), which lies in the block of the last position found (as
  // after TrimWithinBlock), holds an LF or a CR.
  bool BreakWithinBlock(const char* p, const char* q) const {
    const auto size = static_cast<unsigned>(q - p);
    return ((breaks_ >> (p - block_)) & ((std::uint64_t{1} << size) - 1)) != 0;
  }

  // Trims [p, q) when it lies in the block of the last position found:
  // moves p past the blanks at its start and q back over those at its end
  // (to p when all are blanks). Returns false, and changes nothing, when it
  // does not.
  bool TrimWithinBlock(const char*& p, const char*& q) const {
    if (p < block_ || q - block_ >= 64) return false;
    const auto size = static_cast<unsigned>(q - p);
    // Bits past the range are cleared; the range is shorter than a block.
    const std::uint64_t text = (~blank_ >> (p - block_)) & ((std::uint64_t{1} << size) - 1);
    if (text == 0) {
      q = p;
      return true;
    }
    q = p + (64 - std::countl_zero(text));
    p += std::countr_zero(text);
    return true;
  }

 private:
  enum class Kind { kOpen, kClose, kStop };

  template <Kind kind>
  std::uint64_t Mask() const {
    if constexpr (kind == Kind::kOpen) return open_;
    if constexpr (kind == Kind::kClose) return close_;
    return close_ | blank_;
  }

  template <Kind kind>
  const char* Next(const char* q) {
    for (;;) {
      if (q - block_ >= 64) {
        if (q >= end_) return end_;
        Classify(q);
        if constexpr (kind != Kind::kStop) {
          // A whole block without the byte starts a long stretch, such as
          // a paragraph's text or a script: the C library's search (with
          // the widest vectors the processor has) finds the next, and only
          // its block is classified.
          if (Mask<kind>() == 0) return Seek(q + 64, kind == Kind::kOpen ? '<' : '>');
        }
      }
      // Bits past the end are clear, so a bit found lies within the range.
      const std::uint64_t ahead = Mask<kind>() >> (q - block_);
      if (ahead != 0) return q + std::countr_zero(ahead);
      q = block_ + 64;
      if (q >= end_) return end_;
    }
  }

  // The first `byte` from `from` on, with its block classified, or end_.
  const char* Seek(const char* from, char byte) {
    if (from >= end_) return end_;
    const void* const at = std::memchr(from, byte, static_cast<std::size_t>(end_ - from));
    if (at == nullptr) return end_;
    Classify(static_cast<const char*>(at));
    return block_;
  }

  void Classify(const char* p) {
    block_ = p;
    TagMasks(p, open_, close_, blank_, breaks_);
    if (end_ - p < 64) {
      const std::uint64_t within = (std::uint64_t{1} << (end_ - p)) - 1;
      open_ &= within;
      close_ &= within;
      blank_ &= within;
      breaks_ &= within;
    }
  }

  const char* end_;
  const char* block_ = nullptr;
  std::uint64_t open_ = 0, close_ = 0, blank_ = 0, breaks_ = 0;
};

}  // namespace rtl
