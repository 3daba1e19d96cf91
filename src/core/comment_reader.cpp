#include "core/comment_reader.h"

#include "core/decimal_number.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

bool IsSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The characters that end a quoted string: the closing quote, a line end or the end of the
// text.
bool EndsQuoted(char c) {
  return c == '"' || c == '\n' || c == '\r' || c == '\0';
}

// Parses an integer with the C library's base rules; false when no digit is at p.
bool ParseInteger(const char*& p, long long& value, bool& overflow) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(p, &end, 0);
  if (end == p) return false;
  overflow = errno == ERANGE || value > std::numeric_limits<int32_t>::max() ||
             value < std::numeric_limits<int32_t>::min();
  p = end;
  return true;
}

}  // namespace

bool CommentReader::SkipToToken() {
  for (;;) {
    SkipWhitespace();
    char c = *cursor_;
    if (c != '#' && c != '\n' && c != '\0') return true;
    if (!NextLine()) return false;
  }
}

void CommentReader::SkipWhitespace() {
  // Stops at the line's end, so that crossing it always goes through NextLine (which counts).
  while (*cursor_ != '\0' && *cursor_ != '\n' && IsSpace(*cursor_)) ++cursor_;
}

bool CommentReader::ReadDouble(double& out) {
  if (!SkipToToken()) return false;
  size_t n = 0;
  if (!decimal_number::Parse(cursor_, out, n)) return false;
  cursor_ += n;
  return true;
}

bool CommentReader::ReadLong(SLong& out) {
  if (!SkipToToken()) return false;
  const char* p = cursor_;
  long long value = 0;
  bool overflow = false;
  if (!ParseInteger(p, value, overflow)) return false;
  if (overflow) {
    value = value < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  }
  out = static_cast<SLong>(value);
  cursor_ = p;
  return true;
}

bool CommentReader::ReadULong(ULong& out) {
  if (!SkipToToken()) return false;
  const char* p = cursor_;
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(p, &end, 0);
  if (end == p) return false;
  bool negative = false;
  for (const char* q = p; q < end; ++q) {
    if (*q == '-') negative = true;
  }
  if (errno == ERANGE) {
    value = std::numeric_limits<uint32_t>::max();
  } else if (negative) {
    // "-n" wraps to 2^32 - n as with a 32-bit strtoul, or clamps when n itself is too big.
    unsigned long long magnitude = 0 - value;
    value = magnitude > std::numeric_limits<uint32_t>::max()
                ? std::numeric_limits<uint32_t>::max()
                : static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude));
  } else if (value > std::numeric_limits<uint32_t>::max()) {
    value = std::numeric_limits<uint32_t>::max();
  }
  out = static_cast<ULong>(value);
  cursor_ = end;
  return true;
}

bool CommentReader::ReadWord(char* buffer, int len) {
  if (len < 0) len = 0;
  if (!SkipToToken()) {
    buffer[0] = '\0';
    return false;
  }
  const char* p = cursor_;
  int n = 0;
  if (*p == '"') {
    ++p;
    // A string ends at its closing quote or, left open, at the end of its line: both readers
    // then see the same string, and the line end never becomes part of a value.
    while (!EndsQuoted(*p) && n < len) buffer[n++] = *p++;
    // Past the closing quote, or past one more character when the buffer filled up.
    if (*p == '"' || (n == len && !EndsQuoted(*p))) ++p;
  } else {
    while (*p != '\0' && !IsSpace(*p) && n < len) buffer[n++] = *p++;
  }
  buffer[n] = '\0';
  cursor_ = p;
  return true;
}

bool CommentReader::ExpectChar(char c) {
  SkipToToken();
  if (c == '\0' || *cursor_ != c) return false;
  ++cursor_;
  return true;
}

bool CommentReader::SkipPastChar(char c) {
  if (c == '\0') return false;
  for (;;) {
    if (*cursor_ == c) {
      ++cursor_;
      return true;
    }
    if (*cursor_ != '\0') ++cursor_;
    if (!SkipToToken()) return false;
  }
}

CommentReaderFile::CommentReaderFile(std::FILE* file) : file_(file) {
  text_[0] = '\0';
  cursor_ = text_;
}

CommentReaderFile::~CommentReaderFile() {
  if (file_ != nullptr) std::fclose(file_);
}

std::unique_ptr<CommentReaderFile> CommentReaderFile::Open(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return nullptr;
  return std::make_unique<CommentReaderFile>(f);
}

bool CommentReaderFile::NextLine() {
  if (file_ == nullptr || std::fgets(text_, kLineSize, file_) == nullptr) {
    text_[0] = '\0';
    cursor_ = text_;
    return false;
  }
  if (!midLine_) ++line_;
  const size_t n = std::strlen(text_);
  midLine_ = n > 0 && text_[n - 1] != '\n';
  cursor_ = text_;
  return true;
}

CommentReaderMem::CommentReaderMem(const char* text) {
  cursor_ = text != nullptr ? text : "";
  line_ = 1;
}

CommentReaderMem::CommentReaderMem(const void* bytes, size_t size)
    : owned_(static_cast<const char*>(bytes), bytes != nullptr ? size : 0) {
  cursor_ = owned_.c_str();
  line_ = 1;
}

bool CommentReaderMem::NextLine() {
  // Standing on the terminating zero there is no next line; never step past it.
  if (*cursor_ == '\0') return false;
  while (*cursor_ != '\0' && *cursor_ != '\n') ++cursor_;
  if (*cursor_ == '\n') {
    ++cursor_;
    if (*cursor_ != '\0') ++line_;
  }
  return *cursor_ != '\0';
}
