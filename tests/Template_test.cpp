#include "rtl/Template.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "TestRules.h"
#include "rtl/PathRules.h"

namespace {

using namespace std::string_literals;

std::string Fill(const std::string& templateText, const std::string& entries, const std::string& count,
                 const rtl::SystemRules& rules) {
  std::string out;
  for (const std::string_view piece : rtl::FillTemplate(templateText, entries, count, rules)) out += piece;
  return out;
}

struct Case {
  std::string templateText;
  std::string entries;
  std::string expected;  // with the count "6"
};

void ExpectFilled(const Case* begin, const Case* end, const rtl::SystemRules& rules) {
  for (const Case* c = begin; c != end; ++c) {
    EXPECT_EQ(Fill(c->templateText, c->entries, "6", rules), c->expected)
        << "template " << ::testing::PrintToString(c->templateText) << ", entries "
        << ::testing::PrintToString(c->entries);
  }
}

TEST(Template, Fill) {
  const Case cases[] = {
      {"var a;\r\n$DataBase$\r\nn = $RecordCount$;\r\n\r\n", "E\r\n", "var a;\r\nE\r\n\r\nn = 6;\r\n\r\n"},
      {"", "E", ""},
      {"no placeholders\r\n", "E", "no placeholders\r\n"},
      // Without "$DataBase$" only the count goes in.
      {"n = $RecordCount$;", "E", "n = 6;"},
      {"$DataBase$", "E", "E"},
      // Only the first occurrence of each is replaced.
      {"$DataBase$|$DataBase$", "E", "E|$DataBase$"},
      {"$DataBase$|$RecordCount$|$RecordCount$", "E", "E|6|$RecordCount$"},
      {"$RecordCount$|$RecordCount$", "E", "6|$RecordCount$"},
      // Letter case does not matter; the text around keeps its own.
      {"abc$database$xyz$recordcount$end", "E", "abcExyz6end"},
      {"$DATABASE$ $RECORDCOUNT$", "E", "E 6"},
      {"$dAtAbAsE$ $rEcOrDcOuNt$", "E", "E 6"},
      {"$Data Base$ $Record\r\nCount$", "E", "$Data Base$ $Record\r\nCount$"},
      {"$$DataBase$$", "E", "$E$"},
      // The count before the entry block.
      {"$RecordCount$|$DataBase$", "E", "6|E"},
      {"$RecordCount$|$DataBase$", "[$RecordCount$]", "6|[$RecordCount$]"},
      // The entry block comes from pages and is never searched: the count
      // goes into the template's own placeholder.
      {"$DataBase$|$RecordCount$", "[$RecordCount$]", "[$RecordCount$]|6"},
      {"$DataBase$|$RecordCount$", "[$recordcount$]", "[$recordcount$]|6"},
      {"$DataBase$", "[$RecordCount$]", "[$RecordCount$]"},
      {"$DataBase$|$DataBase$", "[$DataBase$]", "[$DataBase$]|$DataBase$"},
      // Nor does a placeholder form across the edges of the entry block.
      {"$Record$DataBase$t$", "Coun", "$RecordCount$"},
      // Zero bytes stop neither search.
      {"a\0$DataBase$\0$RecordCount$"s, "E", "a\0E\0006"s},
      {"$DataBase$|$RecordCount$", "K\0K"s, "K\0K|6"s},
      {"\0$RecordCount$\0"s, "E", "\0006\0"s},
      // An occurrence that overlaps the "$DataBase$" stretch does not count.
      {"$DataBase$RecordCount$", "E", "ERecordCount$"},
      {"$RecordCount$DataBase$", "E", "$RecordCountE"},
      {"$DataBase$RecordCount$ $RecordCount$", "E", "ERecordCount$ 6"},
      {"$RecordCount$DataBase$ $RecordCount$", "E", "$RecordCountE 6"},
  };
  ExpectFilled(std::begin(cases), std::end(cases), rtl::kPosixRules);
  ExpectFilled(std::begin(cases), std::end(cases), rtl::kWindowsRules);
}

TEST(Template, EmptyEntriesAndCount) {
  EXPECT_EQ(Fill("[$DataBase$][$RecordCount$]", "", "", rtl::kPosixRules), "[][]");
  EXPECT_EQ(Fill("$RecordCount$", "E", "-2147483648", rtl::kPosixRules), "-2147483648");
}

TEST(Template, DoubleByteTrailDoesNotStartAPlaceholder) {
  // After the lead byte 0x81 the "$" is the second byte of a character, so
  // no placeholder begins there; single-byte rules see one.
  struct DbcsCase {
    std::string templateText;
    std::string dbcs;
    std::string singleByte;
  };
  const DbcsCase cases[] = {
      {"\x81$DataBase$ $DataBase$", "\x81$DataBase$ [E]", "\x81[E] $DataBase$"},
      {"\x81$DataBase$", "\x81$DataBase$", "\x81[E]"},
      // Two lead bytes make one character: the "$" after them begins one.
      {"\x81\x81$DataBase$", "\x81\x81[E]", "\x81\x81[E]"},
      {"$DataBase$\x81$RecordCount$ $RecordCount$", "[E]\x81$RecordCount$ (6)", "[E]\x81(6) $RecordCount$"},
      {"\x81$RecordCount$$DataBase$", "\x81$RecordCount$[E]", "\x81(6)[E]"},
  };
  for (const DbcsCase& c : cases) {
    EXPECT_EQ(Fill(c.templateText, "[E]", "(6)", testing_rules::kDbcsWindowsRules), c.dbcs)
        << ::testing::PrintToString(c.templateText);
    EXPECT_EQ(Fill(c.templateText, "[E]", "(6)", rtl::kWindowsRules), c.singleByte)
        << ::testing::PrintToString(c.templateText);
  }
}

// A code page without letter case: upper-casing leaves every byte alone.
void NoCase(char*, std::size_t) {}

// A code page whose upper-casing also folds the Latin-1 small letters.
void LatinUpper(char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) text[i] = static_cast<char>(c - 32);
  }
}

TEST(Template, SystemUpperCasingDecidesTheMatch) {
  constexpr rtl::SystemRules noCase{"\\/:", '\\', false, nullptr, NoCase};
  EXPECT_EQ(Fill("$database$ $DataBase$", "E", "6", noCase), "$database$ E");
  EXPECT_EQ(Fill("$recordcount$ $RecordCount$", "E", "6", noCase), "$recordcount$ 6");
  EXPECT_EQ(Fill("$database$ $DataBase$", "E", "6", rtl::kWindowsRules), "E $DataBase$");

  constexpr rtl::SystemRules latin{"\\/:", '\\', false, nullptr, LatinUpper};
  // The bytes outside the replaced stretch keep their case.
  EXPECT_EQ(Fill("\xE4$database$\xE4", "[E]", "6", latin), "\xE4[E]\xE4");
}

TEST(Template, FindPlaceholder) {
  const std::size_t npos = std::string_view::npos;
  EXPECT_EQ(rtl::FindPlaceholder("ab$database$", rtl::kDataBasePlaceholder, rtl::kPosixRules), 2u);
  EXPECT_EQ(rtl::FindPlaceholder("$DataBase", rtl::kDataBasePlaceholder, rtl::kPosixRules), npos);
  EXPECT_EQ(rtl::FindPlaceholder("", rtl::kDataBasePlaceholder, rtl::kPosixRules), npos);
  EXPECT_EQ(rtl::FindPlaceholder("x$DataBase$ $DataBase$", rtl::kDataBasePlaceholder, rtl::kPosixRules, 2), 12u);
  EXPECT_EQ(rtl::FindPlaceholder("\x81\x81$DataBase$", rtl::kDataBasePlaceholder, testing_rules::kDbcsWindowsRules, 1),
            2u);
}

// A template of several windows of the search: every occurrence is found
// where it lies, whichever window it begins in or straddles, in any letter
// case, and one that begins on a double-byte character's second byte is
// passed over, as a search of the whole upper-cased text finds them.
TEST(Template, FindPlaceholderInALargeText) {
  const auto naive = [](std::string_view text, std::string_view placeholder, const rtl::SystemRules& rules,
                        std::size_t from) {
    const std::string upper = rtl::UpperAscii(text);
    for (std::size_t at = upper.find(rtl::UpperAscii(placeholder), from); at != std::string::npos;
         at = upper.find(rtl::UpperAscii(placeholder), at + 1)) {
      std::size_t boundary = 0;
      while (rules.isLeadByte != nullptr && boundary < at) {
        boundary += rules.isLeadByte(static_cast<unsigned char>(text[boundary])) ? 2u : 1u;
      }
      if (rules.isLeadByte == nullptr || boundary == at) return at;
    }
    return std::string_view::npos;
  };
  constexpr std::size_t kWindow = std::size_t{1} << 16;
  std::mt19937 random(12);
  for (const rtl::SystemRules* rules : {&rtl::kPosixRules, &testing_rules::kDbcsWindowsRules}) {
    for (const std::size_t place : {kWindow - 10, kWindow - 9, kWindow - 5, kWindow - 1, kWindow, kWindow + 1,
                                    2 * kWindow - 4, 3 * kWindow - 1}) {
      std::string text(3 * kWindow + 64, 'a');
      // Lead bytes here and there, among them one just before the place.
      for (int i = 0; i < 200; ++i) text[random() % text.size()] = '\x81';
      text[place - 1] = '\x81';
      text.replace(place, 10, "$dAtAbAsE$");
      text.replace(place + 30, 10, "$DATABASE$");
      for (const std::size_t from : {std::size_t{0}, place - 1, place, place + 1}) {
        EXPECT_EQ(rtl::FindPlaceholder(text, rtl::kDataBasePlaceholder, *rules, from),
                  naive(text, rtl::kDataBasePlaceholder, *rules, from))
            << "at " << place << " from " << from;
      }
    }
  }
}

// Upper-casing as the system does it in code page 932: a lead byte and the
// byte after it are one character, whatever that byte is (a pair that is no
// character of the code page becomes its replacement, "\x81\x45"); ASCII
// letters become capitals.
void ShiftJisUpper(char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (testing_rules::IsShiftJisLead(c) && i + 1 < length && text[i + 1] != '\0') {
      const auto second = static_cast<unsigned char>(text[++i]);
      if (second < 0x40 || second == 0x7F || second > 0xFC) text[i - 1] = '\x81', text[i] = '\x45';
    } else if (c >= 'a' && c <= 'z') {
      text[i] = static_cast<char>(c - 32);
    }
  }
}

constexpr rtl::SystemRules kShiftJis{"\\/:", '\\', false, testing_rules::IsShiftJisLead, ShiftJisUpper};

// A template larger than a window of the search, with a double-byte
// character across a window's start (its second byte, 0x9F, is also a lead
// byte) and a placeholder right after it: the placeholder is found and
// filled, wherever the character stands around the window's start.
TEST(Template, PlaceholderAfterACharacterAcrossAWindowsStart) {
  constexpr std::size_t kWindow = std::size_t{1} << 16;
  for (const std::size_t lead : {kWindow - 2, kWindow - 1, kWindow, 2 * kWindow - 1}) {
    std::string text(lead, 'a');
    text += "\x88\x9f$DataBase$ $RecordCount$";
    text += std::string(kWindow, 'b');
    EXPECT_EQ(rtl::FindPlaceholder(text, rtl::kDataBasePlaceholder, kShiftJis), lead + 2) << "lead byte at " << lead;
    const std::string filled = Fill(text, "[E]", "6", kShiftJis);
    EXPECT_EQ(filled, std::string(lead, 'a') + "\x88\x9f[E] 6" + std::string(kWindow, 'b')) << "lead byte at " << lead;
  }
}

// A lead byte with nothing after it is a character of its own: a text that
// ends in one, at a window's end or anywhere in the last window, is searched
// to its end and no further.
TEST(Template, TextEndingInALeadByte) {
  constexpr std::size_t kWindow = std::size_t{1} << 16;
  for (const std::size_t size : {kWindow - 1, kWindow, kWindow + 9, kWindow + 10, 2 * kWindow}) {
    const std::string text = std::string(size - 11, 'a') + "$database$\x88";
    EXPECT_EQ(rtl::FindPlaceholder(text, rtl::kDataBasePlaceholder, kShiftJis), size - 11) << "size " << size;
    EXPECT_EQ(rtl::FindPlaceholder(text, rtl::kRecordCountPlaceholder, kShiftJis), std::string_view::npos)
        << "size " << size;
  }
}

// The head is what can be written before the entry block is complete: the
// filled template must begin with it and then the entries, for any count.
TEST(Template, HeadBeforeEntries) {
  struct HeadCase {
    std::string templateText;
    std::optional<std::string> head;
  };
  const HeadCase cases[] = {
      {"var a;\r\n$DataBase$\r\nn = $RecordCount$;\r\n", "var a;\r\n"},
      {"$DataBase$ $RecordCount$", ""},
      {"head $database$ tail", "head "},
      // The count's place before the block is unknown until the end.
      {"n = $RecordCount$;\r\n$DataBase$\r\n", std::nullopt},
      {"$recordcount$$DataBase$", std::nullopt},
      {"$RecordCount$ $DataBase$ $RecordCount$", std::nullopt},
      // A count that begins before the block but runs into it is no count.
      {"$Record$DataBase$Count$", "$Record"},
      // Without a block to go in, nothing goes first.
      {"n = $RecordCount$;", std::nullopt},
      {"plain", std::nullopt},
      {"", std::nullopt},
  };
  for (const HeadCase& c : cases) {
    const std::optional<std::string_view> head = rtl::HeadBeforeEntries(c.templateText, rtl::kPosixRules);
    ASSERT_EQ(head.has_value(), c.head.has_value()) << ::testing::PrintToString(c.templateText);
    if (!head) continue;
    EXPECT_EQ(std::string(*head), *c.head) << ::testing::PrintToString(c.templateText);
    for (const std::string count : {"0", "6", "123456789"}) {
      const rtl::FilledTemplate pieces = rtl::FillTemplate(c.templateText, "[E]", count, rtl::kPosixRules);
      EXPECT_EQ(pieces[0], *head);
      EXPECT_EQ(pieces[1], "[E]");
      std::string streamed = std::string(*head) + "[E]";
      for (const std::string_view piece : rtl::TailAfterEntries(c.templateText, count, rtl::kPosixRules)) {
        streamed += piece;
      }
      EXPECT_EQ(streamed, Fill(c.templateText, "[E]", count, rtl::kPosixRules));
    }
  }
  // Double-byte rules: a "$" that is the second byte of a character starts
  // no placeholder, so the count below goes after the block.
  const std::optional<std::string_view> head =
      rtl::HeadBeforeEntries("\x81$RecordCount$ $DataBase$", testing_rules::kDbcsWindowsRules);
  ASSERT_TRUE(head.has_value());
  EXPECT_EQ(*head, "\x81$RecordCount$ ");
}

}  // namespace
