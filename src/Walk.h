// The input walk.
//
// ScanPath turns one command-line argument (a page, a folder or a wild-card
// pattern) into the pages it stands for, walking folders depth first, and
// hands every page to ProcessFile, which reads it and indexes the text
// between its tags (UTypes.h) into the run's entry block. They reach the
// system through the platform layer and report on the console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/TextBlock.h"

// Walks one pattern: every page it stands for goes to ProcessFile, every
// folder is walked with all of its sub-folders, depth first.
void ScanPath(const std::string& Pattern, std::int32_t& TotalCount, rtl::TextBlock& Entries);

// Indexes one page: announces it on the console, reads it, appends its
// entries to Entries (numbered from TotalCount) and adds their number to
// TotalCount. A page that cannot be opened ends its line with "open error!".
void ProcessFile(const std::string& PagePath, std::int32_t& TotalCount, rtl::TextBlock& Entries);

// The link of a page under this platform's path rules.
std::string MakeLink(std::string_view PagePath);
