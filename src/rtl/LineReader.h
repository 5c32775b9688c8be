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
// sink.Text(p, n) takes its next n bytes (n > 0, valid only during the
// call, and followed by kPadding - 1 readable bytes, so that the sink may
// use the padded searches of rtl/ByteScan.h), sink.Join() the space between
// two lines. The space that would
// follow the last line is not given. A failed read throws its Failure.
template <typename Sink>
void StreamTrimmedLines(ByteSource& source, Sink& sink, std::size_t bufferSize = LineReader::kDefaultBufferSize);

namespace detail {

inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The last byte of [p, end) above code 32, or null.
inline const char* LastNonBlank(const char* p, const char* end) {
  while (end > p && IsBlank(end[-1])) --end;
  return end > p ? end - 1 : nullptr;
}

// Gives the blanks held back, with the padding that a piece has, and
// empties the store.
template <typename Sink>
void GiveHeld(Sink& sink, std::string& held) {
  if (held.empty()) return;
  const std::size_t size = held.size();
  held.append(kPadding, '\0');
  sink.Text(held.data(), size);
  held.clear();
}

// A piece of a line (between CRs, or at the end of a block) when more of
// the line may follow: its trailing blanks are held back, and given only if
// the line goes on with more than blanks.
template <typename Sink>
void GivePiece(Sink& sink, std::string& held, const char* p, const char* end) {
  const char* last = LastNonBlank(p, end);
  if (last == nullptr) {
    held.append(p, static_cast<std::size_t>(end - p));
    return;
  }
  GiveHeld(sink, held);
  sink.Text(p, static_cast<std::size_t>(last + 1 - p));
  held.assign(last + 1, static_cast<std::size_t>(end - last - 1));
}

}  // namespace detail

template <typename Sink>
void StreamTrimmedLines(ByteSource& source, Sink& sink, std::size_t bufferSize) {
  if (bufferSize == 0) bufferSize = 1;
  // Left uninitialised, as in the LineReader, but for the padding after
  // the bytes read.
  const std::unique_ptr<char[]> buffer(new char[bufferSize + kPadding]);
  std::string held;         // blanks after a line's last text so far
  bool atLineStart = true;  // the next byte begins a line
  bool leading = false;     // the blanks at a line's start are being passed
  bool joinOwed = false;    // a line has ended: the next line begins with the join
  for (;;) {
    std::size_t got = 0;
    if (FailureCode code = source.Read(buffer.get(), bufferSize, got)) RaiseInOutError(code);
    if (got == 0) return;
    std::memset(buffer.get() + got, 0, kPadding);
    const char* p = buffer.get();
    const char* const end = p + got;
    while (p < end) {
      if (atLineStart) {
        // The end test before every line: a Ctrl-Z there ends the input.
        if (*p == '\x1a') return;
        atLineStart = false;
        leading = true;
        if (joinOwed) {
          sink.Join();
          joinOwed = false;
        }
      }
      if (leading) {
        p = SkipBlanksPadded(p, end, '\n');
        if (p == end) break;
        leading = false;
      }
      const char* stop = FindEitherPadded(p, end, '\n', '\r');
      if (stop == end) {
        detail::GivePiece(sink, held, p, end);
        break;
      }
      // A CR that an LF does not follow in this block is dropped: it
      // neither ends the line nor stays in it.
      if (*stop == '\r' && (stop + 1 == end || stop[1] != '\n')) {
        detail::GivePiece(sink, held, p, stop);
        p = stop + 1;
        continue;
      }
      // The line ends: its trailing blanks, and any held back, are dropped.
      if (const char* last = detail::LastNonBlank(p, stop)) {
        detail::GiveHeld(sink, held);
        sink.Text(p, static_cast<std::size_t>(last + 1 - p));
      }
      held.clear();
      p = stop + (*stop == '\r' ? 2 : 1);
      atLineStart = true;
      joinOwed = true;
    }
  }
}

}  // namespace rtl
