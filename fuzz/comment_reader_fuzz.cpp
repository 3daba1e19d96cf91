// Keyword text files read through a keyword table, as the type and flight-model loaders read
// them: word, entry, value, pair after pair; once from memory and once from a file (whose
// reader cuts lines at its buffer). Each record is written back, and what was written must
// read back, from memory and from a file, to the same record. Where the file reader does not
// cut a line (no line beyond its buffer, no zero byte), both forms must read the same record.
//
// The file form reads through a FILE over memory (fmemopen): the reader's own line reading,
// without a file system under it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/comment_reader.h"
#include "core/keyword_table.h"
#include "fuzz_support.h"
#include "keyword_record.h"

namespace {

using fuzz::keyword_record::kSymbols;
using fuzz::keyword_record::kTable;
using fuzz::keyword_record::Record;

void Discard(const char*) {}

void ReadPairs(CommentReader& reader, Record& record) {
  char word[KEYWORD_STRING_MAX + 1];
  // Bounded, so that a reader that stops advancing shows as a failure rather than a hang.
  for (int pairs = 0; pairs < 100000 && reader.ReadWord(word, 64); ++pairs) {
    if (const KeywordEntry* entry = FindKeyword(word, kTable)) {
      if (!ReadKeywordValue(*entry, &record, reader)) reader.SkipToToken();
    } else {
      LookupSymbol(word, kSymbols, 3, "unknown symbol %s", -1);
      double d;
      SLong l;
      ULong u;
      // Try each token form on what follows, as a loader that does not know the word would.
      if (!reader.ReadDouble(d) && !reader.ReadLong(l) && !reader.ReadULong(u) &&
          !reader.ExpectChar('{')) {
        reader.SkipPastChar('\n');
      }
    }
  }
}

// The record as the writer gives it, or nothing when the writer refuses it.
std::string WriteRecord(const Record& record) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  if (out == nullptr) __builtin_trap();
  WriteKeywordValues(kTable, &record, out);
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

// The record read from text through a file reader, then written.
std::string ThroughFile(std::string_view text) {
  Record record;
  ApplyKeywordDefaults(kTable, &record);
  // fmemopen wants a writable buffer even to read; a copy keeps the input untouched.
  std::string copy(text);
  if (std::FILE* in = fmemopen(copy.data(), copy.size(), "r")) {
    CommentReaderFile reader(in);
    ReadPairs(reader, record);
  }
  return WriteRecord(record);
}

// The record read from text through a memory reader, then written.
std::string ThroughMemory(std::string_view text) {
  Record record;
  ApplyKeywordDefaults(kTable, &record);
  CommentReaderMem reader(text.data(), text.size());
  ReadPairs(reader, record);
  return WriteRecord(record);
}

// True when the file reader takes every line of text whole and sees the same characters as
// the memory reader: no zero byte, no line beyond the line buffer.
bool FileReadsLinesWhole(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return false;
  size_t lineStart = 0;
  for (;;) {
    const size_t end = text.find('\n', lineStart);
    const size_t length = (end == std::string_view::npos ? text.size() : end) - lineStart;
    if (length >= static_cast<size_t>(CommentReaderFile::kLineSize - 1)) return false;
    if (end == std::string_view::npos) return true;
    lineStart = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  KeywordTableHooks hooks;
  hooks.message = Discard;
  SetKeywordTableHooks(hooks);
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::string fromMemory = ThroughMemory(input);
  const std::string fromFile = ThroughFile(input);
  if (FileReadsLinesWhole(input) && fromFile != fromMemory) __builtin_trap();

  // What the writer makes of a record must read back to the same record, in both forms.
  if (ThroughMemory(fromMemory) != fromMemory) __builtin_trap();
  if (ThroughFile(fromMemory) != fromMemory) __builtin_trap();
  if (ThroughFile(fromFile) != fromFile) __builtin_trap();

  keyword_table::ResetForTests();
  fuzz::ReportIfVerbose();
  return 0;
}
