/*
 * Keeps the table of settings objects and turns the texts of the settings file into values and
 * back. The Add functions append objects that each point at a field owned elsewhere. The object
 * for a key is found through FindTLXVar or by offering the key to each Parse in turn, and Parse
 * hands the text to the parser of its type. The table, the key index and the file version are
 * shared, unlocked state. The version has to be set before switches are parsed, since it changes
 * what ParseTLXBool returns.
 */
#include "core/tlx_var.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/error_reporter.h"

namespace {

std::vector<std::unique_ptr<BaseTLXVar>>& RegisteredVars() {
  static std::vector<std::unique_ptr<BaseTLXVar>> table;
  return table;
}

// Keys in lower case (ASCII, as the case-blind comparison folds them) to the position of the
// first setting with that key; rebuilt after the table changes.
struct KeyIndex {
  std::unordered_map<std::string, int> first;
  bool current = false;
};

KeyIndex& Index() {
  static KeyIndex index;
  return index;
}

std::string Folded(const char* key) {
  std::string folded(key);
  for (char& c : folded) {
    // Only A to Z are folded, without the locale, so 'Sky_Size' and 'SKY_SIZE' give the same
    // entry.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

int g_file_version = 3;

struct AngleEntry {
  int degrees;
  UWord units;
};

// Only these angles are accepted; some bind to values that differ from the rounded ones, and
// files written long ago rely on them.
constexpr AngleEntry kAngles[] = {
    {0, 0},       {1, 183},     {2, 364},     {3, 546},     {4, 728},     {5, 909},
    {6, 1092},    {7, 1274},    {8, 1456},    {9, 1638},    {10, 1820},   {11, 2002},
    {12, 2185},   {13, 2367},   {14, 2549},   {15, 2731},   {16, 2912},   {18, 3277},
    {20, 3641},   {22, 4005},   {25, 4551},   {30, 5461},   {34, 6190},   {35, 6372},
    {40, 7282},   {45, 8192},   {50, 9102},   {60, 10923},  {70, 12743},  {80, 14564},
    {85, 15474},  {90, 16384},  {95, 17293},  {100, 18204}, {110, 20025}, {112, 20389},
    {120, 21845}, {125, 22754}, {135, 24576}, {140, 25486}, {145, 26395}, {150, 27307},
    {155, 28182}, {160, 29127}, {165, 30037}, {170, 30948}, {175, 31859}, {179, 32585},
    {180, 32768}, {181, 32951}, {185, 33677}, {186, 33860}, {190, 34588}, {195, 35499},
    {200, 36600}, {205, 37319}, {210, 38229}, {215, 39140}, {220, 40056}, {225, 40960},
    {235, 42780}, {240, 43691}, {245, 44600}, {250, 45750}, {255, 46422}, {260, 47332},
    {265, 48589}, {270, 49152}, {275, 50062}, {280, 50972}, {285, 51883}, {290, 52793},
    {300, 54613}, {305, 55524}, {310, 56434}, {315, 57344}, {320, 58254}, {325, 59164},
    {330, 60075}, {340, 61895}, {345, 62805}, {347, 63169}, {350, 63716}, {355, 64626},
    {357, 64990}, {358, 65172}, {359, 65354},
};

// Common body of the Add functions. The table owns the new object but not the field behind value,
// which must outlive it. Growing the vector moves only the owning pointers, so a returned address
// stays good until ResetForTests.
template <typename Var, typename T>
BaseTLXVar* Add(T* value, const char* key, T defaultValue, const char* comment) {
  auto& table = RegisteredVars();
  if (static_cast<int>(table.size()) >= kMaxTLXVars) {
    TLXWarning("Too many settings, '%s' not registered.\n", key ? key : "");
    return nullptr;
  }
  table.push_back(std::make_unique<Var>(value, key, defaultValue, comment));
  // Marking the index stale leaves the rebuild to the next lookup, so a run of registrations costs
  // one rebuild.
  Index().current = false;
  return table.back().get();
}

}  // namespace

template <typename T>
bool TemplateBaseTLXVar<T>::Matches(const char* key) const {
  return key != nullptr && strcasecmp(key, key_.c_str()) == 0;
}

// Matches is defined in this file, not in the header, so each value type needs its instantiation
// here; a new settings type must be added to the list.
template class TemplateBaseTLXVar<bool>;
template class TemplateBaseTLXVar<Angles>;
template class TemplateBaseTLXVar<ULong>;
template class TemplateBaseTLXVar<SLong>;
template class TemplateBaseTLXVar<float>;

void BoolTLXVar::Write(std::FILE* file) {
  // The comment follows the value without a separator, so the comment text has to bring its own.
  std::fprintf(file, *value_ ? "%s=ON%s\n" : "%s=OFF%s\n", key_.c_str(), comment_.c_str());
}

bool BoolTLXVar::Parse(const char* key, const char* value) {
  if (!Matches(key)) return false;
  *value_ = ParseTLXBool(value);
  return true;
}

// The text goes back in through strtol, which stops at the point: units 8192 are written as
// 45.000000 and read as 45, which gives 8192 again.
void AngleTLXVar::Write(std::FILE* file) {
  std::fprintf(file, "%s = %f%s\n", key_.c_str(), AnglesToDegrees(*value_), comment_.c_str());
}

bool AngleTLXVar::Parse(const char* key, const char* value) {
  if (!Matches(key)) return false;
  ParseTLXAngle(value_, value);
  return true;
}

void HexTLXVar::Write(std::FILE* file) {
  // At least six digits, padded with zeros: 255 gives 0000ff, and larger values take up to eight.
  std::fprintf(file, "%s = %.6x%s\n", key_.c_str(), static_cast<unsigned>(*value_),
               comment_.c_str());
}

bool HexTLXVar::Parse(const char* key, const char* value) {
  if (!Matches(key)) return false;
  ParseTLXHex(value_, value);
  return true;
}

void IntTLXVar::Write(std::FILE* file) {
  std::fprintf(file, "%s = %d%s\n", key_.c_str(), static_cast<int>(*value_), comment_.c_str());
}

bool IntTLXVar::Parse(const char* key, const char* value) {
  if (!Matches(key)) return false;
  ParseTLXInt(value_, value);
  return true;
}

void FloatTLXVar::Write(std::FILE* file) {
  // The one setting whose default would lose its digits with six decimals.
  const char* format = key_ == "Weather_MMult" ? "%s = %.7f%s\n" : "%s = %f%s\n";
  std::fprintf(file, format, key_.c_str(), static_cast<double>(*value_), comment_.c_str());
}

bool FloatTLXVar::Parse(const char* key, const char* value) {
  if (!Matches(key)) return false;
  ParseTLXFloat(value_, value);
  return true;
}

BaseTLXVar* AddBoolTLXVar(bool* value, const char* key, bool defaultValue, const char* comment) {
  return Add<BoolTLXVar>(value, key, defaultValue, comment);
}
BaseTLXVar* AddAngleTLXVar(Angles* value, const char* key, Angles defaultValue,
                           const char* comment) {
  return Add<AngleTLXVar>(value, key, defaultValue, comment);
}
BaseTLXVar* AddHexTLXVar(ULong* value, const char* key, ULong defaultValue, const char* comment) {
  return Add<HexTLXVar>(value, key, defaultValue, comment);
}
BaseTLXVar* AddIntTLXVar(SLong* value, const char* key, SLong defaultValue, const char* comment) {
  return Add<IntTLXVar>(value, key, defaultValue, comment);
}
BaseTLXVar* AddFloatTLXVar(float* value, const char* key, float defaultValue, const char* comment) {
  return Add<FloatTLXVar>(value, key, defaultValue, comment);
}

int TLXVarCount() {
  return static_cast<int>(RegisteredVars().size());
}

BaseTLXVar* TLXVar(int index) {
  if (index < 0 || index >= TLXVarCount()) return nullptr;
  return RegisteredVars()[index].get();
}

int FindTLXVar(const char* key) {
  if (key == nullptr) return -1;
  KeyIndex& index = Index();
  if (!index.current) {
    index.first.clear();
    const auto& table = RegisteredVars();
    for (size_t i = 0; i < table.size(); ++i) {
      // emplace keeps an entry that is already there, so of two settings with one key the earlier
      // wins, as it does when Parse is tried in table order.
      index.first.emplace(Folded(table[i]->Key()), static_cast<int>(i));
    }
    index.current = true;
  }
  const auto found = index.first.find(Folded(key));
  return found == index.first.end() ? -1 : found->second;
}

void tlx_var::ResetForTests() {
  RegisteredVars().clear();
  Index() = KeyIndex{};
  g_file_version = 3;
}

int TLXFileVersion() {
  return g_file_version;
}
void SetTLXFileVersion(int version) {
  g_file_version = version;
}

// Returns the value instead of storing it, so outside version 0 a null, empty or unknown word
// switches the setting off rather than keeping what it held.
bool ParseTLXBool(const char* value) {
  if (g_file_version == 0) return true;  // version 0 files wrote every switch as a placeholder
  if (value == nullptr) value = "";
  if (strcasecmp(value, "on") == 0) return true;
  if (strcasecmp(value, "off") == 0) return false;
  TLXWarning("Invalid boolean (%s) in tlx.txt -> set to OFF!\n", value);
  return false;
}

void ParseTLXAngle(Angles* field, const char* value) {
  if (value == nullptr) value = "";
  char* end = nullptr;
  errno = 0;
  long degrees = std::strtol(value, &end, 10);
  if (end == value) {
    TLXWarning("Angle value '%s' ignored.\n", value);
    return;
  }
  if (errno == 0) {
    // The match is exact, with no rounding to a neighbour: 45 stores 8192, while 46 has no entry,
    // leaves the field as it was and gets the warning below.
    for (const AngleEntry& entry : kAngles) {
      if (entry.degrees == degrees) {
        *field = static_cast<Angles>(entry.units);
        return;
      }
    }
  }
  TLXWarning("Angle '%s' ignored. Only certain angles are allowed.\n", value);
}

bool ParseTLXFloat(float* field, const char* value) {
  if (value == nullptr) value = "";
  char* end = nullptr;
  float parsed = std::strtof(value, &end);
  if (end == value) {
    TLXWarning("Float value '%s' ignored.\n", value);
    return false;
  }
  *field = parsed;
  return true;
}

// Reads through a float, so '2.9' gives 2 and '-2.9' gives -2. The range test is a negated one
// because both comparisons are false for NaN, and its upper bound is excluded because 2147483648
// no longer fits.
bool ParseTLXInt(SLong* field, const char* value) {
  float real = 0.0f;
  if (!ParseTLXFloat(&real, value)) return false;
  // A NaN or a value beyond the 32-bit range has no integer; keep the field as for a bad text.
  if (!(real >= -2147483648.0f && real < 2147483648.0f)) {
    TLXWarning("Float value '%s' ignored.\n", value);
    return false;
  }
  *field = static_cast<SLong>(std::trunc(real));
  return true;
}

void ParseTLXHex(ULong* field, const char* value) {
  if (value == nullptr) value = "";
  // The whole text is checked before the field is touched. A prefix such as 0x, a sign or a blank
  // also fails here.
  for (const char* p = value; *p != '\0'; ++p) {
    if (!std::isxdigit(static_cast<unsigned char>(*p))) {
      TLXWarning("Value '%s' is not hexadecimal and has been ignored.\n", value);
      return;
    }
  }
  // An empty text passes the loop above, which has nothing to object to, and needs its own
  // refusal.
  if (*value == '\0') {
    TLXWarning("Hexadecimal value '%s' ignored.\n", value);
    return;
  }
  // Digits beyond eight keep the low 32 bits, as the field is 32-bit.
  ULong result = 0;
  for (const char* p = value; *p != '\0'; ++p) {
    int c = std::tolower(static_cast<unsigned char>(*p));
    // Digits sort below letters in ASCII, so one comparison tells them apart. '1f' goes from 0 to
    // 1, then to 16 | 15 = 31.
    result = (result << 4) | static_cast<ULong>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  *field = result;
}

double AnglesToDegrees(Angles angle) {
  for (const AngleEntry& entry : kAngles) {
    if (entry.units == static_cast<UWord>(angle)) return entry.degrees;
  }
  TLXWarning("Angle '%ld' ignored. Only certain angles are allowed.\n",
             static_cast<long>(static_cast<UWord>(angle)));
  return 0.0;
}

void TLXWarning(const char* format, ...) {
  if (format == nullptr || *format == '\0') return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Passed as an argument, not as the format: a setting's text may hold a percent sign, which
  // would be interpreted a second time.
  _Error.SetErrorLocation("GENERAL\\tlxvalues", 101).AppendErrorText("%s", text);
}
