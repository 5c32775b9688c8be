// What the files of the POSIX platform layer share, and nothing past it.
#pragma once

#include <signal.h>

#include <cstddef>
#include <string>

#include "platform/platform.h"

namespace platform::posix {

// --- Failure codes and whole writes (io.cpp) ---------------------------

// The Windows system error code that the same failure gives there.
FailureCode FromErrno(int error);

// Writes all bytes to a descriptor, retrying an interrupted write; 0 or the
// failure code.
FailureCode WriteAll(int fd, const char* data, std::size_t size);

// Closes a descriptor; 0 or the failure code.
FailureCode CloseFd(int fd);

// True when the process may still open a descriptor. What the program
// holds open for its own speed (a folder, the output during the walk) is
// held only where one stays free beside it, so that a page can always be
// opened and a folder listed.
bool DescriptorLeft();

// --- The output file's temporary (temp_registry.cpp) -------------------

// Only one output file is ever open; while its temporary has a name, it is
// noted here, for the signal handler to remove: a run ended by any signal
// that can be caught leaves the old file as it was and nothing beside it.
// False, with nothing noted, for a path too long to be held.
bool NoteTemporary(const std::string& path);
// The temporary is gone or has become the output file.
void ForgetTemporary();
// Installs the handler that removes the temporary on every signal whose
// default action ends the process; a signal the caller has set to be
// ignored or to be handled otherwise keeps its disposition.
void RemoveTemporaryOnInterruption();

// Holds back the signals that come from outside (every one but those of a
// fault) from HoldSignals to ReleaseSignals, while a file is rewritten in
// place: a signal that comes meanwhile takes effect once the file is whole,
// so that an interruption never leaves it half old, half new. Either call
// is a no-op when signals are already held, or not.
void HoldSignals();
void ReleaseSignals();

// Holds back the signals that come from outside (as HoldSignals does) while
// it lives, so that a temporary is never made without being noted, nor
// named without being noted, and a file rewritten in place is whole.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;  // the caller's signal mask
};

// --- Standard output (stdout.cpp) --------------------------------------

// Notes whether standard output is closed, before the standard descriptors
// are filled with /dev/null: it is reported as closed all the same.
void NoteStdoutState();

// --- The folder being listed (dir_search.cpp) --------------------------

// The walk opens each page just after the innermost live DirSearch has
// delivered it. While that search holds its folder open, the page is opened
// relative to the folder's descriptor: the system then looks up one name
// instead of every component of a long path.
struct ListedFolder {
  int fd = -1;                 // the folder, held open by the search
  const char* name = nullptr;  // the entry just delivered, within it
  bool regular = false;        // the listing found a regular file, not a link
};

// Fills `folder` when `path` names the entry that the innermost live search
// has just delivered and that search holds its folder open; false otherwise.
// What it gives is valid until that search moves on or ends.
bool FindListedFolder(const std::string& path, ListedFolder& folder);

}  // namespace platform::posix
