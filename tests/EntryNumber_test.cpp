// Entry numbers in the entry block: written in decimal by the runtime's
// formatter, across every change in the number of digits.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "UTypes.h"
#include "rtl/EntryCount.h"
#include "rtl/Failure.h"
#include "rtl/TextBlock.h"

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

std::string Entries(std::int32_t first, const std::string& a, const std::string& b) {
  std::string out;
  for (const auto& [n, text] : {std::pair{first, a}, std::pair{first + 1, b}}) {
    out += "KeyString[" + std::to_string(n) + "]= \"" + text + "\";\r\n";
    out += "KeyLink[" + std::to_string(n) + "]= \"p.htm\";\r\n";
  }
  return out;
}

TEST(EntryNumber, EveryDigitCountAndTheLargest) {
  // Each first number and the one after it (the page gives two entries).
  const std::int32_t firsts[] = {0,         1,          8,          9,       10,       98,       99,
                                 100,       998,        999,        1000,    9999,     10000,    99999,
                                 123456,    999999,     1000000,    9999999, 10000000, 99999999, 100000000,
                                 999999999, 1000000000, 1999999999, kMax - 1};
  for (const std::int32_t first : firsts) {
    rtl::TextBlock entries;
    EXPECT_EQ(ScanPageText("<p>first text<p>second text ", first, "p.htm", rtl::kPosixRules, entries), 2);
    EXPECT_EQ(entries.Str(), Entries(first, "first text", "second text")) << first;
  }
}

// The count is written in 32 bits: a page whose entries would be numbered
// past 2,147,483,647, or a run whose count would pass it, ends with its
// failure report instead of wrapping round to a negative count (which then
// read as nothing found, and the index was dropped).
// True when `step` ends with the failure report of an overflowing count.
template <typename Step>
bool Overflows(Step step) {
  try {
    step();
  } catch (const rtl::Failure& failure) {
    return failure.Kind() == rtl::FailureKind::IntOverflow;
  }
  return false;
}

TEST(EntryNumber, PastTheLargestEndsTheRun) {
  struct Case {
    std::int32_t first;
    const char* page;
    bool overflows;
  };
  const Case cases[] = {
      {kMax - 1, "<p>first text<p>second text ", false},
      {kMax - 1, "<p>first text<p>second text<p>third text ", true},
      {kMax, "<p>first text ", false},
      {kMax, "<p>first text<p>second text ", true},
  };
  for (const Case& c : cases) {
    rtl::TextBlock entries;
    EXPECT_EQ(Overflows([&] { ScanPageText(c.page, c.first, "p.htm", rtl::kPosixRules, entries); }), c.overflows)
        << c.page;
  }
}

TEST(EntryNumber, CountAddition) {
  struct Case {
    std::int32_t a, b;
    std::int64_t sum;  // outside the 32-bit range: the run ends
  };
  const Case cases[] = {
      {0, 0, 0},
      {kMax - 2, 2, kMax},
      {kMax - 1, 2, std::int64_t{kMax} + 1},
      {kMax, kMax, std::int64_t{kMax} * 2},
      {-5, 3, -2},
      {kMin, -1, std::int64_t{kMin} - 1},
  };
  for (const Case& c : cases) {
    const bool inRange = c.sum >= kMin && c.sum <= kMax;
    std::int32_t sum = 0;
    EXPECT_EQ(Overflows([&] { sum = rtl::AddToCount(c.a, c.b); }), !inRange) << c.a << " + " << c.b;
    if (inRange) {
      EXPECT_EQ(sum, c.sum);
    }
  }
}

}  // namespace
