// Keyword text files read through a keyword table, as the type and flight-model loaders read
// them: word, entry, value, pair after pair; once from memory and once from a file (whose
// reader cuts lines at its buffer), then the record written back.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/comment_reader.h"
#include "core/keyword_table.h"
#include "fuzz_support.h"

namespace {

constexpr int kListLength = 6;

struct Record {
  SLong along = 0;
  ULong aulong = 0;
  SWord asword = 0;
  UWord auword = 0;
  float afloat = 0;
  std::string astring;
  double adouble = 0;
  UByte abyte = 0;
  SLong list[kListLength] = {};
  float angle = 0;
  SLong typeIndex = 0;
};

// "{ n n n }" with at most entry.parameter numbers, as the type files' lists.
bool ReadList(const KeywordEntry& entry, void* field, CommentReader& reader) {
  auto* values = static_cast<SLong*>(field);
  if (!reader.ExpectChar('{')) return false;
  for (SLong i = 0; i < entry.parameter; ++i) {
    if (reader.ExpectChar('}')) return true;
    if (!reader.ReadLong(values[i])) return false;
  }
  return reader.SkipPastChar('}');
}

bool WriteList(const KeywordEntry& entry, const void* field, std::FILE* out) {
  const auto* values = static_cast<const SLong*>(field);
  std::fprintf(out, "%s {", entry.name);
  for (SLong i = 0; i < entry.parameter; ++i) std::fprintf(out, " %d", values[i]);
  return std::fprintf(out, " }\n") >= 0;
}

const KeywordEntry kTable[] = {
    {"Along", KEYWORD_SLONG, offsetof(Record, along), "-5"},
    {"Aulong", KEYWORD_ULONG, offsetof(Record, aulong), "0x10"},
    {"Asword", KEYWORD_SWORD, offsetof(Record, asword), "017"},
    {"Auword", KEYWORD_UWORD, offsetof(Record, auword), "65535"},
    {"Afloat", KEYWORD_FLOAT, offsetof(Record, afloat), "1.5e3"},
    {"Astring", KEYWORD_STRING, offsetof(Record, astring), "\"two words\""},
    {"Adouble", KEYWORD_DOUBLE, offsetof(Record, adouble), "-0.25"},
    {"Abyte", KEYWORD_BYTE, offsetof(Record, abyte), "300"},
    {"List", KEYWORD_CUSTOM, offsetof(Record, list), "{ 1 2 3 }", ReadList, WriteList, kListLength},
    {"TypeIndex", KEYWORD_TYPE_INDEX, offsetof(Record, typeIndex), nullptr},
    // Angles cannot be written; last, so that the writer reaches every other entry.
    {"Angle", KEYWORD_ANGLE, offsetof(Record, angle), "90"},
    {nullptr, 0, 0}};

const KeywordSymbol kSymbols[] = {{"ONE", 1}, {"TWO", 2}, {"ONE", 11}};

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

// The record as the writer gives it.
std::string WriteRecord(const Record& record, const char* name) {
  const std::string path = fuzz::TempDir() + name;
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) __builtin_trap();
  WriteKeywordValues(kTable, &record, out);
  std::fclose(out);
  std::string text;
  if (std::FILE* in = std::fopen(path.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
    std::fclose(in);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  SetKeywordMessageSink(Discard);

  Record fromMemory;
  ApplyKeywordDefaults(kTable, &fromMemory);
  {
    CommentReaderMem reader(data, size);
    ReadPairs(reader, fromMemory);
  }

  Record fromFile;
  ApplyKeywordDefaults(kTable, &fromFile);
  const std::string path = fuzz::WriteTemp("keywords.txt", data, size);
  if (auto reader = CommentReaderFile::Open(path)) ReadPairs(*reader, fromFile);

  // What the writer makes of a record the reader must read back to the same record.
  const std::string first = WriteRecord(fromMemory, "written.txt");
  Record again;
  ApplyKeywordDefaults(kTable, &again);
  {
    CommentReaderMem reader(first.c_str());
    ReadPairs(reader, again);
  }
  if (WriteRecord(again, "rewritten.txt") != first) __builtin_trap();
  WriteRecord(fromFile, "written_from_file.txt");
  SetKeywordMessageSink(nullptr);
  fuzz::ReportIfVerbose();
  return 0;
}
