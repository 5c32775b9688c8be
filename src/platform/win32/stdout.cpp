// Standard output.
#include "platform/win32/internal.h"

namespace platform {

namespace {

HANDLE StdoutHandle() {
  static const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
  return handle;
}

}  // namespace

StdoutKind QueryStdout() {
  const HANDLE out = StdoutHandle();
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return StdoutKind::Unknown;
  switch (::GetFileType(out)) {
    case FILE_TYPE_CHAR: return StdoutKind::Device;
    case FILE_TYPE_UNKNOWN: return StdoutKind::Unknown;
    case FILE_TYPE_DISK: {
      // No one can redirect output to a folder; a handle on one is what a
      // process finds when it was started with no standard output and the
      // handle slot was taken by its current folder (as under wine).
      FILE_BASIC_INFO info{};
      if (::GetFileInformationByHandleEx(out, FileBasicInfo, &info, sizeof info) &&
          (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return StdoutKind::Unknown;
      }
      return StdoutKind::Stream;
    }
    default: return StdoutKind::Stream;
  }
}

FailureCode WriteStdout(const char* data, std::size_t size) { return win32::WriteAll(StdoutHandle(), data, size); }

}  // namespace platform
