// zanthor: builds the search index of a web site's pages as "database.js",
// from the template "_database.js" that lies beside the program.
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "Walk.h"
#include "io/Console.h"
#include "io/TextFile.h"
#include "platform/platform.h"
#include "rtl/Failure.h"
#include "rtl/Format.h"
#include "rtl/LineReader.h"
#include "rtl/PathRules.h"
#include "rtl/Template.h"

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

void Check(rtl::FailureCode code) {
  if (code != 0) rtl::RaiseInOutError(code);
}

rtl::TextBlock ReadTemplate(const std::string& path) {
  rtl::TextBlock text;
  io::TextInput file;
  Check(file.Open(path));
  rtl::LineReader reader(file);
  while (!reader.AtEnd()) {
    reader.AppendLine(text, false);
    text.Append("\r\n");
  }
  file.Close();
  return text;
}

// Writes the filled template's pieces from `first` on, and the final line
// end, and puts the file in place.
void FinishDatabase(platform::OutputFile& out, const rtl::FilledTemplate& pieces, std::size_t first) {
  for (std::size_t i = first; i < pieces.size(); ++i) Check(out.Write(pieces[i].data(), pieces[i].size()));
  Check(out.Write("\r\n", 2));
  Check(out.Commit());
}

void WriteDatabase(const rtl::FilledTemplate& pieces) {
  platform::OutputFile out;
  Check(out.Create(kOutputName));
  FinishDatabase(out, pieces, 0);
}

// database.js written while the walk goes on: the entry block then passes
// through a buffer of kDrainLimit bytes instead of being held whole, and
// its bytes are touched once. That needs a template whose count comes after
// the entry block, and a database.js that is replaced through a temporary
// (never one rewritten in place, which would be lost if the run failed).
//
// The run's messages and failures stay as they were: whatever stands in the
// way before the walk (the template cannot be read, no temporary can be
// made) leaves the file to be written at the end, where the same failure
// comes up at the same point; a write that fails during the walk is kept
// and reported at the end, after the pages' lines.
class DatabaseStream final : public rtl::TextBlock::Drain {
 public:
  static constexpr std::size_t kDrainLimit = std::size_t{1} << 20;

  void Start(const std::string& templatePath, rtl::TextBlock& Entries) {
    try {
      template_ = ReadTemplate(templatePath);
      templateRead_ = true;
    } catch (const rtl::Failure&) {
      return;
    }
    const std::optional<std::string_view> head = rtl::HeadBeforeEntries(template_.View(), platform::NativeRules());
    if (!head) return;
    file_.emplace();
    if (!file_->CreateReplacement(kOutputName) || file_->Write(head->data(), head->size()) != 0) {
      file_.reset();
      return;
    }
    started_ = true;
    Entries.DrainInto(this, kDrainLimit);
  }

  bool Started() const { return started_; }
  // The template as read before the walk, if it could be read.
  const rtl::TextBlock* TemplateText() const { return templateRead_ ? &template_ : nullptr; }

  // Writes what remains after the entries and puts the file in place.
  void Finish(rtl::TextBlock& Entries, std::string_view count) {
    Entries.DrainNow();
    Entries.DrainInto(nullptr, 0);
    Check(failed_);
    // The first two pieces are the head and the entry block, written.
    FinishDatabase(*file_, rtl::FillTemplate(template_.View(), {}, count, platform::NativeRules()), 2);
  }

  void Take(std::string_view bytes) noexcept override {
    if (failed_ != 0) return;
    failed_ = file_->Write(bytes.data(), bytes.size());
    // The temporary goes at once, and with it the disk space it took.
    if (failed_ != 0) file_.reset();
  }

 private:
  rtl::TextBlock template_;
  std::optional<platform::OutputFile> file_;
  bool templateRead_ = false;
  bool started_ = false;
  rtl::FailureCode failed_ = 0;
};

void Run() {
  io::Console& console = io::StdOut();
  const std::string ProgramFolder(rtl::DirectoryPart(platform::ProgramPath(), platform::NativeRules()));
  const std::string templatePath = ProgramFolder + kTemplateName;
  if (!FileExists(templatePath)) {
    console.WriteLine({"ERROR: file \"", kTemplateName, "\" not found in the program folder!"});
    return;
  }

  const std::vector<std::string> arguments = platform::Arguments();
  if (arguments.empty()) {
    console.WriteLine("");
    console.WriteLine(
        "USAGE: ZANTHOR.EXE <file1.htm> | <folder> [<file2.htm> | <folder> [<file3.htm> | <folder> [...]]]");
    console.WriteLine("zanthor " ZANTHOR_VERSION ", written by the zanthor developers.");
    return;
  }

  std::int32_t TotalCount = 0;
  rtl::TextBlock Entries;
  DatabaseStream stream;
  stream.Start(templatePath, Entries);
  for (const std::string& argument : arguments) ScanPath(argument, TotalCount, Entries);

  if (TotalCount <= 0 || (Entries.Empty() && Entries.Drained() == 0)) {
    console.WriteLine("Completed, nothing found.");
    return;  // a database.js begun is dropped with its temporary
  }
  const std::string count = rtl::FormatDecimal(TotalCount);
  if (stream.Started()) {
    stream.Finish(Entries, count);
  } else {
    // Read again only when it could not be read before the walk: the failure
    // then ends the run here, after the pages' lines.
    rtl::TextBlock readNow;
    const rtl::TextBlock* TemplateText = stream.TemplateText();
    if (TemplateText == nullptr) {
      readNow = ReadTemplate(templatePath);
      TemplateText = &readNow;
    }
    WriteDatabase(rtl::FillTemplate(TemplateText->View(), Entries.View(), count, platform::NativeRules()));
  }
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
