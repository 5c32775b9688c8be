#include "Database.h"

#include <new>
#include <optional>
#include <span>
#include <utility>

#include "platform/platform.h"
#include "rtl/Template.h"

namespace {

void Check(rtl::FailureCode code) {
  if (code != 0) rtl::RaiseInOutError(code);
}

// Writes the pieces and the final line end, and puts the file in place.
void WriteEnd(DatabaseFiles::Output& file, std::span<const std::string_view> pieces) {
  for (const std::string_view piece : pieces) Check(file.Write(piece.data(), piece.size()));
  Check(file.Write("\r\n", 2));
  Check(file.Commit());
}

// The template's text as the writer fills it: its lines, each ended by CR
// LF (see LineReader for what a line is).
rtl::TextBlock ReadTemplate(DatabaseFiles& files, const std::string& path) {
  rtl::TextBlock text;
  std::unique_ptr<DatabaseFiles::Input> file;
  Check(files.OpenInput(path, file));
  rtl::LineReader reader(*file);
  while (!reader.AtEnd()) {
    reader.AppendLine(text, false);
    text.Append("\r\n");
  }
  Check(file->Close());
  return text;
}

// Compares the bytes of a template, as rtl::StreamUntilEnd hands them over,
// with a template's text as ReadTemplate makes it, without holding them.
class TemplateComparison {
 public:
  explicit TemplateComparison(std::string_view text) : text_(text) {}

  void Text(const char* p, std::size_t n) {
    for (const char* const end = p + n; p < end && same_;) {
      if (*p == '\r') {
        lineOpen_ = true;
        ++p;
      } else if (*p == '\n') {
        Expect("\r\n");
        lineOpen_ = false;
        ++p;
      } else {
        const char* const stop = StopIn(p, end);
        Expect(std::string_view(p, static_cast<std::size_t>(stop - p)));
        lineOpen_ = true;
        p = stop;
      }
    }
  }

  // Whether the whole text was met, the last line's end included.
  bool Same() {
    if (lineOpen_) Expect("\r\n");
    return same_ && at_ == text_.size();
  }

 private:
  static const char* StopIn(const char* p, const char* end) {
    while (p < end && *p != '\r' && *p != '\n') ++p;
    return p;
  }

  void Expect(std::string_view bytes) {
    same_ = same_ && text_.substr(at_, bytes.size()) == bytes;
    at_ += bytes.size();
  }

  std::string_view text_;
  std::size_t at_ = 0;
  bool lineOpen_ = false;  // bytes read since the last line end
  bool same_ = true;
};

// Whether the template still reads as `text`. A failure to open or read it
// throws, as ReadTemplate's.
bool TemplateReadsAs(DatabaseFiles& files, const std::string& path, std::string_view text) {
  std::unique_ptr<DatabaseFiles::Input> file;
  Check(files.OpenInput(path, file));
  TemplateComparison comparison(text);
  rtl::StreamUntilEnd(*file, comparison);
  Check(file->Close());
  return comparison.Same();
}

class PlatformInput final : public DatabaseFiles::Input {
 public:
  rtl::FailureCode Open(const std::string& path) { return file_.Open(path); }
  rtl::FailureCode Read(char* buffer, std::size_t size, std::size_t& got) override {
    return file_.Read(buffer, size, got);
  }
  rtl::FailureCode Close() override { return file_.Close(); }

 private:
  platform::InputFile file_;
};

class PlatformOutput final : public DatabaseFiles::Output {
 public:
  platform::OutputFile& File() { return file_; }
  rtl::FailureCode Reserve(std::uint64_t size) override { return file_.Reserve(size); }
  rtl::FailureCode Write(const char* data, std::size_t size) override { return file_.Write(data, size); }
  rtl::FailureCode Commit() override { return file_.Commit(); }

 private:
  platform::OutputFile file_;
};

}  // namespace

rtl::FailureCode PlatformFiles::OpenInput(const std::string& path, std::unique_ptr<Input>& file) {
  auto input = std::make_unique<PlatformInput>();
  if (const rtl::FailureCode code = input->Open(path)) return code;
  file = std::move(input);
  return 0;
}

rtl::FailureCode PlatformFiles::CreateOutput(const std::string& path, std::unique_ptr<Output>& file) {
  auto output = std::make_unique<PlatformOutput>();
  if (const rtl::FailureCode code = output->File().Create(path)) return code;
  file = std::move(output);
  return 0;
}

std::unique_ptr<DatabaseFiles::Output> PlatformFiles::CreateReplacement(const std::string& path) {
  auto output = std::make_unique<PlatformOutput>();
  if (!output->File().CreateReplacement(path)) return nullptr;
  return output;
}

DatabaseWriter::DatabaseWriter(DatabaseFiles& files, std::string templatePath, std::string outputPath,
                               const rtl::SystemRules& rules)
    : files_(files), templatePath_(std::move(templatePath)), outputPath_(std::move(outputPath)), rules_(rules) {}

DatabaseWriter::~DatabaseWriter() {
  if (streaming_) entries_->DrainInto(nullptr, 0);
}

void DatabaseWriter::Begin(rtl::TextBlock& Entries) {
  entries_ = &Entries;
  // Reading the template now is an optimisation, which must never change
  // the run's outcome: a failure to read it, or the memory it needs, leaves
  // the file to be written at the end, where the same failure ends the run
  // after the pages' lines (or, when nothing is found, never comes up).
  try {
    template_ = ReadTemplate(files_, templatePath_);
    BeginStream(Entries);
  } catch (const rtl::Failure&) {
  } catch (const std::bad_alloc&) {
  }
  if (streaming_) return;
  streamed_.reset();
  // Not streamed, the template would only take memory that the pages may
  // need: it is read at the end.
  template_ = rtl::TextBlock();
}

void DatabaseWriter::BeginStream(rtl::TextBlock& Entries) {
  const std::optional<std::string_view> head = rtl::HeadBeforeEntries(template_.View(), rules_);
  if (!head) return;
  streamed_ = files_.CreateReplacement(outputPath_);
  if (streamed_ == nullptr || streamed_->Write(head->data(), head->size()) != 0) return;
  streaming_ = true;
  Entries.DrainInto(this, kDrainLimit);
}

void DatabaseWriter::Take(std::string_view bytes) noexcept {
  if (failed_ != 0) return;
  failed_ = streamed_->Write(bytes.data(), bytes.size());
  // The temporary goes at once, and with it the disk space it took.
  if (failed_ != 0) streamed_.reset();
}

void DatabaseWriter::Finish(std::string_view count) {
  // The template is the one that stands beside the program when the pages
  // are done: one that has gone or cannot be read since the walk began
  // fails the run here, before anything is put in place, and one that has
  // changed is the one filled.
  if (streaming_) {
    // Compared with the one read before the walk rather than read again,
    // so that a large template is not held twice.
    rtl::TextBlock templateNow;
    if (!TemplateReadsAs(files_, templatePath_, template_.View())) templateNow = ReadTemplate(files_, templatePath_);
    entries_->DrainNow();
    entries_->DrainInto(nullptr, 0);
    streaming_ = false;
    Check(failed_);
    const std::unique_ptr<DatabaseFiles::Output> file = std::move(streamed_);
    // The head and the entry block went out during the walk. A template
    // changed since then fills the rest, where the head it has is the one
    // written; a changed head cannot be written again, for the entry block
    // is no longer held, and the template as it was then fills it all.
    const std::optional<std::string_view> headNow = rtl::HeadBeforeEntries(templateNow.View(), rules_);
    const bool changedTail = headNow && headNow == rtl::HeadBeforeEntries(template_.View(), rules_);
    WriteEnd(*file, rtl::TailAfterEntries(changedTail ? templateNow.View() : template_.View(), count, rules_));
    return;
  }
  const rtl::TextBlock templateNow = ReadTemplate(files_, templatePath_);
  // The whole text is known before the file is opened, and its size made
  // sure of before a byte is written.
  const rtl::FilledTemplate pieces = rtl::FillTemplate(templateNow.View(), entries_->View(), count, rules_);
  std::uint64_t size = 2;  // the final line end
  for (const std::string_view piece : pieces) size += piece.size();
  std::unique_ptr<DatabaseFiles::Output> file;
  Check(files_.CreateOutput(outputPath_, file));
  Check(file->Reserve(size));
  WriteEnd(*file, pieces);
}
