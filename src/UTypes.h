// The page indexing: the scan of a page's text into entries, with the text
// test, the escaping and the link rule it uses.
//
// The unit has two halves. The scan (UTypes.cpp) works on text in memory,
// with the path rules passed in: it reaches no file and no console, and
// builds on the runtime (rtl/) alone, so the fuzz targets link it without the
// system. The walk (UTypesWalk.cpp: ScanPath, ProcessFile) turns one
// command-line argument (a page, a folder or a wild-card pattern) into the
// pages it stands for, walking folders depth first, and hands each open
// page to the scan, which reads it; it reaches the system through the platform
// layer and reports on the console.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/LineReader.h"
#include "rtl/SystemRules.h"
#include "rtl/TextBlock.h"

// The tags whose following text is never indexed, upper-case.
inline constexpr std::array<std::string_view, 2> SkipTags = {"SCRIPT", "STYLE"};

// Reads a page and scans its text as it is read, a block of BufferSize
// bytes at a time, with the entries appended to Entries numbered from
// FirstNumber; returns how many it added. Link is the text every entry
// links to; the texts are escaped under Rules (see EscapeText). The page's
// text (every line trimmed, followed by one space) is never built whole. A
// failed read throws.
std::int32_t ScanPage(rtl::ByteSource& Page, std::int32_t FirstNumber, std::string_view Link,
                      const rtl::SystemRules& Rules, rtl::TextBlock& Entries,
                      std::size_t BufferSize = rtl::LineReader::kDefaultBufferSize);

// The same scan of a page's text already made (tests and the fuzz targets).
std::int32_t ScanPageText(std::string_view PageText, std::int32_t FirstNumber, std::string_view Link,
                          const rtl::SystemRules& Rules, rtl::TextBlock& Entries);

bool IsSkipTag(std::string_view TagName);

// The text test of a trimmed segment: at least three characters, not
// beginning with "&", and at least a third of them digits, letters or
// codes 192 to 255.
bool IsIndexableText(std::string_view Text);

// The body of a JavaScript string for a segment: a double quotation mark
// becomes an apostrophe, a backslash two backslashes. Under a code page
// with double-byte characters, a backslash byte that is the second byte of
// one (as Rules step through the text) is part of that character and stays
// as it is: doubled, it would escape the byte after it, and a string that
// ends in such a character would not end.
std::string EscapeText(std::string_view Text, const rtl::SystemRules& Rules);

// The link of a page: its path with every path separator as "/". The bytes
// that a JavaScript string or a Windows file name cannot hold as they are
// (the double quotation mark, a backslash that is a name byte, control
// bytes) are percent-encoded.
std::string MakeLink(std::string_view PagePath, const rtl::SystemRules& Rules);

// Removes the bytes of code 0 to 32 from both ends.
std::string_view Trim(std::string_view Text);

// The walk.

// Walks one pattern: every page it stands for goes to ProcessFile, every
// folder is walked with all of its sub-folders, depth first.
void ScanPath(const std::string& Pattern, std::int32_t& TotalCount, rtl::TextBlock& Entries);

// Indexes one page: announces it on the console, reads it, appends its
// entries to Entries (numbered from TotalCount) and adds their number to
// TotalCount. A page that cannot be opened ends its line with "open error!".
void ProcessFile(const std::string& PagePath, std::int32_t& TotalCount, rtl::TextBlock& Entries);

// The link of a page under this platform's path rules.
std::string MakeLink(std::string_view PagePath);
