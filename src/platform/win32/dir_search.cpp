// The directory search. Pages are opened by their paths: no folder is held
// for them here.
#include <algorithm>
#include <memory>

#include "platform/win32/internal.h"
#include "rtl/PathRules.h"

namespace platform {

using win32::kMaxName;

namespace {

// The attribute filter of the search: an entry is withheld when it carries
// one of the bits hidden, system, volume label or folder that the mask
// lacks. The walk asks for all of them, so nothing is withheld.
constexpr DWORD kSearchMask = 63;
constexpr DWORD kFilteredBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | 8 | FILE_ATTRIBUTE_DIRECTORY;

constexpr bool Withheld(DWORD attributes) { return (attributes & kFilteredBits & ~kSearchMask) != 0; }

// The identity of the folder a path names, after junctions and symbolic
// links are followed: the volume's serial number and the file index.
bool FolderIdOf(const std::string& path, FolderId& id) {
  if (path.size() > kMaxName) return false;
  // A folder opens only with backup semantics; only its attributes are asked
  // for, so a folder the user may not list still tells who it is.
  const HANDLE folder =
      ::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(folder, &info) != FALSE;
  ::CloseHandle(folder);
  if (!known) return false;
  id.volume = info.dwVolumeSerialNumber;
  id.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

}  // namespace

struct DirSearch::State {
  HANDLE find = INVALID_HANDLE_VALUE;
  std::string directory;  // the pattern's directory part, where the entries lie
  bool hasListedId = false;
  FolderId listedId;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (find != INVALID_HANDLE_VALUE) ::FindClose(find);
  }
};

namespace {

std::string EntryName(const WIN32_FIND_DATAA& data) {
  const char* name = data.cFileName;
  return std::string(name, std::find(name, name + sizeof data.cFileName, '\0'));
}

}  // namespace

DirSearch::~DirSearch() { delete state_; }

bool DirSearch::Start(const std::string& pattern) {
  delete state_;
  state_ = nullptr;
  if (pattern.empty() || pattern.size() > kMaxName) return false;

  auto state = std::make_unique<State>();
  WIN32_FIND_DATAA data{};
  state->find = ::FindFirstFileA(pattern.c_str(), &data);
  if (state->find == INVALID_HANDLE_VALUE) return false;
  while (Withheld(data.dwFileAttributes)) {
    if (!::FindNextFileA(state->find, &data)) return false;
  }
  state->directory = rtl::DirectoryPart(pattern, NativeRules());
  // Only a wild-card search lists a folder; a plain name is looked up in one.
  if (rtl::HasWildCards(rtl::LastComponent(pattern, NativeRules()))) {
    state->hasListedId = FolderIdOf(state->directory.empty() ? std::string(".") : state->directory, state->listedId);
  }
  name_ = EntryName(data);
  attributes_ = data.dwFileAttributes;
  state_ = state.release();
  return true;
}

bool DirSearch::Next() {
  if (state_ == nullptr || state_->find == INVALID_HANDLE_VALUE) return false;
  WIN32_FIND_DATAA data{};
  do {
    if (!::FindNextFileA(state_->find, &data)) {
      ::FindClose(state_->find);
      state_->find = INVALID_HANDLE_VALUE;
      return false;
    }
  } while (Withheld(data.dwFileAttributes));
  name_ = EntryName(data);
  attributes_ = data.dwFileAttributes;
  return true;
}

bool DirSearch::EntryId(FolderId& id) const {
  if (state_ == nullptr || !IsFolder()) return false;
  return FolderIdOf(state_->directory + name_, id);
}

bool DirSearch::ListedFolderId(FolderId& id) const {
  if (state_ == nullptr || !state_->hasListedId) return false;
  id = state_->listedId;
  return true;
}

bool IsFolderPath(const std::string& path) {
  if (path.empty() || path.size() > kMaxName) return false;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace platform
