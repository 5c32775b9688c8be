// The writer of database.js: the template "_database.js" filled with the
// run's entry block and its count.
//
// It is begun before the walk, takes the entry block as the walk makes it,
// and is finished after the walk. Behind that one interface it takes one of
// two ways:
//
// - streamed: when the template's count comes after its "$DataBase$", the
//   text before the block is written before the walk, the block goes out
//   whenever it would pass kDrainLimit bytes, and the rest of the template
//   follows at the end. The block is never held whole, and its bytes are
//   touched once;
// - written at the end: otherwise, the whole file is written after the walk.
//
// Either way the template is the one that stands beside the program after
// the walk: the writer reads it again then (a streamed one is compared with
// what was read before), so that one removed or made unreadable during the
// walk fails the run, and one changed is the one filled; only a streamed
// head, which went out before the walk, stays as it was read then.
//
// The run's messages and failures are the same either way. Nothing that
// stands in the way before the walk fails the run there: a template that
// cannot be read (or needs more memory than there is), a database.js that cannot be replaced through a temporary
// (it would be rewritten in place, and lost if the run failed) or a write
// that fails leave the file to be written at the end, where the same failure
// comes up at the same point. A write that fails during the walk is kept and
// raised by Finish, after the pages' lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rtl/Failure.h"
#include "rtl/LineReader.h"
#include "rtl/SystemRules.h"
#include "rtl/TextBlock.h"

// The files the writer reads and writes: the platform's in the program
// (PlatformFiles), memory in the tests. Its calls are per file and per piece
// of text, never per byte.
class DatabaseFiles {
 public:
  class Input : public rtl::ByteSource {
   public:
    virtual ~Input() = default;
    // A failure here is one of the read.
    virtual rtl::FailureCode Close() = 0;
  };

  // A file that replaces its target whole or not at all: until Commit
  // succeeds the target stays as it was, unless it is rewritten in place.
  // Dropping it without Commit removes what was written.
  class Output {
   public:
    virtual ~Output() = default;
    // Before the first Write: makes sure the file can take `size` bytes, so
    // that a file rewritten in place is left as it was when the text cannot
    // fit (platform::OutputFile::Reserve).
    virtual rtl::FailureCode Reserve(std::uint64_t size) = 0;
    virtual rtl::FailureCode Write(const char* data, std::size_t size) = 0;
    // Closes the file and puts it in place of the target.
    virtual rtl::FailureCode Commit() = 0;
  };

  // Opens an existing file for reading; 0 and `file` set, or the failure
  // code.
  virtual rtl::FailureCode OpenInput(const std::string& path, std::unique_ptr<Input>& file) = 0;
  // Opens the file that replaces `path`, rewriting it in place where it
  // cannot be replaced through a temporary; 0 and `file` set, or the
  // failure code.
  virtual rtl::FailureCode CreateOutput(const std::string& path, std::unique_ptr<Output>& file) = 0;
  // Opens the file that replaces `path` only where that goes through a
  // temporary; otherwise nothing, with nothing made or changed.
  virtual std::unique_ptr<Output> CreateReplacement(const std::string& path) = 0;

 protected:
  ~DatabaseFiles() = default;
};

// The platform's files (platform::InputFile, platform::OutputFile).
class PlatformFiles final : public DatabaseFiles {
 public:
  rtl::FailureCode OpenInput(const std::string& path, std::unique_ptr<Input>& file) override;
  rtl::FailureCode CreateOutput(const std::string& path, std::unique_ptr<Output>& file) override;
  std::unique_ptr<Output> CreateReplacement(const std::string& path) override;
};

class DatabaseWriter final : private rtl::TextBlock::Drain {
 public:
  // The most bytes the entry block holds before they go out, when streamed.
  static constexpr std::size_t kDrainLimit = std::size_t{1} << 20;

  DatabaseWriter(DatabaseFiles& files, std::string templatePath, std::string outputPath, const rtl::SystemRules& rules);
  DatabaseWriter(const DatabaseWriter&) = delete;
  DatabaseWriter& operator=(const DatabaseWriter&) = delete;
  // A writer never finished (nothing found, or a failure on the way) leaves
  // database.js as it was: whatever was begun goes with its temporary.
  ~DatabaseWriter();

  // Before the walk: reads the template and, where it can, begins the file
  // and has `Entries` go out into it as it grows. Never fails the run on a
  // file's account; `Entries` must outlive the writer.
  void Begin(rtl::TextBlock& Entries);

  // After a walk that found something: writes database.js whole, with the
  // count, and puts it in place. A failure throws rtl::Failure: one kept
  // from the walk, or one of reading the template or writing the file now.
  void Finish(std::string_view count);

 private:
  void Take(std::string_view bytes) noexcept override;
  // Writes the text before the entry block and has the block go out as it
  // grows, where the template and the file allow it.
  void BeginStream(rtl::TextBlock& Entries);

  DatabaseFiles& files_;
  const std::string templatePath_;
  const std::string outputPath_;
  const rtl::SystemRules& rules_;
  rtl::TextBlock* entries_ = nullptr;
  // The template as it was read before the walk, while its head is streamed.
  rtl::TextBlock template_;
  // The file being streamed, from before the walk; null when written at the
  // end, or since a write into it failed.
  std::unique_ptr<DatabaseFiles::Output> streamed_;
  bool streaming_ = false;
  rtl::FailureCode failed_ = 0;
};
