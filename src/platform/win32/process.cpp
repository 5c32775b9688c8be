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

namespace {

// A text that a call fills into a buffer of the size it is given: it
// returns its length, 0 on failure, or the size it would need (at least the
// buffer's) when the buffer is too small.
template <typename Char, typename Fill>
std::basic_string<Char> Filled(Fill fill) {
  std::basic_string<Char> text(MAX_PATH, Char{});
  for (;;) {
    const DWORD n = fill(text.data(), static_cast<DWORD>(text.size()));
    if (n == 0) return {};
    if (n < text.size()) {
      text.resize(n);
      return text;
    }
    if (text.size() >= 32768) return {};
    text.resize(std::max<std::size_t>(text.size() * 2, n));
  }
}

enum class Spelling { Exact, Lossy, Unknown };

// Whether the ANSI code page spells `wide` exactly: no character replaced
// by "?" or by a look-alike ("e" for "é").
Spelling AnsiSpelling(const std::wstring& wide, std::string* ansi = nullptr) {
  BOOL replaced = FALSE;
  const int length = static_cast<int>(wide.size());
  const int n =
      ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0, nullptr, &replaced);
  // A code page that takes no such question (UTF-8) spells everything.
  if (n <= 0) return Spelling::Unknown;
  if (replaced) return Spelling::Lossy;
  if (ansi == nullptr) return Spelling::Exact;
  ansi->assign(static_cast<std::size_t>(n), '\0');
  if (::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, ansi->data(), n, nullptr, &replaced) !=
          n ||
      replaced) {
    return Spelling::Lossy;
  }
  return Spelling::Exact;
}

}  // namespace

std::string ProgramPath() {
  const std::string path =
      Filled<char>([](char* buffer, DWORD size) { return ::GetModuleFileNameA(nullptr, buffer, size); });
  // A folder whose name the ANSI code page cannot spell comes out with "?"
  // or a look-alike letter in it, naming no folder or another one, and the
  // template beside the program would not be found. Its short name, where
  // the volume keeps one, is spelled in ASCII, and the ANSI calls reach it.
  const std::wstring wide =
      Filled<wchar_t>([](wchar_t* buffer, DWORD size) { return ::GetModuleFileNameW(nullptr, buffer, size); });
  if (path.empty() || wide.empty() || AnsiSpelling(wide) != Spelling::Lossy) return path;
  const std::wstring shortPath =
      Filled<wchar_t>([&wide](wchar_t* buffer, DWORD size) { return ::GetShortPathNameW(wide.c_str(), buffer, size); });
  std::string spelled;
  return !shortPath.empty() && AnsiSpelling(shortPath, &spelled) == Spelling::Exact ? spelled : path;
}

std::vector<std::string> Arguments() { return rtl::SplitCommandLine(::GetCommandLineA(), NativeRules()); }

std::uint32_t ImageOffset(std::uintptr_t address) {
  const auto base = reinterpret_cast<std::uintptr_t>(::GetModuleHandleA(nullptr));
  return static_cast<std::uint32_t>(address - base);
}

}  // namespace platform
