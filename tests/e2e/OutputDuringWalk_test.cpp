// database.js written while the walk goes on. With a template whose count
// comes after the entry block, the entries go out to the temporary as they
// are found; with the count before it, they are held until the end. Either
// way the file, the console and every failure must come out the same, and
// the old file must survive anything that stops the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "Harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using e2e::PrintTo;

constexpr std::string_view kCountAfter = kCountAfterTemplate;

struct TemplateOrder {
  const char* name;
  std::string_view templateText;
  std::string (*output)(std::string_view entries, int count);
};

std::string CountAfterOutput(std::string_view entries, int count) {
  return "var KeyString = [], KeyLink = [];\r\n" + std::string(entries) +
         "\r\nvar RecordCount = " + std::to_string(count) + ";\r\n\r\n";
}

const TemplateOrder kOrders[] = {
    {"CountBefore", kTestTemplate, DefaultOutput},
    {"CountAfter", kCountAfter, CountAfterOutput},
};

// A page of `n` entries whose text is long enough that a few pages make an
// entry block of several MiB, far more than is held before it is written.
std::string BigPage(int n, int page) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    text += "<p>Page " + std::to_string(page) + " paragraph " + std::to_string(i) +
            " with enough words to make a long line of text</p>\n";
  }
  return text;
}
std::string BigEntries(int n, int page, int first, std::string_view link) {
  std::string entries;
  for (int i = 0; i < n; ++i) {
    entries += Entry(first + i,
                     "Page " + std::to_string(page) + " paragraph " + std::to_string(i) +
                         " with enough words to make a long line of text",
                     link);
  }
  return entries;
}

constexpr int kPerPage = 20000;  // about 2.5 MiB of entries per page

class OutputDuringWalk : public testing::TestWithParam<TemplateOrder> {};

TEST_P(OutputDuringWalk, LargeIndexIsWrittenWhole) {
  const TemplateOrder& order = GetParam();
  Sandbox box;
  box.WriteTemplate(order.templateText);
  std::string entries, console;
  for (int page = 0; page < 3; ++page) {
    const std::string name = "site/p" + std::to_string(page) + ".htm";
    box.Write(name, BigPage(kPerPage, page));
    entries += BigEntries(kPerPage, page, page * kPerPage, name);
    console += PageLine(name, kPerPage);
  }
  box.Write("database.js", "// from an earlier run\n");

  const RunResult run = box.Run({"site"});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, console + TotalLine(3 * kPerPage));
  const std::string written = box.Read("database.js");
  EXPECT_EQ(written.size(), order.output(entries, 3 * kPerPage).size());
  EXPECT_TRUE(written == order.output(entries, 3 * kPerPage));
  EXPECT_EQ(box.List(), (std::vector<std::string>{"database.js", "site"}));
}

// A write that fails while pages are still to come: the walk goes on, every
// page is reported, and then the failure, as when the file is written at
// the end. The old file stays and the temporary is gone.
TEST_P(OutputDuringWalk, WriteThatFailsIsReportedAfterTheWalk) {
  E2E_NEEDS(Need::LinuxProgram, "file-size limit of Linux");
  const TemplateOrder& order = GetParam();
  Sandbox box;
  box.WriteTemplate(order.templateText);
  box.Write("site/a.htm", BigPage(kPerPage, 0));
  box.Write("site/b.htm", "<p>Last page</p>\n");
  const std::string old = "// from an earlier run\n" + std::string(3000, 'o') + "\n";
  box.Write("database.js", old);
  RunOptions options;
  options.limits.emplace_back(RLIMIT_FSIZE, 64 * 1024);

  const RunResult run = box.Run({"site"}, options);

  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(MatchesFailureReport(run.out, PageLine("site/a.htm", kPerPage) + PageLine("site/b.htm", 1), "EInOutError",
                                   "I/O error 112."))
      << testing::PrintToString(run.out.substr(run.out.size() > 300 ? run.out.size() - 300 : 0));
  EXPECT_EQ(box.Read("database.js"), old);
  EXPECT_EQ(box.List(), (std::vector<std::string>{"database.js", "site"}));
}

// Nothing found: no database.js is written, and one begun is dropped.
TEST_P(OutputDuringWalk, NothingFoundLeavesTheOldFile) {
  const TemplateOrder& order = GetParam();
  Sandbox box;
  box.WriteTemplate(order.templateText);
  box.Write("empty.htm", "no tags here\n");
  box.Write("database.js", "// from an earlier run\n");

  const RunResult run = box.Run({"empty.htm"});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, PageLine("empty.htm", 0) + std::string(kNothingFound));
  EXPECT_EQ(box.Read("database.js"), "// from an earlier run\n");
  EXPECT_EQ(box.List(), (std::vector<std::string>{"database.js", "empty.htm"}));
}

// A database.js with other hard links is rewritten in place, which is never
// begun before the walk: a run that fails on its way leaves it as it was.
TEST_P(OutputDuringWalk, FileRewrittenInPlaceIsNotTouchedByAFailedRun) {
  E2E_NEEDS(Need::LinuxProgram, "hard links of Linux");
  const TemplateOrder& order = GetParam();
  Sandbox box;
  box.WriteTemplate(order.templateText);
  box.Write("p.htm", "<p>Fresh entry</p>\n");
  box.Write("database.js", "// from an earlier run\n");
  fs::create_hard_link(box.At("database.js"), box.At("partner.js"));

  const RunResult run = box.Run({"p.htm"}, StdoutTo(Stdout::DevFull));

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(box.Read("database.js"), "// from an earlier run\n");
  EXPECT_EQ(box.Read("partner.js"), "// from an earlier run\n");
  EXPECT_EQ(box.List(), (std::vector<std::string>{"database.js", "p.htm", "partner.js"}));
}

// The template is the one beside the program when the walk is done,
// whichever way the file is written: one removed during the walk ends the
// run after the pages' lines, with the old file kept; one changed after the
// entries is the one filled.
TEST_P(OutputDuringWalk, TemplateIsTakenAsItIsAtTheEnd) {
  E2E_NEEDS(Need::LinuxProgram, "a run held on a FIFO");
  const TemplateOrder& order = GetParam();
  for (const bool removed : {true, false}) {
    SCOPED_TRACE(removed ? "removed" : "changed");
    Sandbox box;
    box.WriteTemplate(order.templateText);
    box.Write("site/a.htm", "<p>First page</p>\n");
    box.Write("database.js", "// from an earlier run\n");

    HeldRun run(box, "site/b.htm", {"site"});
    ASSERT_TRUE(run.WaitUntilHeld()) << "the program never reached the FIFO page";
    if (removed) {
      fs::remove(box.Bin() / "_database.js");
    } else {
      box.WriteTemplate(std::string(order.templateText) + "// changed\n");
    }
    const int status = run.Finish();

    const std::string lines = PageLine("site/a.htm", 1) + PageLine("site/b.htm", 0);
    const std::string entries = Entry(0, "First page", "site/a.htm");
    if (removed) {
      EXPECT_EQ(status, 1);
      EXPECT_TRUE(MatchesFailureReport(run.Out(), lines, "EInOutError", "File not found."))
          << testing::PrintToString(run.Out());
      EXPECT_EQ(box.Read("database.js"), "// from an earlier run\n");
    } else {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(run.Out(), lines + TotalLine(1));
      const std::string output = order.output(entries, 1);
      // The text added ends the template, before the line end of the file.
      EXPECT_EQ(box.Read("database.js"), output.substr(0, output.size() - 2) + "// changed\r\n\r\n");
    }
    EXPECT_EQ(box.List(), (std::vector<std::string>{"database.js", "site"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, OutputDuringWalk, testing::ValuesIn(kOrders), CaseName());

// Stopped by a signal in the middle of the walk (here while it waits on a
// FIFO page whose writer sends nothing), the run leaves the old database.js
// and no temporary beside it, and still ends by that signal: the ones a
// handler sees, SIGKILL, which nothing can catch (the output has no name
// yet), and the other signals that end a process by default.
class InterruptedRun : public testing::TestWithParam<int> {};

TEST_P(InterruptedRun, LeavesTheOldFileAndNoTemporary) {
  E2E_NEEDS(Need::LinuxProgram, "signals of Linux");
  E2E_NEEDS(Need::NoLauncher, "the signal would reach the launcher");
  const int signal = GetParam();
  Sandbox box;
  box.WriteTemplate(kCountAfter);
  box.Write("site/a.htm", BigPage(kPerPage, 0));
  box.Write("database.js", "// from an earlier run\n");

  HeldRun run(box, "site/b.htm", {"site"}, signal);
  ASSERT_TRUE(run.WaitUntilHeld()) << "the program never reached the FIFO page";
  // The first page's entries have gone out to the output file by now.
  EXPECT_GE(run.OutputSize(), std::uintmax_t{1} << 20);
  const int status = run.Stop(signal);
  ASSERT_NE(status, -1) << "the signal did not end the program";

  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
  EXPECT_EQ(box.Read("database.js"), "// from an earlier run\n");
  EXPECT_EQ(box.List(), (std::vector<std::string>{"database.js", "site"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGKILL, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,
                                         SIGVTALRM),
                         [](const auto& p) { return std::string(::sigabbrev_np(p.param)); });

}  // namespace
}  // namespace e2e
