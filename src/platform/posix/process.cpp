// Process start-up, the program's own path and arguments, and the image
// offset for the failure report.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/posix/internal.h"

namespace platform {

namespace {

std::vector<std::string> gArguments;

}  // namespace

const rtl::SystemRules& NativeRules() { return rtl::kPosixRules; }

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
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '\0') gArguments.emplace_back(argv[i]);
  }
}

std::string ProgramPath() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return {};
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
  if (::dladdr(reinterpret_cast<void*>(address), &info) == 0 || info.dli_fbase == nullptr) {
    return static_cast<std::uint32_t>(address);
  }
  return static_cast<std::uint32_t>(address - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
}

}  // namespace platform
