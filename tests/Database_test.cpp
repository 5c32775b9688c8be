#include "Database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl/PathRules.h"

namespace {

constexpr const char* kTemplatePath = "bin/_database.js";
constexpr const char* kOutputPath = "database.js";
constexpr std::string_view kOldOutput = "// from an earlier run\n";

using rtl::code::kAccessDenied;
using rtl::code::kDiskFull;

// The files of one run, in memory. A file replaced through a temporary
// changes only on Commit; one rewritten in place is overwritten from its
// start, straight through, once its new size has been made sure of, and cut
// to that size on Commit.
class MemoryFiles final : public DatabaseFiles {
 public:
  std::map<std::string, std::string> files;
  // How many opens of a file fail, with which code, before one succeeds.
  int failingOpens = 0;
  rtl::FailureCode openFailure = kAccessDenied;
  // How many opens run out of memory first.
  int opensOutOfMemory = 0;
  // False where database.js cannot be replaced through a temporary.
  bool replaceable = true;
  // The bytes an output may take; a write past them fails, as on a full
  // disk.
  std::size_t room = static_cast<std::size_t>(-1);
  rtl::FailureCode commitFailure = 0;

  int templateOpens = 0;
  int outputsOpen = 0;

  // The files of a run with `templateText` as its template and a
  // database.js left by an earlier run.
  explicit MemoryFiles(std::string_view templateText = {}) {
    files[kTemplatePath] = templateText;
    files[kOutputPath] = kOldOutput;
  }

  rtl::FailureCode OpenInput(const std::string& path, std::unique_ptr<Input>& file) override {
    ++templateOpens;
    if (opensOutOfMemory > 0) {
      --opensOutOfMemory;
      throw std::bad_alloc();
    }
    if (failingOpens > 0) {
      --failingOpens;
      return openFailure;
    }
    const auto found = files.find(path);
    if (found == files.end()) return 2;
    file = std::make_unique<MemoryInput>(found->second);
    return 0;
  }
  rtl::FailureCode CreateOutput(const std::string& path, std::unique_ptr<Output>& file) override {
    file = std::make_unique<MemoryOutput>(*this, path, !replaceable);
    return 0;
  }
  std::unique_ptr<Output> CreateReplacement(const std::string& path) override {
    if (!replaceable) return nullptr;
    return std::make_unique<MemoryOutput>(*this, path, false);
  }

 private:
  class MemoryInput final : public Input {
   public:
    explicit MemoryInput(std::string_view text) : source_(text, 7) {}
    rtl::FailureCode Read(char* buffer, std::size_t size, std::size_t& got) override {
      return source_.Read(buffer, size, got);
    }
    rtl::FailureCode Close() override { return 0; }

   private:
    rtl::MemorySource source_;
  };

  class MemoryOutput final : public Output {
   public:
    MemoryOutput(MemoryFiles& files, std::string path, bool inPlace)
        : files_(files), path_(std::move(path)), inPlace_(inPlace) {
      ++files_.outputsOpen;
    }
    ~MemoryOutput() override { --files_.outputsOpen; }
    rtl::FailureCode Reserve(std::uint64_t size) override {
      if (size > files_.room) return kDiskFull;
      reserved_ = size;
      return 0;
    }
    rtl::FailureCode Write(const char* data, std::size_t size) override {
      // In place, a byte past what was made sure of would be lost data.
      if (inPlace_ && size > reserved_ - written_.size()) return rtl::code::kWriteFault;
      if (size > files_.room - written_.size()) return kDiskFull;
      if (inPlace_) files_.files[path_].replace(written_.size(), size, data, size);
      written_.append(data, size);
      return 0;
    }
    rtl::FailureCode Commit() override {
      if (files_.commitFailure != 0) return files_.commitFailure;
      files_.files[path_] = written_;
      return 0;
    }

   private:
    MemoryFiles& files_;
    std::string path_;
    bool inPlace_;
    std::uint64_t reserved_ = 0;
    std::string written_;
  };
};

rtl::FailureCode FinishCode(DatabaseWriter& writer, std::string_view count) {
  try {
    writer.Finish(count);
  } catch (const rtl::Failure& failure) {
    EXPECT_EQ(failure.Kind(), rtl::FailureKind::InOutError);
    return failure.Code();
  }
  return 0;
}

// Replaces every "<E>" by the entries and "<N>" by the count.
std::string Expand(std::string_view pattern, std::string_view entries, std::string_view count) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    if (pattern.substr(i, 3) == "<E>") {
      out += entries;
      i += 3;
    } else if (pattern.substr(i, 3) == "<N>") {
      out += count;
      i += 3;
    } else {
      out += pattern[i++];
    }
  }
  return out;
}

// Entries of several MiB, appended as a walk would: page by page, with one
// page whose entries alone pass the drain limit.
std::vector<std::string> BigPages() {
  std::vector<std::string> pages;
  for (int page = 0; page < 40; ++page) {
    std::string text;
    const int lines = page == 20 ? 20000 : 1000;
    for (int i = 0; i < lines; ++i) {
      text += "KeyString[" + std::to_string(page) + "_" + std::to_string(i) + "] = \"some words of the page\";\r\n";
    }
    pages.push_back(std::move(text));
  }
  return pages;
}

const std::vector<std::string> kSmallPages = {"KeyString[0] = \"a $RecordCount$ b\";\r\n", "KeyString[1] = \"c\";\r\n"};

std::string Joined(const std::vector<std::string>& pages) {
  std::string all;
  for (const std::string& page : pages) all += page;
  return all;
}

// A template that is not streamed is not held through the walk: it is read
// again at the end, and the file is the same.
TEST(DatabaseWriter, TemplateNotStreamedIsReadAtTheEnd) {
  for (const bool large : {false, true}) {
    SCOPED_TRACE(large ? "large" : "small");
    const std::string filler = large ? std::string(DatabaseWriter::kDrainLimit, '/') + "\n" : "";
    MemoryFiles fs("n = $RecordCount$;\n" + filler + "$DataBase$\n");
    rtl::TextBlock Entries;
    DatabaseWriter writer(fs, kTemplatePath, kOutputPath, rtl::kPosixRules);
    writer.Begin(Entries);
    Entries.Append(kSmallPages[0]);
    EXPECT_EQ(FinishCode(writer, "1"), 0u);
    const std::string crlfFiller = large ? std::string(DatabaseWriter::kDrainLimit, '/') + "\r\n" : "";
    EXPECT_TRUE(fs.files[kOutputPath] == "n = 1;\r\n" + crlfFiller + kSmallPages[0] + "\r\n\r\n");
    EXPECT_EQ(fs.templateOpens, 2);
  }
}

// The same database.js whichever way it is written; the entries go out
// during the walk exactly when the count comes after them.
TEST(DatabaseWriter, WritesTheFilledTemplateEitherWay) {
  struct Case {
    const char* name;
    std::string_view templateText;
    std::string_view expected;  // "<E>" the entries, "<N>" the count
    bool streamed;
  };
  const Case cases[] = {
      {"CountAfter", "var a;\n$DataBase$\nn = $RecordCount$;\n", "var a;\r\n<E>\r\nn = <N>;\r\n\r\n", true},
      {"CountBefore", "n = $RecordCount$;\n$DataBase$\n", "n = <N>;\r\n<E>\r\n\r\n", false},
      {"NoCount", "$database$", "<E>\r\n\r\n", true},
      {"CountOnly", "n = $recordcount$", "n = <N>\r\n\r\n", false},
      {"NoPlaceholder", "plain\n", "plain\r\n\r\n", false},
      {"SecondPlaceholdersStay", "$DataBase$ $RecordCount$ $DataBase$ $RecordCount$",
       "<E> <N> $DataBase$ $RecordCount$\r\n\r\n", true},
      {"CrLfAndLastLineOpen", "a\r\n$DataBase$\r\nb", "a\r\n<E>\r\nb\r\n\r\n", true},
  };
  const std::vector<std::string> bigPages = BigPages();
  for (const Case& c : cases) {
    for (const std::vector<std::string>* pages : {&kSmallPages, &bigPages}) {
      SCOPED_TRACE(std::string(c.name) + (pages == &bigPages ? ", big" : ", small"));
      MemoryFiles fs(c.templateText);
      rtl::TextBlock Entries;
      DatabaseWriter writer(fs, kTemplatePath, kOutputPath, rtl::kPosixRules);

      writer.Begin(Entries);
      EXPECT_EQ(fs.outputsOpen, c.streamed ? 1 : 0);
      for (const std::string& page : *pages) {
        Entries.Append(page);
        ASSERT_LE(Entries.Size(), c.streamed ? std::max(DatabaseWriter::kDrainLimit, page.size()) : SIZE_MAX);
      }
      EXPECT_EQ(Entries.Drained() > 0, c.streamed && pages == &bigPages);
      EXPECT_EQ(fs.files[kOutputPath], kOldOutput);

      EXPECT_EQ(FinishCode(writer, "1234"), 0u);
      const std::string expected = Expand(c.expected, Joined(*pages), "1234");
      EXPECT_EQ(fs.files[kOutputPath].size(), expected.size());
      EXPECT_TRUE(fs.files[kOutputPath] == expected);
      EXPECT_EQ(fs.outputsOpen, 0);
      // Before the walk, to begin the file, and after it, as it is then.
      EXPECT_EQ(fs.templateOpens, 2);
    }
  }
}

// The template is the one beside the program when the walk is done: gone or
// unreadable since it began, it fails the run and the old file stays;
// changed, it is the one filled, whichever way the file is written, but for
// a streamed head, which went out before the walk. A streamed template is
// compared with the one read before the walk, and read again only when its
// text has changed.
TEST(DatabaseWriter, TemplateChangedDuringTheWalk) {
  constexpr const char* kCountAfter = "head\n$DataBase$\nn = $RecordCount$;\n";
  constexpr const char* kCountBefore = "n = $RecordCount$;\n$DataBase$\n";
  constexpr std::string_view kAsBefore = "head\r\n<E>\r\nn = <N>;\r\n\r\n";
  struct Case {
    const char* name;
    const char* before;
    const char* after;  // null: removed
    bool unreadable;
    rtl::FailureCode failure;
    std::string_view expected;  // "<E>" the entries, "<N>" the count
    int opens;
  };
  const Case cases[] = {
      {"StreamedTemplateRemoved", kCountAfter, nullptr, false, rtl::code::kFileNotFound, "", 2},
      {"StreamedTemplateUnreadable", kCountAfter, kCountAfter, true, kAccessDenied, "", 2},
      {"TemplateRemovedAtTheEnd", kCountBefore, nullptr, false, rtl::code::kFileNotFound, "", 2},
      {"TemplateUnreadableAtTheEnd", kCountBefore, kCountBefore, true, kAccessDenied, "", 2},
      {"StreamedUnchanged", kCountAfter, kCountAfter, false, 0, kAsBefore, 2},
      // The same text: other line ends, no last one, a Ctrl-Z after it.
      {"StreamedSameTextInCrLf", kCountAfter, "head\r\n$DataBase$\r\r\nn = $RecordCount$;", false, 0, kAsBefore, 2},
      {"StreamedSameTextBeforeACtrlZ", kCountAfter, "head\n$DataBase$\nn = $RecordCount$;\n\x1a more", false, 0,
       kAsBefore, 2},
      {"StreamedTailChanged", kCountAfter, "head\n$DataBase$\nc = $RecordCount$\n", false, 0,
       "head\r\n<E>\r\nc = <N>\r\n\r\n", 3},
      {"StreamedTailLonger", kCountAfter, "head\n$DataBase$\nn = $RecordCount$;\nx", false, 0,
       "head\r\n<E>\r\nn = <N>;\r\nx\r\n\r\n", 3},
      {"StreamedTailShorter", kCountAfter, "head\n$DataBase$\nn = $RecordCount$", false, 0,
       "head\r\n<E>\r\nn = <N>\r\n\r\n", 3},
      {"StreamedLastLineEndedByACr", kCountAfter, "head\n$DataBase$\nn = $RecordCount$;\n\r", false, 0,
       "head\r\n<E>\r\nn = <N>;\r\n\r\n\r\n", 3},
      {"StreamedHeadChanged", kCountAfter, "new\n$DataBase$\nc = $RecordCount$\n", false, 0, kAsBefore, 3},
      {"StreamedEmptyHeadTailChanged", "$DataBase$\nn = $RecordCount$;\n", "$DataBase$\nc = $RecordCount$\n", false, 0,
       "<E>\r\nc = <N>\r\n\r\n", 3},
      {"StreamedTailEmptied", kCountAfter, "head\n$DataBase$", false, 0, "head\r\n<E>\r\n\r\n", 3},
      {"StreamedPlaceholdersSwapped", kCountAfter, "n = $RecordCount$;\nhead\n$DataBase$\n", false, 0, kAsBefore, 3},
      {"StreamedTemplateEmptied", kCountAfter, "", false, 0, kAsBefore, 3},
      {"ChangedAtTheEnd", kCountBefore, "c = $RecordCount$\n$DataBase$\n", false, 0, "c = <N>\r\n<E>\r\n\r\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFiles fs(c.before);
    rtl::TextBlock Entries;
    {
      DatabaseWriter writer(fs, kTemplatePath, kOutputPath, rtl::kPosixRules);
      writer.Begin(Entries);
      for (const std::string& page : kSmallPages) Entries.Append(page);
      if (c.after == nullptr) {
        fs.files.erase(kTemplatePath);
      } else {
        fs.files[kTemplatePath] = c.after;
      }
      if (c.unreadable) fs.failingOpens = 1;
      EXPECT_EQ(FinishCode(writer, "2"), c.failure);
    }
    EXPECT_EQ(fs.outputsOpen, 0);
    EXPECT_EQ(fs.files[kOutputPath],
              c.failure != 0 ? std::string(kOldOutput) : Expand(c.expected, Joined(kSmallPages), "2"));
    EXPECT_EQ(fs.templateOpens, c.opens);
  }
}

// What stands in the way of writing during the walk, and a run that ends
// without Finish (nothing found, or a failure on the way): the outcome is
// that of a file written at the end, and the old file stays unless a new
// one is put in place whole.
TEST(DatabaseWriter, FallsBackAndFailsAsAtTheEnd) {
  constexpr std::string_view kCountAfter = "head\n$DataBase$\nn = $RecordCount$;\n";
  constexpr std::string_view kCountBefore = "n = $RecordCount$;\n$DataBase$\n";
  struct Case {
    const char* name;
    std::string_view templateText;
    void (*setUp)(MemoryFiles&);
    int openDuringWalk;        // outputs open after the walk, before Finish
    bool finish;               // false: the writer is dropped unfinished
    rtl::FailureCode failure;  // of Finish
  };
  const Case cases[] = {
      {"Streamed", kCountAfter, [](MemoryFiles&) {}, 1, true, 0},
      {"TemplateUnreadableBeforeTheWalk", kCountAfter, [](MemoryFiles& fs) { fs.failingOpens = 1; }, 0, true, 0},
      // Reading early is given up for want of memory; the end reads again.
      {"NoMemoryForTheTemplateBeforeTheWalk", kCountAfter, [](MemoryFiles& fs) { fs.opensOutOfMemory = 1; }, 0, true,
       0},
      {"TemplateUnreadableThroughout", kCountAfter, [](MemoryFiles& fs) { fs.failingOpens = 2; }, 0, true,
       kAccessDenied},
      {"NoTemporary", kCountAfter, [](MemoryFiles& fs) { fs.replaceable = false; }, 0, true, 0},
      {"CountBeforeEntries", kCountBefore, [](MemoryFiles&) {}, 0, true, 0},
      // The first write, of the head, fails: the end meets the same failure.
      {"HeadDoesNotFit", kCountAfter, [](MemoryFiles& fs) { fs.room = 3; }, 0, true, kDiskFull},
      // The temporary goes at once, the walk goes on, the failure comes last.
      {"WriteFailsDuringTheWalk", kCountAfter, [](MemoryFiles& fs) { fs.room = 3 << 19; }, 0, true, kDiskFull},
      {"CommitFails", kCountAfter, [](MemoryFiles& fs) { fs.commitFailure = kAccessDenied; }, 1, true, kAccessDenied},
      {"CommitFailsAtTheEnd", kCountBefore, [](MemoryFiles& fs) { fs.commitFailure = kAccessDenied; }, 0, true,
       kAccessDenied},
      {"NothingFoundStreamed", kCountAfter, [](MemoryFiles&) {}, 1, false, 0},
      {"NothingFoundAtTheEnd", kCountBefore, [](MemoryFiles&) {}, 0, false, 0},
      // Never opened before the walk, so never emptied by a run that fails.
      {"NothingFoundInPlace", kCountAfter, [](MemoryFiles& fs) { fs.replaceable = false; }, 0, false, 0},
      // Rewritten in place, a text that cannot fit fails before the old
      // file is touched.
      {"InPlaceDoesNotFit", kCountAfter,
       [](MemoryFiles& fs) {
         fs.replaceable = false;
         fs.room = 3 << 19;
       },
       0, true, kDiskFull},
      {"TemplateUnreadableInPlace", kCountAfter,
       [](MemoryFiles& fs) {
         fs.replaceable = false;
         fs.failingOpens = 2;
       },
       0, true, kAccessDenied},
  };
  const std::vector<std::string> pages = BigPages();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFiles fs(c.templateText);
    c.setUp(fs);
    rtl::TextBlock Entries;
    std::optional<DatabaseWriter> writer(std::in_place, fs, kTemplatePath, kOutputPath, rtl::kPosixRules);

    writer->Begin(Entries);
    for (const std::string& page : pages) Entries.Append(page);
    EXPECT_EQ(fs.outputsOpen, c.openDuringWalk);
    EXPECT_EQ(fs.files[kOutputPath], kOldOutput);

    if (c.finish) {
      EXPECT_EQ(FinishCode(*writer, "7"), c.failure);
    }
    writer.reset();
    EXPECT_EQ(fs.outputsOpen, 0);
    if (c.finish && c.failure == 0) {
      const std::string expected =
          Expand(c.templateText == kCountAfter ? "head\r\n<E>\r\nn = <N>;\r\n\r\n" : "n = <N>;\r\n<E>\r\n\r\n",
                 Joined(pages), "7");
      EXPECT_TRUE(fs.files[kOutputPath] == expected);
    } else {
      EXPECT_EQ(fs.files[kOutputPath], kOldOutput);
    }
    EXPECT_EQ(fs.files.size(), 2u);
    // An unfinished writer lets go of the block: it no longer drains.
    const std::uint64_t drained = Entries.Drained();
    Entries.Append(pages[20]);
    Entries.Append(pages[20]);
    EXPECT_EQ(Entries.Drained(), drained);
  }
}

}  // namespace
