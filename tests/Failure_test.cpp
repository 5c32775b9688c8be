/*
 * Checks the runtime's failure texts. InOutMessage maps an I/O code to its message, and codes
 * without a text of their own come out as "I/O error" plus the decimal code. FormatFailureReport
 * assembles a full report from kind, code, module and offset, and RaiseInOutError must throw a
 * Failure that carries its code. The tests share no state.
 */
#include "rtl/Failure.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Failure, InOutMessage) {
  struct Case {
    rtl::FailureCode code;
    const char* message;
  };
  // The errno-based case shows the base's size: kErrnoBase + 28 prints as 1028, so the base is
  // 1000; the last case shows the code printed unsigned up to its largest 32-bit value.
  const Case cases[] = {
      {rtl::code::kFileNotFound, "File not found"},
      {rtl::code::kPathNotFound, "Invalid filename"},
      {rtl::code::kTooManyOpenFiles, "Too many open files"},
      {rtl::code::kAccessDenied, "File access denied"},
      {rtl::code::kReadBeyondEnd, "Read beyond end of file"},
      {rtl::code::kRuntimeDiskFull, "Disk full"},
      {rtl::code::kInvalidNumericInput, "Invalid numeric input"},
      {0, "I/O error 0"},
      {1, "I/O error 1"},
      {rtl::code::kFileNotOpenForOutput, "I/O error 105"},
      {rtl::code::kBrokenPipe, "I/O error 109"},
      {rtl::code::kDiskFull, "I/O error 112"},
      {rtl::code::kPipeClosing, "I/O error 232"},
      {rtl::code::kErrnoBase + 28, "I/O error 1028"},
      {4294967295u, "I/O error 4294967295"},
  };
  // Streaming the code after a mismatch names the case, since the table rows carry no names.
  for (const Case& c : cases) EXPECT_EQ(rtl::InOutMessage(c.code), c.message) << c.code;
}

TEST(Failure, Report) {
  struct Case {
    rtl::FailureKind kind;
    rtl::FailureCode code;
    const char* module;
    std::uint32_t offset;
    const char* report;
  };
  // A lone LF after the first line, CR LF after the second; one full stop
  // after each message.
  const Case cases[] = {
      {rtl::FailureKind::InOutError, 2, "zanthor", 0x1A2Bu,
       "Exception EInOutError in module zanthor at 00001A2B.\nFile not found.\r\n"},
      {rtl::FailureKind::InOutError, rtl::code::kDiskFull, "zanthor.exe", 0xFFFFFFFFu,
       "Exception EInOutError in module zanthor.exe at FFFFFFFF.\nI/O error 112.\r\n"},
      {rtl::FailureKind::InOutError, rtl::code::kFileNotOpenForOutput, "", 0,
       "Exception EInOutError in module  at 00000000.\nI/O error 105.\r\n"},
      // The code means nothing to the memory and count reports.
      {rtl::FailureKind::OutOfMemory, 5, "zanthor", 0xABCDEFu,
       "Exception EOutOfMemory in module zanthor at 00ABCDEF.\nOut of memory.\r\n"},
      {rtl::FailureKind::IntOverflow, 5, "zanthor", 0x10u,
       "Exception EIntOverflow in module zanthor at 00000010.\nInteger overflow.\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(rtl::FormatFailureReport(c.kind, c.code, c.module, c.offset), c.report);
}

TEST(Failure, RaiseInOutErrorThrowsTheCode) {
  try {
    rtl::RaiseInOutError(23);
    FAIL() << "nothing thrown";
  } catch (const rtl::Failure& failure) {
    EXPECT_EQ(failure.Kind(), rtl::FailureKind::InOutError);
    EXPECT_EQ(failure.Code(), 23u);
    // Only nonzero is checked, because the exact address is not pinned by this test.
    EXPECT_NE(failure.Address(), 0u);
  }
}

}  // namespace
