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

// The signal mask from before HoldSignals, while signals are held.
sigset_t gMaskBeforeHold;
bool gSignalsHeld = false;

void RemoveTemporaryAndDie(int signal) {
  const int saved = errno;
  if (gHasTemporary != 0) ::unlink(gTemporary);
  errno = saved;
  // The handler was reset to the default action on entry; the signal is
  // delivered again once this returns and ends the process as it would have.
  ::raise(signal);
}

// The signals whose default action ends the process (with or without a
// core dump). SIGKILL cannot be caught; the output file leaves nothing
// behind it where the system writes the file unnamed until the end.
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,
};

void Install(int signal) {
  struct sigaction current {};
  // Only a signal left at its default action: one the caller ignores stays
  // ignored, and one with a handler of its own (a sanitizer's, say) keeps it.
  if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
      current.sa_handler != SIG_DFL) {
    return;
  }
  struct sigaction removing {};
  removing.sa_handler = RemoveTemporaryAndDie;
  removing.sa_flags = static_cast<int>(SA_RESETHAND);
  sigemptyset(&removing.sa_mask);
  ::sigaction(signal, &removing, nullptr);
}

// Blocks every signal but those of a fault in the program itself, which no
// wait would help and which a sanitizer reports; `before` takes the mask it
// replaces.
void BlockSignalsFromOutside(sigset_t* before) {
  sigset_t held;
  sigfillset(&held);
  for (const int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS}) sigdelset(&held, fault);
  ::pthread_sigmask(SIG_BLOCK, &held, before);
}

}  // namespace

bool NoteTemporary(const std::string& path) {
  if (path.size() >= sizeof gTemporary) return false;
  path.copy(gTemporary, path.size());
  gTemporary[path.size()] = '\0';
  gHasTemporary = 1;
  return true;
}

void ForgetTemporary() { gHasTemporary = 0; }

void RemoveTemporaryOnInterruption() {
  for (const int signal : kEndingSignals) Install(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) Install(signal);
}

void HoldSignals() {
  if (gSignalsHeld) return;
  BlockSignalsFromOutside(&gMaskBeforeHold);
  gSignalsHeld = true;
}

void ReleaseSignals() {
  if (!gSignalsHeld) return;
  gSignalsHeld = false;
  ::pthread_sigmask(SIG_SETMASK, &gMaskBeforeHold, nullptr);
}

SignalsHeld::SignalsHeld() : saved_() { BlockSignalsFromOutside(&saved_); }

SignalsHeld::~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace platform::posix
