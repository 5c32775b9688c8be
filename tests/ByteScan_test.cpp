#include "rtl/ByteScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// The searches of one kind (the portable one, or the one for the processor).
// The padded ones are given ranges with padding after them.
struct Searches {
  const char* name;
  const char* (*findEither)(const char*, const char*, char, char);
  const char* (*skipBlanksPadded)(const char*, const char*, char);
  const char* (*trimEnd)(const char*, const char*);
  std::size_t (*countWordBytes)(const char*, const char*);
  bool (*hasWordBytesPadded)(const char*, const char*, std::size_t);
  const char* (*copyUntilEitherPadded)(char*, const char*, const char*, char, char);
  const char* (*copyUntilSpecialPadded)(char*, const char*, const char*);
  void (*tagMasks)(const char*, std::uint64_t&, std::uint64_t&, std::uint64_t&, std::uint64_t&);
};

std::vector<Searches> AllSearches() {
  namespace portable = rtl::portable;
  std::vector<Searches> all = {{"portable", portable::FindEither, portable::SkipBlanksPadded, portable::TrimEnd,
                                portable::CountWordBytes, portable::HasWordBytesPadded, portable::CopyUntilEitherPadded,
                                portable::CopyUntilSpecialPadded, portable::TagMasks}};
#if ZANTHOR_HAVE_SSE2
  namespace sse2 = rtl::sse2;
  all.push_back({"sse2", sse2::FindEither, sse2::SkipBlanksPadded, sse2::TrimEnd, sse2::CountWordBytes,
                 sse2::HasWordBytesPadded, sse2::CopyUntilEitherPadded, sse2::CopyUntilSpecialPadded, sse2::TagMasks});
#endif
  return all;
}

bool Blank(char c) { return static_cast<unsigned char>(c) <= 32; }

bool WordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 192;
}

std::size_t Plain(const std::string& s, std::size_t from, std::size_t to, char a, char b) {
  for (std::size_t i = from; i < to; ++i) {
    if (s[i] == a || s[i] == b) return i;
  }
  return to;
}

TEST(ByteScan, FindsTheFirstOfTheBytesWithinTheRange) {
  // Hits before, inside and after the range, at every offset of a 16-byte
  // block, and bytes that differ from the ones looked for in their top bit
  // only (a signed comparison would mistake them).
  struct Case {
    std::string text;
    std::size_t from, to;
    char a, b;
    std::size_t want;  // offset into text
  };
  const std::string longText = std::string(40, 'x') + "<" + std::string(10, 'x') + ">";
  const Case cases[] = {
      {"", 0, 0, '<', '<', 0},
      {"<", 0, 1, '<', '<', 0},
      {"abc", 0, 3, '<', '>', 3},
      {"<abc", 1, 4, '<', '<', 4},  // a hit before the range does not count
      {"abc<", 0, 3, '<', '<', 3},  // nor one after it
      {longText, 0, longText.size(), '<', '>', 40},
      {longText, 0, longText.size(), '>', '>', 51},
      {longText, 41, longText.size(), '<', '>', 51},
      {longText, 0, 40, '<', '>', 40},
      {std::string(31, 'a') + "\xBC", 0, 32, '<', '\n', 32},  // 0xBC is '<' | 0x80
      {std::string(31, 'a') + "\xBC", 0, 32, '\xBC', '\n', 31},
      {std::string(17, '\0') + "\n", 0, 18, '\r', '\n', 17},
  };
  for (const Searches& s : AllSearches()) {
    for (const Case& c : cases) {
      const char* base = c.text.data();
      EXPECT_EQ(s.findEither(base + c.from, base + c.to, c.a, c.b) - base, static_cast<std::ptrdiff_t>(c.want))
          << s.name << " " << ::testing::PrintToString(c.text);
    }
  }
}

TEST(ByteScan, CountsWordBytesOfLongRanges) {
  // Ranges of many blocks, word bytes only and each byte value in turn: the
  // count, and the early-stopping test at the count and one past it.
  for (const bool allWords : {true, false}) {
    for (const std::size_t length : {4064u, 4065u, 4079u, 4080u, 4081u, 4096u, 4097u, 8161u, 20000u}) {
      std::string text(length + rtl::kPadding, 'a');
      std::size_t words = 0;
      for (std::size_t i = 0; i < length; ++i) {
        if (!allWords) text[i] = static_cast<char>(i * 7 % 256);
        words += WordByte(text[i]) ? 1u : 0u;
      }
      const char* p = text.data();
      for (const Searches& s : AllSearches()) {
        EXPECT_EQ(s.countWordBytes(p, p + length), words) << s.name << " " << length;
        EXPECT_TRUE(s.hasWordBytesPadded(p, p + length, words)) << s.name << " " << length;
        EXPECT_FALSE(s.hasWordBytesPadded(p, p + length, words + 1)) << s.name << " " << length;
      }
    }
  }
}

// Random texts of sparse special bytes, random ranges within them, and
// behind every range padding that would change the result if it were
// looked at: the bytes looked for, word bytes and non-blanks.
TEST(ByteScan, AgreesWithAPlainSearchOnRandomInputs) {
  std::mt19937 random(20261212);
  const char alphabet[] = {'a',    '<', '>',  '\n',   '\r',   '"', '\\',   '\0',  '\xBC',
                           '\x8A', ' ', '\t', '\xC0', '\xBF', '9', '\x0C', '\x0E'};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
  std::uniform_int_distribution<int> sparse(0, 40);
  for (int round = 0; round < 2000; ++round) {
    std::string text(std::uniform_int_distribution<std::size_t>(0, 80)(random), round % 2 == 0 ? 'x' : ' ');
    for (char& c : text) {
      if (sparse(random) == 0) c = alphabet[pick(random)];
    }
    const std::size_t from = std::uniform_int_distribution<std::size_t>(0, text.size())(random);
    const std::size_t to = std::uniform_int_distribution<std::size_t>(from, text.size())(random);
    const char a = alphabet[pick(random)], b = alphabet[pick(random)];
    std::string padded = text.substr(0, to) + std::string(rtl::kPadding, a);
    std::fill_n(padded.begin() + static_cast<std::ptrdiff_t>(to) + 1, rtl::kPadding / 2, 'A');
    std::size_t blanks = from;
    while (blanks < to && Blank(text[blanks]) && text[blanks] != b) ++blanks;
    std::size_t trimmedEnd = to;
    while (trimmedEnd > from && Blank(text[trimmedEnd - 1])) --trimmedEnd;
    std::size_t words = 0;
    for (std::size_t i = from; i < to; ++i) words += WordByte(text[i]) ? 1u : 0u;
    const char* base = text.data();
    const char* pad = padded.data();
    for (const Searches& s : AllSearches()) {
      const auto at = [&](const char* found, const char* origin) { return static_cast<std::size_t>(found - origin); };
      EXPECT_EQ(at(s.findEither(base + from, base + to, a, b), base), Plain(text, from, to, a, b)) << s.name;
      EXPECT_EQ(at(s.skipBlanksPadded(pad + from, pad + to, b), pad), blanks) << s.name;
      EXPECT_EQ(at(s.trimEnd(base + from, base + to), base), trimmedEnd) << s.name;
      EXPECT_EQ(s.countWordBytes(base + from, base + to), words) << s.name;
      // Around the count asked for, where the vector version may stop early.
      for (const std::size_t need : {std::size_t{0}, words / 2, words, words + 1, to - from + 1}) {
        EXPECT_EQ(s.hasWordBytesPadded(pad + from, pad + to, need), words >= need) << s.name << " need " << need;
      }
      // The copy up to the first of two bytes: what it copied is the range's
      // bytes up to there, and what it may write past them stays within 16.
      std::string copy(to - from + 16 + 32, '#');
      const char* stopped = s.copyUntilEitherPadded(copy.data() + 16, pad + from, pad + to, a, b);
      const std::size_t copied = at(stopped, pad + from);
      EXPECT_EQ(copied + from, Plain(text, from, to, a, b)) << s.name;
      EXPECT_EQ(copy.substr(16, copied), text.substr(from, copied)) << s.name;
      EXPECT_EQ(copy.substr(0, 16), std::string(16, '#')) << s.name;
      EXPECT_EQ(copy.substr(16 + copied + 16), std::string(copy.size() - 16 - copied - 16, '#')) << s.name;
      // The same up to the first quotation mark, backslash or byte of code
      // 0 to 13, in moves of 32 bytes.
      std::size_t special = from;
      while (special < to && text[special] != '"' && text[special] != '\\' &&
             static_cast<unsigned char>(text[special]) > 13) {
        ++special;
      }
      std::string copyS(to - from + 16 + 64, '#');
      const char* stoppedS = s.copyUntilSpecialPadded(copyS.data() + 16, pad + from, pad + to);
      const std::size_t copiedS = at(stoppedS, pad + from);
      EXPECT_EQ(copiedS + from, special) << s.name;
      EXPECT_EQ(copyS.substr(16, copiedS), text.substr(from, copiedS)) << s.name;
      EXPECT_EQ(copyS.substr(0, 16), std::string(16, '#')) << s.name;
      EXPECT_EQ(copyS.substr(16 + copiedS + 32), std::string(copyS.size() - 16 - copiedS - 32, '#')) << s.name;
    }
  }
}

// The masks of a 64-byte block, at every offset of a text that puts the
// bytes classified (and their neighbours in value) everywhere.
TEST(ByteScan, ClassifiesBlocksIntoMasks) {
  std::mt19937 random(20261213);
  const char alphabet[] = {'<',  '>',  '=',  '?', ';',    ' ',    '\t',   '\b',
                           '\n', '\r', '\0', '!', '\x80', '\xBE', '\xFF', 'a'};
  std::string text(256, 'x');
  for (char& c : text) c = alphabet[random() % sizeof alphabet];
  for (std::size_t offset = 0; offset + 64 <= text.size(); ++offset) {
    std::uint64_t open = 0, close = 0, blank = 0, breaks = 0;
    for (unsigned i = 0; i < 64; ++i) {
      const auto c = static_cast<unsigned char>(text[offset + i]);
      open |= std::uint64_t{c == '<'} << i;
      close |= std::uint64_t{c == '>'} << i;
      blank |= std::uint64_t{c <= 32} << i;
      breaks |= std::uint64_t{c == '\n' || c == '\r'} << i;
    }
    for (const Searches& s : AllSearches()) {
      std::uint64_t got[4] = {1, 1, 1, 1};
      s.tagMasks(text.data() + offset, got[0], got[1], got[2], got[3]);
      EXPECT_EQ(got[0], open) << s.name << " at " << offset;
      EXPECT_EQ(got[1], close) << s.name << " at " << offset;
      EXPECT_EQ(got[2], blank) << s.name << " at " << offset;
      EXPECT_EQ(got[3], breaks) << s.name << " at " << offset;
    }
  }
}

// The searches of TagBytes, from every start in a range and for every end,
// against a plain search: positions asked for go forwards, as the scan asks.
// The trim of the bytes up to a position found, where TagBytes does it,
// against a plain trim.
TEST(ByteScan, TagBytesFindsTheNextOfEachKind) {
  std::mt19937 random(20261214);
  const char alphabet[] = {'<', '>', ' ', '\t', '\n', '\r', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  // Dense markup, then sparse: stretches of several blocks without a "<"
  // or a ">", which the searches cross by another way.
  std::string text(300, 'x');
  for (char& c : text) c = alphabet[random() % sizeof alphabet];
  for (int i = 0; i < 600; ++i) text += random() % 97 == 0 ? alphabet[random() % 2] : 'y';
  // Padding that would be found if it were looked at.
  const std::string padded = text + std::string(rtl::kPadding, '<') + std::string(rtl::kPadding, '>');
  const auto plain = [&](std::size_t from, std::size_t to, int kind) {
    for (std::size_t i = from; i < to; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (kind == 0 ? c == '<' : kind == 1 ? c == '>' : (c == '>' || c <= 32)) return i;
    }
    return to;
  };
  int trims = 0;
  for (std::size_t to = 0; to <= text.size(); to += 7) {
    for (std::size_t from = 0; from <= to; from += 5) {
      const char* base = padded.data();
      rtl::TagBytes tags(base + from, base + to);
      std::size_t q = from;
      for (int step = 0; q < to; ++step) {
        const int kind = static_cast<int>(random() % 3);
        const char* found = kind == 0   ? tags.NextOpen(base + q)
                            : kind == 1 ? tags.NextClose(base + q)
                                        : tags.NextStop(base + q);
        ASSERT_EQ(static_cast<std::size_t>(found - base), plain(q, to, kind)) << from << ".." << to << " from " << q;
        const char* trimmed = base + q;
        const char* trimmedEnd = found;
        if (found < base + to && tags.TrimWithinBlock(trimmed, trimmedEnd)) {
          ++trims;
          std::size_t b = q, e = static_cast<std::size_t>(found - base);
          while (b < e && Blank(text[b])) ++b;
          while (e > b && Blank(text[e - 1])) --e;
          if (b == e) b = e = q;  // all blanks: an empty range where it began
          ASSERT_EQ(static_cast<std::size_t>(trimmed - base), b) << from << ".." << to << " trim from " << q;
          ASSERT_EQ(static_cast<std::size_t>(trimmedEnd - base), e) << from << ".." << to << " trim from " << q;
          const bool breaks = text.find_first_of("\r\n", b) < e;
          ASSERT_EQ(tags.BreakWithinBlock(trimmed, trimmedEnd), breaks) << from << ".." << to << " trim from " << q;
        }
        // On from the position found, or a little past it.
        q = std::min(to, static_cast<std::size_t>(found - base) + random() % 3);
      }
    }
  }
  EXPECT_GT(trims, 1000);
}

}  // namespace
