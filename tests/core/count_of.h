#pragma once
// Counting a piece of text in the logs and files the tests read back.

#include <string>

// How often piece stands in text (overlapping matches counted).
inline int CountOf(const std::string& text, const std::string& piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}
