// zanthor: builds the search index of a web site's pages as "database.js",
// from the template "_database.js" that lies beside the program.
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "Database.h"
#include "UTypes.h"
#include "io/Console.h"
#include "platform/platform.h"
#include "rtl/Failure.h"
#include "rtl/Format.h"
#include "rtl/PathRules.h"

#ifndef ZANTHOR_VERSION
#define ZANTHOR_VERSION "0.0.0"
#endif

namespace {

constexpr const char* kTemplateName = "_database.js";
constexpr const char* kOutputName = "database.js";

bool FileExists(const std::string& path) {
  platform::DirSearch search;
  return search.Start(path) && !search.IsFolder();
}

std::string TemplatePath() {
  const std::string programPath = platform::ProgramPath();
  // Without its own path the program would take a template from wherever
  // the empty folder leads (the current one): it fails instead.
  if (programPath.empty()) rtl::RaiseInOutError(rtl::code::kFileNotFound);
  const std::string ProgramFolder(rtl::DirectoryPart(programPath, platform::NativeRules()));
  return ProgramFolder + kTemplateName;
}

void ShowUsage(io::Console& console) {
  console.WriteLine("");
  console.WriteLine(
      "USAGE: ZANTHOR.EXE <file1.htm> | <folder> [<file2.htm> | <folder> [<file3.htm> | <folder> [...]]]");
  console.WriteLine("zanthor " ZANTHOR_VERSION ", written by the zanthor developers.");
}

void Run() {
  io::Console& console = io::StdOut();
  const std::string templatePath = TemplatePath();
  if (!FileExists(templatePath)) {
    console.WriteLine({"ERROR: file \"", kTemplateName, "\" not found in the program folder!"});
    return;
  }

  const std::vector<std::string> arguments = platform::Arguments();
  if (arguments.empty()) {
    ShowUsage(console);
    return;
  }

  std::int32_t TotalCount = 0;
  rtl::TextBlock Entries;
  PlatformFiles files;
  DatabaseWriter database(files, templatePath, kOutputName, platform::NativeRules());
  database.Begin(Entries);
  for (const std::string& argument : arguments) ScanPath(argument, TotalCount, Entries);

  if (TotalCount <= 0 || (Entries.Empty() && Entries.Drained() == 0)) {
    console.WriteLine("Completed, nothing found.");
    return;  // database.js stays as it was
  }
  const std::string count = rtl::FormatDecimal(TotalCount);
  database.Finish(count);
  console.WriteLine({"Completed, ", count, " index items total added."});
}

// The failure report, after what still waits in the console's buffer. When
// standard output itself has failed, nothing more can be shown.
void Report(rtl::FailureKind kind, rtl::FailureCode code, std::uintptr_t address) {
  io::Console& console = io::StdOut();
  try {
    if (!console.Usable()) return;
    console.Flush();
    const std::string module(rtl::LastComponent(platform::ProgramPath(), platform::NativeRules()));
    console.Write(rtl::FormatFailureReport(kind, code, module, platform::ImageOffset(address)));
    console.Flush();
  } catch (...) {
  }
}

__attribute__((noinline)) std::uintptr_t HereAddress() {
  return reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
}

int Main() {
  try {
    Run();
    io::StdOut().Flush();
    return 0;
  } catch (const rtl::Failure& failure) {
    Report(failure.Kind(), failure.Code(), failure.Address());
  } catch (const std::bad_alloc&) {
    Report(rtl::FailureKind::OutOfMemory, 0, HereAddress());
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  platform::PrepareProcess(argc, argv);
  return Main();
}
