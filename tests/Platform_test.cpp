// What the platform layer does alike on every platform, through
// platform.h alone: the output file replaced whole or not at all, a file
// with a second name rewritten in place, a trailing separator, and the
// identities of folders. What differs stands in tests/posix and tests/win.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "PlatformTest.h"

namespace {

namespace fs = std::filesystem;

using Platform = platform_test::PlatformTest;

TEST_F(Platform, OutputReplacesTheFileWholeAndLeavesNoTemporary) {
  EXPECT_EQ(Replace("database.js", "first"), 0U);
  EXPECT_EQ(Read("database.js"), "first");
  EXPECT_EQ(Replace("database.js", "second, longer"), 0U);
  EXPECT_EQ(Read("database.js"), "second, longer");
  EXPECT_EQ(Names(), std::vector<std::string>{"database.js"});
}

TEST_F(Platform, OutputNotCommittedLeavesTheOldFileAndNoTemporary) {
  Write("database.js", "old");
  {
    platform::OutputFile out;
    ASSERT_EQ(out.Create("database.js"), 0U);
    ASSERT_EQ(out.Write("new", 3), 0U);
    // While it is written, the replacement lies beside the target, or has
    // no name at all (tests/posix): the target is as it was.
    EXPECT_EQ(Read("database.js"), "old");
    // A failure ends the run here, before Commit.
  }
  EXPECT_EQ(Read("database.js"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"database.js"});
}

TEST_F(Platform, OutputWithASecondNameIsRewrittenInPlaceAndIsNoReplacement) {
  Write("database.js", "old, and longer than what replaces it");
  std::error_code error;
  fs::create_hard_link("database.js", "other.js", error);
  if (error) GTEST_SKIP() << "no hard links here: " << error.message();
  {
    platform::OutputFile out;
    EXPECT_FALSE(out.CreateReplacement("database.js"));
  }
  EXPECT_EQ(Read("database.js"), "old, and longer than what replaces it");
  EXPECT_EQ(Names(), (std::vector<std::string>{"database.js", "other.js"}));

  EXPECT_EQ(Replace("database.js", "new"), 0U);
  EXPECT_EQ(Read("database.js"), "new");
  EXPECT_EQ(Read("other.js"), "new");
}

// Rewritten in place, the file is not emptied when opened: a size that
// cannot fit on the volume fails at Reserve with the disk-full code, and the
// old text stays; one that fits replaces it whole, its longer tail cut.
TEST_F(Platform, OutputInPlaceThatCannotFitLeavesTheOldText) {
  const std::string old = "old, and longer than what replaces it";
  Write("database.js", old);
  std::error_code error;
  fs::create_hard_link("database.js", "other.js", error);
  if (error) GTEST_SKIP() << "no hard links here: " << error.message();
  {
    platform::OutputFile out;
    ASSERT_EQ(out.Create("database.js"), 0U);
    EXPECT_EQ(out.Reserve(std::uint64_t{1} << 62), platform::code::kDiskFull);
  }
  EXPECT_EQ(Read("database.js"), old);
  EXPECT_EQ(Read("other.js"), old);

  platform::OutputFile out;
  ASSERT_EQ(out.Create("database.js"), 0U);
  ASSERT_EQ(out.Reserve(3), 0U);
  ASSERT_EQ(out.Write("new", 3), 0U);
  ASSERT_EQ(out.Commit(), 0U);
  EXPECT_EQ(Read("database.js"), "new");
  EXPECT_EQ(Read("other.js"), "new");
}

TEST_F(Platform, TrailingSeparatorListsNothingButIsAFolder) {
  fs::create_directory("docs");
  Write(Native("docs/a.htm"), "x");
  platform::DirSearch search;
  EXPECT_FALSE(search.Start(Native("docs/")));
  EXPECT_TRUE(platform::IsFolderPath(Native("docs/")));
  EXPECT_TRUE(platform::IsFolderPath("docs/"));
  EXPECT_TRUE(platform::IsFolderPath(Native("docs/.")));
  EXPECT_TRUE(platform::IsFolderPath("."));
  EXPECT_FALSE(platform::IsFolderPath(Native("docs/a.htm")));
  EXPECT_FALSE(platform::IsFolderPath(Native("missing/")));
}

TEST_F(Platform, FolderIdentities) {
  fs::create_directory("docs");
  Write(Native("docs/a.htm"), "x");
  platform::DirSearch search;

  // A plain name is looked up, not listed: it has no listed folder.
  ASSERT_TRUE(search.Start("docs"));
  EXPECT_EQ(search.Name(), "docs");
  EXPECT_TRUE(search.IsFolder());
  platform::FolderId named, listed;
  EXPECT_TRUE(search.EntryId(named));
  EXPECT_FALSE(search.ListedFolderId(listed));
  EXPECT_FALSE(search.Next());

  // The folder listed by a wild card is the one its entry names; "." in it
  // is that folder too, and a file has no identity.
  ASSERT_TRUE(search.Start(Native("docs/*")));
  ASSERT_TRUE(search.ListedFolderId(listed));
  EXPECT_EQ(listed, named);
  bool sawDot = false, sawPage = false;
  do {
    platform::FolderId id;
    if (search.Name() == ".") {
      sawDot = true;
      EXPECT_TRUE(search.EntryId(id));
      EXPECT_EQ(id, named);
    } else if (search.Name() == "a.htm") {
      sawPage = true;
      EXPECT_FALSE(search.IsFolder());
      EXPECT_FALSE(search.EntryId(id));
    }
  } while (search.Next());
  EXPECT_TRUE(sawDot);
  EXPECT_TRUE(sawPage);
}

}  // namespace
