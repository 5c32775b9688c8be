#include "rtl/SystemRules.h"

#include <array>
#include <string>

namespace rtl {

namespace {

// GBK, Unified Hangul and Big5 begin their pairs alike.
bool IsHighLead(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

struct NamedSet {
  std::string_view name;  // upper case, without "-" and "_"
  LeadByteTest isLeadByte;
};

constexpr std::array kDoubleByteSets{
    NamedSet{"SHIFTJIS", IsShiftJisLead},   NamedSet{"SJIS", IsShiftJisLead},    NamedSet{"CP932", IsShiftJisLead},
    NamedSet{"WINDOWS31J", IsShiftJisLead}, NamedSet{"MSKANJI", IsShiftJisLead}, NamedSet{"GBK", IsHighLead},
    NamedSet{"CP936", IsHighLead},          NamedSet{"GB2312", IsHighLead},      NamedSet{"GB18030", IsHighLead},
    NamedSet{"EUCCN", IsHighLead},          NamedSet{"CP949", IsHighLead},       NamedSet{"UHC", IsHighLead},
    NamedSet{"EUCKR", IsHighLead},          NamedSet{"BIG5", IsHighLead},        NamedSet{"BIG5HKSCS", IsHighLead},
    NamedSet{"CP950", IsHighLead},
};

}  // namespace

LeadByteTest LeadBytesOfCharset(std::string_view name) {
  std::string key;
  for (const char c : name) {
    if (c == '-' || c == '_') continue;
    key += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  for (const NamedSet& set : kDoubleByteSets) {
    if (set.name == key) return set.isLeadByte;
  }
  return nullptr;
}

}  // namespace rtl
