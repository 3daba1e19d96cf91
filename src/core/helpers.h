#pragma once
// Our own small generic helpers: trimming text and testing for a file.

#include <string>

namespace core {

// Removes blanks, tabs, CR and LF at both ends.
std::string Trim(const std::string& text);
// Removes leading blanks and tabs and trailing blanks, tabs, CR and LF in place; returns the
// first kept character.
char* TrimWhitespace(char* line);
// True for an existing regular file (a folder gives false).
bool FileExists(const char* path);

}  // namespace core
