// Standard output.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/internal.h"

namespace platform {

namespace {

bool gStdoutClosed = false;

}  // namespace

void posix::NoteStdoutState() {
  struct stat st {};
  gStdoutClosed = ::fstat(STDOUT_FILENO, &st) != 0;
}

StdoutKind QueryStdout() {
  if (gStdoutClosed) return StdoutKind::Unknown;
  struct stat st {};
  if (::fstat(STDOUT_FILENO, &st) != 0) return StdoutKind::Unknown;
  return S_ISCHR(st.st_mode) ? StdoutKind::Device : StdoutKind::Stream;
}

FailureCode WriteStdout(const char* data, std::size_t size) { return posix::WriteAll(STDOUT_FILENO, data, size); }

}  // namespace platform
