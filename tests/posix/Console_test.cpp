// The console on each kind of standard output: a file or pipe gets the text
// in 128-byte pieces, a character device every write at once, and an output
// that cannot be examined fails on the first write. The console reaches
// standard output through the platform layer only, so these tests put a
// real file, pipe, terminal or nothing on descriptor 1 for the time of a
// case.
#include "io/Console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "NamedCases.h"
#include "rtl/Failure.h"

namespace {

using named_cases::CaseName;
using named_cases::PrintTo;

// Runs `body` with descriptor 1 on `fd` (closed when -1), then puts the
// test's own standard output back. Nothing may be asserted inside: a
// failure message would land in the redirected output.
void WithStdoutOn(int fd, const std::function<void()>& body) {
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  ASSERT_GE(saved, 0);
  if (fd >= 0) {
    ::dup2(fd, STDOUT_FILENO);
  } else {
    ::close(STDOUT_FILENO);
  }
  body();
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
}

// Every byte that can be read from `fd` now, without waiting.
std::string Drain(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
  return bytes;
}

// The pieces a test writes, and what must have gone out after each step.
struct Step {
  const char* what;
  std::function<void(io::Console&)> write;
  std::size_t outAfterwards;  // bytes on the output after the step
};

// The output under test: the descriptor the console writes to, and the one
// the test reads it back from.
struct Output {
  int write = -1;
  int read = -1;
  ~Output() {
    if (write >= 0) ::close(write);
    if (read >= 0 && read != write) ::close(read);
  }
};

// A pipe, read without waiting.
void OpenPipe(Output& out) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
  out.read = fds[0];
  out.write = fds[1];
}

// A regular file, read from its start.
void OpenFile(Output& out) {
  char name[] = "/tmp/zanthor-console-XXXXXX";
  out.write = ::mkostemp(name, O_CLOEXEC);
  ASSERT_GE(out.write, 0);
  out.read = ::open(name, O_RDONLY | O_CLOEXEC);
  ::unlink(name);
  ASSERT_GE(out.read, 0);
}

// A terminal (a character device) that passes bytes through unchanged,
// read on its other side without waiting.
void OpenTerminal(Output& out) {
  out.read = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(out.read, 0);
  ASSERT_EQ(::grantpt(out.read), 0);
  ASSERT_EQ(::unlockpt(out.read), 0);
  out.write = ::open(::ptsname(out.read), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(out.write, 0);
  termios raw{};
  ASSERT_EQ(::tcgetattr(out.write, &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(out.write, TCSANOW, &raw), 0);
}

const std::string k100(100, 'a');
const std::string k28(28, 'b');
const std::string k300(300, 'c');

struct KindCase {
  const char* name;
  void (*open)(Output&);
  std::vector<Step> steps;
};

class ConsoleKinds : public testing::TestWithParam<KindCase> {};

TEST_P(ConsoleKinds, WriteOutAsTheKindAsks) {
  const KindCase& c = GetParam();
  Output out;
  c.open(out);
  if (testing::Test::HasFatalFailure()) return;

  io::Console console;
  bool usable = false;
  std::vector<std::string> seen;
  WithStdoutOn(out.write, [&] {
    usable = console.Usable();
    std::string so_far;
    for (const Step& step : c.steps) {
      step.write(console);
      so_far += Drain(out.read);
      seen.push_back(so_far);
    }
  });

  EXPECT_TRUE(usable);
  std::string all;
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    SCOPED_TRACE(c.steps[i].what);
    EXPECT_EQ(seen[i].size(), c.steps[i].outAfterwards);
  }
  // Whatever the pieces, the bytes are those written, in order.
  EXPECT_EQ(seen.back(), k100 + k28 + k300 + "line\r\n" + "x" + "yz\r\n");
}

void Write100(io::Console& c) { c.Write(k100); }
void Write28(io::Console& c) { c.Write(k28); }
void Write300(io::Console& c) { c.Write(k300); }
void WriteLine(io::Console& c) { c.WriteLine("line"); }
void WritePieces(io::Console& c) {
  c.Write({"x"});
  c.WriteLine({"y", "z"});
}
void Flush(io::Console& c) { c.Flush(); }

// A file or pipe: nothing goes out until 128 bytes wait, then each full
// piece; the rest at a flush. 100 + 28 = 128; + 300 = 428 = 3 * 128 + 44.
const std::vector<Step> kPieceSteps = {
    {"100 bytes wait", Write100, 0},
    {"128 bytes go out as one piece", Write28, 128},
    {"every full piece goes out", Write300, 384},
    {"a line waits too", WriteLine, 384},
    {"pieces of one text", WritePieces, 384},
    {"the rest at a flush", Flush, 439},
    {"a flush of nothing", Flush, 439},
};
// A character device: every write goes out at its end.
const std::vector<Step> kDeviceSteps = {
    {"100 bytes", Write100, 100}, {"28 bytes", Write28, 128},   {"300 bytes", Write300, 428},
    {"a line", WriteLine, 434},   {"pieces", WritePieces, 439}, {"a flush of nothing", Flush, 439},
};

INSTANTIATE_TEST_SUITE_P(Kinds, ConsoleKinds,
                         testing::Values(KindCase{"File", OpenFile, kPieceSteps},
                                         KindCase{"Pipe", OpenPipe, kPieceSteps},
                                         KindCase{"Terminal", OpenTerminal, kDeviceSteps}),
                         CaseName());

// A 128-byte piece goes out in one write: a pipe reader sees whole pieces.
TEST(Console, FullPiecesGoOutInOneWriteEach) {
  Output out;
  OpenPipe(out);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  io::Console console;
  std::vector<std::size_t> reads;
  WithStdoutOn(out.write, [&] {
    for (int i = 0; i < 5; ++i) {
      console.Write(std::string(64, 'p'));
      char buffer[4096];
      const ssize_t n = ::read(out.read, buffer, sizeof buffer);
      reads.push_back(n < 0 ? 0 : static_cast<std::size_t>(n));
    }
    console.Flush();
    char buffer[4096];
    const ssize_t n = ::read(out.read, buffer, sizeof buffer);
    reads.push_back(n < 0 ? 0 : static_cast<std::size_t>(n));
  });
  EXPECT_EQ(reads, (std::vector<std::size_t>{0, 128, 0, 128, 0, 64}));
}

// A pipe set not to block (by a parent that shares it) and full for the
// moment is not a failure: the console waits until its reader has made
// room, and every byte goes out in order.
TEST(Console, PipeSetNotToBlockWaitsForItsReader) {
  Output out;
  OpenPipe(out);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  const int capacity = ::fcntl(out.write, F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  const std::string text(static_cast<std::size_t>(capacity) * 2, 'q');

  // The reader waits until the pipe has no room for a piece, and a little
  // more, so that the console meets a full pipe, then takes everything.
  std::atomic<bool> done{false};
  std::string got;
  std::thread reader([&] {
    const int piece = static_cast<int>(io::Console::kBufferSize);
    for (int queued = 0; queued + piece <= capacity && !done; ::ioctl(out.read, FIONREAD, &queued)) ::usleep(1000);
    ::usleep(20000);
    pollfd readable{out.read, POLLIN, 0};
    while (got.size() < text.size() + 2 && (!done || ::poll(&readable, 1, 0) > 0)) {
      if (::poll(&readable, 1, 100) > 0) got += Drain(out.read);
    }
  });
  io::Console console;
  rtl::FailureCode code = 0;
  WithStdoutOn(out.write, [&] {
    try {
      console.WriteLine(text);
      console.Flush();
    } catch (const rtl::Failure& failure) {
      code = failure.Code();
    }
    done = true;
  });
  reader.join();
  EXPECT_EQ(code, 0U);
  EXPECT_EQ(got.size(), text.size() + 2);
  EXPECT_TRUE(got == text + "\r\n");
}

// What a write that fails throws: the code of the failure; on an output that
// cannot be examined, 105 before a byte is written.
struct FailureCase {
  const char* name;
  int (*open)();  // the descriptor for standard output; -1: none
  std::function<void(io::Console&)> write;
  rtl::FailureCode code;
  bool usable;
};

int Closed() { return -1; }
int FullDevice() { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); }
// A pipe whose reader has gone: a write fails with a broken pipe.
int BrokenPipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  ::close(fds[0]);
  return fds[1];
}

class ConsoleFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ConsoleFailure, ThrowsTheCode) {
  const FailureCase& c = GetParam();
  const int fd = c.open();
  if (c.open != Closed) {
    ASSERT_GE(fd, 0);
  }
  // A broken pipe is a failed write, not a killed process, as in the program.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);

  io::Console console;
  bool usable = false;
  bool thrown = false;
  rtl::FailureCode code = 0;
  WithStdoutOn(fd, [&] {
    usable = console.Usable();
    try {
      c.write(console);
    } catch (const rtl::Failure& failure) {
      thrown = true;
      code = failure.Code();
    }
  });
  ::sigaction(SIGPIPE, &previous, nullptr);
  if (fd >= 0) ::close(fd);

  EXPECT_EQ(usable, c.usable);
  EXPECT_TRUE(thrown);
  EXPECT_EQ(code, c.code);
}

using rtl::code::kDiskFull;
using rtl::code::kFileNotOpenForOutput;
using rtl::code::kPipeClosing;

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleFailure,
    testing::Values(
        FailureCase{"ClosedOnWrite", Closed, [](io::Console& c) { c.Write("x"); }, kFileNotOpenForOutput, false},
        FailureCase{"ClosedOnWriteLine", Closed, [](io::Console& c) { c.WriteLine(""); }, kFileNotOpenForOutput, false},
        // A device fails on the write itself; a stream when a piece goes out.
        FailureCase{"FullDevice", FullDevice, [](io::Console& c) { c.Write("x"); }, kDiskFull, true},
        FailureCase{"BrokenPipeAtAFlush", BrokenPipe,
                    [](io::Console& c) {
                      c.Write("x");
                      c.Flush();
                    },
                    kPipeClosing, true},
        FailureCase{"BrokenPipeAtAFullPiece", BrokenPipe, [](io::Console& c) { c.Write(std::string(128, 'x')); },
                    kPipeClosing, true}),
    CaseName());

}  // namespace
