#include "Database.h"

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
  try {
    template_ = ReadTemplate(files_, templatePath_);
    templateRead_ = true;
  } catch (const rtl::Failure&) {
    return;  // read again at the end, where its failure ends the run
  }
  const std::optional<std::string_view> head = rtl::HeadBeforeEntries(template_.View(), rules_);
  if (!head) return;
  streamed_ = files_.CreateReplacement(outputPath_);
  if (streamed_ == nullptr) return;
  if (streamed_->Write(head->data(), head->size()) != 0) {
    streamed_.reset();
    return;
  }
  streaming_ = true;
  Entries.DrainInto(this, kDrainLimit);
}

void DatabaseWriter::Take(std::string_view bytes) noexcept {
  if (failed_ != 0) return;
  failed_ = streamed_->Write(bytes.data(), bytes.size());
  // The temporary goes at once, and with it the disk space it took.
  if (failed_ != 0) streamed_.reset();
}

const rtl::TextBlock& DatabaseWriter::TemplateText() {
  if (!templateRead_) {
    template_ = ReadTemplate(files_, templatePath_);
    templateRead_ = true;
  }
  return template_;
}

void DatabaseWriter::Finish(std::string_view count) {
  if (streaming_) {
    entries_->DrainNow();
    entries_->DrainInto(nullptr, 0);
    streaming_ = false;
    Check(failed_);
    const std::unique_ptr<DatabaseFiles::Output> file = std::move(streamed_);
    // The head and the entry block went out during the walk.
    WriteEnd(*file, rtl::TailAfterEntries(template_.View(), count, rules_));
    return;
  }
  // The whole text is known before the file is opened.
  const rtl::FilledTemplate pieces = rtl::FillTemplate(TemplateText().View(), entries_->View(), count, rules_);
  std::unique_ptr<DatabaseFiles::Output> file;
  Check(files_.CreateOutput(outputPath_, file));
  WriteEnd(*file, pieces);
}
