// The line rules in their plainest form, for the fuzz targets to hold the
// readers to: the input ends at its end or at a Ctrl-Z that begins a line;
// a line runs to the next LF; every CR is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

inline std::vector<std::string> ModelLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t p = 0;
  while (p < bytes.size() && bytes[p] != '\x1a') {
    std::string line;
    while (p < bytes.size() && bytes[p] != '\n') {
      if (bytes[p] != '\r') line += bytes[p];
      ++p;
    }
    if (p < bytes.size()) ++p;  // the LF
    lines.push_back(std::move(line));
  }
  return lines;
}

// The length of the bytes that the lines come from: up to a Ctrl-Z that
// begins a line, or all.
inline std::size_t ModelEnd(std::string_view bytes) {
  for (std::size_t p = 0; p < bytes.size(); ++p) {
    if (bytes[p] == '\x1a' && (p == 0 || bytes[p - 1] == '\n')) return p;
  }
  return bytes.size();
}

// A block size from one byte of the input: 0 stands for `unlimited` (a
// source that hands over everything at once, a reader's default buffer);
// small sizes put block edges everywhere.
inline std::size_t BlockSize(std::uint8_t b, std::size_t unlimited) { return b == 0 ? unlimited : (b % 64) + 1; }

}  // namespace fuzz
