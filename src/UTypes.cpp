#include "UTypes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "rtl/Format.h"
#include "rtl/PathRules.h"
#include "rtl/TextBlock.h"

namespace {

constexpr bool IsTagSeparator(char c) { return c == 8 || c == 10 || c == 13 || c == 32; }

// The scan steps over tag names and separators byte by byte; one look-up
// per byte tells both whether it is a separator and whether it ends a name.
enum : unsigned char { kSeparator = 1, kEndsName = 2 };
constexpr std::array<unsigned char, 256> kTagBytes = [] {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const bool separator = IsTagSeparator(static_cast<char>(c));
    table[static_cast<std::size_t>(c)] =
        static_cast<unsigned char>((separator ? kSeparator : 0) | (separator || c == '>' ? kEndsName : 0));
  }
  return table;
}();
constexpr bool Is(char c, unsigned char kind) { return (kTagBytes[static_cast<unsigned char>(c)] & kind) != 0; }

// Digits, ASCII letters and codes 192 to 255. Written with bitwise rather
// than logical operators so that it costs no branch: c | 0x20 is a small
// letter exactly when c is a letter of either case.
constexpr bool IsCounted(unsigned char c) {
  const bool digit = static_cast<unsigned char>(c - '0') < 10;
  const bool letter = static_cast<unsigned char>((c | 0x20) - 'a') < 26;
  const bool high = c >= 192;
  return digit | letter | high;
}

// Most segments hold neither a quotation mark nor a backslash: the next of
// each is found with memchr, and the runs between them are copied whole.
void AppendEscaped(rtl::TextBlock& out, std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const auto next = [end](const char* from, char c) {
    const void* at = from < end ? std::memchr(from, c, static_cast<std::size_t>(end - from)) : nullptr;
    return at != nullptr ? static_cast<const char*>(at) : end;
  };
  const char* quote = next(p, '"');
  const char* backslash = next(p, '\\');
  while (quote != end || backslash != end) {
    const char* at = quote < backslash ? quote : backslash;
    out.Append(p, static_cast<std::size_t>(at - p));
    if (at == quote) {
      out.Append('\'');
      quote = next(at + 1, '"');
    } else {
      out.Append("\\\\");
      backslash = next(at + 1, '\\');
    }
    p = at + 1;
  }
  out.Append(p, static_cast<std::size_t>(end - p));
}

void AppendEntry(rtl::TextBlock& Entries, std::int32_t number, std::string_view segment, std::string_view link) {
  char digits[20];
  char* const end = digits + sizeof digits;
  const char* first = rtl::FormatDecimalInto(number, end);
  const std::string_view n(first, static_cast<std::size_t>(end - first));
  Entries.Append("KeyString[");
  Entries.Append(n);
  Entries.Append("]= \"");
  AppendEscaped(Entries, segment);
  Entries.Append("\";\r\nKeyLink[");
  Entries.Append(n);
  Entries.Append("]= \"");
  Entries.Append(link);
  Entries.Append("\";\r\n");
}

// The skip test of a tag name as it stands in the page: IsSkipTag of its
// upper-cased form, without making that form as a string for every tag.
bool IsSkipTagName(std::string_view name) {
  constexpr std::size_t kLongest = [] {
    std::size_t longest = 0;
    for (std::string_view tag : SkipTags) longest = std::max(longest, tag.size());
    return longest;
  }();
  constexpr std::size_t kShortest = [] {
    std::size_t shortest = kLongest;
    for (std::string_view tag : SkipTags) shortest = std::min(shortest, tag.size());
    return shortest;
  }();
  // Most names ("p", "a", "div", "/li") are shorter than any skip tag.
  if (name.size() < kShortest || name.size() > kLongest) return false;
  char upper[kLongest];
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return IsSkipTag(std::string_view(upper, name.size()));
}

}  // namespace

std::int32_t ScanPageText(std::string_view PageText, std::int32_t FirstNumber, std::string_view Link,
                          rtl::TextBlock& Entries) {
  const char* text = PageText.data();
  // The final character (the space after the last line) is never examined.
  const std::size_t last = PageText.empty() ? 0 : PageText.size() - 1;
  // Nothing to examine; an empty page's text may have no storage at all, and
  // memchr must not be handed a null pointer even for zero bytes.
  if (last == 0) return 0;
  std::size_t p = 0;
  const auto skipSeparators = [&] {
    while (p < last && Is(text[p], kSeparator)) ++p;
  };
  // Position of the next `c` at or after p, or `last`; p must not pass last.
  // Markup puts most of them a few bytes on: those are found by a plain
  // loop, which costs less than the call to memchr that finds the rest.
  const auto find = [&](char c) -> std::size_t {
    const std::size_t near = std::min(last, p + 16);
    for (std::size_t at = p; at < near; ++at) {
      if (text[at] == c) return at;
    }
    const void* at = std::memchr(text + near, c, last - near);
    return at != nullptr ? static_cast<std::size_t>(static_cast<const char*>(at) - text) : last;
  };

  // Whether the last tag's name (empty before the first tag) is a skip tag;
  // the name itself is needed for nothing else.
  bool skipText = false;
  std::int32_t count = 0;
  p = find('<');
  if (p >= last) return 0;
  for (;;) {
    if (p < last && text[p] == '<') {
      // Tag step: the name is the first word, upper-cased; the tag ends at
      // the first ">" after it, quotation marks or not.
      ++p;
      skipSeparators();
      const std::size_t nameStart = p;
      while (p < last && !Is(text[p], kEndsName)) ++p;
      skipText = IsSkipTagName(std::string_view(text + nameStart, p - nameStart));
      p = find('>');
      if (p < last) ++p;
      skipSeparators();
      continue;
    }
    // Text step: everything up to the next "<" is one segment.
    const std::size_t start = p;
    p = find('<');
    if (!skipText) {
      const std::string_view segment = Trim(std::string_view(text + start, p - start));
      if (IsIndexableText(segment)) {
        const auto number =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(FirstNumber) + static_cast<std::uint32_t>(count));
        AppendEntry(Entries, number, segment, Link);
        ++count;
      }
    }
    if (p >= last) return count;
  }
}

bool IsSkipTag(std::string_view TagName) {
  return std::find(SkipTags.begin(), SkipTags.end(), TagName) != SkipTags.end();
}

bool IsIndexableText(std::string_view Text) {
  const std::size_t n = Text.size();
  if (n < 3 || Text[0] == '&') return false;
  // Every segment passes through here: a count without branches, which the
  // compiler turns into vector code.
  std::size_t counted = 0;
  for (const char c : Text) counted += IsCounted(static_cast<unsigned char>(c)) ? 1u : 0u;
  return counted >= n / 3;
}

std::string EscapeText(std::string_view Text) {
  rtl::TextBlock out;
  AppendEscaped(out, Text);
  return out.Str();
}

std::string MakeLink(std::string_view PagePath, const rtl::SystemRules& Rules) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string link;
  link.reserve(PagePath.size());
  for (std::size_t i = 0; i < PagePath.size();) {
    const std::size_t n = rtl::CharLength(Rules, PagePath, i);
    const auto c = static_cast<unsigned char>(PagePath[i]);
    if (n == 2) {
      link.append(PagePath.substr(i, 2));
    } else if (c == '\\' && !Rules.backslashInNames) {
      link += '/';
    } else if (c == '"' || c == '\\' || c < 32 || c == 127) {
      link += '%';
      link += kHex[c >> 4];
      link += kHex[c & 15];
    } else {
      link += static_cast<char>(c);
    }
    i += n;
  }
  return link;
}

std::string_view Trim(std::string_view Text) {
  std::size_t begin = 0, end = Text.size();
  while (begin < end && static_cast<unsigned char>(Text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(Text[end - 1]) <= 32) --end;
  return Text.substr(begin, end - begin);
}
