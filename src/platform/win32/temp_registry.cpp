// The output file's temporary, noted for the console control handler that
// removes it. The handler runs on a thread of its own.
#include "platform/win32/internal.h"

namespace platform::win32 {

namespace {

char gTemporary[MAX_PATH];
volatile LONG gHasTemporary = 0;

BOOL WINAPI RemoveTemporary(DWORD) {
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

void RemoveTemporaryOnInterruption() { ::SetConsoleCtrlHandler(RemoveTemporary, TRUE); }

}  // namespace platform::win32
