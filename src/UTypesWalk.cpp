// The walk half of UTypes: from a command-line argument to the pages it
// stands for, each read and handed to the scan (UTypes.cpp).
#include <algorithm>
#include <string_view>
#include <vector>

#include "UTypes.h"
#include "io/Console.h"
#include "io/TextFile.h"
#include "platform/platform.h"
#include "rtl/EntryCount.h"
#include "rtl/Format.h"
#include "rtl/PathRules.h"

namespace {

// The folders whose entries are being listed at this moment, from the top of
// the walk down; a folder among them is not entered again (a link back up
// the tree would otherwise be walked until the path grew too long).
using Branch = std::vector<platform::FolderId>;

void Walk(const std::string& Pattern, std::int32_t& TotalCount, rtl::TextBlock& Entries, Branch& OpenFolders) {
  platform::DirSearch search;
  if (!search.Start(Pattern)) return;
  platform::FolderId listed;
  const bool onBranch = search.ListedFolderId(listed);
  if (onBranch) OpenFolders.push_back(listed);

  const rtl::SystemRules& rules = platform::NativeRules();
  const std::string_view directory = rtl::DirectoryPart(Pattern, rules);
  do {
    const std::string& name = search.Name();
    if (search.IsFolder()) {
      if (name == "." || name == "..") continue;
      platform::FolderId id;
      if (search.EntryId(id) && std::find(OpenFolders.begin(), OpenFolders.end(), id) != OpenFolders.end()) continue;
      std::string subPattern;
      subPattern.reserve(directory.size() + name.size() + 4);
      subPattern.append(directory).append(name).append(1, rules.pathSeparator).append("*.*");
      Walk(subPattern, TotalCount, Entries, OpenFolders);
    } else if (rtl::IsPageName(name, rules)) {
      std::string pagePath;
      pagePath.reserve(directory.size() + name.size());
      pagePath.append(directory).append(name);
      ProcessFile(pagePath, TotalCount, Entries);
    }
  } while (search.Next());

  if (onBranch) OpenFolders.pop_back();
}

}  // namespace

void ScanPath(const std::string& Pattern, std::int32_t& TotalCount, rtl::TextBlock& Entries) {
  Branch openFolders;
  const rtl::SystemRules& rules = platform::NativeRules();
  const std::string_view last = rtl::LastComponent(Pattern, rules);
  // A pattern that ends in its separator ("docs/", as shell completion
  // writes it) or in "." or ".." stands for that folder, walked whole.
  if (!Pattern.empty() && (last.empty() || last == "." || last == "..")) {
    if (!platform::IsFolderPath(Pattern)) return;
    std::string folderPattern = Pattern;
    if (!last.empty()) folderPattern += rules.pathSeparator;
    folderPattern += "*.*";
    Walk(folderPattern, TotalCount, Entries, openFolders);
    return;
  }
  Walk(Pattern, TotalCount, Entries, openFolders);
}

void ProcessFile(const std::string& PagePath, std::int32_t& TotalCount, rtl::TextBlock& Entries) {
  io::Console& console = io::StdOut();
  console.Write({"Processing file \"", PagePath, "\"..."});

  io::TextInput page;
  if (page.Open(PagePath) != 0) {
    console.WriteLine("open error!");
    return;
  }
  const std::string link = MakeLink(PagePath);
  const std::int32_t PageEntryCount = ScanPage(page, TotalCount, link, platform::NativeRules(), Entries);
  page.Close();

  char digits[20];
  char* end = digits + sizeof digits;
  const char* first = rtl::FormatDecimalInto(PageEntryCount, end);
  console.WriteLine({"success, ", std::string_view(first, static_cast<std::size_t>(end - first)),
                     " index items added for this file."});
  TotalCount = rtl::AddToCount(TotalCount, PageEntryCount);
}

std::string MakeLink(std::string_view PagePath) { return MakeLink(PagePath, platform::NativeRules()); }
