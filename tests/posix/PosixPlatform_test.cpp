// The POSIX platform layer on its own, through platform.h: what it does
// that the Win32 layer does not (tests/Platform_test.cpp has what both do
// alike): the output file's mode and links, the name limits, links to
// devices and folders, the search's order, and reading FIFOs. Built into
// the unit tests of the Linux build only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PlatformTest.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

// Windows system error codes, as the platform layer reports failures.
using platform::code::kAccessDenied;
using platform::code::kErrnoBase;
using platform::code::kFileNotFound;
using platform::code::kPathNotFound;

class PosixPlatform : public platform_test::PlatformTest {
 protected:
  static ino_t Inode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
  }

  // Reads an open input file to its end, or to its first failure.
  static platform::FailureCode ReadAll(platform::InputFile& in, std::string& bytes) {
    char buffer[16];
    for (std::size_t got = 0;;) {
      if (platform::FailureCode code = in.Read(buffer, sizeof buffer, got)) return code;
      if (got == 0) return 0;
      bytes.append(buffer, got);
    }
  }
};

// The replacement is a new file that takes the old one's mode.
TEST_F(PosixPlatform, OutputIsANewFileWithTheModeOfTheOldOne) {
  Write("database.js", "old");
  ASSERT_EQ(::chmod("database.js", 0604), 0);
  const ino_t old = Inode("database.js");
  EXPECT_EQ(Replace("database.js", "new"), 0U);
  EXPECT_NE(Inode("database.js"), old);
  struct stat st {};
  ASSERT_EQ(::stat("database.js", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604U);
}

// On a file system that takes unnamed files (ext4, tmpfs), the replacement
// has no name until it is committed: a run killed before leaves nothing.
TEST_F(PosixPlatform, OutputHasNoNameUntilCommitted) {
  const int probe = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (probe < 0) GTEST_SKIP() << "no unnamed files on this file system";
  ::close(probe);
  Write("database.js", "old");
  platform::OutputFile out;
  ASSERT_EQ(out.Create("database.js"), 0U);
  ASSERT_EQ(out.Write("new", 3), 0U);
  EXPECT_EQ(Names(), std::vector<std::string>{"database.js"});
  EXPECT_EQ(out.Commit(), 0U);
  EXPECT_EQ(Read("database.js"), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"database.js"});
}

// A file rewritten in place (it has a second name) is never left half
// written by a signal: one that comes while it is written takes effect once
// the file is whole and closed, or given up.
TEST_F(PosixPlatform, SignalWaitsWhileAFileIsRewrittenInPlace) {
  static volatile sig_atomic_t delivered = 0;
  struct sigaction noting {
  }, previous{};
  noting.sa_handler = [](int) { delivered = 1; };
  sigemptyset(&noting.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &noting, &previous), 0);
  for (const bool committed : {true, false}) {
    SCOPED_TRACE(committed ? "committed" : "given up");
    Write("database.js", "the old text, longer than the new");
    ASSERT_EQ(::link("database.js", "other.js"), 0);
    delivered = 0;
    bool whileWritten = true;
    {
      platform::OutputFile out;
      ASSERT_EQ(out.Create("database.js"), 0U);
      ASSERT_EQ(out.Reserve(8), 0U);
      ASSERT_EQ(out.Write("new text", 8), 0U);
      ::raise(SIGUSR1);
      whileWritten = delivered != 0;
      if (committed) {
        EXPECT_EQ(out.Commit(), 0U);
      }
    }
    EXPECT_FALSE(whileWritten);
    EXPECT_TRUE(delivered != 0);
    if (committed) {
      EXPECT_EQ(Read("other.js"), "new text");
    }
    fs::remove("database.js");
    fs::remove("other.js");
  }
  ::sigaction(SIGUSR1, &previous, nullptr);
}

TEST_F(PosixPlatform, OutputThroughAChainOfLinksReplacesTheFinalTarget) {
  fs::create_directory("out");
  Write("out/real.js", "old");
  fs::create_symlink("out/step.js", "database.js");
  fs::create_symlink("real.js", "out/step.js");

  EXPECT_EQ(Replace("database.js", "new"), 0U);

  EXPECT_EQ(Read("out/real.js"), "new");
  EXPECT_EQ(fs::read_symlink("database.js"), "out/step.js");
  EXPECT_EQ(fs::read_symlink("out/step.js"), "real.js");
  EXPECT_EQ(Names("out/"), (std::vector<std::string>{"real.js", "step.js"}));
}

TEST_F(PosixPlatform, OutputOfAFolderOrALoopIsRefused) {
  fs::create_directory("database.js");
  fs::create_symlink("loop.js", "loop.js");
  EXPECT_EQ(Replace("database.js", "new"), kAccessDenied);
  EXPECT_EQ(Replace("loop.js", "new"), kErrnoBase + ELOOP);
  EXPECT_TRUE(fs::is_directory("database.js"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"database.js", "loop.js"}));
}

// PATH_MAX counts the terminating zero, NAME_MAX does not: a longer path or
// name is refused, never cut short.
TEST_F(PosixPlatform, NamesBeyondTheLimitsAreRefused) {
  const std::string longName(NAME_MAX + 1, 'n');
  std::string longPath;
  while (longPath.size() < PATH_MAX) longPath += std::string(200, 'd') + "/";
  for (const std::string& path : {longName, longPath + "a.htm"}) {
    SCOPED_TRACE(path.size());
    platform::InputFile in;
    EXPECT_EQ(in.Open(path), kPathNotFound);
    EXPECT_FALSE(in.IsOpen());
    EXPECT_EQ(Replace(path, "new"), kPathNotFound);
    platform::DirSearch search;
    EXPECT_FALSE(search.Start(path));
    EXPECT_FALSE(platform::IsFolderPath(path));
  }
  EXPECT_EQ(Names(), std::vector<std::string>{});

  const std::string longest(NAME_MAX, 'n');
  Write(longest, "x");
  platform::InputFile in;
  EXPECT_EQ(in.Open(longest), 0U);
}

TEST_F(PosixPlatform, InputThatCannotBeOpened) {
  fs::create_symlink("nowhere.htm", "gone.htm");
  fs::create_symlink("/dev/zero", "zero.htm");
  const struct {
    const char* path;
    platform::FailureCode code;
  } cases[] = {
      {"missing.htm", kFileNotFound},
      {"missing/a.htm", kFileNotFound},
      {"gone.htm", kFileNotFound},
      // A device may never end: refused as a file that cannot be opened.
      {"zero.htm", kAccessDenied},
      {"/dev/null", kAccessDenied},
  };
  for (const auto& c : cases) {
    platform::InputFile in;
    EXPECT_EQ(in.Open(c.path), c.code) << c.path;
    EXPECT_FALSE(in.IsOpen()) << c.path;
  }
}

// The search names the entry it has just delivered; a file that became a
// link to a device since it was listed is still refused.
TEST_F(PosixPlatform, ListedFileReplacedByALinkToADeviceIsRefused) {
  fs::create_directory("site");
  Write("site/a.htm", "<p>Page</p>");
  platform::DirSearch search;
  ASSERT_TRUE(search.Start("site/*.htm"));
  ASSERT_EQ(search.Name(), "a.htm");
  platform::InputFile listed;
  ASSERT_EQ(listed.Open("site/a.htm"), 0U);
  std::string bytes;
  EXPECT_EQ(ReadAll(listed, bytes), 0U);
  EXPECT_EQ(bytes, "<p>Page</p>");

  fs::remove("site/a.htm");
  fs::create_symlink("/dev/zero", "site/a.htm");
  platform::InputFile replaced;
  EXPECT_EQ(replaced.Open("site/a.htm"), kAccessDenied);
}

TEST_F(PosixPlatform, SearchListsInNameOrderAndFollowsLinksToFolders) {
  for (const char* name : {"b.htm", "A.htm", "_x.htm", "a.txt"}) Write(name, "x");
  fs::create_directory("Zz");
  fs::create_directory_symlink("Zz", "link");
  fs::create_symlink("nowhere", "dangling");

  platform::DirSearch search;
  ASSERT_TRUE(search.Start("*"));
  std::vector<std::string> names;
  std::vector<std::string> folders;
  do {
    names.push_back(search.Name());
    if (search.IsFolder()) folders.push_back(search.Name());
  } while (search.Next());
  // Bytes in order, with a to z taken as capitals; "." and ".." are
  // listed too, as the walk expects of every platform.
  EXPECT_EQ(names,
            (std::vector<std::string>{".", "..", "A.htm", "a.txt", "b.htm", "dangling", "link", "Zz", "_x.htm"}));
  EXPECT_EQ(folders, (std::vector<std::string>{".", "..", "link", "Zz"}));

  ASSERT_TRUE(search.Start("?.htm"));
  EXPECT_EQ(search.Name(), "A.htm");
  ASSERT_TRUE(search.Next());
  EXPECT_EQ(search.Name(), "b.htm");
  EXPECT_FALSE(search.Next());
  EXPECT_FALSE(search.Start("*.php"));
  EXPECT_FALSE(search.Start("missing/*"));
}

TEST_F(PosixPlatform, FolderIdentitiesFollowLinks) {
  fs::create_directory("docs");
  fs::create_directory_symlink("docs", "alias");
  Write("docs/a.htm", "x");
  platform::DirSearch search;
  platform::FolderId named, throughLink, listed;
  ASSERT_TRUE(search.Start("docs"));
  ASSERT_TRUE(search.EntryId(named));

  ASSERT_TRUE(search.Start("alias"));
  EXPECT_TRUE(search.IsFolder());
  EXPECT_TRUE(search.EntryId(throughLink));
  EXPECT_EQ(throughLink, named);
  ASSERT_TRUE(search.Start("alias/*"));
  ASSERT_TRUE(search.ListedFolderId(listed));
  EXPECT_EQ(listed, named);
}

// A pipe reads to its end when its writer goes: first what was sent, then
// nothing; a FIFO that nobody writes is an empty page.
TEST_F(PosixPlatform, PipeWhoseWriterHasGoneIsTheEndOfTheInput) {
  ASSERT_EQ(::mkfifo("unwritten.htm", 0600), 0);
  {
    platform::InputFile in;
    ASSERT_EQ(in.Open("unwritten.htm"), 0U);
    std::string bytes;
    EXPECT_EQ(ReadAll(in, bytes), 0U);
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(in.Close(), 0U);
  }

  ASSERT_EQ(::mkfifo("page.htm", 0600), 0);
  platform::InputFile in;
  ASSERT_EQ(in.Open("page.htm"), 0U);
  const int writer = ::open("page.htm", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  // The writer is there but has sent nothing yet: the read waits for it.
  std::thread late([writer] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string text(40, 'p');
    [[maybe_unused]] const ssize_t written = ::write(writer, text.data(), text.size());
    ::close(writer);
  });
  std::string bytes;
  const platform::FailureCode code = ReadAll(in, bytes);
  late.join();
  EXPECT_EQ(code, 0U);
  EXPECT_EQ(bytes, std::string(40, 'p'));
  EXPECT_EQ(in.Close(), 0U);
  EXPECT_EQ(in.Close(), 0U) << "closing twice";
}

}  // namespace
