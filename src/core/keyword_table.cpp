/*
 * Moves typed values between text and the fields of a record, as described by a table of entries
 * that ends at a null name. Each entry gives a type and a byte offset: ReadKeywordValue parses one
 * field, ApplyKeywordDefaults feeds it the entries' default texts, and the writers print fields as
 * lines of keyword and value. Keyword and type names match without regard to case, while
 * LookupSymbol matches exactly and reports an unresolved name through the shared hooks.
 */
#include "core/keyword_table.h"

#include "core/debug_phrases.h"

#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// Records hold a position in this list while text holds the name, so reordering it changes what a
// stored index means but not what a written file means.
const char* const KeywordTypeNames[KEYWORD_TYPE_NAME_COUNT] = {
    "Spitfire1A", "Spitfire1B", "Hurricane1A", "Hurricane1B", "Defiant", "Blenheim",
    "Bf109E4",    "Bf110C4",    "Ju87B2",      "Do17",        "Ju88",    "He111",
    "He59",       "Truck",      "Tank",        "Troop",       "Train",   "TransportShip"};

namespace {

constexpr double kDegreesPerRadian = 57.29577951;

// Real values are taken only when the field holds them finitely: an overflowing literal parses
// as infinity, which would be written back as "inf" and could not be read again.
bool FitsFloat(double d) {
  // A NaN compares false here, so it is refused as well.
  return std::fabs(d) <= std::numeric_limits<float>::max();
}

// Strings are written in quotes on a line of their own: a value holding a quote or a control
// character (a line end above all) would not read back as written.
bool WritableString(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    // Unsigned, because bytes from 0x80 up would be negative in a signed char and fail the
    // control-character test.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// A written string line (keyword, blank, quotes, value, newline) must fit the file reader's
// line, or it would not read back whole.
static_assert(CommentReaderFile::kLineSize >= 2 * KEYWORD_STRING_MAX);

// Nothing is checked here: T must be the field's real type and the offset must lie inside the
// record.
template <typename T>
T& Field(void* record, const KeywordEntry& entry) {
  return *reinterpret_cast<T*>(static_cast<char*>(record) + entry.offset);
}

template <typename T>
const T& Field(const void* record, const KeywordEntry& entry) {
  return *reinterpret_cast<const T*>(static_cast<const char*>(record) + entry.offset);
}

KeywordTableHooks g_keywordTableHooks;

// The message with its one "%s" replaced by name and "%%" by "%"; formed by hand so that a
// message never acts as a format for anything but the name.
std::string FormSymbolMessage(const char* message, const char* name) {
  std::string text;
  // Only the first "%s" takes the name: "50%% %s %s" with "Fog" gives "50% Fog %s".
  bool name_used = false;
  for (const char* p = message; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's' && !name_used) {
      text += name;
      name_used = true;
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      text += '%';
      ++p;
    } else {
      text += *p;
    }
  }
  return text;
}

}  // namespace

SLong KeywordTypeIndex(const char* name) {
  if (name == nullptr) return -1;
  for (int i = 0; i < KEYWORD_TYPE_NAME_COUNT; ++i) {
    if (strcasecmp(name, KeywordTypeNames[i]) == 0) return i;
  }
  return -1;
}

const KeywordEntry* FindKeyword(const char* name, const KeywordEntry* table) {
  if (name == nullptr || table == nullptr) return nullptr;
  // The scan relies on the closing entry with a null name; of two entries with the same name, the
  // first is found.
  for (const KeywordEntry* e = table; e->name != nullptr; ++e) {
    if (strcasecmp(name, e->name) == 0) return e;
  }
  return nullptr;
}

// Except for custom entries, whose reader decides for itself, a false return leaves the field as
// it was: the value is stored only after parsing and checks succeed.
bool ReadKeywordValue(const KeywordEntry& entry, void* record, CommentReader& reader) {
  SLong l = 0;
  ULong u = 0;
  double d = 0;
  switch (entry.type) {
    case KEYWORD_SLONG:
      if (!reader.ReadLong(l)) return false;
      Field<SLong>(record, entry) = l;
      return true;
    case KEYWORD_ULONG:
      if (!reader.ReadULong(u)) return false;
      Field<ULong>(record, entry) = u;
      return true;
    case KEYWORD_SWORD:
      if (!reader.ReadLong(l)) return false;
      Field<SWord>(record, entry) = static_cast<SWord>(l);
      return true;
    case KEYWORD_UWORD:
      if (!reader.ReadULong(u)) return false;
      Field<UWord>(record, entry) = static_cast<UWord>(u);
      return true;
    case KEYWORD_FLOAT:
      // The range is tested before the cast, since converting a double beyond float's range is
      // undefined; 1e39 is refused here but accepted for a double field.
      if (!reader.ReadDouble(d) || !FitsFloat(d)) return false;
      Field<float>(record, entry) = static_cast<float>(d);
      return true;
    case KEYWORD_STRING: {
      std::vector<char> buffer(KEYWORD_STRING_MAX + 1);
      if (!reader.ReadWord(buffer.data(), KEYWORD_STRING_MAX)) return false;
      if (!WritableString(buffer.data())) return false;
      Field<std::string>(record, entry) = buffer.data();
      return true;
    }
    case KEYWORD_DOUBLE:
      if (!reader.ReadDouble(d) || !std::isfinite(d)) return false;
      Field<double>(record, entry) = d;
      return true;
    case KEYWORD_BYTE:
      if (!reader.ReadLong(l)) return false;
      Field<UByte>(record, entry) = static_cast<UByte>(l);
      return true;
    case KEYWORD_CUSTOM:
      if (entry.read == nullptr) return false;
      // The custom reader receives the address of its field, not of the record.
      return entry.read(entry, static_cast<char*>(record) + entry.offset, reader);
    case KEYWORD_ANGLE:
      // Text gives degrees and the field holds radians: 90 is stored as about 1.5708.
      if (!reader.ReadDouble(d) || !FitsFloat(d / kDegreesPerRadian)) return false;
      Field<float>(record, entry) = static_cast<float>(d / kDegreesPerRadian);
      return true;
    case KEYWORD_TYPE_INDEX: {
      char word[64];
      if (!reader.ReadWord(word, sizeof(word) - 1)) return false;
      // The word becomes its list position, so "hurricane1a" stores 2; an unknown name fails the
      // read.
      SLong index = KeywordTypeIndex(word);
      if (index < 0) return false;
      Field<SLong>(record, entry) = index;
      return true;
    }
    default:
      return false;
  }
}

void ApplyKeywordDefaults(const KeywordEntry* table, void* record) {
  if (table == nullptr) return;
  for (const KeywordEntry* e = table; e->name != nullptr; ++e) {
    // An entry without a default text keeps whatever the record already held, so the record must
    // be initialised beforehand.
    if (e->defaultText == nullptr) continue;
    CommentReaderMem reader(e->defaultText);
    ReadKeywordValue(*e, record, reader);
  }
}

bool WriteKeywordValue(const KeywordEntry& entry, const void* record, std::FILE* out) {
  const char* name = entry.name;
  int written = 0;
  switch (entry.type) {
    case KEYWORD_SLONG:
      written = std::fprintf(out, "%s %d\n", name, Field<SLong>(record, entry));
      break;
    case KEYWORD_ULONG:
      written = std::fprintf(out, "%s %u\n", name, Field<ULong>(record, entry));
      break;
    case KEYWORD_SWORD:
      written = std::fprintf(out, "%s %d\n", name, Field<SWord>(record, entry));
      break;
    case KEYWORD_UWORD:
      written = std::fprintf(out, "%s %u\n", name, Field<UWord>(record, entry));
      break;
    case KEYWORD_FLOAT:
      written = std::fprintf(out, "%s %g\n", name, Field<float>(record, entry));
      break;
    case KEYWORD_STRING:
      written = std::fprintf(out, "%s \"%s\"\n", name, Field<std::string>(record, entry).c_str());
      break;
    case KEYWORD_DOUBLE:
      written = std::fprintf(out, "%s %g\n", name, Field<double>(record, entry));
      break;
    case KEYWORD_BYTE:
      written = std::fprintf(out, "%s %d\n", name, Field<UByte>(record, entry));
      break;
    case KEYWORD_CUSTOM:
      if (entry.write == nullptr) return false;
      return entry.write(entry, static_cast<const char*>(record) + entry.offset, out);
    case KEYWORD_TYPE_INDEX: {
      // A stored index outside the list cannot be named; refuse it rather than read past.
      SLong index = Field<SLong>(record, entry);
      if (index < 0 || index >= KEYWORD_TYPE_NAME_COUNT) return false;
      written = std::fprintf(out, "%s \"%s\"\n", name, KeywordTypeNames[index]);
      break;
    }
    case KEYWORD_ANGLE:
    // Angles have no written form here: nothing is printed, and WriteKeywordValues stops at such
    // an entry.
    default:
      return false;
  }
  // A negative count is an output error; since the stream may buffer, a later flush or close can
  // still fail.
  return written >= 0;
}

bool WriteKeywordValues(const KeywordEntry* table, const void* record, std::FILE* out) {
  if (table == nullptr) return true;
  for (const KeywordEntry* e = table; e->name != nullptr; ++e) {
    // Lines written before the failing entry stay in the stream.
    if (!WriteKeywordValue(*e, record, out)) return false;
  }
  return true;
}

void SetKeywordTableHooks(const KeywordTableHooks& hooks) {
  g_keywordTableHooks = hooks;
}

const KeywordTableHooks& GetKeywordTableHooks() {
  return g_keywordTableHooks;
}

namespace keyword_table {
void ResetForTests() {
  g_keywordTableHooks = KeywordTableHooks{};
}
}  // namespace keyword_table

// Tries the symbols, then the empty name, then a decimal number, and only then reports and returns
// the fallback. A symbol spelled like a number therefore wins over the number.
SLong LookupSymbol(const char* name, const KeywordSymbol* symbols, int count, const char* message,
                   SLong fallback) {
  if (name == nullptr) name = "";
  if (symbols != nullptr) {
    // Searched from the end so that a later definition overrides an earlier one: with A=1 followed
    // by A=2, "A" gives 2.
    for (int i = count - 1; i >= 0; --i) {
      if (symbols[i].name != nullptr && std::strcmp(symbols[i].name, name) == 0) {
        return symbols[i].value;
      }
    }
  }
  // An empty name that no symbol matches is 0 without a message, whatever the fallback is.
  if (*name == '\0') return 0;
  // A whole decimal number within 32 bits stands for itself.
  const char* digits = name;
  if (*digits == '-' || *digits == '+') ++digits;
  // A sign with nothing after it is not a number, and neither are "1.5" or "0x10".
  bool all_digits = *digits != '\0';
  for (const char* p = digits; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') all_digits = false;
  }
  if (all_digits) {
    errno = 0;
    long long v = std::strtoll(name, nullptr, 10);
    // errno catches numbers beyond 64 bits and the comparisons those beyond 32, so 3000000000 goes
    // on to the message and the fallback.
    if (errno == 0 && v >= std::numeric_limits<SLong>::min() &&
        v <= std::numeric_limits<SLong>::max()) {
      return static_cast<SLong>(v);
    }
  }
  // A null message makes the fallback silent.
  if (message != nullptr) {
    g_keywordTableHooks.message(FormSymbolMessage(message, name).c_str());
  }
  return fallback;
}
