#pragma once
// Token reader for the keyword text files (vehicle types, flight models, weapons): skips white
// space, blank lines and '#' comments (a '#' wherever white space may stand comments out the
// rest of its line), and reads numbers, words and quoted strings. Every read returns false
// when its token is missing or malformed; the reader reports nothing itself.
//
//   CommentReaderMem reader(text);
//   SLong v;
//   while (reader.ReadLong(v)) ...

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "core/types.h"

class CommentReader {
 public:
  CommentReader() = default;
  CommentReader(const CommentReader&) = delete;
  CommentReader& operator=(const CommentReader&) = delete;
  virtual ~CommentReader() = default;

  // Makes the next line current; false when there is none (the cursor then stands on an
  // empty text, so further reads fail cleanly).
  virtual bool NextLine() = 0;
  // Moves to the next token, crossing lines and comments; false at the end of the input.
  virtual bool SkipToToken();
  // Skips white space within the current line.
  virtual void SkipWhitespace();

  // A real number: optional sign, digits with an optional decimal point, optional exponent.
  virtual bool ReadDouble(double& out);
  // A signed 32-bit integer; "0x" prefix hexadecimal, leading 0 octal, else decimal. Values
  // beyond the 32-bit range are clamped.
  virtual bool ReadLong(SLong& out);
  // As ReadLong, unsigned (a leading minus sign wraps, as the C library does).
  virtual bool ReadULong(ULong& out);
  // A word (up to white space) or a string in double quotes, at most len characters; the
  // buffer receives a terminating zero after them, so it must hold len + 1 characters. A
  // string left open ends at the end of its line (CR or LF), which it never includes.
  // False only when there is no token.
  virtual bool ReadWord(char* buffer, int len);
  // Consumes c when it is the next token character.
  virtual bool ExpectChar(char c);
  // Advances (crossing lines, skipping comments) until c, and consumes it.
  virtual bool SkipPastChar(char c);

  // The unread rest of the current line (tests, error messages).
  const char* Cursor() const { return cursor_; }
  // One-based number of the current line, for error messages; 0 before a file's first line.
  int LineNumber() const { return line_; }

 protected:
  const char* cursor_ = "";
  int line_ = 0;
};

// Reads an open text file line by line (lines of up to kLineSize - 1 characters; a longer line
// continues on the next call). Owns the file and closes it.
class CommentReaderFile : public CommentReader {
 public:
  // Room for any line the keyword writer makes (a string value of up to 4096 characters
  // after its keyword), so that what is written reads back as the same line.
  static constexpr int kLineSize = 8192;

  explicit CommentReaderFile(std::FILE* file);
  ~CommentReaderFile() override;

  // Opens path for reading; null when it cannot be opened.
  static std::unique_ptr<CommentReaderFile> Open(const std::string& path);

  bool NextLine() override;

 private:
  std::FILE* file_;
  char text_[kLineSize];
  bool midLine_ = false;  // the last read stopped inside a long line
};

// Reads a zero-terminated text in memory.
class CommentReaderMem : public CommentReader {
 public:
  // Reads text in place; the caller keeps it alive.
  explicit CommentReaderMem(const char* text);
  // Copies size bytes (a loaded file block, which need not end in a zero) and reads the copy.
  CommentReaderMem(const void* bytes, size_t size);

  bool NextLine() override;

 private:
  std::string owned_;
};
