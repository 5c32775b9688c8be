// Writing the output file: a temporary beside the target, renamed over it.
//
// On Linux the temporary is made unnamed (O_TMPFILE): until Commit links it
// in, nothing of it is seen in the folder, and a run ended in any way, even
// by SIGKILL, leaves nothing behind. Where the file system refuses unnamed
// files, the temporary is a named one, which the signal handler removes.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>
#include <string_view>
#include <utility>

#include "platform/posix/internal.h"
#include "rtl/PathRules.h"

namespace platform {

using posix::FromErrno;

namespace {

// Follows a chain of symbolic links to the file that is finally named;
// that file need not exist. Fails with the code of ELOOP for a chain that
// does not end.
FailureCode ResolveLinks(std::string path, std::string& target) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = path;
      return 0;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0) return FromErrno(errno);
    link.resize(static_cast<std::size_t>(n));
    if (link.starts_with('/')) {
      path = link;
    } else {
      std::string next(rtl::DirectoryPart(path, rtl::kPosixRules));
      next += link;
      path = std::move(next);
    }
  }
  return FromErrno(ELOOP);
}

// The name of a temporary beside `target`, with `suffix` at the end.
std::string TemporaryName(const std::string& target, std::string_view suffix) {
  const std::string_view folder = rtl::DirectoryPart(target, rtl::kPosixRules);
  const std::string_view name = rtl::LastComponent(target, rtl::kPosixRules);
  std::string temporary(folder);
  temporary += '.';
  temporary += name;
  temporary += ".tmp-";
  temporary += suffix;
  return temporary;
}

// An unnamed file in the folder of `target`, or -1 where the file system
// (or the folder's permissions) refuses one.
int OpenUnnamed(const std::string& target) {
  const std::string_view folder = rtl::DirectoryPart(target, rtl::kPosixRules);
  const std::string path = folder.empty() ? std::string(".") : std::string(folder);
  return ::open(path.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

// A named temporary beside `target`, noted for the signal handler; -1 when
// none can be made (a folder the user may not write, say).
int OpenNamed(const std::string& target, std::string& temporary) {
  std::string path = TemporaryName(target, "XXXXXX");
  const posix::SignalsHeld held;
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  if (!posix::NoteTemporary(path)) {
    ::unlink(path.c_str());
    ::close(fd);
    return -1;
  }
  temporary = path;
  return fd;
}

// Copies the first `size` bytes of `from` to `to`, where `to` stands.
FailureCode CopyWhole(int to, int from, off_t size) {
  off_t at = 0;
  while (at < size) {
    const ssize_t n = ::sendfile(to, from, &at, static_cast<std::size_t>(size - at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? FromErrno(errno) : code::kWriteFault;
  }
  return 0;
}

// A file that replaces another by a rename is written out by some file
// systems at the rename (ext4 does, so that a crash cannot leave an empty
// file where the old one was), and the rename waits for the disk. Asked for as
// the file grows, that writing goes on while the run scans, and the rename
// finds little left to do. Every this many bytes, the bytes written since
// are handed to the disk, without waiting for it.
constexpr std::uint64_t kWriteBackStep = std::uint64_t{4} << 20;

// Starts writing [from, to) of `fd` back to disk, without waiting for it.
// A hint: it changes no byte, and its failure is not the run's.
void StartWriteBack([[maybe_unused]] int fd, [[maybe_unused]] std::uint64_t from, [[maybe_unused]] std::uint64_t to) {
#if defined(__linux__)
  ::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(to - from), SYNC_FILE_RANGE_WRITE);
#endif
}

// Gives `fd` the mode of `st`, and its owner as far as the user may.
void TakeModeAndOwner(int fd, const struct stat& st) {
  ::fchmod(fd, st.st_mode & 07777);
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
    [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
  }
}

// Makes sure that `fd`, a regular file, can take `size` bytes before any of
// its own is changed: within the file-size limit, and the space reserved
// (or, where the file system cannot reserve it, seen to be free).
FailureCode ReserveSpace(int fd, std::uint64_t size) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) {
    return FromErrno(EFBIG);
  }
  if (size == 0) return 0;
  int reserved = 0;
  do {
    reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
  } while (reserved != 0 && errno == EINTR);
  if (reserved == 0) return 0;
  if (errno != EOPNOTSUPP && errno != ENOSYS) return FromErrno(errno);
  struct stat st {};
  struct statvfs space {};
  if (::fstat(fd, &st) != 0 || ::fstatvfs(fd, &space) != 0) return 0;
  const auto held = static_cast<std::uint64_t>(st.st_size);
  const std::uint64_t free = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
  return size > held && size - held > free ? FromErrno(ENOSPC) : 0;
}

// Rewrites `target` in place with the whole of the file `from`: the space
// is made sure of first, so that a text that cannot fit leaves the target
// as it was.
FailureCode RewriteInPlace(const std::string& target, int from) {
  struct stat st {};
  if (::fstat(from, &st) != 0) return FromErrno(errno);
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return FromErrno(errno);
  const posix::SignalsHeld held;
  FailureCode failure = ReserveSpace(fd, static_cast<std::uint64_t>(st.st_size));
  if (failure == 0) failure = CopyWhole(fd, from, st.st_size);
  if (failure == 0 && ::ftruncate(fd, st.st_size) != 0) failure = FromErrno(errno);
  if (const FailureCode closed = posix::CloseFd(fd); failure == 0) failure = closed;
  return failure;
}

// Gives the unnamed file `fd` a name beside `target`, noted for the signal
// handler. The system links it in directly where it lets the process do so
// (through the descriptor, or its entry under /proc); otherwise its bytes
// are copied into a named temporary, which then takes the descriptor's
// place.
FailureCode NameUnnamed(int& fd, const std::string& target, std::string& temporary) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::string viaProc = "/proc/self/fd/" + std::to_string(fd);
  const auto linkAs = [&](const std::string& path) {
    const int linked = ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
    if (linked == 0 || errno == EEXIST) return linked;
    return ::linkat(AT_FDCWD, viaProc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
  };
  // Where there is no target yet, the file takes its name at once, and
  // nothing is ever seen beside it.
  if (linkAs(target) == 0) return 0;
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix(6, 'X');
    for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
    const std::string path = TemporaryName(target, suffix);
    const posix::SignalsHeld held;
    if (linkAs(path) == 0) {
      if (!posix::NoteTemporary(path)) {
        ::unlink(path.c_str());
        return FromErrno(ENAMETOOLONG);
      }
      temporary = path;
      return 0;
    }
    if (errno != EEXIST) break;
  }

  const int named = OpenNamed(target, temporary);
  if (named < 0) return FromErrno(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const FailureCode failure = FromErrno(errno);
    ::close(named);
    return failure;
  }
  TakeModeAndOwner(named, st);
  if (const FailureCode failure = CopyWhole(named, fd, st.st_size)) {
    ::close(named);
    return failure;
  }
  ::close(fd);
  fd = named;
  return 0;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (handle_ != kNoHandle) ::close(static_cast<int>(handle_));
  handle_ = kNoHandle;
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    posix::ForgetTemporary();
    temporary_.clear();
  }
  unnamed_ = false;
  if (inPlace_) posix::ReleaseSignals();
  inPlace_ = false;
}

FailureCode OutputFile::Create(const std::string& path) { return Open(path, true); }

bool OutputFile::CreateReplacement(const std::string& path) {
  if (Open(path, false) != 0) return false;
  // Held through the walk, the file must leave a descriptor free for the
  // pages; otherwise it is given up, and written at the end.
  if (posix::DescriptorLeft()) return true;
  Discard();
  return false;
}

FailureCode OutputFile::Open(const std::string& path, bool inPlaceAllowed) {
  if (FailureCode code = ResolveLinks(path, target_)) return code;

  struct stat existing {};
  const bool exists = ::stat(target_.c_str(), &existing) == 0;
  constexpr FailureCode kNotReplaceable = code::kNotSupported;  // never reported
  if (exists && !S_ISREG(existing.st_mode)) {
    if (S_ISDIR(existing.st_mode)) return FromErrno(EISDIR);
    // A device or FIFO is written to, never replaced, and opened once: a
    // reader waiting on a FIFO would take a second opening's close for the
    // end of the text. A FIFO with no reader fails at once instead of
    // waiting for one.
    if (!inPlaceAllowed) return kNotReplaceable;
    const int fd = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return FromErrno(errno == ENXIO ? EACCES : errno);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    handle_ = fd;
    return 0;
  }
  bool inPlace = false;
  if (exists) {
    // The file must be one the user may write, as it was when it was
    // rewritten in place; opening it for writing changes nothing.
    const int probe = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (probe < 0) return FromErrno(errno);
    ::close(probe);
    // A file with other hard links keeps them by being rewritten in place.
    inPlace = existing.st_nlink > 1;
  }
  if (inPlace && !inPlaceAllowed) return kNotReplaceable;

  if (!inPlace) {
    int fd = OpenUnnamed(target_);
    unnamed_ = fd >= 0;
    if (!unnamed_) fd = OpenNamed(target_, temporary_);
    if (fd >= 0) {
      handle_ = fd;
      writeBack_ = true;
      if (exists) {
        TakeModeAndOwner(fd, existing);
      } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
      }
      return 0;
    }
    // No temporary can be made here (a folder the user may not write, say):
    // the file is rewritten in place.
    if (!inPlaceAllowed) return kNotReplaceable;
  }

  // Rewritten in place: not emptied here, but overwritten from the start
  // once Reserve has made sure of the new size, and cut to it by Commit.
  const int fd = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return FromErrno(errno);
  handle_ = fd;
  inPlace_ = true;
  writeBack_ = true;
  // From here until the file is whole and closed (or given up), a signal
  // waits: the old text is about to be overwritten.
  posix::HoldSignals();
  return 0;
}

FailureCode OutputFile::Reserve(std::uint64_t size) {
  return inPlace_ ? ReserveSpace(static_cast<int>(handle_), size) : 0;
}

FailureCode OutputFile::Write(const char* data, std::size_t size) {
  const int fd = static_cast<int>(handle_);
  if (FailureCode failure = posix::WriteAll(fd, data, size)) return failure;
  written_ += size;
  if (writeBack_ && written_ - writtenBack_ >= kWriteBackStep) {
    StartWriteBack(fd, writtenBack_, written_);
    writtenBack_ = written_;
  }
  return 0;
}

FailureCode OutputFile::Commit() {
  int fd = static_cast<int>(handle_);
  if (unnamed_) {
    // The file gets its name only now; until the rename below, the name is
    // a temporary one that the signal handler removes.
    if (FailureCode failure = NameUnnamed(fd, target_, temporary_)) {
      // The folder may no longer be written (its rights changed during the
      // run): the file is rewritten in place, as it is when the folder was
      // never writable, from the whole text already written.
      if (failure != code::kAccessDenied) return failure;
      failure = RewriteInPlace(target_, fd);
      if (failure == 0) {
        handle_ = kNoHandle;
        unnamed_ = false;
        ::close(fd);
      }
      return failure;
    }
    unnamed_ = false;
  }
  handle_ = kNoHandle;
  if (inPlace_) {
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (end < 0 || ::ftruncate(fd, end) != 0) {
      const FailureCode failure = FromErrno(errno);
      ::close(fd);
      return failure;
    }
  }
  if (FailureCode failure = posix::CloseFd(fd)) return failure;
  if (inPlace_) {
    inPlace_ = false;
    posix::ReleaseSignals();
  }
  if (temporary_.empty()) return 0;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return FromErrno(errno);
  posix::ForgetTemporary();
  temporary_.clear();
  return 0;
}

}  // namespace platform
