// Process start-up, the program's own path and arguments, and the image
// offset for the failure report.
#include <dlfcn.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/posix/internal.h"
#include "rtl/PathRules.h"

namespace platform {

namespace {

std::vector<std::string> gArguments;
std::string gStartedAs;  // argv[0]

bool IsProgramFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program's file without /proc (a container or chroot that does not
// mount it): by the path that was handed to the system to start it, or else
// by the path it was started with, as a shell finds it; links resolved, as
// /proc/self/exe has them. Relative paths are taken against the current
// folder, which the program never leaves: it is the folder it started in.
std::string ProgramPathFromStart() {
  std::string folder(PATH_MAX, '\0');
  if (::getcwd(folder.data(), folder.size()) == nullptr) return {};
  folder.resize(folder.find('\0'));
  const char* searchPath = std::getenv("PATH");
  std::string found;
  // getauxval gives every entry of the auxiliary vector as a number; this
  // one is the address of a string.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (const auto* executed = reinterpret_cast<const char*>(::getauxval(AT_EXECFN)); executed != nullptr) {
    // Exactly the path given to execve, which a shell has already looked up.
    const std::string_view path(executed);
    if (path.find('/') != std::string_view::npos) found = rtl::LocateProgram(path, folder, {}, IsProgramFile);
  }
  if (found.empty()) {
    found = rtl::LocateProgram(gStartedAs, folder, searchPath != nullptr ? searchPath : "/bin:/usr/bin", IsProgramFile);
  }
  if (found.empty()) return {};
  char resolved[PATH_MAX];
  return ::realpath(found.c_str(), resolved) != nullptr ? std::string(resolved) : found;
}

}  // namespace

namespace {

// The character set of the user's locale stands for the ANSI code page:
// under a double-byte one (zh_CN.GBK, zh_TW.BIG5, a Shift-JIS locale) a
// lead byte is kept with the byte after it, as the Windows program keeps
// it, so that a backslash byte that ends a character is not doubled. Read
// without changing the process's own locale.
rtl::LeadByteTest LocaleLeadBytes() {
  const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return nullptr;
  const rtl::LeadByteTest test = rtl::LeadBytesOfCharset(::nl_langinfo_l(CODESET, locale));
  ::freelocale(locale);
  return test;
}

}  // namespace

const rtl::SystemRules& NativeRules() {
  static const rtl::SystemRules rules = [] {
    rtl::SystemRules native = rtl::kPosixRules;
    native.isLeadByte = LocaleLeadBytes();
    return native;
  }();
  return rules;
}

void PrepareProcess(int argc, char** argv) {
  // A broken pipe and a file-size limit are failed writes, reported as such.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  // An interruption removes the output file's temporary before it ends the
  // process.
  posix::RemoveTemporaryOnInterruption();
  // A standard descriptor that was closed is taken by /dev/null before any
  // file is opened, so that no page or output file can land on it and
  // receive the console's bytes. Standard output stays "closed" all the same.
  posix::NoteStdoutState();
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0) continue;
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
  if (argc > 0 && argv[0] != nullptr) gStartedAs = argv[0];
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '\0') gArguments.emplace_back(argv[i]);
  }
}

std::string ProgramPath() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return ProgramPathFromStart();
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::vector<std::string> Arguments() { return gArguments; }

std::uint32_t ImageOffset(std::uintptr_t address) {
  Dl_info info{};
  // The failure report carries the failing place as a number; dladdr wants
  // it back as the code address it was.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (::dladdr(reinterpret_cast<void*>(address), &info) == 0 || info.dli_fbase == nullptr) {
    return static_cast<std::uint32_t>(address);
  }
  return static_cast<std::uint32_t>(address - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
}

}  // namespace platform
