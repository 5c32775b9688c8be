// The page scan with the text test and the escaping: a page read and
// scanned as the program does it, with the source's chunk size and the
// read buffer's size taken from the input (so that block edges fall
// anywhere: inside tag names, segments, CR LF pairs and runs of blanks),
// and the same scan over the page's text made first. The entry block must
// match the entry format line by line, number its entries from the first
// number without gaps, carry texts that a JavaScript string holds as they
// are, and equal what a step-by-step model gives of the scan over the
// page's text, made by a plain model of the line rules (every line trimmed,
// followed by one space). All of it on a single-byte system and under a
// double-byte code page. The link rule is checked on its own, for both
// platforms' rules.
#include <charconv>
#include <string>

#include "Check.h"
#include "LineModel.h"
#include "UTypes.h"
#include "rtl/LineReader.h"
#include "rtl/SystemRules.h"

namespace {

bool IsSeparator(char c) { return c == 8 || c == 10 || c == 13 || c == 32; }

// A Windows system whose ANSI code page has double-byte characters: the
// lead bytes of Shift-JIS, whose second bytes include the backslash.
bool IsShiftJisLead(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }
constexpr rtl::SystemRules kDoubleByteRules{"\\/:", '\\', false, IsShiftJisLead, nullptr};

std::string ModelTrim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return std::string(s.substr(b, e - b));
}

bool ModelIndexable(const std::string& s) {
  if (s.size() < 3 || s[0] == '&') return false;
  std::size_t counted = 0;
  for (unsigned char c : s) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192) ++counted;
  }
  return counted >= s.size() / 3;
}

// The page's text: every line of the line rules trimmed and followed by one
// space.
std::string ModelPageText(std::string_view bytes) {
  std::string text;
  for (const std::string& line : fuzz::ModelLines(bytes)) text += ModelTrim(line) + ' ';
  return text;
}

// Under a double-byte code page, a lead byte and the byte after it (but a
// NUL) are one character, counted from the start of the text; a backslash
// that is the second byte of one is not escaped.
std::string ModelEscape(const std::string& s, const rtl::SystemRules& rules) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (rules.isLeadByte != nullptr && i + 1 < s.size() && s[i + 1] != '\0' &&
        rules.isLeadByte(static_cast<unsigned char>(c))) {
      out += c;
      out += s[i + 1] == '"' ? '\'' : s[i + 1];
      ++i;
    } else if (c == '"') {
      out += '\'';
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

// The scan one position at a time, as its steps read. Only positions below
// `last` (the final space is never looked at) are examined.
std::string ModelScan(const std::string& text, std::int32_t first, const std::string& link,
                      const rtl::SystemRules& rules, std::int32_t& count) {
  std::string entries;
  count = 0;
  const std::size_t last = text.empty() ? 0 : text.size() - 1;
  std::size_t p = 0;
  const auto at = [&](std::size_t i) { return i < last ? text[i] : '\0'; };
  while (p < last && text[p] != '<') ++p;
  if (p >= last) return entries;
  std::string tag;
  for (;;) {
    if (p < last && text[p] == '<') {
      tag.clear();
      ++p;
      while (p < last && IsSeparator(text[p])) ++p;
      while (p < last && !IsSeparator(text[p]) && text[p] != '>') {
        char c = text[p];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        tag += c;
        ++p;
      }
      while (p < last && text[p] != '>') ++p;
      ++p;
      while (p < last && IsSeparator(text[p])) ++p;
      continue;
    }
    const bool collected = tag != "SCRIPT" && tag != "STYLE";
    std::string segment;
    while (p < last && at(p) != '<') {
      if (collected) segment += text[p];
      ++p;
    }
    segment = ModelTrim(segment);
    if (collected && ModelIndexable(segment)) {
      const std::string n = std::to_string(first + count);
      entries += "KeyString[" + n + "]= \"" + ModelEscape(segment, rules) + "\";\r\n";
      entries += "KeyLink[" + n + "]= \"" + link + "\";\r\n";
      ++count;
    }
    if (p >= last) return entries;
  }
}

std::string ModelLink(std::string_view path, bool backslashIsSeparator) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string link;
  for (unsigned char c : path) {
    if (c == '\\' && backslashIsSeparator) {
      link += '/';
    } else if (c == '"' || c == '\\' || c < 32 || c == 127) {
      link += '%';
      link += kHex[c >> 4];
      link += kHex[c & 15];
    } else {
      link += static_cast<char>(c);
    }
  }
  return link;
}

// The body of a JavaScript string, read by characters as the rules step
// through it: no line end, no double quotation mark, and every backslash
// that is a character of its own one of an escaped pair.
void CheckStringBody(std::string_view body, const rtl::SystemRules& rules, const char* what) {
  for (const char c : body) fuzz::Expect(c != '\r' && c != '\n' && c != '"', what, body);
  for (std::size_t i = 0; i < body.size();) {
    const std::size_t n = rtl::CharLength(rules, body, i);
    if (n == 1 && body[i] == '\\') {
      fuzz::Expect(i + 1 < body.size() && body[i + 1] == '\\', what, body);
      ++i;
    }
    i += n;
  }
}

// Parses one line "<name>[<n>]= \"<body>\";" CR LF at `p`; gives the body.
std::string_view ParseLine(std::string_view block, std::size_t& p, std::string_view name, std::int64_t number) {
  const std::size_t end = block.find("\r\n", p);
  fuzz::Expect(end != std::string_view::npos, "an entry line without CR LF", block.substr(p));
  const std::string_view line = block.substr(p, end - p);
  p = end + 2;
  fuzz::Expect(line.starts_with(name) && line.size() > name.size() + 1 && line[name.size()] == '[',
               "an entry line does not begin with its name", line);
  const std::string_view rest = line.substr(name.size() + 1);
  std::int64_t n = -1;
  const auto [after, error] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
  fuzz::Expect(error == std::errc{} && n == number, "an entry number is out of sequence", line);
  fuzz::Expect(rest.size() > 1 && (rest[0] != '0' || rest[1] == ']'), "an entry number has a leading zero", line);
  const std::string_view tail(after, static_cast<std::size_t>(rest.data() + rest.size() - after));
  fuzz::Expect(tail.starts_with("]= \"") && tail.ends_with("\";") && tail.size() >= 6,
               "an entry line is not in the entry format", line);
  return tail.substr(4, tail.size() - 6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::int32_t first = static_cast<std::int32_t>(in.Byte()) * 65536 + in.Byte() * 256 + in.Byte();
  const std::string_view path = in.Take(in.Byte() % 48);

  // The link rule, on Linux and on Windows.
  const std::string link = MakeLink(path, rtl::kPosixRules);
  fuzz::Expect(link == ModelLink(path, false), "the Linux link differs from the model", path);
  CheckStringBody(link, rtl::kPosixRules, "a Linux link cannot stand in a JavaScript string");
  const std::string windowsLink = MakeLink(path, rtl::kWindowsRules);
  fuzz::Expect(windowsLink == ModelLink(path, true), "the Windows link differs from the model", path);
  CheckStringBody(windowsLink, rtl::kWindowsRules, "a Windows link cannot stand in a JavaScript string");

  const std::size_t chunk = fuzz::BlockSize(in.Byte(), static_cast<std::size_t>(-1));
  // Read buffers up to 700 bytes as well, so that the scan's 64-byte blocks
  // fall at every offset of a piece and a piece spans several of them.
  const std::uint8_t bufferByte = in.Byte();
  const std::size_t buffer = bufferByte < 128 ? fuzz::BlockSize(bufferByte, rtl::LineReader::kDefaultBufferSize)
                                              : 64 + std::size_t{bufferByte - 128u} * 5;
  const std::string_view page = in.Rest();
  const std::string text = ModelPageText(page);

  // The page read and scanned as the program does it, and the scan of its
  // text made first; on a single-byte system and under a double-byte code
  // page, which escapes the texts differently.
  for (const rtl::SystemRules* rules : {&rtl::kPosixRules, &kDoubleByteRules}) {
    std::int32_t modelCount = 0;
    const std::string model = ModelScan(text, first, link, *rules, modelCount);
    for (const bool streamed : {true, false}) {
      rtl::TextBlock entries;
      entries.Append("KeyString[0]= \"earlier\";\r\n");  // what is there stays
      const std::size_t before = entries.Size();
      std::int32_t count = 0;
      if (streamed) {
        rtl::MemorySource source(page, chunk);
        count = ScanPage(source, first, link, *rules, entries, buffer);
      } else {
        count = ScanPageText(text, first, link, *rules, entries);
      }
      fuzz::Expect(entries.View().starts_with("KeyString[0]= \"earlier\";\r\n"), "earlier entries were changed");
      const std::string_view block = entries.View().substr(before);

      std::size_t p = 0;
      for (std::int32_t i = 0; i < count; ++i) {
        const std::string_view body = ParseLine(block, p, "KeyString", std::int64_t{first} + i);
        CheckStringBody(body, *rules, "an entry's text cannot stand in a JavaScript string");
        fuzz::Expect(!body.empty(), "an entry with an empty text", block);
        const std::string_view linkBody = ParseLine(block, p, "KeyLink", std::int64_t{first} + i);
        fuzz::Expect(linkBody == link, "an entry's link is not the page's link", linkBody);
      }
      fuzz::Expect(p == block.size(), "the entry block holds more than the counted entries", block.substr(p));
      fuzz::Expect(
          count == modelCount,
          streamed ? "the entry count of the page differs from the model" : "the entry count differs from the model",
          text);
      fuzz::Expect(block == model,
                   streamed ? "the page's entries differ from the model" : "the entries differ from the model", text);
    }
  }

  // The text test and the escaping on the raw page bytes as one segment.
  const std::string segment(page.substr(0, 256));
  fuzz::Expect(IsIndexableText(segment) == ModelIndexable(segment), "the text test differs from the model", segment);
  for (const rtl::SystemRules* rules : {&rtl::kPosixRules, &kDoubleByteRules}) {
    fuzz::Expect(EscapeText(segment, *rules) == ModelEscape(segment, *rules), "the escaping differs from the model",
                 segment);
  }
  return 0;
}
