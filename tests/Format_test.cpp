/*
 * Checks the runtime's number formatting. FormatDecimal must cover signed 64-bit values down to
 * the smallest, and FormatHex8 gives eight padded upper-case digits. DecimalCounter keeps a 32-bit
 * count and its decimal text together; its test steps the counter beside an unsigned shadow value,
 * so the expected count wraps from 2147483647 to -2147483648 just as the counter does.
 */
#include "rtl/Format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

TEST(Format, Decimal) {
  struct Case {
    std::int64_t value;
    const char* text;
  };
  const Case cases[] = {{0, "0"},
                        {7, "7"},
                        {1234567, "1234567"},
                        {-42, "-42"},
                        {std::numeric_limits<std::int32_t>::max(), "2147483647"},
                        {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
                        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"}};
  for (const Case& c : cases) EXPECT_EQ(rtl::FormatDecimal(c.value), c.text) << c.value;
}

TEST(Format, Hex8IsUpperCaseAndPadded) {
  EXPECT_EQ(rtl::FormatHex8(0), "00000000");
  EXPECT_EQ(rtl::FormatHex8(0x1a2bu), "00001A2B");
  EXPECT_EQ(rtl::FormatHex8(0xFFFFFFFFu), "FFFFFFFF");
}

TEST(Format, DecimalCounterStepsAsTheWrappingCount) {
  // Starts where the number of digits changes, at the largest count (the
  // step wraps to the smallest) and among negative counts.
  const std::int32_t starts[] = {0, 7, 97, 995, 99999995, 999999999, 2147483640, -2147483647, -12, -1};
  for (const std::int32_t start : starts) {
    rtl::DecimalCounter counter(start);
    // Incrementing the unsigned copy wraps without undefined behaviour; the cast back below turns
    // 2147483648 into -2147483648.
    auto value = static_cast<std::uint32_t>(start);
    for (int step = 0; step < 12; ++step) {
      const auto want = static_cast<std::int32_t>(value);
      EXPECT_EQ(counter.Value(), want);
      EXPECT_EQ(counter.Text(), rtl::FormatDecimal(want)) << "from " << start << ", step " << step;
      // Next tells when only the last digit went up by one.
      std::string stepped(counter.Text());
      // Only a plain last-digit bump counts: 97 to 98 does, but 99 to 100 carries, -12 to -11
      // lowers the digit, and 2147483647 wraps.
      const bool lastDigitOnly = stepped.back() != '9' && want >= 0 && want != INT32_MAX;
      if (lastDigitOnly) ++stepped.back();
      EXPECT_EQ(counter.Next(), lastDigitOnly) << "from " << start << ", step " << step;
      if (lastDigitOnly) {
        EXPECT_EQ(counter.Text(), stepped);
      }
      ++value;
    }
  }
}

}  // namespace
