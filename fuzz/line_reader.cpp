// The line reader over bytes in memory, with the source's chunk size and
// the reader's buffer size taken from the input, against a plain model of
// the line rules: the input ends at its end or at a Ctrl-Z that begins a
// line; a line runs to the next LF; every CR is dropped. The streamed text
// of a page (the trimmed lines joined by one space) is held to the same
// model, with the same sizes.
#include <string>
#include <vector>

#include "Check.h"
#include "LineModel.h"
#include "UTypes.h"
#include "rtl/LineReader.h"

namespace {

// Collects the streamed text as it is given.
struct Collect {
  std::string text;
  void Text(const char* p, std::size_t n) {
    fuzz::Expect(n > 0, "an empty piece of text was given");
    const std::string_view piece(p, n);
    fuzz::Expect(piece.find_first_of("\r\n") == std::string_view::npos, "a piece of text holds CR or LF", piece);
    text.append(piece);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::size_t chunk = fuzz::BlockSize(in.Byte(), static_cast<std::size_t>(-1));
  const std::size_t buffer = fuzz::BlockSize(in.Byte(), rtl::LineReader::kDefaultBufferSize);
  const std::uint8_t mode = in.Byte();
  const bool trim = (mode & 1) != 0;
  const std::string_view bytes = in.Rest();

  const std::vector<std::string> expected = fuzz::ModelLines(bytes);
  rtl::MemorySource source(bytes, chunk);
  rtl::LineReader reader(source, buffer);
  std::size_t count = 0;
  rtl::TextBlock joined;
  while (!reader.AtEnd()) {
    fuzz::Expect(count < expected.size(), "more lines than the model", bytes);
    std::string line;
    if ((mode & 2) != 0) {
      // Lines appended one after another to one block, as a page is read.
      const std::size_t start = joined.Size();
      reader.AppendLine(joined, trim);
      line = std::string(joined.View().substr(start));
    } else if (trim) {
      rtl::TextBlock block;
      reader.AppendLine(block, true);
      line = block.Str();
    } else {
      line = reader.ReadLine();
    }
    fuzz::Expect(line.find_first_of("\r\n") == std::string::npos, "a line holds CR or LF", line);
    const std::string want = trim ? std::string(Trim(expected[count])) : expected[count];
    fuzz::Expect(line == want, "a line differs from the model", line);
    ++count;
  }
  fuzz::Expect(count == expected.size(), "fewer lines than the model", bytes);
  fuzz::Expect(reader.AtEnd(), "the end test does not stay true", bytes);

  // The streamed text: the lines trimmed, joined by one space, without the
  // space that would follow the last.
  std::string want;
  for (const std::string& line : expected) want.append(Trim(line)).append(1, ' ');
  if (!want.empty()) want.pop_back();
  rtl::MemorySource again(bytes, chunk);
  Collect streamed;
  rtl::StreamTrimmedLines(again, streamed, buffer);
  fuzz::Expect(streamed.text == want, "the streamed text differs from the model", streamed.text);
  return 0;
}
