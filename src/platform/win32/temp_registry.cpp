// The output file's temporary, noted for the console control handler that
// removes it, and the file rewritten in place, which the handler lets be
// written whole. The handler runs on a thread of its own.
#include "platform/win32/internal.h"

namespace platform::win32 {

namespace {

char gTemporary[MAX_PATH];
volatile LONG gHasTemporary = 0;

// Held by the main thread while a file is rewritten in place. The handler
// takes it and never gives it back: it waits for a rewrite under way to
// end, and a rewrite that would begin after it waits until the process has
// ended, so that none is cut short.
SRWLOCK gRewrite = SRWLOCK_INIT;

BOOL WINAPI RemoveTemporary(DWORD) {
  ::AcquireSRWLockExclusive(&gRewrite);
  if (gHasTemporary != 0) ::DeleteFileA(gTemporary);
  return FALSE;  // then the default handler ends the process
}

}  // namespace

void NoteTemporary(const std::string& path) {
  if (path.size() >= sizeof gTemporary) return;
  path.copy(gTemporary, path.size());
  gTemporary[path.size()] = '\0';
  ::InterlockedExchange(&gHasTemporary, 1);
}

void ForgetTemporary() { ::InterlockedExchange(&gHasTemporary, 0); }

void HoldInterruptions() { ::AcquireSRWLockExclusive(&gRewrite); }

void ReleaseInterruptions() { ::ReleaseSRWLockExclusive(&gRewrite); }

void WaitWhileRewrittenInPlace() {
  ::AcquireSRWLockExclusive(&gRewrite);
  ::ReleaseSRWLockExclusive(&gRewrite);
}

void RemoveTemporaryOnInterruption() { ::SetConsoleCtrlHandler(RemoveTemporary, TRUE); }

}  // namespace platform::win32
