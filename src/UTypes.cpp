#include "UTypes.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "rtl/ByteScan.h"
#include "rtl/EntryCount.h"
#include "rtl/Format.h"
#include "rtl/LineReader.h"
#include "rtl/PathRules.h"
#include "rtl/TextBlock.h"

namespace {

// ---------------------------------------------------------------------------
// The page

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

constexpr std::size_t kLongestSkipTag = [] {
  std::size_t longest = 0;
  for (std::string_view tag : SkipTags) longest = std::max(longest, tag.size());
  return longest;
}();
constexpr std::size_t kShortestSkipTag = [] {
  std::size_t shortest = kLongestSkipTag;
  for (std::string_view tag : SkipTags) shortest = std::min(shortest, tag.size());
  return shortest;
}();

constexpr char UpperTagByte(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Most names ("p", "a", "div", "/li") are shorter than any skip tag, and of
// the rest ("table", "/span") most begin with another byte than any.
constexpr bool MayBeSkipTag(const char* name, std::ptrdiff_t size) {
  if (static_cast<std::size_t>(size) - kShortestSkipTag > kLongestSkipTag - kShortestSkipTag) return false;
  const char first = UpperTagByte(name[0]);
  bool may = false;
  for (std::string_view tag : SkipTags) may |= tag[0] == first;
  return may;
}

// The skip test of a tag name as it stands in the page: IsSkipTag of its
// upper-cased form, without making that form as a string for every tag.
bool IsSkipTagName(std::string_view name) {
  if (!MayBeSkipTag(name.data(), static_cast<std::ptrdiff_t>(name.size()))) return false;
  char upperName[kLongestSkipTag];
  for (std::size_t i = 0; i < name.size(); ++i) upperName[i] = UpperTagByte(name[i]);
  return IsSkipTag(std::string_view(upperName, name.size()));
}

// The text test: a trimmed segment is indexed when it has three bytes or
// more, does not begin with "&", and a third of its bytes or more are word
// bytes, as hasWordBytes(p, end, need) tells.
template <typename HasWordBytes>
bool PassesTextTest(std::string_view text, HasWordBytes hasWordBytes) {
  return text.size() >= 3 && text[0] != '&' && hasWordBytes(text.data(), text.data() + text.size(), text.size() / 3);
}

// The rules' test of the lead byte of a double-byte character; null for a
// single-byte code page.
using LeadByteTest = decltype(rtl::SystemRules::isLeadByte);

// Writes a backslash of a text at `out`, doubled as a JavaScript string
// needs it, unless the code page makes it the second byte of a double-byte
// character begun by the byte before it (as in Shift-JIS, where 0x5C is the
// second byte of many): that one is kept as it is, as the string's reader
// takes the pair whole, and doubling it would escape what follows.
// `charStart`, at or before `out`, is where a character of the text written
// begins (as CharLength steps); it is moved past the backslash. Returns
// where the text goes on. Backslashes are rare in text: kept out of line.
__attribute__((noinline)) char* WriteBackslash(char* out, const char*& charStart, LeadByteTest isLeadByte) {
  bool secondByte = false;
  if (isLeadByte != nullptr) {
    const char* c = charStart;
    while (out - c > 1) c += isLeadByte(static_cast<unsigned char>(c[0])) && c[1] != '\0' ? 2 : 1;
    secondByte = c != out && isLeadByte(static_cast<unsigned char>(c[0]));
  }
  *out++ = '\\';
  if (!secondByte) *out++ = '\\';
  charStart = out;
  return out;
}

// The body of a JavaScript string for `text`, written at `out`, which has
// room for twice its length; returns the end of what was written. Most
// segments hold neither a quotation mark nor a backslash: the runs between
// them are copied whole. With `padded`, kPadding - 1 bytes after `end` are
// readable, and up to 15 bytes past what is written may be written.
template <bool padded>
char* WriteEscaped(char* out, const char* p, const char* end, LeadByteTest isLeadByte) {
  const char* charStart = out;
  for (;;) {
    const char* at;
    if constexpr (padded) {
      at = rtl::CopyUntilEitherPadded(out, p, end, '"', '\\');
    } else {
      at = rtl::FindEither(p, end, '"', '\\');
      std::memcpy(out, p, static_cast<std::size_t>(at - p));
    }
    out += at - p;
    if (at == end) return out;
    if (*at == '"') {
      *out++ = '\'';
    } else {
      out = WriteBackslash(out, charStart, isLeadByte);
    }
    p = at + 1;
  }
}

// The parts of a page's entries around their texts, with the entry number
// in them: the head of the text line ("KeyString[", the number, "]= " and
// the quotation mark) and all that follows the text (the quotation mark,
// ";", the line end, the link line and its line end). They are made once
// per page and stepped with the number, mostly by one digit in each; both
// are followed by room enough to be copied in fixed moves (the head in one
// of 32 bytes, the rest in moves of 64).
class EntryParts {
 public:
  EntryParts(std::int32_t first, std::string_view link, LeadByteTest isLeadByte)
      : number_(first), link_(link), isLeadByte_(isLeadByte) {
    Make();
  }

  // Appends the entry of `segment`, which is followed by rtl::kPadding - 1
  // readable bytes, in one piece: room for the longest it can be is made
  // once, and only what was written is kept.
  void Write(rtl::TextBlock& entries, std::string_view segment) {
    char* const start = entries.Reserve(kHeadRoom + 2 * segment.size() + 16 + tailSize_ + kMove);
    std::memcpy(start, head_, kHeadRoom);
    char* const out =
        WriteEscaped<true>(start + headSize_, segment.data(), segment.data() + segment.size(), isLeadByte_);
    const char* const tail = tail_.data();
    const std::size_t tailSize = tailSize_;
    for (std::size_t i = 0; i < tailSize; i += kMove) std::memcpy(out + i, tail + i, kMove);
    entries.Commit(static_cast<std::size_t>(out + tailSize - start));
  }

  // Writes the entry of a segment of the page's bytes, which may hold line
  // breaks, followed by rtl::kPadding - 1 readable bytes, made as the
  // page's text has it (each line's part without CRs and trimmed, the parts
  // joined by one space) and escaped in the same pass. Gives the size for
  // entries.Commit when the text passes the text test, or 0 (and nothing is
  // kept).
  std::size_t WriteLines(rtl::TextBlock& entries, const char* p, const char* end) {
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    // The segment's trim: the text then begins and ends with no blank. (The
    // skip passes over every blank but the byte it is given, and '<' is
    // none.)
    p = rtl::SkipBlanksPadded(p, end, '<');
    end = rtl::TrimEnd(p, end);
    // The text is no longer than the bytes, and escaped at most twice as
    // long; what the copy writes past it falls within the tail's room.
    char* const start = entries.Reserve(kHeadRoom + 2 * static_cast<std::size_t>(end - p) + 16 + tailSize_ + kMove);
    std::memcpy(start, head_, kHeadRoom);
    char* const text = start + headSize_;
    char* out = text;
    char* line = text;  // where the current line's part begins
    const char* charStart = text;
    std::size_t doubled = 0;
    for (;;) {
      const char* const at = rtl::CopyUntilSpecialPadded(out, p, end);
      out += at - p;
      if (at == end) break;
      const char c = *at;
      p = at + 1;
      if (c == '\r') {
        // A CR is dropped; one before an LF, as at most line ends, ends
        // the line with it. (The range ends in no blank, so a byte of it
        // follows a CR.)
        if (*p != '\n') continue;
        ++p;
      } else if (c == '"') {
        *out++ = '\'';
        continue;
      } else if (c == '\\') {
        char* const was = out;
        out = WriteBackslash(out, charStart, isLeadByte_);
        doubled += static_cast<std::size_t>(out - was) - 1;
        continue;
      } else if (c != '\n') {
        // Another control byte, such as a tab, is kept.
        *out++ = c;
        continue;
      }
      // The line ends.
      while (out > line && blank(out[-1])) --out;
      *out++ = ' ';
      line = out;
      // The next line's leading blanks (and CRs) go, up to its end.
      p = rtl::SkipBlanksPadded(p, end, '\n');
    }
    // The text test on the escaped text: escaping adds a byte for every
    // backslash, and changes no word byte.
    const std::string_view made(text, static_cast<std::size_t>(out - text) - doubled);
    const auto hasWordBytes = [out](const char* from, const char*, std::size_t need) {
      return rtl::HasWordBytesPadded(from, out, need);
    };
    if (!PassesTextTest(made, hasWordBytes)) return 0;
    const char* const tail = tail_.data();
    const std::size_t tailSize = tailSize_;
    for (std::size_t i = 0; i < tailSize; i += kMove) std::memcpy(out + i, tail + i, kMove);
    return static_cast<std::size_t>(out + tailSize - start);
  }

  // The next number.
  void Next() {
    if (number_.Next()) {
      ++head_[headSize_ - kAfterNumber.size() - 1];
      ++tail_[kBeforeLinkNumber.size() + digits_ - 1];
      return;
    }
    const std::string_view n = number_.Text();
    if (n.size() != digits_) {
      Make();
      return;
    }
    std::memcpy(head_ + kBeforeNumber.size(), n.data(), n.size());
    std::memcpy(tail_.data() + kBeforeLinkNumber.size(), n.data(), n.size());
  }

 private:
  static constexpr std::size_t kMove = 64;
  // The longest head: 10 bytes, 11 of the number (with a minus sign), 4.
  static constexpr std::size_t kHeadRoom = 32;
  static constexpr std::string_view kBeforeNumber = "KeyString[";
  static constexpr std::string_view kAfterNumber = "]= \"";
  static constexpr std::string_view kBeforeLinkNumber = "\";\r\nKeyLink[";

  void Make() {
    const std::string_view n = number_.Text();
    digits_ = n.size();
    char* h = head_;
    for (std::string_view part : {kBeforeNumber, n, kAfterNumber}) h = std::copy(part.begin(), part.end(), h);
    headSize_ = static_cast<std::size_t>(h - head_);
    tail_.assign(kBeforeLinkNumber).append(n).append(kAfterNumber).append(link_).append("\";\r\n");
    tailSize_ = tail_.size();
    tail_.append(kMove, '\0');
  }

  rtl::DecimalCounter number_;
  std::string_view link_;
  LeadByteTest isLeadByte_;
  std::size_t digits_ = 0;
  char head_[kHeadRoom] = {};
  std::size_t headSize_ = 0;
  std::string tail_;
  std::size_t tailSize_ = 0;
};

// The scan of a page, taking its bytes in pieces as they come and keeping
// between pieces only what it must: the state of the scan, the start of the
// last tag's name, and the part of a segment that began in an earlier piece.
// A segment that lies within one piece is taken where it stands.
//
// With kLines the pieces are the page's bytes as read, and the scan applies
// the line rules itself (a page's text is its lines, each without CRs and
// trimmed, joined by one space) where they can change what it finds: "<"
// and ">" stand where they stood, and a segment or a tag name without a line
// break is the same in the text as in the bytes. A segment that holds one
// is made as the text has it; a name is read through the rules when it
// meets a CR or a blank that is no separator. Without kLines the pieces are
// the page's text already made.
template <bool kLines>
class PageScan {
 public:
  PageScan(std::int32_t firstNumber, std::string_view link, const rtl::SystemRules& rules, rtl::TextBlock& entries)
      : first_(firstNumber), entry_(firstNumber, link, rules.isLeadByte), entries_(entries) {}

  // The next piece, followed by rtl::kPadding - 1 readable bytes.
  void Text(const char* p, std::size_t size) {
    const char* const end = p + size;
    rtl::TagBytes tags(p, end);
    while (p < end) {
      switch (state_) {
        case State::kSeekingFirstTag:
          // Text before the first "<" is never indexed.
          p = tags.NextOpen(p);
          if (p == end) return;
          StartTag();
          ++p;
          break;
        case State::kBeforeName:
        case State::kName:
          if constexpr (kLines) {
            p = NameThroughLines(p, end);
            if (p == end) return;
            break;
          } else {
            if (state_ == State::kBeforeName) {
              while (p < end && Is(*p, kSeparator)) ++p;
              if (p == end) return;
              state_ = State::kName;
            }
            const char* name = p;
            while (p < end && !Is(*p, kEndsName)) ++p;
            AddToName(name, p);
            if (p == end) return;
            EndName();
            [[fallthrough]];
          }
        case State::kRestOfTag:
          // Quotation marks mean nothing here: the first ">" ends the tag.
          p = tags.NextClose(p);
          if (p == end) return;
          ++p;
          state_ = State::kText;
          break;
        case State::kText: p = Run(p, end, tags); break;
      }
    }
  }

  // The end of the page; gives the number of entries added.
  std::int32_t Finish() {
    if (state_ == State::kText && !skipText_ && !gathered_.empty()) EndSegment(nullptr, nullptr);
    return count_;
  }

 private:
  enum class State { kSeekingFirstTag, kBeforeName, kName, kRestOfTag, kText };

  void StartTag() {
    state_ = State::kBeforeName;
    nameSize_ = 0;
    lineStart_ = false;
    heldBlanks_.clear();
  }

  // From the start of a segment: segments and tags in turn, as long as each
  // lies within the piece and its name stands right after the "<" and ends
  // in a separator or ">", as nearly all do. Returns where the scan stands,
  // with the state for the steps of Text to go on from there.
  const char* Run(const char* p, const char* end, rtl::TagBytes& blocks) {
    // Worked on in locals, which stay in registers across the calls below.
    rtl::TagBytes tags = blocks;
    bool skip = skipText_;
    const auto leave = [&](State state, const char* at) {
      blocks = tags;
      skipText_ = skip;
      state_ = state;
      return at;
    };
    // Only the first segment can have begun in an earlier piece (and only
    // when its text is collected): it ends before the loop.
    if (!gathered_.empty()) {
      const char* const open = tags.NextOpen(p);
      if (open == end) {
        Gather(p, end);
        return leave(State::kText, end);
      }
      EndGathered(p, open);
      p = open;
    }
    for (;;) {
      // Everything up to the next "<" is one segment (the separators after
      // a tag are blanks that the segment's trim removes).
      const char* const open = tags.NextOpen(p);
      if (open == end) {
        if (!skip) Gather(p, end);
        return leave(State::kText, end);
      }
      // Fewer than three bytes, as between most tags, make fewer in the
      // text; a longer segment is trimmed from the masks where they hold
      // it, which also drops one of blanks only.
      if (!skip && open - p >= 3) {
        const char* text = p;
        const char* textEnd = open;
        if (!tags.TrimWithinBlock(text, textEnd)) {
          EndSegment(p, open);
        } else if (kLines && text != textEnd && tags.BreakWithinBlock(text, textEnd)) {
          JudgeLines(text, textEnd);
        } else {
          Judge(std::string_view(text, static_cast<std::size_t>(textEnd - text)));
        }
      }
      const char* const name = open + 1;
      const char* const stop = tags.NextStop(name);
      // Most names end in ">"; a blank that is no separator (a tab) is part
      // of the name, a separator right after the "<" comes before it, and a
      // CR is dropped from the name's line.
      const bool closed = *stop == '>';
      if (stop == end || (!closed && (stop == name || !Is(*stop, kSeparator) || (kLines && *stop == '\r')))) {
        StartTag();
        return leave(State::kBeforeName, name);
      }
      skip = MayBeSkipTag(name, stop - name) &&
             IsSkipTagName(std::string_view(name, static_cast<std::size_t>(stop - name)));
      // Quotation marks mean nothing here: the first ">" ends the tag.
      const char* const close = closed ? stop : tags.NextClose(stop);
      if (close == end) return leave(State::kRestOfTag, end);
      p = close + 1;
    }
  }

  // A tag's separators and name, from the page's bytes through the line
  // rules, a byte at a time: CRs are dropped, an LF becomes the space that
  // joins two lines, and blanks are held until a byte that is no blank
  // shows that they do not end a line (and passed over at a line's start).
  // Returns where the scan goes on: past the name's end, or at the ">" that
  // ends it.
  const char* NameThroughLines(const char* p, const char* end) {
    for (; p < end; ++p) {
      const char c = *p;
      if (c == '\r') continue;
      if (c == '\n') {
        heldBlanks_.clear();
        lineStart_ = true;
        if (TakeNameByte(' ')) return p + 1;
      } else if (static_cast<unsigned char>(c) <= 32) {
        if (!lineStart_) heldBlanks_ += c;
      } else {
        lineStart_ = false;
        for (const char blank : heldBlanks_) {
          if (TakeNameByte(blank)) {
            heldBlanks_.clear();
            return p;
          }
        }
        heldBlanks_.clear();
        if (TakeNameByte(c)) return p;
      }
    }
    return end;
  }

  // The next byte of the tag step's text: true when it ends the name.
  bool TakeNameByte(char c) {
    if (state_ == State::kBeforeName) {
      if (Is(c, kSeparator)) return false;
      state_ = State::kName;
    }
    if (Is(c, kEndsName)) {
      EndName();
      return true;
    }
    AddToName(&c, &c + 1);
    return false;
  }

  // Keeps the name's first bytes, upper-cased: a longer name is no skip
  // tag, so only its length counts beyond them.
  void AddToName(const char* p, const char* end) {
    for (; p < end && nameSize_ < kLongestSkipTag; ++p) {
      const char c = *p;
      name_[nameSize_++] = UpperTagByte(c);
    }
    if (p < end) nameSize_ = kLongestSkipTag + 1;
  }

  void EndName() {
    // The name's first bytes are kept upper-cased already.
    skipText_ = nameSize_ <= kLongestSkipTag && IsSkipTag(std::string_view(name_, nameSize_));
    state_ = State::kRestOfTag;
  }

  // Part of a segment that goes on in a later piece; blanks at its start
  // are not kept, since the segment is trimmed.
  void Gather(const char* p, const char* end) {
    if (gathered_.empty()) {
      while (p < end && static_cast<unsigned char>(*p) <= 32) ++p;
    }
    gathered_.append(p, static_cast<std::size_t>(end - p));
  }

  // The segment ends before `end`: [p, end) with what was gathered before.
  void EndSegment(const char* p, const char* end) {
    if (!gathered_.empty()) {
      EndGathered(p, end);
    } else if (kLines) {
      // Longer than a block, as a paragraph's text is: it is made while it
      // is copied, whether or not it holds line breaks, which spares a
      // search for them.
      JudgeLines(p, end);
    } else {
      Judge(Trim(std::string_view(p, static_cast<std::size_t>(end - p))));
    }
  }

  // A segment that began in an earlier piece, as few do: kept out of the
  // scan's loop.
  __attribute__((noinline)) void EndGathered(const char* p, const char* end) {
    if (end != p) gathered_.append(p, static_cast<std::size_t>(end - p));
    const std::size_t size = gathered_.size();
    gathered_.append(rtl::kPadding, '\0');
    if (kLines) {
      JudgeLines(gathered_.data(), gathered_.data() + size);
    } else {
      Judge(Trim(std::string_view(gathered_.data(), size)));
    }
    gathered_.clear();
  }

  // A segment of the page's bytes, which may hold line breaks, followed by
  // rtl::kPadding - 1 readable bytes: its entry, if the text it makes
  // passes the text test.
  __attribute__((noinline)) void JudgeLines(const char* p, const char* end) {
    const std::size_t size = entry_.WriteLines(entries_, p, end);
    if (size != 0) {
      // An entry numbered past the 32-bit range ends the run.
      rtl::AddToCount(first_, count_);
      entries_.Commit(size);
      entry_.Next();
      count_ = rtl::AddToCount(count_, 1);
    }
  }

  // The trimmed segment, followed by rtl::kPadding - 1 readable bytes: its
  // entry, if it passes the text test (counting no further than the answer
  // needs).
  void Judge(std::string_view segment) {
    const auto hasWordBytes = [](const char* p, const char* end, std::size_t need) {
      return rtl::HasWordBytesPadded(p, end, need);
    };
    if (PassesTextTest(segment, hasWordBytes)) {
      // An entry numbered past the 32-bit range ends the run.
      rtl::AddToCount(first_, count_);
      entry_.Write(entries_, segment);
      entry_.Next();
      count_ = rtl::AddToCount(count_, 1);
    }
  }

  std::int32_t first_;  // the number of the page's first entry
  EntryParts entry_;    // with the number of the next entry
  rtl::TextBlock& entries_;
  State state_ = State::kSeekingFirstTag;
  // Whether the last tag's name (none before the first tag) is a skip tag.
  bool skipText_ = false;
  char name_[kLongestSkipTag] = {};
  std::size_t nameSize_ = 0;
  // A name read through the line rules: whether its bytes are at a line's
  // start, and the blanks not yet known to be inside a line.
  bool lineStart_ = false;
  std::string heldBlanks_;
  std::string gathered_;
  std::int32_t count_ = 0;
};

}  // namespace

std::int32_t ScanPage(rtl::ByteSource& Page, std::int32_t FirstNumber, std::string_view Link,
                      const rtl::SystemRules& Rules, rtl::TextBlock& Entries, std::size_t BufferSize) {
  PageScan<true> scan(FirstNumber, Link, Rules, Entries);
  rtl::StreamUntilEnd(Page, scan, BufferSize);
  return scan.Finish();
}

std::int32_t ScanPageText(std::string_view PageText, std::int32_t FirstNumber, std::string_view Link,
                          const rtl::SystemRules& Rules, rtl::TextBlock& Entries) {
  PageScan<false> scan(FirstNumber, Link, Rules, Entries);
  // The final character (the space after the last line) is never examined.
  if (PageText.size() > 1) {
    std::string padded(PageText.substr(0, PageText.size() - 1));
    padded.append(rtl::kPadding, '\0');
    scan.Text(padded.data(), PageText.size() - 1);
  }
  return scan.Finish();
}

bool IsSkipTag(std::string_view TagName) {
  return std::find(SkipTags.begin(), SkipTags.end(), TagName) != SkipTags.end();
}

bool IsIndexableText(std::string_view Text) {
  return PassesTextTest(
      Text, [](const char* p, const char* end, std::size_t need) { return rtl::CountWordBytes(p, end) >= need; });
}

std::string EscapeText(std::string_view Text, const rtl::SystemRules& Rules) {
  std::string out(2 * Text.size(), '\0');
  char* const start = out.data();
  out.resize(static_cast<std::size_t>(
      WriteEscaped<false>(start, Text.data(), Text.data() + Text.size(), Rules.isLeadByte) - start));
  return out;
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
