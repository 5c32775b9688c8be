// The line reader of the text-file layer, over any source of bytes.
//
// - The end test is true when no byte is left or the next byte is Ctrl-Z
//   (26); it is made before every line, so a Ctrl-Z at the start of a line
//   ends the input. Anywhere else a Ctrl-Z is an ordinary byte.
// - A line is the bytes up to the next LF or the end of the input; the LF is
//   not part of it. Every CR is dropped: one before the LF ends the line with
//   it, any other neither ends the line nor stays in it.
// - No limit on a line's length; the last line counts with or without a line
//   end after it.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "rtl/ByteScan.h"
#include "rtl/Failure.h"
#include "rtl/TextBlock.h"

namespace rtl {

class ByteSource {
 public:
  // Reads up to `size` bytes into `buffer`; `got` 0 means the end. Returns 0
  // or a failure code.
  virtual FailureCode Read(char* buffer, std::size_t size, std::size_t& got) = 0;

 protected:
  ~ByteSource() = default;
};

// A source over bytes in memory, for tests and the fuzz targets.
class MemorySource final : public ByteSource {
 public:
  // `chunk` bounds the bytes that one Read delivers, to exercise the
  // reader's handling of block boundaries.
  explicit MemorySource(std::string_view bytes, std::size_t chunk = static_cast<std::size_t>(-1))
      : bytes_(bytes), chunk_(chunk == 0 ? 1 : chunk) {}
  FailureCode Read(char* buffer, std::size_t size, std::size_t& got) override;

 private:
  std::string_view bytes_;
  std::size_t chunk_;
};

class LineReader {
 public:
  static constexpr std::size_t kDefaultBufferSize = std::size_t{64} * 1024;

  explicit LineReader(ByteSource& source, std::size_t bufferSize = kDefaultBufferSize);

  // The end test. A failed read throws the Failure of its code.
  bool AtEnd();

  // Appends the next line to `out`. With `trim`, the bytes of code 0 to 32
  // at both ends of the line are left out. Call only when AtEnd() is false.
  void AppendLine(TextBlock& out, bool trim);

  // The next line as a string (tests and the fuzz targets).
  std::string ReadLine();

 private:
  // Refills the buffer when it is used up; false at the end of the input.
  bool Fill();

  ByteSource& source_;
  // Left uninitialised: a reader is made for every page, and filling 64 KiB
  // with zeros first would cost more than reading a small page.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  bool ended_ = false;
};

// Streams the text of a page, as the bytes arrive through one buffer: the
// lines as the LineReader reads them, each with the bytes of code 0 to 32
// removed from both ends, joined by one space. The text is never held whole:
// each block read is turned into its part of the text where it lies (the
// bytes only move towards the block's start), and sink.Text(p, n) takes the
// next n bytes of the text (n > 0, valid only during the call, and followed
// by kPadding - 1 readable bytes, so that the sink may use the padded
// searches of rtl/ByteScan.h). The space that would follow the last line is
// not given. A failed read throws its Failure.
template <typename Sink>
void StreamTrimmedLines(ByteSource& source, Sink& sink, std::size_t bufferSize = LineReader::kDefaultBufferSize);

namespace detail {

inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The first LF of [p, end), or end.
inline const char* FindLineEnd(const char* p, const char* end) {
  const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
  return lf != nullptr ? static_cast<const char*>(lf) : end;
}

// The end of [p, end) without its trailing blanks.
inline char* TrimEnd(char* p, char* end) {
  while (end > p && IsBlank(end[-1])) --end;
  return end;
}

}  // namespace detail

template <typename Sink>
void StreamTrimmedLines(ByteSource& source, Sink& sink, std::size_t bufferSize) {
  if (bufferSize == 0) bufferSize = 1;
  // Left uninitialised, as in the LineReader, but for the padding after
  // the bytes read; one byte in front of them takes the space that joins a
  // line of an earlier block to the first line of this one.
  const std::unique_ptr<char[]> buffer(new char[1 + bufferSize + kPadding]);
  char* const base = buffer.get() + 1;
  // Blanks at the end of a block when its last line goes on in the next:
  // given only if that line goes on with more than blanks.
  std::string held;
  bool atLineStart = true;  // the next byte begins a line
  bool leading = false;     // the blanks at a line's start are being passed
  bool joinOwed = false;    // a line has ended: the next line begins with the join
  for (;;) {
    std::size_t got = 0;
    if (FailureCode code = source.Read(base, bufferSize, got)) RaiseInOutError(code);
    if (got == 0) return;
    std::memset(base + got, 0, kPadding);
    const char* r = base;  // the next byte read
    const char* const end = base + got;
    char* text = base;      // the block's part of the text: [text, w)
    char* w = base;         // never past r, but for the join in front
    char* line = base;      // where the current line's text in this block begins
    bool firstLine = true;  // that line began in an earlier block (or at this one's start)
    bool ended = false;
    // Most blocks hold no CR: their line ends are then found by the C
    // library's search, which uses the widest vectors the processor has.
    const bool anyCr = std::memchr(r, '\r', got) != nullptr;
    // The blanks held back from earlier blocks go before the line's text
    // when the line goes on with more than blanks.
    const auto giveHeld = [&](bool lineHasText) {
      if (!held.empty()) {
        if (firstLine && lineHasText) {
          held.append(kPadding, '\0');
          sink.Text(held.data(), held.size() - kPadding);
        }
        held.clear();
      }
    };
    while (r < end) {
      if (atLineStart) {
        // The end test before every line: a Ctrl-Z there ends the input.
        if (*r == '\x1a') {
          ended = true;
          break;
        }
        atLineStart = false;
        leading = true;
        if (joinOwed) {
          if (r == base) {
            *--text = ' ';
          } else {
            *w++ = ' ';
          }
          joinOwed = false;
        }
        line = w;
      }
      if (leading) {
        // Most lines begin with their text.
        if (detail::IsBlank(*r)) r = SkipBlanksPadded(r, end, '\n');
        if (r == end) break;
        leading = false;
        if (*r == '\n') {
          // A blank line: only its join stays.
          ++r;
          atLineStart = true;
          joinOwed = true;
          firstLine = false;
          continue;
        }
      }
      const char* stop = anyCr ? FindEitherPadded(r, end, '\n', '\r') : detail::FindLineEnd(r, end);
      std::memmove(w, r, static_cast<std::size_t>(stop - r));
      w += stop - r;
      r = stop;
      if (r == end) break;
      ++r;
      // A CR neither ends the line nor stays in it.
      if (*stop == '\r') continue;
      // The line ends: its trailing blanks, and any held back, are dropped.
      w = detail::TrimEnd(line, w);
      giveHeld(w > line);
      atLineStart = true;
      joinOwed = true;
      firstLine = false;
    }
    if (!atLineStart && !leading && !ended) {
      // The block ends within a line: its trailing blanks are held back.
      char* const last = detail::TrimEnd(line, w);
      if (last > line) giveHeld(true);
      held.append(last, static_cast<std::size_t>(w - last));
      w = last;
    }
    if (w > text) sink.Text(text, static_cast<std::size_t>(w - text));
    if (ended) return;
  }
}

}  // namespace rtl
