// Writing the output file: a temporary beside the target, moved over it.
#include "platform/win32/internal.h"
#include "rtl/PathRules.h"

namespace platform {

using win32::AsHandle;
using win32::FromHandle;
using win32::kMaxName;
using win32::LastCode;

namespace {

// The attributes of a replaced file that its replacement takes over.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The temporary may be deleted while it is open, by the console control
// handler; it then goes when its handle is closed.
HANDLE CreateForWriting(const std::string& path, DWORD disposition, DWORD share = FILE_SHARE_READ) {
  return ::CreateFileA(path.c_str(), GENERIC_WRITE, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string Hex(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value & 15]);
    value >>= 4;
  } while (value != 0);
  return text;
}

// Makes sure that `file`, rewritten in place, can take `size` bytes: the
// space the new text needs beyond what the file holds must be free on its
// volume.
FailureCode SpaceFor(HANDLE file, const std::string& target, std::uint64_t size) {
  LARGE_INTEGER held{};
  if (!::GetFileSizeEx(file, &held)) return LastCode();
  const auto heldBytes = static_cast<std::uint64_t>(held.QuadPart);
  if (size <= heldBytes) return 0;
  const std::string folder(rtl::DirectoryPart(target, NativeRules()));
  ULARGE_INTEGER available{};
  if (!::GetDiskFreeSpaceExA(folder.empty() ? nullptr : folder.c_str(), &available, nullptr, nullptr)) return 0;
  return size - heldBytes > available.QuadPart ? code::kDiskFull : 0;
}

// Holds interruptions while it lives.
class InterruptionsHeld {
 public:
  InterruptionsHeld() { win32::HoldInterruptions(); }
  ~InterruptionsHeld() { win32::ReleaseInterruptions(); }
  InterruptionsHeld(const InterruptionsHeld&) = delete;
  InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;
};

// Rewrites `target` in place with the whole of the file `source`, its space
// made sure of first, so that a text that cannot fit leaves it as it was.
FailureCode RewriteInPlace(const std::string& target, const std::string& source) {
  const InterruptionsHeld held;
  const HANDLE from = ::CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (from == INVALID_HANDLE_VALUE) return LastCode();
  const HANDLE to = CreateForWriting(target, OPEN_ALWAYS);
  if (to == INVALID_HANDLE_VALUE) {
    const FailureCode failure = LastCode();
    ::CloseHandle(from);
    return failure;
  }
  LARGE_INTEGER size{};
  FailureCode failure =
      ::GetFileSizeEx(from, &size) ? SpaceFor(to, target, static_cast<std::uint64_t>(size.QuadPart)) : LastCode();
  std::string buffer(std::size_t{1} << 16, '\0');
  for (DWORD got = 0; failure == 0; failure = win32::WriteAll(to, buffer.data(), got)) {
    if (!::ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) failure = LastCode();
    if (failure != 0 || got == 0) break;
  }
  if (failure == 0 && !::SetEndOfFile(to)) failure = LastCode();
  if (!::CloseHandle(to) && failure == 0) failure = LastCode();
  ::CloseHandle(from);
  return failure;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (handle_ != kNoHandle) ::CloseHandle(AsHandle(handle_));
  handle_ = kNoHandle;
  if (inPlace_) win32::ReleaseInterruptions();
  inPlace_ = false;
  if (!temporary_.empty()) {
    ::DeleteFileA(temporary_.c_str());
    win32::ForgetTemporary();
    temporary_.clear();
  }
}

FailureCode OutputFile::Create(const std::string& path) { return Open(path, true); }

bool OutputFile::CreateReplacement(const std::string& path) { return Open(path, false) == 0; }

FailureCode OutputFile::Open(const std::string& path, bool inPlaceAllowed) {
  target_ = path;
  if (path.size() > kMaxName) return code::kPathNotFound;

  bool inPlace = false;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // A folder of that name and a read-only file are refused as CreateFileA
    // refuses to write them (the check is made here because a rename could
    // replace a read-only file where the user has the rights to do so).
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return code::kAccessDenied;
    // The file must be one the user may write, as when it was rewritten in
    // place; opening it for writing changes nothing.
    const HANDLE probe = ::CreateFileA(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return LastCode();
    FILE_STANDARD_INFO info{};
    const bool known = ::GetFileInformationByHandleEx(probe, FileStandardInfo, &info, sizeof info) != FALSE;
    const DWORD type = ::GetFileType(probe);
    ::CloseHandle(probe);
    // A device is written to, never replaced; a file with other hard links
    // keeps them, and a symbolic link keeps pointing where it did, by being
    // rewritten in place.
    inPlace =
        type != FILE_TYPE_DISK || !known || info.NumberOfLinks > 1 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }
  if (inPlace && !inPlaceAllowed) return code::kNotSupported;

  if (!inPlace) {
    const std::string folder(rtl::DirectoryPart(path, NativeRules()));
    const std::string stem =
        folder + "." + std::string(rtl::LastComponent(path, NativeRules())) + ".tmp-" + Hex(::GetCurrentProcessId());
    for (std::uint32_t attempt = 0; attempt < 100; ++attempt) {
      const std::string temporary = stem + "-" + Hex(attempt);
      if (temporary.size() > kMaxName) break;
      const HANDLE file = CreateForWriting(temporary, CREATE_NEW, FILE_SHARE_READ | FILE_SHARE_DELETE);
      if (file != INVALID_HANDLE_VALUE) {
        temporary_ = temporary;
        win32::NoteTemporary(temporary_);
        handle_ = FromHandle(file);
        return 0;
      }
      if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    // No temporary can be made here (a folder the user may not write, say):
    // the file is rewritten in place.
    if (!inPlaceAllowed) return code::kNotSupported;
  }

  // Rewritten in place: not emptied here, but overwritten from the start
  // once Reserve has made sure of the new size, and cut to it by Commit. A
  // hidden or system file is refused, as the creation that empties a file
  // refuses it.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) {
    return code::kAccessDenied;
  }
  const HANDLE file = CreateForWriting(path, OPEN_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) return LastCode();
  handle_ = FromHandle(file);
  inPlace_ = ::GetFileType(file) == FILE_TYPE_DISK;
  // From here until the file is whole and closed (or given up), Ctrl+C
  // waits: the old text is about to be overwritten.
  if (inPlace_) win32::HoldInterruptions();
  return 0;
}

FailureCode OutputFile::Reserve(std::uint64_t size) {
  return inPlace_ ? SpaceFor(AsHandle(handle_), target_, size) : 0;
}

FailureCode OutputFile::Write(const char* data, std::size_t size) {
  return win32::WriteAll(AsHandle(handle_), data, size);
}

FailureCode OutputFile::Commit() {
  const HANDLE file = AsHandle(handle_);
  handle_ = kNoHandle;
  const bool inPlace = inPlace_;
  inPlace_ = false;
  FailureCode failure = inPlace && !::SetEndOfFile(file) ? LastCode() : 0;
  if (!::CloseHandle(file) && failure == 0) failure = LastCode();
  if (inPlace) win32::ReleaseInterruptions();
  if (failure != 0) return failure;
  if (temporary_.empty()) return 0;
  const DWORD replaced = ::GetFileAttributesA(target_.c_str());
  if (replaced != INVALID_FILE_ATTRIBUTES && (replaced & kKeptAttributes) != 0) {
    ::SetFileAttributesA(temporary_.c_str(), replaced & kKeptAttributes);
  }
  if (!::MoveFileExA(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    // The folder may no longer be written (its rights changed during the
    // run): the file is rewritten in place, as it is when the folder was
    // never writable, from the whole text already written.
    const FailureCode moveFailure = LastCode();
    if (moveFailure != code::kAccessDenied) return moveFailure;
    if (FailureCode rewritten = RewriteInPlace(target_, temporary_)) return rewritten;
    ::DeleteFileA(temporary_.c_str());
  }
  win32::ForgetTemporary();
  temporary_.clear();
  return 0;
}

}  // namespace platform
