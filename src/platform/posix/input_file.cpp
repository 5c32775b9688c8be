// Reading a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/posix/internal.h"

namespace platform {

using posix::FromErrno;

InputFile::~InputFile() {
  if (IsOpen()) ::close(static_cast<int>(handle_));
}

FailureCode InputFile::Open(const std::string& path) {
  // Opened without blocking, so that a FIFO with no writer reads as an empty
  // file instead of hanging the run. A regular file ignores the flag; where
  // it matters, the first read that would block clears it (see Read), which
  // spares every page two system calls.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  // The entry a directory search has just delivered is opened relative to
  // the folder being listed. A regular file in the listing needs no second
  // look at its type: it is opened without following a link, so one that has
  // become a link since is opened by its path, with the check below, as is
  // everything but a regular file.
  bool regular = false;
  int fd = -1;
  posix::ListedFolder listed;
  if (path.size() < PATH_MAX && posix::FindListedFolder(path, listed)) {
    regular = listed.regular;
    fd = ::openat(listed.fd, listed.name, kFlags | (regular ? O_NOFOLLOW : 0));
  }
  if (fd < 0) {
    regular = false;
    fd = ::open(path.c_str(), kFlags);
  }
  if (fd < 0) return FromErrno(errno);
  // A device (a page linked to /dev/zero, say) may never end, and a folder
  // cannot be read: both are refused as files that cannot be opened, as they
  // are on Windows.
  struct stat st {};
  if (!regular && (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) {
    ::close(fd);
    return FromErrno(EACCES);
  }
  handle_ = fd;
  return 0;
}

FailureCode InputFile::Read(char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle_), buffer, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      // Still opened without blocking (a FIFO whose writer has sent nothing
      // yet): from here on, reads block as usual.
      const int fd = static_cast<int>(handle_);
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0 && (flags & O_NONBLOCK) != 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) continue;
      return 0;  // a FIFO that nobody writes: the end
    }
    // A pipe whose writer has gone reads as its end (no error) here; EPIPE
    // is what a broken pipe would give, and counts as the end as well. A
    // listed regular file that has become a folder before it was opened
    // (EISDIR) holds no text: it reads as an empty page rather than ending
    // the run, without a look at every page's type to tell it sooner.
    return errno == EPIPE || errno == EISDIR ? 0 : FromErrno(errno);
  }
}

FailureCode InputFile::Close() {
  if (!IsOpen()) return 0;
  const int fd = static_cast<int>(handle_);
  handle_ = kNoHandle;
  return posix::CloseFd(fd);
}

}  // namespace platform
