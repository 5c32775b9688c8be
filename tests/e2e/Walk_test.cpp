// From the command-line arguments to the pages: which files are pages, in
// which order they are reached, and the paths they are reached by.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "Harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using e2e::PrintTo;

// A page with one entry whose text is its own name, so that the order of
// the entries shows the order of the walk.
void Page(const Sandbox& box, const std::string& path) { box.Write(path, "<p>Page " + path + "</p>\n"); }

// The console and database.js that a run gives when it reaches the pages,
// each made by Page(), in this order by these paths.
struct Reached {
  std::string out;
  std::string entries;
};
Reached Expect(const std::vector<std::pair<std::string, std::string>>& pages) {
  Reached r;
  int n = 0;
  for (const auto& [made, path] : pages) {
    r.out += PageLine(path, 1);
    // On Windows every backslash of the path is a "/" in the link.
    std::string link = path;
    if (CurrentTarget().windows) std::replace(link.begin(), link.end(), '\\', '/');
    r.entries += Entry(n++, "Page " + made, link);
  }
  r.out += n > 0 ? TotalLine(n) : std::string(kNothingFound);
  return r;
}

void ExpectRun(const Sandbox& box, const std::vector<std::string>& arguments,
               const std::vector<std::pair<std::string, std::string>>& pages, const RunOptions& options = {}) {
  const Reached expected = Expect(pages);
  const RunResult run = box.Run(arguments, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, expected.out);
  const std::string output = (options.cwd.empty() ? "" : options.cwd + "/") + "database.js";
  if (pages.empty()) {
    EXPECT_FALSE(box.Exists(output));
  } else {
    EXPECT_EQ(box.Read(output), DefaultOutput(expected.entries, static_cast<int>(pages.size())));
  }
}

// Which names are pages: the extension, from the last full stop, begins
// with ".HTM" or ".PHP" in any letter case.
struct ExtensionCase {
  const char* name;
  bool page;
  bool linuxOnly = false;
};

class Extension : public testing::TestWithParam<ExtensionCase> {};

TEST_P(Extension, DecidesWhetherAFileIsAPage) {
  const ExtensionCase& c = GetParam();
  if (c.linuxOnly) E2E_NEEDS(Need::LinuxProgram, "not a Windows file name");
  for (const bool byWalk : {false, true}) {
    SCOPED_TRACE(byWalk ? "found by the walk" : "named as an argument");
    Sandbox box;
    const std::string path = byWalk ? std::string("site/") + c.name : std::string(c.name);
    box.Write(path, "<p>Text of the page</p>\n");
    const RunResult run = box.Run({byWalk ? "site" : c.name});
    EXPECT_EQ(run.status, 0);
    if (c.page) {
      EXPECT_EQ(run.out, PageLine(path, 1) + TotalLine(1));
    } else {
      EXPECT_EQ(run.out, kNothingFound);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, Extension,
    testing::Values(ExtensionCase{"a.htm", true}, ExtensionCase{"a.Html", true}, ExtensionCase{"A.HTM", true},
                    ExtensionCase{"a.php", true}, ExtensionCase{"a.php3", true}, ExtensionCase{"a.PhP5", true},
                    ExtensionCase{"a.htmx", true}, ExtensionCase{".htm", true}, ExtensionCase{"a.b.c.htm", true},
                    ExtensionCase{"a.phtml", false}, ExtensionCase{"a.xhtml", false}, ExtensionCase{"a.htm.bak", false},
                    ExtensionCase{"a.asp", false}, ExtensionCase{"README", false}, ExtensionCase{"htm", false},
                    ExtensionCase{"a.ht", false}, ExtensionCase{"a.htm ", true, true},
                    // Colon and backslash are name bytes on Linux, so they
                    // neither end the directory part nor the extension.
                    ExtensionCase{"q.htm:x", true, true}, ExtensionCase{"x.txt\\y.htm", true, true},
                    ExtensionCase{"x.htm\\y", true, true}),
    [](const auto& p) {
      std::string name;
      for (const char ch : std::string(p.param.name)) {
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      }
      return name + "_" + std::to_string(p.index);
    });

TEST(Walk, IsDepthFirstWithEachFolderInItsPlace) {
  Sandbox box;
  for (const char* path : {"site/a.htm", "site/B.htm", "site/sub/b.htm", "site/sub/c/x.htm", "site/sub/d.htm",
                           "site/z.htm", "site/Zz/y.htm"}) {
    Page(box, path);
  }
  box.Write("site/sub/c/notes.txt", "<p>Not a page</p>");

  // Names sort by their bytes with the letters a to z taken as capitals.
  ExpectRun(box, {"site"},
            {{"site/a.htm", Native("site/a.htm")},
             {"site/B.htm", Native("site/B.htm")},
             {"site/sub/b.htm", Native("site/sub/b.htm")},
             {"site/sub/c/x.htm", Native("site/sub/c/x.htm")},
             {"site/sub/d.htm", Native("site/sub/d.htm")},
             {"site/z.htm", Native("site/z.htm")},
             {"site/Zz/y.htm", Native("site/Zz/y.htm")}});
}

TEST(Walk, NumbersEntriesAcrossPagesAndArgumentsInOrder) {
  Sandbox box;
  box.Write("one.htm", "<p>First entry</p><p>Second entry</p><p>Third entry</p>\n");
  box.Write("none.htm", "no tags at all\n");
  box.Write("two.htm", "<p>Fourth entry</p><p>Fifth entry</p>\n");
  box.Write("docs/a.htm", "<p>In the docs</p>\n");

  const RunResult run = box.Run({"one.htm", "missing.htm", "none.htm", "docs", "two.htm", Native("docs/a.htm")});

  EXPECT_EQ(run.status, 0);
  // A page reached twice is indexed twice.
  EXPECT_EQ(run.out, PageLine("one.htm", 3) + PageLine("none.htm", 0) + PageLine("docs/a.htm", 1) +
                         PageLine("two.htm", 2) + PageLine("docs/a.htm", 1) + TotalLine(7));
  const std::string link = "docs/a.htm";
  EXPECT_EQ(box.Read("database.js"),
            DefaultOutput(Entry(0, "First entry", "one.htm") + Entry(1, "Second entry", "one.htm") +
                              Entry(2, "Third entry", "one.htm") + Entry(3, "In the docs", link) +
                              Entry(4, "Fourth entry", "two.htm") + Entry(5, "Fifth entry", "two.htm") +
                              Entry(6, "In the docs", link),
                          7));
}

TEST(Walk, WildCardsSelectOnlyInTheArgumentsFolder) {
  Sandbox box;
  for (const char* path : {"a.htm", "B.HTM", "x.htm/inner.php", "x.htm/notes/readme.htm"}) Page(box, path);
  // (Windows matches "*.htm" against the short names too, in which c.html
  // ends in ".HTM".)
  if (!CurrentTarget().windows) box.Write("c.html", "<p>Not matched by *.htm</p>");
  box.Write("sub/d.htm", "<p>Sub-folders do not match</p>");
  box.Write("x.htm/inner.txt", "<p>Not a page</p>");

  // A folder that the wild card matches is walked whole, whatever its
  // pages are named.
  ExpectRun(box, {"*.htm"},
            {{"a.htm", "a.htm"},
             {"B.HTM", "B.HTM"},
             {"x.htm/inner.php", Native("x.htm/inner.php")},
             {"x.htm/notes/readme.htm", Native("x.htm/notes/readme.htm")}});
}

struct WildCardCase {
  const char* name;
  std::vector<std::string> files;
  std::string pattern;
  std::vector<std::string> reached;  // portable paths
};

class WildCard : public testing::TestWithParam<WildCardCase> {};

TEST_P(WildCard, MatchesNames) {
  const WildCardCase& c = GetParam();
  Sandbox box;
  for (const std::string& f : c.files) Page(box, f);
  std::vector<std::pair<std::string, std::string>> pages;
  for (const std::string& r : c.reached) pages.emplace_back(r, Native(r));
  ExpectRun(box, {Native(c.pattern)}, pages);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WildCard,
    testing::Values(
        WildCardCase{"QuestionMarkIsOneCharacter", {"a.htm", "ab.htm", "b.htm"}, "?.htm", {"a.htm", "b.htm"}},
        WildCardCase{"StarInTheMiddle",
                     {"page1.htm", "page22.htm", "pages.php", "other.htm"},
                     "page*.htm",
                     {"page1.htm", "page22.htm"}},
        WildCardCase{"LettersInAnyCase", {"INDEX.HTM", "index2.htm"}, "Index*.Htm", {"INDEX.HTM", "index2.htm"}},
        // "*.*" lists every name, those without a full stop too, so that a
        // folder named without one is walked.
        WildCardCase{
            "StarDotStarTakesNamesWithoutAFullStop", {"a.htm", "noext/b.htm"}, "*.*", {"a.htm", "noext/b.htm"}},
        WildCardCase{"InAFolder", {"d/a.htm", "d/b.php", "d/sub/c.htm", "e.htm"}, "d/*.htm", {"d/a.htm"}},
        WildCardCase{"InEveryFolderBelow", {"d/a.htm", "d/sub/c.htm"}, "d/*", {"d/a.htm", "d/sub/c.htm"}},
        WildCardCase{"MatchesNothing", {"a.htm"}, "*.php", {}},
        WildCardCase{"WildCardInAFolderNameIsNoWildCard", {"d1/a.htm"}, "d?/a.htm", {}}),
    CaseName());

TEST(WildCard, SquareBracketIsAnOrdinaryByte) {
  E2E_NEEDS(Need::LinuxProgram, "file names of Linux");
  Sandbox box;
  Page(box, "[a].htm");
  Page(box, "a.htm");
  ExpectRun(box, {"[a]*"}, {{"[a].htm", "[a].htm"}});
}

TEST(Walk, HiddenNamesAreWalkedAndProcessed) {
  Sandbox box;
  for (const char* path : {"site/.htm", "site/.git/config.htm", "site/.hidden.php", "site/.svn/.x/entries.htm"}) {
    Page(box, path);
  }
  ExpectRun(box, {"site"},
            {{"site/.git/config.htm", Native("site/.git/config.htm")},
             {"site/.hidden.php", Native("site/.hidden.php")},
             {"site/.htm", Native("site/.htm")},
             {"site/.svn/.x/entries.htm", Native("site/.svn/.x/entries.htm")}});
}

TEST(Walk, FolderNamedLikeAPageIsWalkedNotProcessed) {
  Sandbox box;
  Page(box, "x.htm/page.htm");
  box.Write("x.htm/data.txt", "<p>Not a page</p>");
  ExpectRun(box, {"x.htm"}, {{"x.htm/page.htm", Native("x.htm/page.htm")}});
}

TEST(Walk, AbsoluteArgumentKeepsItsPath) {
  E2E_NEEDS(Need::LinuxProgram, "paths of Linux");
  Sandbox box;
  Page(box, "site/a.htm");
  const std::string site = box.At("site").string();
  ExpectRun(box, {site}, {{"site/a.htm", site + "/a.htm"}});
}

TEST(Walk, ArgumentWithSpacesIsOneArgument) {
  Sandbox box;
  Page(box, "my site/a page.htm");
  ExpectRun(box, {"my site"}, {{"my site/a page.htm", Native("my site/a page.htm")}});
}

TEST(Walk, FolderWithoutPagesAddsNothing) {
  Sandbox box;
  box.MakeFolder("site/empty/deeper");
  box.Write("site/other/x.txt", "<p>Not a page</p>");
  Page(box, "site/z.htm");
  ExpectRun(box, {"site"}, {{"site/z.htm", Native("site/z.htm")}});
}

TEST(Walk, ArgumentInOtherLetterCaseIsHandedOnAsStored) {
  E2E_NEEDS(Need::WindowsProgram, "Linux file names are case-sensitive");
  Sandbox box;
  Page(box, "index.htm");
  ExpectRun(box, {"INDEX.HTM"}, {{"index.htm", "index.htm"}});
}

// A pattern that ends in its separator walks that folder; doubled, the
// separator stays in every path; after a file name it stands for nothing.
struct TrailingSeparatorCase {
  const char* name;
  std::string argument;
  std::vector<std::string> reached;  // paths as printed, portable
};

class TrailingSeparator : public testing::TestWithParam<TrailingSeparatorCase> {};

TEST_P(TrailingSeparator, WalksTheFolder) {
  const TrailingSeparatorCase& c = GetParam();
  Sandbox box;
  Page(box, "docs/a.htm");
  Page(box, "docs/sub/b.htm");
  Page(box, "a.htm");
  std::vector<std::pair<std::string, std::string>> pages;
  for (const std::string& r : c.reached) {
    // The text of a page is its path as made; strip the doubled separators.
    std::string made = r;
    for (std::size_t at; (at = made.find("//")) != std::string::npos;) made.erase(at, 1);
    pages.emplace_back(made, Native(r));
  }
  ExpectRun(box, {Native(c.argument)}, pages);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrailingSeparator,
                         testing::Values(TrailingSeparatorCase{"Folder", "docs/", {"docs/a.htm", "docs/sub/b.htm"}},
                                         TrailingSeparatorCase{"SubFolder", "docs/sub/", {"docs/sub/b.htm"}},
                                         TrailingSeparatorCase{"Doubled", "docs//", {"docs//a.htm", "docs//sub/b.htm"}},
                                         TrailingSeparatorCase{"AfterAFile", "a.htm/", {}},
                                         TrailingSeparatorCase{"MissingFolder", "nothing/", {}}),
                         CaseName());

// A last component of "." or ".." stands for that folder, walked whole.
struct DotFolderCase {
  const char* name;
  std::string argument;
  std::string cwd;
  std::vector<std::pair<std::string, std::string>> reached;  // made, printed (portable)
};

class DotFolder : public testing::TestWithParam<DotFolderCase> {};

TEST_P(DotFolder, WalksThatFolder) {
  const DotFolderCase& c = GetParam();
  Sandbox box;
  Page(box, "d/a.htm");
  Page(box, "d/sub/b.htm");
  std::vector<std::pair<std::string, std::string>> pages;
  for (const auto& [made, printed] : c.reached) pages.emplace_back(made, Native(printed));
  ExpectRun(box, {Native(c.argument)}, pages, InFolder(c.cwd));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DotFolder,
    testing::Values(
        DotFolderCase{"Here", ".", "d", {{"d/a.htm", "./a.htm"}, {"d/sub/b.htm", "./sub/b.htm"}}},
        DotFolderCase{"HereWithSeparator", "./", "d", {{"d/a.htm", "./a.htm"}, {"d/sub/b.htm", "./sub/b.htm"}}},
        DotFolderCase{"Parent", "..", "d/sub", {{"d/a.htm", "../a.htm"}, {"d/sub/b.htm", "../sub/b.htm"}}},
        DotFolderCase{
            "UpAndBack", "d/sub/..", "", {{"d/a.htm", "d/sub/../a.htm"}, {"d/sub/b.htm", "d/sub/../sub/b.htm"}}},
        DotFolderCase{"DotInAFolder", "d/.", "", {{"d/a.htm", "d/./a.htm"}, {"d/sub/b.htm", "d/./sub/b.htm"}}}),
    CaseName());

TEST(DotFolder, DotInTheMiddleIsAPlainPath) {
  Sandbox box;
  Page(box, "d/a.htm");
  ExpectRun(box, {Native("d/./a.htm")}, {{"d/a.htm", Native("d/./a.htm")}});
}

// Links between folders: a link back up the branch is passed over without
// a word, a folder reached twice without a cycle is walked twice, and a link
// above the top of the walk is followed.
//
// A walk that entered a cycle would go on until its paths grew too long,
// printing ever more; these limits end such a run soon, as a failed one.
RunOptions Bounded(RunOptions options = {}) {
  options.limits.emplace_back(RLIMIT_CPU, 20);
  options.limits.emplace_back(RLIMIT_FSIZE, 1 << 20);
  return options;
}

class Links : public testing::Test {
 protected:
  void SetUp() override { E2E_NEEDS(Need::LinuxProgram, "symbolic links"); }
};

TEST_F(Links, LinkToAnAncestorIsPassedOver) {
  Sandbox box;
  Page(box, "site/a.htm");
  Page(box, "site/sub/b.htm");
  box.Link("site/sub/loop", "..");
  box.Link("site/sub/self", ".");
  box.Link("site/top", box.At("site").string());
  ExpectRun(box, {"site"}, {{"site/a.htm", "site/a.htm"}, {"site/sub/b.htm", "site/sub/b.htm"}}, Bounded());
}

TEST_F(Links, FolderReachedTwiceWithoutACycleIsWalkedTwice) {
  Sandbox box;
  Page(box, "site/b/page.htm");
  box.Link("site/a", "b");
  ExpectRun(box, {"site"}, {{"site/b/page.htm", "site/a/page.htm"}, {"site/b/page.htm", "site/b/page.htm"}}, Bounded());
}

TEST_F(Links, LinkAboveTheTopOfTheWalkIsFollowed) {
  Sandbox box;
  Page(box, "top.htm");
  Page(box, "site/a.htm");
  box.Link("site/up", "..");
  // site/up is work/, not on the branch, so it is walked; in it site is on
  // the branch and is passed over.
  ExpectRun(box, {"site"}, {{"site/a.htm", "site/a.htm"}, {"top.htm", "site/up/top.htm"}}, Bounded());
}

TEST_F(Links, TheFolderOfAPlainNameIsNotOnTheBranch) {
  Sandbox box;
  Page(box, "top.htm");
  Page(box, "site/a.htm");
  box.Link("site/up", "..");
  // From site, "up" is looked up in site, which is not being listed: the
  // walk of up (work/) enters site and passes over up in it.
  ExpectRun(box, {"up"}, {{"site/a.htm", "up/site/a.htm"}, {"top.htm", "up/top.htm"}}, Bounded(InFolder("site")));
}

TEST_F(Links, LinkToAPageIsAPageAndADanglingLinkIsAFile) {
  Sandbox box;
  Page(box, "real/a.htm");
  box.Link("site/alias.htm", "../real/a.htm");
  box.Link("site/gone.htm", "nowhere");
  box.Link("site/real", "../real");
  const RunResult run = box.Run({"site"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, PageLine("site/alias.htm", 1) + OpenErrorLine("site/gone.htm") + PageLine("site/real/a.htm", 1) +
                         TotalLine(2));
}

// A folder that the user may not list is passed over. One that may be read
// but not searched gives its names and nothing else: its pages cannot be
// opened, and its folders, one named like a page among them, cannot be
// listed and are passed over.
struct ClosedFolderCase {
  const char* name;
  fs::perms rights;
  std::vector<std::string> openErrors;
};

class ClosedFolder : public testing::TestWithParam<ClosedFolderCase> {};

TEST_P(ClosedFolder, GivesNoMoreThanItsRightsAllow) {
  E2E_NEEDS(Need::LinuxProgram, "permission bits of Linux");
  E2E_NEEDS(Need::Root);
  const ClosedFolderCase& c = GetParam();
  Sandbox box;
  box.OpenToAll();
  fs::permissions(box.Work(), fs::perms::all);
  for (const char* path :
       {"site/a.htm", "site/shut/b.htm", "site/shut/sub/c.htm", "site/shut/x.htm/d.htm", "site/z.htm"}) {
    Page(box, path);
  }
  fs::permissions(box.At("site/shut"), c.rights);
  const RunResult run = box.Run({"site"}, AsUser(kNobody));
  EXPECT_EQ(run.status, 0);
  std::string out = PageLine("site/a.htm", 1);
  for (const std::string& page : c.openErrors) out += OpenErrorLine(page);
  EXPECT_EQ(run.out, out + PageLine("site/z.htm", 1) + TotalLine(2));
  EXPECT_EQ(box.Read("database.js"),
            DefaultOutput(Entry(0, "Page site/a.htm", "site/a.htm") + Entry(1, "Page site/z.htm", "site/z.htm"), 2));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedFolder,
                         testing::Values(ClosedFolderCase{"NoRights", fs::perms::none, {}},
                                         ClosedFolderCase{
                                             "ReadButNotSearch",
                                             fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                                             {"site/shut/b.htm"}}),
                         CaseName());

// A page that changes between the listing of its folder and its opening
// (the run waits on a FIFO page listed before it) is opened as it is then:
// one that is gone or has become a link to a device is a page that cannot be
// opened, one that has become a folder holds no text, and either way the
// walk goes on with the next.
struct ChangedPageCase {
  const char* name;
  void (*change)(const Sandbox& box, const std::string& page);
  bool opens = false;
};

class ChangedPage : public testing::TestWithParam<ChangedPageCase> {};

TEST_P(ChangedPage, WalkGoesOn) {
  E2E_NEEDS(Need::LinuxProgram, "a run held on a FIFO");
  Sandbox box;
  Page(box, "site/b.htm");
  Page(box, "site/c.htm");
  HeldRun run(box, "site/a.htm", {"site"});
  ASSERT_TRUE(run.WaitUntilHeld()) << "the program never reached the FIFO page";
  GetParam().change(box, "site/b.htm");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(run.Out(), PageLine("site/a.htm", 0) +
                           (GetParam().opens ? PageLine("site/b.htm", 0) : OpenErrorLine("site/b.htm")) +
                           PageLine("site/c.htm", 1) + TotalLine(1));
  EXPECT_EQ(box.Read("database.js"), DefaultOutput(Entry(0, "Page site/c.htm", "site/c.htm"), 1));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedPage,
                         testing::Values(ChangedPageCase{"Removed",
                                                         [](const Sandbox& box, const std::string& page) {
                                                           fs::remove(box.At(page));
                                                         }},
                                         ChangedPageCase{"BecameAFolder",
                                                         [](const Sandbox& box, const std::string& page) {
                                                           fs::remove(box.At(page));
                                                           box.MakeFolder(page);
                                                         },
                                                         true},
                                         ChangedPageCase{"BecameALinkToADevice",
                                                         [](const Sandbox& box, const std::string& page) {
                                                           fs::remove(box.At(page));
                                                           box.Link(page, "/dev/zero");
                                                         }}),
                         CaseName());

// A FIFO named like a page holds the run up for nobody: with no writer it
// reads as an empty page.
TEST(Walk, FifoNamedLikeAPageReadsAsEmpty) {
  E2E_NEEDS(Need::LinuxProgram, "FIFOs");
  Sandbox box;
  Page(box, "a.htm");
  ASSERT_EQ(::mkfifo(box.At("pipe.htm").c_str(), 0644), 0);
  const RunResult run = box.Run({"*.htm"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, PageLine("a.htm", 1) + PageLine("pipe.htm", 0) + TotalLine(1));
}

// Every level of a deep tree is walked and its pages read, those on the
// way down and those after the subfolder on the way back up, also when the
// tree is deeper than the folders the program holds open, or the process
// may open only a few files; links at the bottom back to the top and to the
// middle of the branch are passed over.
struct DeepCase {
  const char* name;
  int depth;
  rlim_t openFiles;  // 0: as the harness has it
  bool linksBackUp;
};

class DeepTree : public testing::TestWithParam<DeepCase> {};

TEST_P(DeepTree, EveryLevelIsIndexed) {
  E2E_NEEDS(Need::LinuxProgram, "paths, links and limits of Linux");
  const DeepCase& c = GetParam();
  Sandbox box;
  std::string folder = "site/", middle;
  std::vector<std::string> down, up;
  for (int level = 0; level < c.depth; ++level) {
    if (level == c.depth / 2) middle = folder;
    Page(box, folder + "a.htm");
    Page(box, folder + "z.htm");
    down.push_back(folder + "a.htm");
    up.insert(up.begin(), folder + "z.htm");
    folder += "m/";
  }
  if (c.linksBackUp) {
    box.Link(folder + "top", box.At("site").string());
    box.Link(folder + "mid", box.At(middle).string());
  }
  std::vector<std::pair<std::string, std::string>> pages;
  for (const auto* half : {&down, &up}) {
    for (const std::string& path : *half) pages.emplace_back(path, path);
  }
  RunOptions options;
  if (c.openFiles != 0) options.limits.emplace_back(RLIMIT_NOFILE, c.openFiles);

  ExpectRun(box, {"site"}, pages, options);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeepTree,
                         testing::Values(DeepCase{"DeeperThanTheFoldersHeldOpen", 300, 0, false},
                                         DeepCase{"FewFilesMayBeOpen", 40, 16, false},
                                         DeepCase{"LinksBackUpFromTheBottom", 300, 0, true}),
                         CaseName());

// A folder of 100,000 entries: every page among them is found, in the
// listing order, and nothing else is touched.
TEST(Walk, FolderWithAHundredThousandEntries) {
  Sandbox box;
  box.MakeFolder("many");
  const fs::path folder = box.At("many");
  std::string expectedOut, expectedEntries;
  int pages = 0;
  // The files that are no pages are further names of a few files (a new
  // name costs less than a new file, and it is the number of entries that
  // counts); a file system takes some tens of thousands of names per file.
  std::string other;
  for (int i = 0; i < 100000; ++i) {
    if (i % 10000 == 0) {
      other = box.At("other" + std::to_string(i) + ".txt").string();
      WriteFile(other, "<p>Not a page</p>\n");
    }
    char name[32];
    const bool page = i % 10000 == 4321;
    std::snprintf(name, sizeof name, page ? "p%06d.htm" : "f%06d.txt", i);
    const std::string path = (folder / name).string();
    if (page) {
      const std::string text = "Page " + std::to_string(i);
      WriteFile(path, "<p>" + text + "</p>\n");
      expectedOut += PageLine(std::string("many/") + name, 1);
      expectedEntries += Entry(pages++, text, std::string("many/") + name);
    } else {
      ASSERT_EQ(::link(other.c_str(), path.c_str()), 0) << name;
    }
  }

  const RunResult run = box.Run({"many"});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, expectedOut + TotalLine(pages));
  EXPECT_EQ(box.Read("database.js"), DefaultOutput(expectedEntries, pages));
}

// Links are the page's path with "/", and the bytes that a JavaScript
// string or a Windows file name cannot hold percent-encoded; the console
// line shows the name as it is.
struct LinkCase {
  const char* name;
  std::string page;
  std::string link;
};

class LinkBytes : public testing::TestWithParam<LinkCase> {};

TEST_P(LinkBytes, AreEncodedInTheLinkOnly) {
  E2E_NEEDS(Need::LinuxProgram, "not a Windows file name");
  const LinkCase& c = GetParam();
  Sandbox box;
  box.Write("site/" + c.page, "<p>Some text</p>\n");

  const RunResult run = box.Run({"site"});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, PageLine("site/" + c.page, 1) + TotalLine(1));
  EXPECT_EQ(box.Read("database.js"), DefaultOutput(Entry(0, "Some text", "site/" + c.link), 1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkBytes,
    testing::Values(LinkCase{"Quote", "say \"hi\".htm", "say %22hi%22.htm"},
                    LinkCase{"Backslash", "a\\b.htm", "a%5Cb.htm"},
                    LinkCase{"ControlBytes", std::string("x\x01\t\n\r\x1f.htm"), "x%01%09%0A%0D%1F.htm"},
                    LinkCase{"Delete", "x\x7f.htm", "x%7F.htm"},
                    LinkCase{"Unchanged", "50% off & 'more' \xe9\x80\xff.htm", "50% off & 'more' \xe9\x80\xff.htm"}),
    CaseName());

// The name a link stands for: only the escapes that the link rule makes
// (%22, %5C, %01 to %1F, %7F) are decoded; any other "%" is the name's own.
std::string DecodeLink(std::string_view link) {
  std::string name;
  for (std::size_t i = 0; i < link.size(); ++i) {
    if (link[i] == '%' && i + 2 < link.size()) {
      const std::string digits(link.substr(i + 1, 2));
      if (digits.find_first_not_of("0123456789ABCDEF") == std::string::npos) {
        const int value = std::stoi(digits, nullptr, 16);
        if (value == 0x22 || value == 0x5C || (value >= 1 && value <= 0x1F) || value == 0x7F) {
          name += static_cast<char>(value);
          i += 2;
          continue;
        }
      }
    }
    name += link[i];
  }
  return name;
}

// Names that no Windows site holds: quotation marks, backslashes, line
// ends and other control bytes, "</script>" across two folders, percent
// signs of the name's own, and bytes 128 to 255. The output still loads in
// node, and every link, with the link rule's escapes decoded, names the
// page whose text it carries.
TEST(HostileNames, LinksNameTheIndexedFilesAndTheOutputLoads) {
  E2E_NEEDS(Need::LinuxProgram, "file names of Linux");
  const std::vector<std::string> pages = {
      "q\"uote.htm",         "back\\slash.htm",  "new\nline.htm",         "tab\tand\rcr.htm",
      "ctl\x01\x1f\x7f.htm", "100%.htm",         "%41%zz%2.htm",          "\xe9t\xe9.htm",
      "\x80\xff\xa0.htm",    "x</script>/p.htm", "dir\"q\n\\/\xc0\\.php", "'; alert(1); '.htm",
      "end\\/z.htm",
  };
  Sandbox box;
  std::map<std::string, std::string> pageOfText;
  int n = 0;
  for (const std::string& path : pages) {
    const std::string text = "Page number " + std::to_string(n++) + " says \"hi\" to C:\\dir\\";
    box.Write("site/" + path, "<p>" + text + "</p>\n");
    std::string shown = text;
    for (char& c : shown) {
      if (c == '"') c = '\'';
    }
    pageOfText[shown] = "site/" + path;
  }

  const RunResult run = box.Run({"site"});

  ASSERT_EQ(run.signal, 0);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(ReportedTotal(run.out), static_cast<long>(pages.size()));
  const Loaded loaded = LoadInNode(box);
  ASSERT_TRUE(loaded.ok) << loaded.error;
  EXPECT_EQ(loaded.recordCount, static_cast<long>(pages.size()));
  ASSERT_EQ(loaded.entries.size(), pages.size());
  std::set<std::string> named;
  for (const auto& [text, link] : loaded.entries) {
    const auto page = pageOfText.find(text);
    ASSERT_NE(page, pageOfText.end()) << "an entry's text came back changed: " << testing::PrintToString(text);
    EXPECT_EQ(DecodeLink(link), page->second) << testing::PrintToString(link);
    EXPECT_TRUE(fs::is_regular_file(box.At(DecodeLink(link)))) << testing::PrintToString(link);
    named.insert(page->second);
  }
  EXPECT_EQ(named.size(), pages.size());
}

}  // namespace
}  // namespace e2e
