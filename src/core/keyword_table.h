#pragma once
// Keyword tables: a record described as named, typed fields with default texts, so that a
// keyword file can fill it, the defaults can be applied and the record written back in the
// same form. A table is an array of KeywordEntry ending with an entry whose name is null.
//
//   struct Fuel { SLong MaxIntFuel; std::string Name; };
//   const KeywordEntry kFuelTable[] = {
//       {"MaxIntFuel", KEYWORD_SLONG, offsetof(Fuel, MaxIntFuel), "0"},
//       {"Name", KEYWORD_STRING, offsetof(Fuel, Name), "\"none\""},
//       {nullptr}};
//
// A file is read pair by pair: the keyword with CommentReader::ReadWord, its entry with
// FindKeyword, the value with ReadKeywordValue.

#include <cstdio>

#include "core/comment_reader.h"
#include "core/debug_phrases.h"
#include "core/types.h"

struct KeywordEntry;

// Custom field (KEYWORD_CUSTOM) handlers. field is the record address plus the entry's offset.
using KeywordReadFn = bool (*)(const KeywordEntry& entry, void* field, CommentReader& reader);
using KeywordWriteFn = bool (*)(const KeywordEntry& entry, const void* field, std::FILE* out);

// Value type codes and the C++ type of the field each describes.
enum KeywordType : SLong {
  KEYWORD_SLONG = 0,       // SLong, written "%s %d"
  KEYWORD_ULONG = 1,       // ULong, written "%s %u"
  KEYWORD_SWORD = 2,       // SWord (low 16 bits of the number kept)
  KEYWORD_UWORD = 3,       // UWord (low 16 bits of the number kept)
  KEYWORD_FLOAT = 4,       // float, written "%s %g"
  KEYWORD_STRING = 5,      // std::string, a word or quoted text of up to 4096 characters,
                           // holding no quote and no control character
  KEYWORD_DOUBLE = 6,      // double, written "%s %g"
  KEYWORD_BYTE = 7,        // UByte (low 8 bits kept)
  KEYWORD_CUSTOM = 8,      // the entry's read and write functions
  KEYWORD_ANGLE = 9,       // float, read in degrees and stored in radians; cannot be written
  KEYWORD_TYPE_INDEX = 10  // SLong index into KeywordTypeNames, read and written as the name
};

struct KeywordEntry {
  const char* name;                   // compared without regard to case; null ends a table
  SLong type;                         // a KeywordType
  SLong offset;                       // byte offset of the field in the record
  const char* defaultText = nullptr;  // default value in the file's own syntax
  KeywordReadFn read = nullptr;       // KEYWORD_CUSTOM only
  KeywordWriteFn write = nullptr;     // KEYWORD_CUSTOM only
  SLong parameter = 0;                // KEYWORD_CUSTOM only, e.g. the length of a list
};

// Longest text a KEYWORD_STRING field takes.
constexpr int KEYWORD_STRING_MAX = 4096;

// The aircraft and vehicle type names a KEYWORD_TYPE_INDEX field stores by position.
constexpr int KEYWORD_TYPE_NAME_COUNT = 18;
extern const char* const KeywordTypeNames[KEYWORD_TYPE_NAME_COUNT];
// The position of name in KeywordTypeNames (case ignored), or -1.
SLong KeywordTypeIndex(const char* name);

// The entry named name (case ignored), or null.
const KeywordEntry* FindKeyword(const char* name, const KeywordEntry* table);

// Reads one value of the entry's type into the record's field. False when the value cannot
// be read; the field then keeps its value.
bool ReadKeywordValue(const KeywordEntry& entry, void* record, CommentReader& reader);

// Reads every entry's default text into the record.
void ApplyKeywordDefaults(const KeywordEntry* table, void* record);

// Writes one "keyword value" line. False for a field that cannot be written (an angle, a
// custom entry without a write function, a type index outside the name list).
bool WriteKeywordValue(const KeywordEntry& entry, const void* record, std::FILE* out);
// Writes every entry in table order; stops at the first that cannot be written.
bool WriteKeywordValues(const KeywordEntry* table, const void* record, std::FILE* out);

// A table object, for code that passes tables around.
class KeywordTable {
 public:
  explicit KeywordTable(const KeywordEntry* entries) : entries_(entries) {}
  const KeywordEntry* Entries() const { return entries_; }
  void ApplyKeywordDefaults(void* record) const { ::ApplyKeywordDefaults(entries_, record); }

 private:
  const KeywordEntry* entries_;
};

// One {name, value} pair of a symbol list.
struct KeywordSymbol {
  const char* name;
  SLong value;
};

// Where LookupSymbol's messages go.
struct KeywordTableHooks {
  // By default the free-text debug phrase.
  void (*message)(const char* text) = [](const char* text) {
    DebugOutputPhrase(DebugPhrase::kFreeText, text);
  };
};
void SetKeywordTableHooks(const KeywordTableHooks& hooks);
const KeywordTableHooks& GetKeywordTableHooks();

// The value of the last pair named name (exact match); else, when name is a whole decimal
// number (empty counts as 0), that number; else fallback, after logging message (a text with
// one %s, replaced by name; %% stands for %) when message is not null.
SLong LookupSymbol(const char* name, const KeywordSymbol* symbols, int count, const char* message,
                   SLong fallback);

namespace keyword_table {
// The default hooks.
void ResetForTests();
}  // namespace keyword_table
