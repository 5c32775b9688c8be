#include "rtl/ByteScan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The searches of one kind (the portable one, or the one for the processor).
struct Searches {
  const char* name;
  const char* (*find)(const char*, const char*, char);
  const char* (*findEither)(const char*, const char*, char, char);
};

std::vector<Searches> AllSearches() {
  std::vector<Searches> all = {{"portable", rtl::portable::Find, rtl::portable::FindEither}};
#if ZANTHOR_HAVE_SSE2
  all.push_back({"sse2", rtl::sse2::Find, rtl::sse2::FindEither});
#endif
  return all;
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
      if (c.a == c.b) {
        EXPECT_EQ(s.find(base + c.from, base + c.to, c.a) - base, static_cast<std::ptrdiff_t>(c.want))
            << s.name << " " << ::testing::PrintToString(c.text);
      }
    }
  }
}

TEST(ByteScan, AgreesWithAPlainSearchOnRandomInputs) {
  std::mt19937 random(20261212);
  const char alphabet[] = {'a', '<', '>', '\n', '\r', '"', '\\', '\0', '\xBC', '\x8A'};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
  std::uniform_int_distribution<int> sparse(0, 40);
  for (int round = 0; round < 2000; ++round) {
    std::string text(std::uniform_int_distribution<std::size_t>(0, 80)(random), 'x');
    for (char& c : text) {
      if (sparse(random) == 0) c = alphabet[pick(random)];
    }
    const std::size_t from = std::uniform_int_distribution<std::size_t>(0, text.size())(random);
    const std::size_t to = std::uniform_int_distribution<std::size_t>(from, text.size())(random);
    const char a = alphabet[pick(random)], b = alphabet[pick(random)];
    const char* base = text.data();
    for (const Searches& s : AllSearches()) {
      EXPECT_EQ(static_cast<std::size_t>(s.find(base + from, base + to, a) - base), Plain(text, from, to, a, a))
          << s.name;
      EXPECT_EQ(static_cast<std::size_t>(s.findEither(base + from, base + to, a, b) - base),
                Plain(text, from, to, a, b))
          << s.name;
    }
  }
}

}  // namespace
