// Failure codes and whole writes, shared by standard output and the files.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/internal.h"

namespace platform::posix {

namespace {

// Large texts (the entry block) go out in pieces of 1 MiB: Linux takes one
// write of a gigabyte several times longer than the same bytes in pieces
// (1.37 GB to ext4 here: 4.5 s at once, 0.65 s in pieces).
constexpr std::size_t kWritePiece = 1 << 20;

// Waits until `fd` takes bytes again, or reports why it never will (the
// write that follows then fails with the reason); false when it cannot be
// waited for.
bool WaitUntilWritable(int fd) {
  pollfd wanted{fd, POLLOUT, 0};
  for (;;) {
    if (::poll(&wanted, 1, -1) > 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

FailureCode FromErrno(int error) {
  switch (error) {
    case ENOENT: return code::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return code::kPathNotFound;
    case EMFILE:
    case ENFILE: return code::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return code::kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return code::kDiskFull;
    case EPIPE: return code::kPipeClosing;
    default: return code::kErrnoBase + static_cast<FailureCode>(error);
  }
}

FailureCode WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size < kWritePiece ? size : kWritePiece);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A descriptor set not to block (standard output shared with a parent
      // that made it so) is full for now, not failed: its reader takes the
      // bytes in its own time, and the write waits for it as it would on a
      // descriptor that blocks.
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitUntilWritable(fd)) continue;
      return FromErrno(errno);
    }
    // A write that takes nothing would be tried forever.
    if (n == 0) return code::kWriteFault;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

bool DescriptorLeft() {
  const int spare = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (spare < 0) return errno != EMFILE && errno != ENFILE;
  ::close(spare);
  return true;
}

FailureCode CloseFd(int fd) {
  // On Linux the descriptor is released even when close reports an error, so
  // it is never retried.
  return ::close(fd) == 0 || errno == EINTR ? 0 : FromErrno(errno);
}

}  // namespace platform::posix
