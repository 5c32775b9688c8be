// Reading a file.
#include <algorithm>

#include "platform/win32/internal.h"

namespace platform {

using win32::AsHandle;
using win32::LastCode;

InputFile::~InputFile() {
  if (IsOpen()) ::CloseHandle(AsHandle(handle_));
}

FailureCode InputFile::Open(const std::string& path) {
  if (path.size() > win32::kMaxName) return code::kPathNotFound;
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastCode();
  // A name that the system takes for a device ("nul.htm", "con.htm" where
  // the name before the extension is reserved) opens the device, which may
  // wait for the keyboard or never end: it is refused as a file that cannot
  // be opened, as a device is on Linux.
  if (::GetFileType(file) == FILE_TYPE_CHAR) {
    ::CloseHandle(file);
    return code::kAccessDenied;
  }
  handle_ = win32::FromHandle(file);
  return 0;
}

FailureCode InputFile::Read(char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  DWORD n = 0;
  if (!::ReadFile(AsHandle(handle_), buffer, static_cast<DWORD>(std::min(size, win32::kMaxTransfer)), &n, nullptr)) {
    const FailureCode failure = LastCode();
    return failure == code::kBrokenPipe ? 0 : failure;
  }
  got = n;
  return 0;
}

FailureCode InputFile::Close() {
  if (!IsOpen()) return 0;
  const HANDLE file = AsHandle(handle_);
  handle_ = kNoHandle;
  return ::CloseHandle(file) ? 0 : LastCode();
}

}  // namespace platform
