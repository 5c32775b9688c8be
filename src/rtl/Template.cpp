#include "rtl/Template.h"

#include <algorithm>
#include <string>

#include "rtl/PathRules.h"

namespace rtl {

namespace {

std::string UpperCased(std::string_view text, const SystemRules& rules) {
  if (rules.upperCase == nullptr) return UpperAscii(text);
  std::string upper(text);
  rules.upperCase(upper.data(), upper.size());
  return upper;
}

}  // namespace

std::size_t FindPlaceholder(std::string_view text, std::string_view placeholder, const SystemRules& rules,
                            std::size_t from) {
  if (placeholder.empty() || text.size() < placeholder.size()) return std::string_view::npos;
  const std::string upperPlaceholder = UpperCased(placeholder, rules);
  // The text is upper-cased a window at a time, never whole: a template of
  // any size costs one window of memory. Upper-casing keeps every byte in
  // its place, so a position in the window is one in the text. Each window
  // reaches a placeholder's length less one into the next, so that every
  // occurrence lies whole in the window where it begins.
  //
  // The system's upper-casing reads a double-byte character whole, and takes
  // the byte after a lead byte for its second byte, whatever it is: a window
  // that began or ended inside a character would pair bytes that are not one,
  // and could swallow the "$" of a placeholder beside it. Each window begins
  // and ends on a character boundary.
  constexpr std::size_t kWindow = std::size_t{1} << 16;
  const std::size_t reach = kWindow + upperPlaceholder.size() - 1;
  // Character boundaries are walked forward once, in step with the search,
  // and once more in step with the windows' starts.
  std::size_t boundary = 0;
  std::size_t windowBoundary = 0;
  for (std::size_t start = from; start + upperPlaceholder.size() <= text.size(); start += kWindow) {
    std::size_t begin = start;
    std::size_t end = std::min(text.size(), start + reach);
    if (rules.isLeadByte != nullptr) {
      for (;;) {
        const std::size_t n = CharLength(rules, text, windowBoundary);
        if (windowBoundary + n > start) break;
        windowBoundary += n;
      }
      begin = windowBoundary;
      std::size_t last = begin;
      while (last < end) last += CharLength(rules, text, last);
      end = last;
    }
    const std::string window = UpperCased(text.substr(begin, end - begin), rules);
    for (std::size_t at = window.find(upperPlaceholder, start - begin); at != std::string::npos;
         at = window.find(upperPlaceholder, at + 1)) {
      const std::size_t found = begin + at;
      if (rules.isLeadByte == nullptr) return found;
      while (boundary < found) boundary += CharLength(rules, text, boundary);
      if (boundary == found) return found;
    }
  }
  return std::string_view::npos;
}

FilledTemplate FillTemplate(std::string_view templateText, std::string_view entries, std::string_view count,
                            const SystemRules& rules) {
  const std::size_t npos = std::string_view::npos;
  const std::size_t db = FindPlaceholder(templateText, kDataBasePlaceholder, rules);
  const std::size_t rcLength = kRecordCountPlaceholder.size();
  if (db == npos) {
    const std::size_t rc = FindPlaceholder(templateText, kRecordCountPlaceholder, rules);
    if (rc == npos) return {templateText, {}, {}, {}, {}};
    return {templateText.substr(0, rc), count, templateText.substr(rc + rcLength), {}, {}};
  }
  const std::string_view before = templateText.substr(0, db);
  const std::string_view after = templateText.substr(db + kDataBasePlaceholder.size());
  // An occurrence before the stretch must end before it; the search in
  // `before` alone sees only such occurrences.
  if (const std::size_t rc = FindPlaceholder(before, kRecordCountPlaceholder, rules); rc != npos) {
    return {before.substr(0, rc), count, before.substr(rc + rcLength), entries, after};
  }
  if (const std::size_t rc = FindPlaceholder(after, kRecordCountPlaceholder, rules); rc != npos) {
    return {before, entries, after.substr(0, rc), count, after.substr(rc + rcLength)};
  }
  return {before, entries, after, {}, {}};
}

std::optional<std::string_view> HeadBeforeEntries(std::string_view templateText, const SystemRules& rules) {
  const std::size_t db = FindPlaceholder(templateText, kDataBasePlaceholder, rules);
  if (db == std::string_view::npos) return std::nullopt;
  const std::string_view before = templateText.substr(0, db);
  if (FindPlaceholder(before, kRecordCountPlaceholder, rules) != std::string_view::npos) return std::nullopt;
  return before;
}

FilledTemplate TailAfterEntries(std::string_view templateText, std::string_view count, const SystemRules& rules) {
  // Such a template fills as its head, the entry block and the rest.
  const auto [head, entries, rest, countOrRest, end] = FillTemplate(templateText, {}, count, rules);
  return {rest, countOrRest, end, {}, {}};
}

}  // namespace rtl
