#pragma once
// The record the comment-reader fuzz target reads: one field of every keyword value type,
// with its keyword table and a symbol list. The dictionary tool takes its keywords from here.

#include <cstddef>
#include <cstdio>
#include <string>

#include "core/comment_reader.h"
#include "core/keyword_table.h"

namespace fuzz::keyword_record {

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
inline bool ReadList(const KeywordEntry& entry, void* field, CommentReader& reader) {
  auto* values = static_cast<SLong*>(field);
  if (!reader.ExpectChar('{')) return false;
  for (SLong i = 0; i < entry.parameter; ++i) {
    if (reader.ExpectChar('}')) return true;
    if (!reader.ReadLong(values[i])) return false;
  }
  return reader.SkipPastChar('}');
}

inline bool WriteList(const KeywordEntry& entry, const void* field, std::FILE* out) {
  const auto* values = static_cast<const SLong*>(field);
  std::fprintf(out, "%s {", entry.name);
  for (SLong i = 0; i < entry.parameter; ++i) std::fprintf(out, " %d", values[i]);
  return std::fprintf(out, " }\n") >= 0;
}

inline const KeywordEntry kTable[] = {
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

inline const KeywordSymbol kSymbols[] = {{"ONE", 1}, {"TWO", 2}, {"ONE", 11}};

}  // namespace fuzz::keyword_record
