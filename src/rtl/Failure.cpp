#include "rtl/Failure.h"

#include "rtl/Format.h"

namespace rtl {

__attribute__((noinline)) void RaiseInOutError(FailureCode code) {
  throw Failure(FailureKind::InOutError, code, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
}

__attribute__((noinline)) void RaiseIntOverflow() {
  throw Failure(FailureKind::IntOverflow, 0, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
}

std::string InOutMessage(FailureCode code) {
  switch (code) {
    case code::kFileNotFound: return "File not found";
    case code::kPathNotFound: return "Invalid filename";
    case code::kTooManyOpenFiles: return "Too many open files";
    case code::kAccessDenied: return "File access denied";
    case code::kReadBeyondEnd: return "Read beyond end of file";
    case code::kRuntimeDiskFull: return "Disk full";
    case code::kInvalidNumericInput: return "Invalid numeric input";
    default: return "I/O error " + FormatDecimal(static_cast<std::int64_t>(code));
  }
}

std::string FormatFailureReport(FailureKind kind, FailureCode code, std::string_view module, std::uint32_t offset) {
  std::string message;
  std::string_view name;
  switch (kind) {
    case FailureKind::InOutError:
      name = "EInOutError";
      message = InOutMessage(code);
      break;
    case FailureKind::OutOfMemory:
      name = "EOutOfMemory";
      message = "Out of memory";
      break;
    case FailureKind::IntOverflow:
      name = "EIntOverflow";
      message = "Integer overflow";
      break;
  }
  if (!message.ends_with('.')) message += '.';
  std::string report = "Exception ";
  report += name;
  report += " in module ";
  report += module;
  report += " at ";
  report += FormatHex8(offset);
  report += ".\n";
  report += message;
  report += "\r\n";
  return report;
}

}  // namespace rtl
