// The output file's temporary, noted for the signal handler that removes it.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/posix/internal.h"

namespace platform::posix {

namespace {

char gTemporary[PATH_MAX + 1];
volatile sig_atomic_t gHasTemporary = 0;

void RemoveTemporaryAndDie(int signal) {
  const int saved = errno;
  if (gHasTemporary != 0) ::unlink(gTemporary);
  errno = saved;
  // The handler was reset to the default action on entry; the signal is
  // delivered again once this returns and ends the process as it would have.
  ::raise(signal);
}

}  // namespace

void NoteTemporary(const std::string& path) {
  if (path.size() >= sizeof gTemporary) return;
  path.copy(gTemporary, path.size());
  gTemporary[path.size()] = '\0';
  gHasTemporary = 1;
}

void ForgetTemporary() { gHasTemporary = 0; }

void RemoveTemporaryOnInterruption() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction removing {};
    removing.sa_handler = RemoveTemporaryAndDie;
    removing.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&removing.sa_mask);
    ::sigaction(signal, &removing, nullptr);
  }
}

}  // namespace platform::posix
