// zanthor-scanrate: the processor time of the page scan alone.
//
//   zanthor-scanrate [--rounds N] FOLDER...
//
// Loads every page under the folders into memory (a file whose extension
// begins with ".htm" or ".php", in any letter case), then scans them all
// N times (default 15) the way the indexer does: each page read through
// its reader in 64 KiB pieces, its entries written into an entry block that
// is handed on every 1 MiB, as to the output file, here to nothing. No
// system call is made while the clock runs, so the figures are those of
// the scan, free of the disk and of the page cache, and far steadier than
// a whole run's. One line per folder set:
//   pages N MB N entries N output_MB N best_ms N median_ms N MB_per_s N
// (MB = 10^6 bytes of pages; MB_per_s from the best round).
//
// To compare two versions of the scan, build this program in two trees and
// run them in turn on the same folders.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "UTypes.h"
#include "rtl/LineReader.h"
#include "rtl/TextBlock.h"

namespace {

bool IsPageName(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  if (ext.size() < 4) return false;
  for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return ext.compare(0, 4, ".HTM") == 0 || ext.compare(0, 4, ".PHP") == 0;
}

class NullDrain final : public rtl::TextBlock::Drain {
 public:
  void Take(std::string_view bytes) noexcept override { taken += bytes.size(); }
  std::uint64_t taken = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = 15;
  std::vector<std::string> pages;
  std::uint64_t pageBytes = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
      continue;
    }
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(argv[i], error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      // A file that cannot be looked at is passed over; only an error of
      // the walk itself ends it.
      std::error_code fileError;
      if (!it->is_regular_file(fileError) || !IsPageName(it->path())) continue;
      const std::uintmax_t size = it->file_size(fileError);
      if (fileError) continue;
      std::string page(static_cast<std::size_t>(size), '\0');
      std::ifstream in(it->path(), std::ios::binary);
      in.read(page.data(), static_cast<std::streamsize>(page.size()));
      page.resize(static_cast<std::size_t>(in.gcount()));
      pageBytes += page.size();
      pages.push_back(std::move(page));
    }
  }
  if (pages.empty()) {
    std::fprintf(stderr, "usage: zanthor-scanrate [--rounds N] FOLDER...  (no page found)\n");
    return 2;
  }

  std::vector<double> times;
  std::int64_t entries = 0;
  std::uint64_t output = 0;
  for (int round = 0; round < rounds; ++round) {
    NullDrain drain;
    rtl::TextBlock block;
    block.DrainInto(&drain, std::size_t{1} << 20);
    std::int32_t number = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& page : pages) {
      rtl::MemorySource source(page, 64 * 1024);
      number += ScanPage(source, number, "site/folder/page.htm", rtl::kPosixRules, block);
    }
    block.DrainNow();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    times.push_back(took.count());
    entries = number;
    output = drain.taken;
  }
  std::sort(times.begin(), times.end());
  const double mb = static_cast<double>(pageBytes) / 1e6;
  std::printf("pages %zu MB %.1f entries %lld output_MB %.1f best_ms %.1f median_ms %.1f MB_per_s %.0f\n", pages.size(),
              mb, static_cast<long long>(entries), static_cast<double>(output) / 1e6, times[0] * 1e3,
              times[times.size() / 2] * 1e3, mb / times[0]);
  return 0;
}
