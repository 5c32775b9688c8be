// The directory search, and the folder it lists for the pages it delivers.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "platform/posix/internal.h"
#include "rtl/PathRules.h"

namespace platform {

struct DirSearch::State {
  struct Entry {
    std::string name;
    std::uint32_t attributes = 0;
    bool regular = false;  // a regular file, not a link to one
    bool hasId = false;
    FolderId id;
  };
  std::vector<Entry> entries;
  std::size_t next = 0;
  bool hasListedId = false;
  FolderId listedId;
  // The listed folder as the pattern names it ("" for the current one) and,
  // while the search lasts, a descriptor of it for FindListedFolder.
  std::string folder;
  int folderFd = -1;
  // The search that was innermost when this one started.
  State* outer = nullptr;
};

// --- The folder being listed -------------------------------------------
//
// The live searches form a chain, innermost first: the walk processes the
// entries of the innermost one, and a search started inside it is ended
// before it moves on. FindListedFolder answers from the innermost search.

namespace {

DirSearch::State* gInnermost = nullptr;

// Folder descriptors held by searches. A quarter of the descriptors the
// process may open, and at most 256: a tree deeper than that holds only its
// top folders open and the pages below are opened by their paths, and no
// page or output file can fail to open for the descriptors held here.
int gHeldFolders = 0;

int MaxHeldFolders() {
  static const int most = [] {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur / 4, 256));
  }();
  return most;
}

// Holds the listed folder open while the search lasts, when the budget
// above allows it and a descriptor stays free beside it for the next page
// or listing: under a tight limit nothing is held.
void HoldFolder(DirSearch::State& state, int folderFd) {
  if (gHeldFolders >= MaxHeldFolders()) return;
  const int held = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  if (held < 0) return;
  if (!posix::DescriptorLeft()) {
    ::close(held);
    return;
  }
  state.folderFd = held;
  ++gHeldFolders;
}

void EnterSearch(DirSearch::State* state) {
  state->outer = gInnermost;
  gInnermost = state;
}

// Ends a search: its folder descriptor is closed, and the search it was
// started inside becomes the innermost again.
void Release(DirSearch::State* state) {
  if (state == nullptr) return;
  if (state->folderFd >= 0) {
    ::close(state->folderFd);
    --gHeldFolders;
  }
  if (gInnermost == state) gInnermost = state->outer;
  delete state;
}

}  // namespace

bool posix::FindListedFolder(const std::string& path, ListedFolder& folder) {
  const DirSearch::State* search = gInnermost;
  if (search == nullptr || search->folderFd < 0 || search->next == 0) return false;
  const DirSearch::State::Entry& entry = search->entries[search->next - 1];
  if (path.size() != search->folder.size() + entry.name.size() || !path.starts_with(search->folder) ||
      !path.ends_with(entry.name)) {
    return false;
  }
  folder.fd = search->folderFd;
  folder.name = entry.name.c_str();
  folder.regular = entry.regular;
  return true;
}

// --- The search --------------------------------------------------------

namespace {

FolderId IdOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The folder bit and identity of an entry, following links. An entry that
// cannot be followed (a dangling link, no permission) is a file, unless the
// listing itself knows it for a folder: in a folder that may be read but
// not searched, a sub-folder is still a folder (one that cannot be listed).
void Classify(int folderFd, const char* name, unsigned char type, DirSearch::State::Entry& entry) {
  struct stat st {};
  if (::fstatat(folderFd, name, &st, 0) == 0) {
    if (!S_ISDIR(st.st_mode)) return;
    entry.hasId = true;
    entry.id = IdOf(st);
  } else if (type != DT_DIR) {
    return;
  }
  entry.attributes = kAttrFolder;
}

// Opens a folder that a pattern names (ending in "/"). A folder that the
// innermost search has just delivered, as every folder of a walk is, is
// opened relative to the folder that search lists, which spares the system
// the look-up of every folder above it (a tree 200 deep has paths of 200).
int OpenFolder(const std::string& folder) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  posix::ListedFolder listed;
  if (folder.size() > 1 && folder.back() == '/' &&
      posix::FindListedFolder(folder.substr(0, folder.size() - 1), listed)) {
    const int fd = ::openat(listed.fd, listed.name, kFlags);
    if (fd >= 0) return fd;
  }
  return ::open(folder.c_str(), kFlags);
}

}  // namespace

DirSearch::~DirSearch() { Release(state_); }

bool DirSearch::Start(const std::string& pattern) {
  Release(state_);
  state_ = nullptr;
  const std::size_t slash = pattern.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : pattern.substr(0, slash + 1);
  const std::string component = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  if (component.empty()) return false;

  auto state = std::make_unique<State>();
  if (!rtl::HasWildCards(component)) {
    struct stat st {};
    if (::lstat(pattern.c_str(), &st) != 0) return false;
    State::Entry entry;
    entry.name = component;
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
      Classify(folderFd, component.c_str(), DT_UNKNOWN, entry);
      ::close(folderFd);
    } else if (::stat(pattern.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      entry.attributes = kAttrFolder;
      entry.hasId = true;
      entry.id = IdOf(st);
    }
    state->entries.push_back(std::move(entry));
  } else {
    const int folderFd = OpenFolder(folder);
    if (folderFd < 0) return false;
    DIR* dir = ::fdopendir(folderFd);
    if (dir == nullptr) {
      ::close(folderFd);
      return false;
    }
    struct stat st {};
    if (::fstat(folderFd, &st) == 0) {
      state->hasListedId = true;
      state->listedId = IdOf(st);
    }
    while (const dirent* d = ::readdir(dir)) {
      if (!rtl::WildMatch(component, d->d_name)) continue;
      State::Entry entry;
      entry.name = d->d_name;
      // A regular file needs no look-up; everything else may be a folder or
      // a link to one.
      if (d->d_type == DT_REG) {
        entry.regular = true;
      } else {
        Classify(folderFd, d->d_name, d->d_type, entry);
      }
      state->entries.push_back(std::move(entry));
    }
    HoldFolder(*state, folderFd);
    state->folder = slash == std::string::npos ? std::string() : folder;
    ::closedir(dir);
    std::sort(state->entries.begin(), state->entries.end(),
              [](const State::Entry& a, const State::Entry& b) { return rtl::NameLess(a.name, b.name); });
  }
  if (state->entries.empty()) {
    Release(state.release());
    return false;
  }
  state_ = state.release();
  EnterSearch(state_);
  return Next();
}

bool DirSearch::Next() {
  if (state_ == nullptr || state_->next >= state_->entries.size()) return false;
  const State::Entry& entry = state_->entries[state_->next++];
  name_ = entry.name;
  attributes_ = entry.attributes;
  return true;
}

bool DirSearch::EntryId(FolderId& id) const {
  if (state_ == nullptr || state_->next == 0) return false;
  const State::Entry& entry = state_->entries[state_->next - 1];
  if (!entry.hasId) return false;
  id = entry.id;
  return true;
}

bool DirSearch::ListedFolderId(FolderId& id) const {
  if (state_ == nullptr || !state_->hasListedId) return false;
  id = state_->listedId;
  return true;
}

bool IsFolderPath(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
