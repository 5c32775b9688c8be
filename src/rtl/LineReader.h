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

// Streams the bytes of a source through one buffer, as far as the end test
// lets the lines go: up to a Ctrl-Z at the start of a line, or the end. The
// sink applies the rest of the line rules itself (LF, CR, the trim):
// sink.Text(p, n) takes the next n bytes (n > 0, valid only during the
// call, and followed by kPadding - 1 readable bytes, so that the sink may
// use the padded searches of rtl/ByteScan.h). A failed read throws its
// Failure.
template <typename Sink>
void StreamUntilEnd(ByteSource& source, Sink& sink, std::size_t bufferSize = LineReader::kDefaultBufferSize) {
  if (bufferSize == 0) bufferSize = 1;
  // Left uninitialised, as in the LineReader, but for the padding.
  const std::unique_ptr<char[]> buffer(new char[bufferSize + kPadding]);
  char* const base = buffer.get();
  bool lineStart = true;  // the next byte read begins a line
  for (;;) {
    std::size_t got = 0;
    if (FailureCode code = source.Read(base, bufferSize, got)) RaiseInOutError(code);
    if (got == 0) return;
    std::memset(base + got, 0, kPadding);
    std::size_t size = got;
    bool ended = false;
    for (const char* z = static_cast<const char*>(std::memchr(base, '\x1a', got)); z != nullptr;
         z = static_cast<const char*>(std::memchr(z + 1, '\x1a', static_cast<std::size_t>(base + got - z - 1)))) {
      if (z == base ? lineStart : z[-1] == '\n') {
        size = static_cast<std::size_t>(z - base);
        ended = true;
        break;
      }
    }
    lineStart = base[got - 1] == '\n';
    if (size > 0) sink.Text(base, size);
    if (ended) return;
  }
}

}  // namespace rtl
