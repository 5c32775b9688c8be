#include "rtl/SystemRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each name as a system may spell it, with the lead bytes its code page
// has at the edges of their ranges: 0x80 is none in any, 0x9F and 0xE0 are
// in Shift-JIS only with 0xA0 between them, 0xFE is in all but Shift-JIS.
TEST(SystemRules, LeadBytesOfCharset) {
  struct Case {
    std::string name;
    std::string leads;  // of 0x80, 0x81, 0x9F, 0xA0, 0xE0, 0xFC, 0xFE: L or -
  };
  const Case cases[] = {
      {"SHIFT_JIS", "-LL-LL-"},
      {"sjis", "-LL-LL-"},
      {"CP932", "-LL-LL-"},
      {"Windows-31J", "-LL-LL-"},
      {"GBK", "-LLLLLL"},
      {"gb2312", "-LLLLLL"},
      {"GB18030", "-LLLLLL"},
      {"EUC-KR", "-LLLLLL"},
      {"CP949", "-LLLLLL"},
      {"BIG5", "-LLLLLL"},
      {"BIG5-HKSCS", "-LLLLLL"},
      // No double-byte characters, or not a name that is known.
      {"UTF-8", ""},
      {"ANSI_X3.4-1968", ""},
      {"ISO-8859-1", ""},
      {"EUC-JP", ""},
      {"", ""},
      {"GBKX", ""},
  };
  const unsigned char probes[] = {0x80, 0x81, 0x9F, 0xA0, 0xE0, 0xFC, 0xFE};
  for (const Case& c : cases) {
    const rtl::LeadByteTest test = rtl::LeadBytesOfCharset(c.name);
    std::string leads;
    if (test != nullptr) {
      for (const unsigned char byte : probes) leads += test(byte) ? 'L' : '-';
    }
    EXPECT_EQ(leads, c.leads) << c.name;
    // No ASCII byte begins a pair: a separator, a full stop or a quotation
    // mark is always itself.
    for (int byte = 0; test != nullptr && byte < 128; ++byte)
      EXPECT_FALSE(test(static_cast<unsigned char>(byte))) << c.name;
  }
}

}  // namespace
