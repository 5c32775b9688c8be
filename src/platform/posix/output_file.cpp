// Writing the output file: a temporary beside the target, renamed over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string_view>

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
      path = std::string(rtl::DirectoryPart(path, rtl::kPosixRules)) + link;
    }
  }
  return FromErrno(ELOOP);
}

}  // namespace

OutputFile::~OutputFile() {
  if (handle_ != kNoHandle) ::close(static_cast<int>(handle_));
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    posix::ForgetTemporary();
  }
}

FailureCode OutputFile::Create(const std::string& path) { return Open(path, true); }

bool OutputFile::CreateReplacement(const std::string& path) { return Open(path, false) == 0; }

FailureCode OutputFile::Open(const std::string& path, bool inPlaceAllowed) {
  if (FailureCode code = ResolveLinks(path, target_)) return code;

  struct stat existing {};
  const bool exists = ::stat(target_.c_str(), &existing) == 0;
  bool inPlace = false;
  if (exists) {
    if (S_ISDIR(existing.st_mode)) return FromErrno(EISDIR);
    // The file must be one the user may write, as it was when it was
    // rewritten in place; opening it for writing changes nothing.
    const int probe = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (probe < 0) return FromErrno(errno);
    ::close(probe);
    // A device or FIFO is written to, never replaced; a file with other
    // hard links keeps them by being rewritten in place.
    inPlace = !S_ISREG(existing.st_mode) || existing.st_nlink > 1;
  }
  constexpr FailureCode kNotReplaceable = code::kNotSupported;  // never reported
  if (inPlace && !inPlaceAllowed) return kNotReplaceable;

  if (!inPlace) {
    const std::string_view folder = rtl::DirectoryPart(target_, rtl::kPosixRules);
    const std::string_view name = rtl::LastComponent(target_, rtl::kPosixRules);
    std::string temporary = std::string(folder) + "." + std::string(name) + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd >= 0) {
      temporary_ = temporary;
      posix::NoteTemporary(temporary_);
      handle_ = fd;
      if (exists) {
        ::fchmod(fd, existing.st_mode & 07777);
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
          [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
        }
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

  const int fd = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return FromErrno(errno);
  handle_ = fd;
  return 0;
}

FailureCode OutputFile::Write(const char* data, std::size_t size) {
  return posix::WriteAll(static_cast<int>(handle_), data, size);
}

FailureCode OutputFile::Commit() {
  const int fd = static_cast<int>(handle_);
  handle_ = kNoHandle;
  if (FailureCode code = posix::CloseFd(fd)) return code;
  if (temporary_.empty()) return 0;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return FromErrno(errno);
  posix::ForgetTemporary();
  temporary_.clear();
  return 0;
}

}  // namespace platform
