// The output file's temporary, noted for the console control handler that
// removes it, and the file rewritten in place, which the handler lets be
// written whole. The handler runs on a thread of its own.
#include "platform/win32/internal.h"

namespace platform::win32 {

namespace {

char gTemporary[MAX_PATH];
volatile LONG gHasTemporary = 0;

// Set while no file is being rewritten in place (made before main, so that
// the handler never sees it unmade).
const HANDLE gNoneInPlace = ::CreateEventA(nullptr, TRUE, TRUE, nullptr);

BOOL WINAPI RemoveTemporary(DWORD) {
  WaitWhileRewrittenInPlace();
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

void HoldInterruptions() {
  if (gNoneInPlace != nullptr) ::ResetEvent(gNoneInPlace);
}

void ReleaseInterruptions() {
  if (gNoneInPlace != nullptr) ::SetEvent(gNoneInPlace);
}

void WaitWhileRewrittenInPlace() {
  if (gNoneInPlace != nullptr) ::WaitForSingleObject(gNoneInPlace, INFINITE);
}

void RemoveTemporaryOnInterruption() { ::SetConsoleCtrlHandler(RemoveTemporary, TRUE); }

}  // namespace platform::win32
