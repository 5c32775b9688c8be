// What the scan takes from a page's bytes: one page per case, the texts
// of its entries in order; and pages that are no text at all, indexed
// without harm.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "Harness.h"

namespace e2e {
namespace {

using e2e::PrintTo;

struct ScanCase {
  const char* name;
  std::string page;
  std::vector<std::string> entries;  // as they stand in database.js
};

class PageScan : public testing::TestWithParam<ScanCase> {};

TEST_P(PageScan, GivesTheseEntries) {
  const ScanCase& c = GetParam();
  Sandbox box;
  box.Write("p.htm", c.page);

  const RunResult run = box.Run({"p.htm"});

  EXPECT_EQ(run.status, 0);
  const int count = static_cast<int>(c.entries.size());
  std::string entries;
  for (int i = 0; i < count; ++i) entries += Entry(i, c.entries[static_cast<std::size_t>(i)], "p.htm");
  if (count == 0) {
    EXPECT_EQ(run.out, PageLine("p.htm", 0) + std::string(kNothingFound));
    EXPECT_FALSE(box.Exists("database.js"));
  } else {
    EXPECT_EQ(run.out, PageLine("p.htm", count) + TotalLine(count));
    EXPECT_EQ(box.Read("database.js"), DefaultOutput(entries, count));
  }
}

const std::string kLongLine(200, 'w');

INSTANTIATE_TEST_SUITE_P(
    Cases, PageScan,
    testing::Values(
        ScanCase{"EmptyPage", "", {}}, ScanCase{"OnlyALineEnd", "\r\n", {}},
        ScanCase{"NoTagAtAll", "Plenty of text\nbut not one tag\n", {}},
        ScanCase{"TextBeforeTheFirstTag", "Before the tag <p>After the tag", {"After the tag"}},
        ScanCase{"TagAtTheVeryStart", "<p>Starts here</p>", {"Starts here"}},
        ScanCase{"LessThanAtTheEnd", "<p>Last words<", {"Last words"}},
        ScanCase{"LessThanAloneAtTheEnd", "Some text <", {}},
        ScanCase{"TagWithoutClosingBracket", "<p>Kept text</p><a href=\"x\" Lost text here", {"Kept text"}},
        ScanCase{"SegmentsBetweenTags", "<p>One text<br>Two text</p>", {"One text", "Two text"}},
        ScanCase{"InnerSpacesStay", "<p>a   b\t\tc</p>", {"a   b\t\tc"}},
        ScanCase{"EndsTrimmed", "<p> \t\x01 Trimmed text \x1f\t </p>", {"Trimmed text"}},
        // Tag names and the skip tags.
        ScanCase{"Script", "<script>var secret = 1;</script>After the script", {"After the script"}},
        ScanCase{"StyleInAnyCase", "<StYlE>p { color: red }</style>Styled text", {"Styled text"}},
        ScanCase{"SeparatorsAroundTheName", "< \b\bscript\b>hidden text</ script >Shown text", {"Shown text"}},
        ScanCase{"LineEndBeforeTheName", "<\r\nscript >hidden text</script>", {}},
        ScanCase{"LineBreakAfterTheName", "<script\ntype=x>hidden text</script>", {}},
        ScanCase{"TabAfterTheName", "<script\ttype=x>var shown = 10;</script>", {"var shown = 10;"}},
        ScanCase{"SlashAfterTheName", "<script/>Shown after slash", {"Shown after slash"}},
        ScanCase{"SecondTagDecides", "<script><p>Shown text</p><p> <style> Hidden text", {"Shown text"}},
        ScanCase{
            "EmptyTagName", "<script><>After empty tag<  >After blank tag", {"After empty tag", "After blank tag"}},
        ScanCase{"LessThanInsideAScript", "<script>if (a <b> 0) alert('big');</script>", {"0) alert('big');"}},
        ScanCase{"LessThanInRunningText", "<p>Cats < dogs said Tom</p><p>Next one</p>", {"Cats", "Next one"}},
        ScanCase{"Comment", "<p>Start<!-- a <b>bold</b> comment -->End text", {"Start", "bold", "comment -->End text"}},
        ScanCase{"CommentJoinedToItsWord", "<!--script-->Not skipped", {"Not skipped"}},
        ScanCase{"GreaterThanInAQuotedValue", "<a title=\"x > y\" href=\"z\">Link</a>", {"y' href='z'>Link"}},
        ScanCase{"GreaterThanInText", "<p>a > b holds</p>", {"a > b holds"}},
        // The text test.
        ScanCase{"TwoCharacters", "<p>ab</p><p>abc</p>", {"abc"}},
        ScanCase{"AmpersandFirst", "<p>&nbsp;Hello there</p><p>Fish &amp; chips</p>", {"Fish &amp; chips"}},
        ScanCase{"RatioNineWithOne", "<p>1........</p><p>12.......</p><p>123......</p>", {"123......"}},
        ScanCase{"RatioFiveWithOne", "<p>a....</p><p>.....</p>", {"a...."}},
        ScanCase{"RatioSixWithOne", "<p>a.....</p><p>ab....</p>", {"ab...."}},
        ScanCase{"HighCodes",
                 "<p>\x80\xbf\xa0</p><p>\xc0\x80\x80</p><p>\xbf\xbf\xbf</p><p>\xff\x80\x80</p>",
                 {"\xc0\x80\x80", "\xff\x80\x80"}},
        ScanCase{"DigitsAndLettersCount", "<p>9..</p><p>Z..</p><p>z..</p><p>@[`{</p>", {"9..", "Z..", "z.."}},
        ScanCase{"BlankSegment", "<p> \t\x01\x02 </p>", {}},
        // Lines.
        ScanCase{"LinesJoinWithOneSpace", "<p>Hello\nworld</p>", {"Hello world"}},
        ScanCase{"EmptyLineGivesTwoSpaces", "<p>Hello\n\nworld</p>", {"Hello  world"}},
        ScanCase{"BlankLineGivesTwoSpaces", "<p>Hello\n \t \nworld</p>", {"Hello  world"}},
        ScanCase{"IndentationGoes", "<p>\n    indented\n\t\tline\n</p>", {"indented line"}},
        ScanCase{"CrLfEndsALine", "<p>Hello\r\nworld\r\n</p>", {"Hello world"}},
        ScanCase{"LoneCrIsDropped", "<p>ab\rcd</p>\r<p>ef\r\r\ngh</p>", {"abcd", "ef gh"}},
        ScanCase{"TagAcrossLines", "<p\nclass=x>Broken tag", {"Broken tag"}},
        ScanCase{"LastLineWithoutLineEnd", "<p>one</p>\n<p>two", {"one", "two"}},
        ScanCase{"CtrlZAtALineStartEndsThePage",
                 "<p>First line</p>\n\x1a<p>Never seen</p>\n<p>Nor this</p>\n",
                 {"First line"}},
        ScanCase{"CtrlZAfterIndentationStays",
                 "<p>First line</p>\n  \x1a<p>Seen after all</p>\n",
                 {"First line", "Seen after all"}},
        ScanCase{"CtrlZInsideALineStays",
                 "<p>Before\x1a"
                 "after</p>",
                 {"Before\x1a"
                  "after"}},
        // A Ctrl-Z on a 128-byte boundary inside a line is no different.
        ScanCase{"CtrlZAtOffset128",
                 "<p>" + std::string(125, 'x') +
                     "\x1a"
                     "tail</p>",
                 {std::string(125, 'x') + "\x1a"
                                          "tail"}},
        ScanCase{"ZeroBytesStay", std::string("<p>ab\0cd</p>", 12), {std::string("ab\0cd", 5)}},
        // Two bytes per character: the segment is "\0W\0i\0d\0e\0" up to
        // the next "<", with the zeros at both ends trimmed.
        ScanCase{"TwoBytesPerCharacter",
                 std::string("<\0p\0>\0W\0i\0d\0e\0<\0/\0p\0>\0", 22),
                 {std::string("W\0i\0d\0e", 7)}},
        ScanCase{"LongLines", "<p>" + kLongLine + "\n" + kLongLine + "</p>", {kLongLine + " " + kLongLine}},
        // Escaping.
        ScanCase{
            "QuoteAndBackslash", "<p>Say \"hi\" to C:\\dir\\ and 'you'</p>", {"Say 'hi' to C:\\\\dir\\\\ and 'you'"}},
        ScanCase{"CharacterReferenceLaterStays", "<p>Tom &amp; Jerry &#34;</p>", {"Tom &amp; Jerry &#34;"}}),
    CaseName());

// Entries are numbered on from the pages before, across a page that gives
// none and one that cannot be found.
TEST(PageScan, NumbersRunOnAcrossPages) {
  Sandbox box;
  box.Write("a.htm", "<p>Zero entry</p><p>One entry</p><p>Two entry</p>");
  box.Write("b.htm", "<p>no</p>");
  box.Write("c.htm", "<p>Three entry</p>");
  const RunResult run = box.Run({"a.htm", "b.htm", "gone.htm", "c.htm"});
  EXPECT_EQ(run.out, PageLine("a.htm", 3) + PageLine("b.htm", 0) + PageLine("c.htm", 1) + TotalLine(4));
  EXPECT_EQ(box.Read("database.js"),
            DefaultOutput(Entry(0, "Zero entry", "a.htm") + Entry(1, "One entry", "a.htm") +
                              Entry(2, "Two entry", "a.htm") + Entry(3, "Three entry", "c.htm"),
                          4));
}

// Pages that are no text, or text of a size or shape that no site means:
// each is indexed without harm, and the output loads in node. Where the
// entries are known in advance, they are checked byte for byte.
struct HostilePageCase {
  const char* name;
  std::string (*make)(std::string& entries, int& count);  // count -1: not known in advance
};

std::string OneLongLine(std::string& entries, int& count) {
  std::string page;
  count = 100000;
  for (int i = 0; i < count; ++i) {
    const std::string text = "item " + std::to_string(i);
    page += "<li>" + text + "</li>";
    entries += Entry(i, text, "page.htm");
  }
  return page;
}

std::string OnlyLessThan(std::string&, int& count) {
  count = 0;
  return std::string(1 << 20, '<');
}

std::string ManyUnclosedTags(std::string&, int& count) {
  count = 0;
  std::string page = "<p";
  for (int i = 0; i < 50000; ++i) page += " <b attr=\"x";
  return page;
}

std::string ZeroBytes(std::string& entries, int& count) {
  using namespace std::string_literals;
  count = 2;
  entries += Entry(0, "a\0b\0c"s, "page.htm") + Entry(1, "ok\0text"s, "page.htm");
  return "\0\0<p>\0a\0b\0c\0</p>\0\0\n<p>\0\0\0</p>\0<p>\0ok\0text</p>\0"s;
}

std::string TwoBytesPerCharacter(std::string& entries, int& count) {
  using namespace std::string_literals;
  count = 1;
  entries += Entry(0, "H\0e\0l\0l\0o\0 \0w\0o\0r\0l\0d"s, "page.htm");
  std::string page = "\xff\xfe";
  for (char c : std::string("<p>Hello world</p>\r\n")) {
    page += c;
    page += '\0';
  }
  return page;
}

std::string RandomBytes(std::string&, int& count) {
  count = -1;
  std::mt19937 random(20261211);
  std::string page(1 << 20, '\0');
  for (char& c : page) c = static_cast<char>(random() & 255);
  return page;
}

class HostilePage : public testing::TestWithParam<HostilePageCase> {};

TEST_P(HostilePage, IsIndexedWithoutHarmAndTheOutputLoads) {
  std::string entries;
  int count = -1;
  Sandbox box;
  box.Write("page.htm", GetParam().make(entries, count));
  // One entry of another page, so that there is always an output to load.
  box.Write("z.htm", "<p>Last page</p>\n");

  const RunResult run = box.Run({"page.htm", "z.htm"});

  ASSERT_EQ(run.signal, 0);
  ASSERT_EQ(run.status, 0);
  const long total = ReportedTotal(run.out);
  if (count >= 0) {
    EXPECT_EQ(run.out, PageLine("page.htm", count) + PageLine("z.htm", 1) + TotalLine(count + 1));
    EXPECT_EQ(box.Read("database.js"), DefaultOutput(entries + Entry(count, "Last page", "z.htm"), count + 1));
  }
  const Loaded loaded = LoadInNode(box);
  ASSERT_TRUE(loaded.ok) << loaded.error;
  EXPECT_EQ(loaded.recordCount, total);
  EXPECT_EQ(static_cast<long>(loaded.entries.size()), total);
  ASSERT_FALSE(loaded.entries.empty());
  EXPECT_EQ(loaded.entries.back(), std::make_pair(std::string("Last page"), std::string("z.htm")));
}

INSTANTIATE_TEST_SUITE_P(Cases, HostilePage,
                         testing::Values(HostilePageCase{"OneLongLine", OneLongLine},
                                         HostilePageCase{"OnlyLessThan", OnlyLessThan},
                                         HostilePageCase{"ManyUnclosedTags", ManyUnclosedTags},
                                         HostilePageCase{"ZeroBytes", ZeroBytes},
                                         HostilePageCase{"TwoBytesPerCharacter", TwoBytesPerCharacter},
                                         HostilePageCase{"RandomBytes", RandomBytes}),
                         CaseName());

// --- the locale's character set --------------------------------------------

// The Linux program takes its locale's character set for the code page. In
// GBK, 0x81 0x5C is one character, whose second byte is a backslash:
// under a GBK locale that byte is kept, in the text and in the link, as
// the Windows program keeps it under a double-byte code page; under any
// other locale it is a backslash of its own, doubled in the text and
// written %5C in the link. A backslash of its own is doubled under both.
struct LocaleCase {
  const char* name;
  std::vector<std::string> environment;  // LOCPATH is added
  bool doubleByte;
};

class CharsetOfTheLocale : public testing::TestWithParam<LocaleCase> {};

TEST_P(CharsetOfTheLocale, DecidesWhatABackslashByteIs) {
  const LocaleCase& c = GetParam();
  E2E_NEEDS(Need::LinuxProgram, "the locales of Linux");
  Sandbox box;
  // The locale is made for the case alone, so that the test needs no root.
  const std::string locales = (box.Root() / "locales").string();
  const bool made = std::system(("mkdir -p '" + locales + "' && localedef -i zh_CN -f GBK '" + locales +
                                 "/zh_CN.GBK' >/dev/null 2>&1")
                                    .c_str()) == 0;
  E2E_NEEDS(made, "localedef cannot make zh_CN.GBK here (Debian's package locales has its sources)");
  const std::string page = "d\x81\\.htm";
  box.Write(page, "<p>x \x81\\ y \\ z</p>\n");
  RunOptions options;
  options.environment = c.environment;
  options.environment.push_back("LOCPATH=" + locales);

  const RunResult run = box.Run({page}, options);

  EXPECT_EQ(run.status, 0) << run.out;
  const std::string entry =
      c.doubleByte ? Entry(0, "x \x81\\ y \\\\ z", "d\x81\\.htm") : Entry(0, "x \x81\\\\ y \\\\ z", "d\x81%5C.htm");
  EXPECT_EQ(box.Read("database.js"), DefaultOutput(entry, 1));
}

INSTANTIATE_TEST_SUITE_P(Cases, CharsetOfTheLocale,
                         testing::Values(LocaleCase{"Posix", {"LC_ALL=C"}, false},
                                         LocaleCase{"Utf8", {"LC_ALL=C.UTF-8"}, false},
                                         LocaleCase{"Gbk", {"LC_ALL=zh_CN.GBK"}, true},
                                         LocaleCase{"GbkByLang", {"LC_ALL=", "LC_CTYPE=", "LANG=zh_CN.GBK"}, true},
                                         LocaleCase{"NotInstalled", {"LC_ALL=zh_TW.BIG5"}, false}),
                         CaseName());

}  // namespace
}  // namespace e2e
