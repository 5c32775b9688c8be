// The page indexing: the scan of a page's text into entries, with the text
// test, the escaping and the link rule it uses.
//
// All of it works on text in memory, with the path rules passed in: it
// reaches no file and no console, and builds on the runtime (rtl/) alone.
// The walk that finds the pages and reads them (ScanPath, ProcessFile) is in
// Walk.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/SystemRules.h"
#include "rtl/TextBlock.h"

// The tags whose following text is never indexed, upper-case.
inline constexpr std::array<std::string_view, 2> SkipTags = {"SCRIPT", "STYLE"};

// The scan of a page's text, with the entries appended to Entries numbered
// from FirstNumber; returns how many it added. Link is the text every entry
// links to.
std::int32_t ScanPageText(std::string_view PageText, std::int32_t FirstNumber, std::string_view Link,
                          rtl::TextBlock& Entries);

bool IsSkipTag(std::string_view TagName);

// The text test of a trimmed segment: at least three characters, not
// beginning with "&", and at least a third of them digits, letters or
// codes 192 to 255.
bool IsIndexableText(std::string_view Text);

// The body of a JavaScript string for a segment: a double quotation mark
// becomes an apostrophe, a backslash two backslashes.
std::string EscapeText(std::string_view Text);

// The link of a page: its path with every path separator as "/". The bytes
// that a JavaScript string or a Windows file name cannot hold as they are
// (the double quotation mark, a backslash that is a name byte, control
// bytes) are percent-encoded.
std::string MakeLink(std::string_view PagePath, const rtl::SystemRules& Rules);

// Removes the bytes of code 0 to 32 from both ends.
std::string_view Trim(std::string_view Text);
