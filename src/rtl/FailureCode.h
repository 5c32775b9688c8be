// The failure codes the program meets, by name. They are the Windows system
// error codes on every platform (the POSIX layer maps errno to them), and
// the runtime's own codes beside them; the Win32 layer checks each against
// its ERROR_* constant.
#pragma once

#include <cstdint>

namespace rtl {

using FailureCode = std::uint32_t;

namespace code {

// --- System error codes ------------------------------------------------
inline constexpr FailureCode kFileNotFound = 2;      // ERROR_FILE_NOT_FOUND
inline constexpr FailureCode kPathNotFound = 3;      // ERROR_PATH_NOT_FOUND (or a name too long)
inline constexpr FailureCode kTooManyOpenFiles = 4;  // ERROR_TOO_MANY_OPEN_FILES
inline constexpr FailureCode kAccessDenied = 5;      // ERROR_ACCESS_DENIED
inline constexpr FailureCode kWriteFault = 29;       // ERROR_WRITE_FAULT: a write that took nothing
inline constexpr FailureCode kGeneralFailure = 31;   // ERROR_GEN_FAILURE
inline constexpr FailureCode kNotSupported = 50;     // ERROR_NOT_SUPPORTED
inline constexpr FailureCode kBrokenPipe = 109;      // ERROR_BROKEN_PIPE: the writer of a pipe has gone
inline constexpr FailureCode kDiskFull = 112;        // ERROR_DISK_FULL (and a file-size limit)
inline constexpr FailureCode kPipeClosing = 232;     // ERROR_NO_DATA: the reader of a pipe has gone

// --- The runtime's own codes -------------------------------------------
inline constexpr FailureCode kReadBeyondEnd = 100;
inline constexpr FailureCode kRuntimeDiskFull = 101;
inline constexpr FailureCode kFileNotOpenForOutput = 105;  // standard output cannot be examined
inline constexpr FailureCode kInvalidNumericInput = 106;

// An errno value with no system code of its own is reported as this base
// plus the value.
inline constexpr FailureCode kErrnoBase = 1000;

}  // namespace code
}  // namespace rtl
