// Failure codes and whole writes, shared by standard output and the files.
#include <algorithm>

#include "platform/win32/internal.h"

namespace platform::win32 {

FailureCode LastCode() {
  const DWORD failure = ::GetLastError();
  return failure != ERROR_SUCCESS ? failure : code::kGeneralFailure;
}

FailureCode WriteAll(HANDLE handle, const char* data, std::size_t size) {
  while (size > 0) {
    const auto piece = static_cast<DWORD>(std::min(size, kMaxTransfer));
    DWORD written = 0;
    if (!::WriteFile(handle, data, piece, &written, nullptr)) return LastCode();
    if (written == 0) return code::kWriteFault;
    data += written;
    size -= written;
  }
  return 0;
}

}  // namespace platform::win32
