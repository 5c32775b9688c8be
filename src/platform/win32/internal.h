// What the files of the Win32 platform layer share, and nothing past it.
// The layer stands on the Win32 calls themselves, all in the ANSI code page;
// failure codes are the system's own GetLastError codes.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace platform::win32 {

// The failure codes by name are the system's own.
static_assert(code::kFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(code::kPathNotFound == ERROR_PATH_NOT_FOUND);
static_assert(code::kTooManyOpenFiles == ERROR_TOO_MANY_OPEN_FILES);
static_assert(code::kAccessDenied == ERROR_ACCESS_DENIED);
static_assert(code::kWriteFault == ERROR_WRITE_FAULT);
static_assert(code::kGeneralFailure == ERROR_GEN_FAILURE);
static_assert(code::kNotSupported == ERROR_NOT_SUPPORTED);
static_assert(code::kBrokenPipe == ERROR_BROKEN_PIPE);
static_assert(code::kDiskFull == ERROR_DISK_FULL);
static_assert(code::kPipeClosing == ERROR_NO_DATA);

// The longest name the ANSI calls accept: MAX_PATH less its closing zero. A
// longer one fails as "path not found", whatever the system would make of
// it, so that the program behaves the same wherever long paths are enabled.
constexpr std::size_t kMaxName = MAX_PATH - 1;

// Each ReadFile and WriteFile moves at most this much, well inside a DWORD.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

inline HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
inline std::intptr_t FromHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

// --- Failure codes and whole writes (io.cpp) ---------------------------

// GetLastError after a call that reported failure; never 0, so that a
// failure cannot pass for success.
FailureCode LastCode();

// Writes all bytes to a handle; 0 or the failure code.
FailureCode WriteAll(HANDLE handle, const char* data, std::size_t size);

// --- The output file's temporary (temp_registry.cpp) -------------------

// Only one output file is ever open; while its temporary exists, it is noted
// here, for the console control handler to remove: a run stopped by Ctrl+C,
// Ctrl+Break or the closing of its console leaves the old file as it was
// and nothing beside it.
void NoteTemporary(const std::string& path);
// The temporary is gone or has become the output file.
void ForgetTemporary();
// Installs the console control handler that removes the temporary.
void RemoveTemporaryOnInterruption();

// From HoldInterruptions to ReleaseInterruptions (on the main thread, never
// nested) a file is rewritten in place: the console control handler waits
// until it is whole, or given up, before the process ends, and a rewrite
// does not begin once the handler has run, so that Ctrl+C never leaves a
// file half old, half new. WaitWhileRewrittenInPlace waits as the handler
// does, without holding back later rewrites.
void HoldInterruptions();
void ReleaseInterruptions();
void WaitWhileRewrittenInPlace();

}  // namespace platform::win32
