/*
 * Trims text by copy or in place and tests paths; at the front, TrimWhitespace leaves line ends
 * that Trim would remove.
 */
#include "core/helpers.h"

#include <sys/stat.h>

#include <cstring>

namespace core {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsTrailing(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::string Trim(const std::string& text) {
  size_t begin = 0;
  while (begin < text.size() && IsTrailing(text[begin])) ++begin;
  size_t end = text.size();
  while (end > begin && IsTrailing(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

char* TrimWhitespace(char* line) {
  while (IsBlank(*line)) ++line;
  // Measured after the leading skip, so a line of blanks alone has length 0 and becomes the empty
  // string.
  size_t len = std::strlen(line);
  while (len > 0 && IsTrailing(line[len - 1])) line[--len] = '\0';
  return line;
}

bool FileExists(const char* path) {
  struct stat st;
  return path != nullptr && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace core
