// The platform layer: the few system services the program stands on. One
// implementation per platform (posix/, win32/), in the same files, one per
// concern; no system header is included past this interface.
//
// Failure codes are the Windows system error codes on every platform
// (rtl/FailureCode.h names them), so that one message table serves both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rtl/Failure.h"
#include "rtl/FailureCode.h"
#include "rtl/SystemRules.h"

namespace platform {

using rtl::FailureCode;
namespace code = rtl::code;

// The path and text rules of this platform.
const rtl::SystemRules& NativeRules();

// Called once before anything else, with what main() was given: makes a
// broken pipe or a file-size limit a failed write rather than a killed
// process, and takes the arguments where the system hands them to main.
void PrepareProcess(int argc, char** argv);

// The full path of the running program's file, as the system reports it
// (where it cannot, as found from the path the program was started with);
// empty when it cannot be found.
std::string ProgramPath();

// The command-line arguments after the program's name; an empty word is no
// argument.
std::vector<std::string> Arguments();

// The offset of a code address within the loaded program image.
std::uint32_t ImageOffset(std::uintptr_t address);

// --- Standard output ---------------------------------------------------

enum class StdoutKind {
  Unknown,  // cannot be examined (closed): writing fails with code::kFileNotOpenForOutput
  Device,   // a character device: every write goes out at once
  Stream,   // a file, pipe or socket: written out in pieces
};

StdoutKind QueryStdout();

// Writes all bytes to standard output; 0 or the failure code.
FailureCode WriteStdout(const char* data, std::size_t size);

// --- Reading a file ----------------------------------------------------

class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Opens an existing file for reading, shared for reading only; 0 or the
  // failure code. A name longer than the platform accepts fails.
  FailureCode Open(const std::string& path);
  // Reads up to `size` bytes; `got` is 0 at the end of the file. A broken
  // pipe counts as the end.
  FailureCode Read(char* buffer, std::size_t size, std::size_t& got);
  FailureCode Close();
  bool IsOpen() const { return handle_ != kNoHandle; }

 private:
  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;
};

// --- Writing the output file -------------------------------------------

// Writes a file so that it replaces an existing one of that name whole or
// not at all: the text goes to a temporary file beside the target, which is
// renamed over it by Commit. Until Commit succeeds the target stays as it
// was, and the destructor removes the temporary, as does an interruption
// of the program (Ctrl+C, a termination signal). Where no temporary can be
// made (see the implementation), the file is rewritten in place, and an
// interruption that comes meanwhile waits until it is whole (or given up).
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  FailureCode Create(const std::string& path);
  // As Create, but only where the file can be replaced through a temporary:
  // true when the temporary is open. Otherwise false, with nothing made or
  // changed (Create would rewrite the file in place, or fail).
  bool CreateReplacement(const std::string& path);
  // Makes sure, before the first Write, that the file can take `size`
  // bytes: where it is rewritten in place, the space is reserved (or seen
  // to be free) and the file-size limit checked, so that a text that cannot
  // fit fails here and leaves the old file as it was. A replacement through
  // a temporary needs nothing (see the implementation).
  FailureCode Reserve(std::uint64_t size);
  FailureCode Write(const char* data, std::size_t size);
  // Closes the file and puts it in place of the target.
  FailureCode Commit();

 private:
  FailureCode Open(const std::string& path, bool inPlaceAllowed);
  // Closes the file and removes its temporary, if any.
  void Discard();

  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t handle_ = kNoHandle;
  std::string target_;     // the file that is replaced
  std::string temporary_;  // empty when writing in place or unnamed
  bool unnamed_ = false;   // a file without a name yet, named by Commit
  bool inPlace_ = false;   // a regular file rewritten in place
  // A regular file is written back to disk as it grows, where the system
  // lets a program ask for that (see the implementation): the bytes written
  // so far, and where those not yet asked for begin.
  bool writeBack_ = false;
  std::uint64_t written_ = 0;
  std::uint64_t writtenBack_ = 0;
};

// --- Directory search --------------------------------------------------

// Identity of a folder after links are followed (device and inode number,
// or volume serial number and file index).
struct FolderId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FolderId&, const FolderId&) = default;
};

inline constexpr std::uint32_t kAttrFolder = 16;

// Lists the entries that a pattern matches: a path whose last component may
// hold the wild cards "*" and "?". A last component without wild cards lists
// exactly that entry when it exists, under its name as stored. Nothing is
// withheld for its attributes.
//
// Searches that live at the same time must end in the reverse order of
// their starting, as the walk's nested searches do: the POSIX layer keeps
// them as a chain and opens a page relative to the innermost one's folder.
class DirSearch {
 public:
  DirSearch() = default;
  DirSearch(const DirSearch&) = delete;
  DirSearch& operator=(const DirSearch&) = delete;
  ~DirSearch();

  // Starts the search and delivers its first entry; false when nothing
  // matches or the folder cannot be read (nothing is left open then).
  bool Start(const std::string& pattern);
  // Delivers the next entry; false at the end of the listing or on error.
  bool Next();

  const std::string& Name() const { return name_; }
  std::uint32_t Attributes() const { return attributes_; }
  bool IsFolder() const { return (attributes_ & kAttrFolder) != 0; }
  // The identity of the current entry, when it is a folder whose identity
  // could be read.
  bool EntryId(FolderId& id) const;
  // The identity of the folder being listed, for a wild-card search; false
  // for the look-up of a plain name.
  bool ListedFolderId(FolderId& id) const;

  struct State;  // the platform's own, opaque here

 private:
  State* state_ = nullptr;
  std::string name_;
  std::uint32_t attributes_ = 0;
};

// True when the path names a folder (after links are followed).
bool IsFolderPath(const std::string& path);

}  // namespace platform
