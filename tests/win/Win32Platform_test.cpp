// The Win32 platform layer on its own: what it does that the POSIX layer
// does not (tests/Platform_test.cpp has what both do alike): a read-only
// output, Ctrl+C waiting for a file rewritten in place, the 259-byte name
// limit, look-ups of names in any letter case, a device refused as a page,
// and reading up to a broken pipe. Built into the unit tests of the Windows
// build only.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "PlatformTest.h"
#include "platform/platform.h"
#include "platform/win32/internal.h"

namespace {

using Win32Platform = platform_test::PlatformTest;

TEST_F(Win32Platform, OutputThatCannotBeWrittenIsRefusedWithAccessDenied) {
  Write("database.js", "read-only");
  ASSERT_TRUE(::SetFileAttributesA("database.js", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(::CreateDirectoryA("sub", nullptr));
  ASSERT_TRUE(::CreateDirectoryA("sub\\database.js", nullptr));

  EXPECT_EQ(Replace("database.js", "new"), static_cast<platform::FailureCode>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Replace("sub\\database.js", "new"), static_cast<platform::FailureCode>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Read("database.js"), "read-only");
  EXPECT_EQ(Names(), (std::vector<std::string>{"database.js", "sub"}));
  // Writable again, so that the folder can be removed.
  ::SetFileAttributesA("database.js", FILE_ATTRIBUTE_NORMAL);
}

// Ctrl+C's handler, on a thread of its own, waits while a file is rewritten
// in place (a file with another hard link), until it is whole or given up.
TEST_F(Win32Platform, InterruptionWaitsWhileAFileIsRewrittenInPlace) {
  for (const bool committed : {true, false}) {
    SCOPED_TRACE(committed ? "committed" : "given up");
    Write("database.js", "the old text, longer than the new");
    ASSERT_TRUE(::CreateHardLinkA("other.js", "database.js", nullptr));
    static volatile LONG through = 0;
    through = 0;
    HANDLE handler = nullptr;
    LONG whileWritten = 1;
    {
      platform::OutputFile out;
      ASSERT_EQ(out.Create("database.js"), 0U);
      handler = ::CreateThread(
          nullptr, 0,
          [](LPVOID) -> DWORD {
            platform::win32::WaitWhileRewrittenInPlace();
            ::InterlockedExchange(&through, 1);
            return 0;
          },
          nullptr, 0, nullptr);
      ASSERT_NE(handler, nullptr);
      ASSERT_EQ(out.Reserve(8), 0U);
      ASSERT_EQ(out.Write("new text", 8), 0U);
      // Time enough for a handler that does not wait to be through.
      ::Sleep(200);
      whileWritten = ::InterlockedCompareExchange(&through, 0, 0);
      if (committed) {
        EXPECT_EQ(out.Commit(), 0U);
      }
    }
    EXPECT_EQ(::WaitForSingleObject(handler, 10000), WAIT_OBJECT_0);
    ::CloseHandle(handler);
    EXPECT_EQ(whileWritten, 0);
    EXPECT_EQ(through, 1);
    if (committed) {
      EXPECT_EQ(Read("other.js"), "new text");
    }
    ::DeleteFileA("database.js");
    ::DeleteFileA("other.js");
  }
}

TEST_F(Win32Platform, NamesLongerThan259BytesAreRefused) {
  const std::string name(256, 'n');  // with four more bytes: 260
  platform::InputFile in;
  EXPECT_EQ(in.Open(name + ".htm"), static_cast<platform::FailureCode>(ERROR_PATH_NOT_FOUND));
  platform::OutputFile out;
  EXPECT_EQ(out.Create(name + "a.js"), static_cast<platform::FailureCode>(ERROR_PATH_NOT_FOUND));
  platform::DirSearch search;
  EXPECT_FALSE(search.Start(name.substr(0, 200) + "\\" + name.substr(0, 55) + "\\*.*"));
  EXPECT_FALSE(platform::IsFolderPath(name + "a\\.."));  // would be "." but for its length
  EXPECT_EQ(in.Open("missing.htm"), static_cast<platform::FailureCode>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Win32Platform, PlainNameIsListedAsStoredAndIsNoListedFolder) {
  ASSERT_TRUE(::CreateDirectoryA("Docs", nullptr));
  Write("Docs\\Page.HTM", "x");
  platform::DirSearch search;
  ASSERT_TRUE(search.Start("docs\\page.htm"));
  EXPECT_EQ(search.Name(), "Page.HTM");
  EXPECT_FALSE(search.IsFolder());
  EXPECT_FALSE(search.Next());

  ASSERT_TRUE(search.Start("DOCS"));
  EXPECT_EQ(search.Name(), "Docs");
  EXPECT_TRUE(search.IsFolder());
  platform::FolderId named, listed;
  EXPECT_TRUE(search.EntryId(named));
  EXPECT_FALSE(search.ListedFolderId(listed));

  // The folder listed by a wild card is the one its entry names.
  ASSERT_TRUE(search.Start("docs\\*.*"));
  ASSERT_TRUE(search.ListedFolderId(listed));
  EXPECT_EQ(listed, named);
}

// A name that opens a device (the null device here; a page named "nul.htm"
// or "con.htm" where the system reserves those) is refused as a page, as a
// device is on Linux: the console would wait for the keyboard.
TEST_F(Win32Platform, DeviceIsRefusedAsAPage) {
  for (const char* device : {"NUL", "\\\\.\\NUL"}) {
    platform::InputFile in;
    EXPECT_EQ(in.Open(device), static_cast<platform::FailureCode>(ERROR_ACCESS_DENIED)) << device;
    EXPECT_FALSE(in.IsOpen()) << device;
  }
}

// A pipe whose writer has gone reads to its end, not to a failure.
TEST_F(Win32Platform, BrokenPipeIsTheEndOfTheInput) {
  const std::string name = "\\\\.\\pipe\\zanthor-unit-" + std::to_string(::GetCurrentProcessId());
  const HANDLE server =
      ::CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  platform::InputFile in;
  ASSERT_EQ(in.Open(name), 0U);
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(server, "page", 4, &written, nullptr));
  ::CloseHandle(server);

  std::string bytes;
  char buffer[16];
  std::size_t got = 0;
  for (int reads = 0; reads < 10; ++reads) {
    ASSERT_EQ(in.Read(buffer, sizeof buffer, got), 0U);
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  EXPECT_EQ(got, 0U);
  EXPECT_EQ(bytes, "page");
  EXPECT_EQ(in.Close(), 0U);
}

TEST(Win32Rules, SeparatorsAndUpperCasing) {
  const rtl::SystemRules& rules = platform::NativeRules();
  EXPECT_EQ(rules.directorySeparators, "\\/:");
  EXPECT_EQ(rules.pathSeparator, '\\');
  EXPECT_FALSE(rules.backslashInNames);
  ASSERT_NE(rules.upperCase, nullptr);
  char text[] = "$database$ and $RecordCount$";
  rules.upperCase(text, sizeof text - 1);
  EXPECT_STREQ(text, "$DATABASE$ AND $RECORDCOUNT$");
}

}  // namespace
