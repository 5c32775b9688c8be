// Process start-up, the rules of the ANSI code page, the program's own path
// and raw command line, and the image offset for the failure report.
#include <algorithm>
#include <array>

#include "platform/win32/internal.h"
#include "rtl/CommandLine.h"

namespace platform {

namespace {

// --- The ANSI code page ------------------------------------------------

struct LeadBytes {
  std::array<bool, 256> table{};
  bool any = false;
};

const LeadBytes& AnsiLeadBytes() {
  static const LeadBytes lead = [] {
    LeadBytes result;
    for (int b = 0; b < 256; ++b) {
      result.table[static_cast<std::size_t>(b)] = ::IsDBCSLeadByte(static_cast<BYTE>(b)) != FALSE;
      result.any = result.any || result.table[static_cast<std::size_t>(b)];
    }
    return result;
  }();
  return lead;
}

bool IsAnsiLeadByte(unsigned char byte) { return AnsiLeadBytes().table[byte]; }

void AnsiUpperCase(char* text, std::size_t length) {
  while (length > 0) {
    const auto piece = static_cast<DWORD>(std::min(length, win32::kMaxTransfer));
    ::CharUpperBuffA(text, piece);
    text += piece;
    length -= piece;
  }
}

}  // namespace

const rtl::SystemRules& NativeRules() {
  // Where the ANSI code page has no lead bytes at all, the test is left out.
  static const rtl::SystemRules rules{rtl::kWindowsRules.directorySeparators, rtl::kWindowsRules.pathSeparator,
                                      rtl::kWindowsRules.backslashInNames,
                                      AnsiLeadBytes().any ? &IsAnsiLeadByte : nullptr, &AnsiUpperCase};
  return rules;
}

void PrepareProcess(int, char**) {
  // A drive without a medium fails like any missing path instead of holding
  // the run in a message box. The arguments come from GetCommandLineA.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  win32::RemoveTemporaryOnInterruption();
}

std::string ProgramPath() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    // Cut short: try again with room for more.
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

std::vector<std::string> Arguments() { return rtl::SplitCommandLine(::GetCommandLineA(), NativeRules()); }

std::uint32_t ImageOffset(std::uintptr_t address) {
  const auto base = reinterpret_cast<std::uintptr_t>(::GetModuleHandleA(nullptr));
  return static_cast<std::uint32_t>(address - base);
}

}  // namespace platform
