// database.js under faults from outside: a file that is not a regular one,
// a system without /proc, a folder made read-only during the run, limits on
// space, memory and descriptors (signals: OutputDuringWalk_test). Whatever happens, the old
// database.js is replaced whole or stays byte for byte as it was, and the
// folder holds nothing it did not hold before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using e2e::PrintTo;

constexpr std::string_view kCountAfter = kCountAfterTemplate;

// A page of `n` entries, about 80 bytes each.
std::string ManyEntries(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "<p>Paragraph " + std::to_string(i) + " with words enough for a line</p>\n";
  return text;
}

// --- database.js a FIFO ------------------------------------------------

std::string CountAfterOutput(std::string_view entries, int count) {
  return "var KeyString = [], KeyLink = [];\r\n" + std::string(entries) +
         "\r\nvar RecordCount = " + std::to_string(count) + ";\r\n\r\n";
}

// A reader waits on database.js, a FIFO, while the walk goes on: no writer
// comes and goes before the index (a reader would take that for the end of
// the text), and the reader gets the whole index.
TEST(FifoOutput, AReaderGetsTheWholeIndex) {
  E2E_NEEDS(Need::LinuxProgram, "FIFOs of Linux");
  E2E_NEEDS(Need::NoLauncher, "FIFOs of Linux");
  Sandbox box;
  box.WriteTemplate(kCountAfter);
  box.Write("site/a.htm", "<p>Hello there</p>");
  ASSERT_EQ(::mkfifo(box.At("database.js").c_str(), 0600), 0);
  const int reader = ::open(box.At("database.js").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);

  HeldRun run(box, "site/b.htm", {"site"});
  ASSERT_TRUE(run.WaitUntilHeld()) << "the program never reached the FIFO page";
  pollfd waiting{reader, POLLIN, 0};
  EXPECT_EQ(::poll(&waiting, 1, 0), 0) << "the reader saw a writer come and go (events " << waiting.revents << ")";
  EXPECT_EQ(run.Finish(), 0);

  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
  ::close(reader);
  EXPECT_EQ(got, CountAfterOutput(Entry(0, "Hello there", "site/a.htm"), 1));
}

// With no reader, the run does not wait for one: the write fails at once, as
// a file the user may not write.
TEST(FifoOutput, NoReaderIsAccessDenied) {
  E2E_NEEDS(Need::LinuxProgram, "FIFOs of Linux");
  E2E_NEEDS(Need::NoLauncher, "FIFOs of Linux");
  Sandbox box;
  box.Write("a.htm", "<p>Hello there</p>");
  ASSERT_EQ(::mkfifo(box.At("database.js").c_str(), 0600), 0);
  const RunResult run = box.Run({"a.htm"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(MatchesFailureReport(run.out, PageLine("a.htm", 1), "EInOutError", "File access denied.")) << run.out;
  EXPECT_EQ(box.List(), (std::vector<std::string>{"a.htm", "database.js"}));
}

// --- No /proc ----------------------------------------------------------

// In a container or chroot without /proc, the template is still the one
// beside the program, never one in the current folder; the program is found
// by the path it was started with, and through a link to it as well.
class WithoutProc : public testing::TestWithParam<const char*> {};

TEST_P(WithoutProc, TheTemplateBesideTheProgramIsUsed) {
  E2E_NEEDS(Need::LinuxProgram, "/proc of Linux");
  E2E_NEEDS(Need::NoLauncher, "/proc of Linux");
  E2E_NEEDS(CanHideProc(), "needs root, to unmount /proc in a mount namespace of its own");
  E2E_NEEDS(!IsSanitized(), "a sanitized program reads /proc as it starts");
  Sandbox box;
  box.Write("a.htm", "<p>Hello there</p>");
  box.Write("_database.js", "// the wrong template, in the current folder\n$DataBase$\n");
  RunOptions options;
  options.withoutProc = true;
  options.program = GetParam();
  if (options.program == "link") box.Link("link", (box.Bin() / ModuleName()).string());
  const RunResult run = box.Run({"a.htm"}, options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, PageLine("a.htm", 1) + TotalLine(1));
  EXPECT_EQ(box.Read("database.js"), DefaultOutput(Entry(0, "Hello there", "a.htm"), 1));
}

INSTANTIATE_TEST_SUITE_P(StartedBy, WithoutProc, testing::Values("", "link"),
                         [](const auto& p) { return std::string(*p.param == 0 ? "ItsPath" : "ALink"); });

// --- Rewritten in place: the new text must fit before the old is touched --

// The database.js that kTestTemplate gives for ManyEntries(entries) at
// `link`.
std::string OnePageOutput(int entries, std::string_view link) {
  std::string block;
  for (int i = 0; i < entries; ++i) {
    block += Entry(i, "Paragraph " + std::to_string(i) + " with words enough for a line", link);
  }
  return DefaultOutput(block, entries);
}

// This process's mounts made its own, once, so that a small file system can
// be mounted for one test and seen by the program it starts.
bool OwnMounts() {
  static const bool own = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                          ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return own;
}

// A tmpfs of `size` bytes on a folder, for as long as it lives.
class SmallFileSystem {
 public:
  SmallFileSystem(const fs::path& folder, const char* size) : folder_(folder) {
    fs::create_directories(folder);
    const std::string options = std::string("size=") + size;
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
};

// database.js with a second name is rewritten in place. When the new index
// cannot fit on a full file system, the run fails as before, but both names
// keep the old text byte for byte; when it fits, it is written whole, and
// the old text's longer tail is gone. (Output_test has the same under a
// file-size limit.)
struct InPlaceCase {
  const char* name;
  int entries;  // of the page: about 80 bytes each in database.js
  bool fits;
};

class InPlaceRewrite : public testing::TestWithParam<InPlaceCase> {};

TEST_P(InPlaceRewrite, OnASmallDiskLeavesTheOldTextWhenTheNewCannotFit) {
  const InPlaceCase& c = GetParam();
  E2E_NEEDS(Need::LinuxProgram, "hard links and tmpfs");
  E2E_NEEDS(OwnMounts(), "needs root, to mount a small tmpfs in a mount namespace of its own");
  Sandbox box;
  const SmallFileSystem disk(box.At("small"), "64k");
  ASSERT_TRUE(disk.Mounted());
  box.Write("p.htm", ManyEntries(c.entries));
  // An old index of 40 KB, which leaves 24 KiB free.
  const std::string old = "// from an earlier run\n" + std::string(40000, '.') + "\n";
  box.Write("small/database.js", old);
  fs::create_hard_link(box.At("small/database.js"), box.At("small/partner.js"));

  const RunResult run = box.Run({"../p.htm"}, InFolder("small"));

  const std::string page = PageLine("../p.htm", c.entries);
  if (c.fits) {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, page + TotalLine(c.entries));
    EXPECT_TRUE(box.Read("small/database.js") == OnePageOutput(c.entries, "../p.htm"));
  } else {
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(MatchesFailureReport(run.out, page, "EInOutError", "I/O error 112.")) << run.out;
    EXPECT_TRUE(box.Read("small/database.js") == old) << box.Read("small/database.js").size() << " bytes";
  }
  EXPECT_TRUE(box.Read("small/partner.js") == box.Read("small/database.js"));
  EXPECT_EQ(box.List("small"), (std::vector<std::string>{"database.js", "partner.js"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, InPlaceRewrite,
                         testing::Values(InPlaceCase{"FullDisk", 1200, false}, InPlaceCase{"Fits", 100, true}),
                         CaseName());

// --- The folder becomes unwritable during the run ------------------------

// The run begins its output in a folder it may write, which is made
// read-only while the walk goes on: the run ends as it would have in a
// folder read-only from the start, with database.js (which the user may
// write) rewritten in place, and nothing left beside it.
TEST(FolderMadeReadOnly, EndsAsInAFolderReadOnlyFromTheStart) {
  E2E_NEEDS(Need::LinuxProgram, "permissions of Linux");
  E2E_NEEDS(Need::NoLauncher, "permissions of Linux");
  E2E_NEEDS(Need::Root);
  Sandbox box;
  box.WriteTemplate(kCountAfter);
  box.OpenToAll();
  box.Write("site/a.htm", ManyEntries(40000));
  box.Write("database.js", "// from an earlier run\n");
  fs::permissions(box.At("database.js"), fs::perms::all, fs::perm_options::add);
  fs::permissions(box.Work(), fs::perms::all, fs::perm_options::add);
  struct stat before {};
  ASSERT_EQ(::stat(box.At("database.js").c_str(), &before), 0);

  HeldRun run(box, "site/b.htm", {"site"}, 0, kNobody);
  ASSERT_TRUE(run.WaitUntilHeld()) << "the program never reached the FIFO page";
  EXPECT_GE(run.OutputSize(), std::uintmax_t{1} << 20);
  fs::permissions(box.Work(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(run.Finish(), 0);

  struct stat st {};
  ASSERT_EQ(::stat(box.At("database.js").c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, before.st_ino) << "rewritten in place";
  const std::string written = box.Read("database.js");
  EXPECT_TRUE(written.starts_with("var KeyString = [], KeyLink = [];\r\nKeyString[0]= \"Paragraph 0 with"));
  EXPECT_TRUE(written.ends_with("var RecordCount = 40000;\r\n\r\n"));
  EXPECT_EQ(box.List(), (std::vector<std::string>{"database.js", "site"}));
}

// --- Four descriptors ---------------------------------------------------

// Under a limit of four descriptors, one is free beside the standard ones,
// and that is enough for the rules: the descriptors the program would hold
// for its speed (the output during the walk, folders) are given up, and the
// run indexes as it does with plenty, whichever way database.js is written.
struct FewDescriptorsCase {
  const char* name;
  std::string_view templateText;
  std::vector<std::string> arguments;
};

class FewDescriptors : public testing::TestWithParam<FewDescriptorsCase> {};

TEST_P(FewDescriptors, IndexAsWithPlenty) {
  const FewDescriptorsCase& c = GetParam();
  E2E_NEEDS(Need::LinuxProgram, "descriptor limits of Linux");
  E2E_NEEDS(Need::NoLauncher, "the limit would hold the launcher");
  E2E_NEEDS(!IsSanitized(), "a sanitized program needs descriptors of its own");
  Sandbox box;
  box.WriteTemplate(c.templateText);
  box.Write("s/a.htm", "<p>First page</p>");
  box.Write("s/sub/b.htm", "<p>Second page</p>");
  box.Write("s/sub/deeper/c.htm", "<p>Third page</p>");
  const RunResult plenty = box.Run(c.arguments);
  const std::string expected = box.Read("database.js");
  ASSERT_EQ(plenty.status, 0);
  ASSERT_NE(plenty.out.find("index items total added"), std::string::npos) << plenty.out;
  fs::remove(box.At("database.js"));

  RunOptions options;
  options.limits.emplace_back(RLIMIT_NOFILE, 4);
  const RunResult run = box.Run(c.arguments, options);

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, plenty.out);
  EXPECT_EQ(box.Read("database.js"), expected);
  EXPECT_EQ(box.List(), (std::vector<std::string>{"database.js", "s"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, FewDescriptors,
                         testing::Values(FewDescriptorsCase{"PageCountBefore", kTestTemplate, {"s/a.htm"}},
                                         FewDescriptorsCase{"PageCountAfter", kCountAfter, {"s/a.htm"}},
                                         FewDescriptorsCase{"TreeCountBefore", kTestTemplate, {"s"}},
                                         FewDescriptorsCase{"TreeCountAfter", kCountAfter, {"s"}},
                                         FewDescriptorsCase{"Pattern", kCountAfter, {"s/*.htm", "s/sub"}}),
                         CaseName());

// --- A large template under a memory limit ------------------------------

// The template is read before the walk only to write database.js during it:
// with a template of 40 MB and a limit on the address space, that reading
// never ends the run before the pages. The run ends as when the template is
// read at the end: "Completed, nothing found." when nothing is found, the
// report of exhausted memory after the pages' lines when the end cannot
// read it either, and the index when it can.
struct LargeTemplateCase {
  const char* name;
  rlim_t addressSpace;
  const char* page;
  bool endFits;  // the template can be read at the end
};

class LargeTemplate : public testing::TestWithParam<LargeTemplateCase> {};

TEST_P(LargeTemplate, ReadingItEarlyNeverChangesTheOutcome) {
  const LargeTemplateCase& c = GetParam();
  E2E_NEEDS(Need::LinuxProgram, "an address-space limit of Linux");
  E2E_NEEDS(Need::NoLauncher, "an address-space limit would hold the launcher too");
  E2E_NEEDS(!IsSanitized(), "a sanitized program needs more address space than the limit");
  Sandbox box;
  const std::string filler(20u << 20, '/');
  box.WriteTemplate("var KeyString = [], KeyLink = [];\n//" + filler + "\n$DataBase$\n//" + filler +
                    "\nvar RecordCount = $RecordCount$;\n");
  box.Write("p.htm", c.page);
  box.Write("database.js", "// from an earlier run\n");
  RunOptions options;
  options.limits.emplace_back(RLIMIT_AS, c.addressSpace);

  const RunResult run = box.Run({"p.htm"}, options);

  const bool found = std::string_view(c.page).find("Hello") != std::string_view::npos;
  const std::string page = PageLine("p.htm", found ? 1 : 0);
  if (!found) {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, page + std::string(kNothingFound));
  } else if (!c.endFits) {
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(MatchesFailureReport(run.out, page, "EOutOfMemory", "Out of memory.")) << run.out;
  } else {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, page + TotalLine(1));
  }
  if (!found || !c.endFits) {
    EXPECT_EQ(box.Read("database.js"), "// from an earlier run\n");
  }
  EXPECT_EQ(box.List(), (std::vector<std::string>{"database.js", "p.htm"}));
}

constexpr rlim_t kMiB = rlim_t{1} << 20;

INSTANTIATE_TEST_SUITE_P(Cases, LargeTemplate,
                         testing::Values(LargeTemplateCase{"NothingFound", 60 * kMiB, "<p></p>", false},
                                         LargeTemplateCase{"FoundButNoRoomAtTheEnd", 60 * kMiB, "<p>Hello there</p>",
                                                           false},
                                         LargeTemplateCase{"NothingFoundWithMore", 100 * kMiB, "<p></p>", true},
                                         LargeTemplateCase{"FoundWithMore", 100 * kMiB, "<p>Hello there</p>", true}),
                         CaseName());

}  // namespace
}  // namespace e2e
