// The 2D gauge files: one block of "key = value" lines a gauge, checked as each block ends.

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "views/gauge_texture_names.h"
#include "views/gauges.h"

namespace gauges {

// The position is the set number, which DrawGauges takes from the class type's Cockpit value;
// reordering the names would give aircraft each other's gauges.
const char* const kGaugeFiles[kSets] = {
    "2dGauges/HE111_gunner_2dGauges.ini", "2dGauges/Spitfire_2dGauges.ini",
    "2dGauges/Hurricane_2dGauges.ini",    "2dGauges/BF109_2dGauges.ini",
    "2dGauges/ME110_2dGauges.ini",        "2dGauges/JU87_2dGauges.ini",
    "2dGauges/TigerMoth_2dGauges.ini",
};

const char* const kMsgName = "Check Gauge name: name specified not recognized.";
const char* const kMsgType = "Check gaugeType:  gaugeType values range from 0-10, excluding 6";
const char* const kMsgX = "Check X position: should be in range 0-640.";
const char* const kMsgY = "Check Y position: should be in range 0-480.";
const char* const kMsgBitmap = "Check bitmap: numbers must be >0 for most gauges";
const char* const kMsgNeedle2 = "Check needle2 bitmap: numbers must be >0 for 2 needle gauges";
const char* const kMsgDrawWhen = "Check drawWhen:  drawWhen values range from 0-3";
const char* const kMsgRotation = "Check rotationScalers: Should be > or < 0 for dial gauges.";
const char* const kMsgMaxValues = "Check MaxValues: Should be >0 for bar gauges.";
const char* const kMsgTooMany =
    "There are more than the permitted maximum number of gauges in the .ini";
const char* const kMsgAlpha = "Alpha ranges from 0 to 255";
const char* const kMsgTextures = "too many 2D gauge textures";

namespace {

constexpr size_t kPiece = 255;  // characters of a line read at a time
// Bytes past the first 4 MiB of a file are not read.
constexpr size_t kMostFileBytes = 4u << 20;
constexpr SLong kDefaultAlpha = 255;

std::array<GaugeSet, kSets> g_sets;
SLong g_alpha = kDefaultAlpha;
int g_currentSet = 0;
std::vector<std::string> g_messages;

struct GaugeName {
  const char* name;
  SLong kind;
};

// The numbers are identities, not positions: they jump from 39 to 55, and GaugeSkipped and
// EndBlock test 2, 22 and 28 directly.
constexpr GaugeName kNames[] = {
    {"ammo", 1},
    {"altitude", 2},
    {"indicatedAirSpeed", 3},
    {"rpm0", 4},
    {"rpm1", 5},
    {"climb", 6},
    {"boost0", 7},
    {"boost1", 8},
    {"radiatorTemperature0", 9},
    {"radiatorTemperature1", 10},
    {"oilTemperature", 11},
    {"fuelContents", 12},
    {"elevatorTrim", 13},
    {"fuelPressure", 14},
    {"heading", 15},
    {"oilContent", 16},
    {"oilPressure", 17},
    {"pitchAngle", 18},
    {"propPitch", 19},
    {"radioAlt", 20},
    {"rollAngle", 21},
    {"slipTurnCombo", 22},
    {"slip", 23},
    {"turn", 24},
    {"trueAirSpeed", 25},
    {"trueGroundSpeed", 26},
    {"voltmeter", 27},
    {"artHorizon", 28},
    {"InstPanel", 29},
    {"EnemyPositionIndicator", 30},
    {"GearToggle", 31},
    {"FlapsDown", 32},
    {"FlapsUp", 33},
    {"RadioToggle", 34},
    {"Eject", 35},
    {"MapToggle", 36},
    {"Exit3D", 37},
    {"HUDToggle", 38},
    {"DamageIndicator", 39},
    {"throttle0", 55},
    {"throttle1", 56},
    {"gForce", 57},
    {"rollRate", 58},
    {"pitchRate", 59},
    {"yawRate", 60},
    {"slipAngle", 61},
    {"FMTest", 62},
    {"FuelUsageRate", 63},
    {"AngleOfAttack", 64},
    {"TotalMass", 65},
    {"timeSeconds", 66},
    {"aileron", 67},
    {"elevator", 68},
    {"rudder", 69},
    {"PilotDamageIndicator", 70},
    {"inclinometer", 71},
};

// In place: a set is too large for a temporary on the stack.
void ClearSet(GaugeSet& set) {
  for (Gauge2D& g : set.records) g = Gauge2D{};
  set.count = 0;
}

void Report(const char* text) {
  // Kept as well as shown; the list grows until ClearMessages or ResetForTests empties it.
  g_messages.emplace_back(text);
  platform::ui::ShowMessageBox(text, "2D Gauges");
}

// A file's number as an int32: truncated, out-of-range and not-a-number values brought in.
SLong Truncated(float value) {
  if (std::isnan(value)) return 0;
  // 2147483520 is the largest float below 2^31, and 0x7FFFFF80 is the same number; a cast from
  // beyond the range would be undefined. Within it, -7.9 gives -7.
  if (value >= 2147483520.0f) return 0x7FFFFF80;
  if (value <= -2147483648.0f) return static_cast<SLong>(0x80000000u);
  return static_cast<SLong>(value);
}

// A literal line pattern: blanks, then the text.
bool Literal(const char* line, const char* text) {
  while (*line != '\0' && std::isspace(static_cast<unsigned char>(*line))) ++line;
  // Only the start is compared, so whatever follows the pattern on the line does not matter.
  return std::strncmp(line, text, std::strlen(text)) == 0;
}

bool Blank(const char* line) {
  while (*line != '\0' && std::isspace(static_cast<unsigned char>(*line))) ++line;
  return *line == '\0';
}

// "<key> = %f": matched when sscanf converts the number or the line ends before it.
bool KeyFloat(const char* line, const char* key, float& out) {
  char pattern[64];
  std::snprintf(pattern, sizeof pattern, "%s = %%f", key);
  float value = 0;
  // sscanf gives 1 for a number, 0 when the key or the number does not match, and EOF when the
  // line ends before the number. EOF counts as matched but leaves `out` as it was, so a key with
  // an empty value keeps the default. A blank in the pattern matches any run of white space, also
  // none.
  const int n = std::sscanf(line, pattern, &value);
  if (n == 1) {
    // Infinities stay out of the records.
    out = std::isfinite(value) ? value : 0.0f;
  }
  return n != 0;
}

// "<key> = %s" into a bounded word.
bool KeyWord(const char* line, const char* key, char (&out)[256]) {
  char pattern[64];
  std::snprintf(pattern, sizeof pattern, "%s = %%255s", key);
  char word[256] = {};
  // The word stops at white space, so a label of two words keeps only the first; 255 characters
  // and the terminator fill the buffer exactly.
  const int n = std::sscanf(line, pattern, word);
  if (n == 1) std::memcpy(out, word, sizeof word);
  return n != 0;
}

struct FloatKey {
  const char* key;
  float Gauge2D::*field;
};

constexpr FloatKey kFloatKeys[] = {
    {"RotationScaler1", &Gauge2D::RotationScaler1},
    {"RotationScaler2", &Gauge2D::RotationScaler2},
    {"NeedleStartAngle1", &Gauge2D::NeedleStartAngle1},
    {"NeedleStartAngle2", &Gauge2D::NeedleStartAngle2},
    {"NeedleSizeScaler1_W", &Gauge2D::NeedleSizeScaler1_W},
    {"NeedleSizeScaler1_H", &Gauge2D::NeedleSizeScaler1_H},
    {"NeedleSizeScaler2_W", &Gauge2D::NeedleSizeScaler2_W},
    {"NeedleSizeScaler2_H", &Gauge2D::NeedleSizeScaler2_H},
    {"NeedleCenterAdj1_X", &Gauge2D::NeedleCenterAdj1_X},
    {"NeedleCenterAdj1_Y", &Gauge2D::NeedleCenterAdj1_Y},
    {"NeedleCenterAdj2_X", &Gauge2D::NeedleCenterAdj2_X},
    {"NeedleCenterAdj2_Y", &Gauge2D::NeedleCenterAdj2_Y},
    {"MaxValue1", &Gauge2D::MaxValue1},
    {"MinValue1", &Gauge2D::MinValue1},
    {"MaxValue2", &Gauge2D::MaxValue2},
    {"MinValue2", &Gauge2D::MinValue2},
    {"CalibrationScaler", &Gauge2D::CalibrationScaler},
    {"CalibrationConstant", &Gauge2D::CalibrationConstant},
    {"AnimDataOffset", &Gauge2D::AnimDataOffset},
};

struct IntKey {
  const char* key;
  SLong Gauge2D::*field;
};

// These are read as floats and cut by Truncated, so a file may write 12.0 for 12.
constexpr IntKey kIntKeys[] = {
    {"ScreenPosition_X", &Gauge2D::ScreenPosition_X},
    {"ScreenPosition_Y", &Gauge2D::ScreenPosition_Y},
    {"GaugeWidth", &Gauge2D::GaugeWidth},
    {"GaugeHeight", &Gauge2D::GaugeHeight},
    {"GaugeType", &Gauge2D::GaugeType},
    {"DrawWhen", &Gauge2D::DrawWhen},
};

constexpr const char* kImageKeys[7] = {
    "GaugeFaceBitmapNumber", "Needle1BitmapNumber", "Needle2BitmapNumber", "Image4BitmapNumber",
    "Image5BitmapNumber",    "Image6BitmapNumber",  "Image7BitmapNumber",
};

// A block being read: the record and its name.
struct Block {
  Gauge2D gauge;
  char name[256] = {};
};

// One line of a block; false when the line ends the block.
bool BlockLine(const char* line, Block& b) {
  if (Blank(line) || Literal(line, "//") || Literal(line, "{")) return true;
  if (Literal(line, "}")) return false;
  if (KeyWord(line, "Name", b.name)) return true;
  // Trying the keys in turn works although some begin alike: the pattern wants the equals sign
  // after the key, so "Label" does not match a "LabelColor" line.
  for (const IntKey& k : kIntKeys) {
    float value = 0;
    if (KeyFloat(line, k.key, value)) {
      b.gauge.*k.field = Truncated(value);
      return true;
    }
  }
  float mapIndex = 0;
  if (KeyFloat(line, "NeedleMapIndex1", mapIndex)) {
    b.gauge.NeedleMapIndex1 = Truncated(mapIndex);
    return true;
  }
  if (KeyFloat(line, "NeedleMapIndex2", mapIndex)) {
    b.gauge.NeedleMapIndex2 = Truncated(mapIndex);
    return true;
  }
  for (const FloatKey& k : kFloatKeys) {
    // The field itself is the output, so a key without a value leaves it untouched.
    if (KeyFloat(line, k.key, b.gauge.*k.field)) return true;
  }
  for (int i = 0; i < 7; ++i) {
    float number = 0;
    char pattern[64];
    std::snprintf(pattern, sizeof pattern, "%s = %%f", kImageKeys[i]);
    // An image is given by number or by texture name, and the number is tried first: a word that
    // starts with digits, such as 12face, is taken as image 12. Only when no number converts does
    // the word go to GaugeTextureNumber, which stores a new name at once, even if the block is
    // later refused by a full set.
    const int n = std::sscanf(line, pattern, &number);
    if (n == 1) {
      b.gauge.images[static_cast<size_t>(i)] = std::isfinite(number) ? Truncated(number) : 0;
      return true;
    }
    if (n == EOF) return true;
    char word[256] = {};
    if (KeyWord(line, kImageKeys[i], word)) {
      if (word[0] != '\0') b.gauge.images[static_cast<size_t>(i)] = GaugeTextureNumber(word);
      return true;
    }
  }
  if (KeyWord(line, "Label", b.gauge.Label)) return true;
  if (KeyFloat(line, "LabelColor", b.gauge.LabelColor)) return true;
  if (KeyFloat(line, "DisplayColor", b.gauge.DisplayColor)) return true;
  return true;  // unknown lines are ignored
}

// The end of a block: its kind, then stored and checked.
void EndBlock(Block& b, GaugeSet& set, bool& tooManyShown) {
  Gauge2D& g = b.gauge;
  // A factor of 0 would reduce every value to the constant, so it is read as 1.
  if (g.CalibrationScaler == 0.0f) g.CalibrationScaler = 1.0f;
  g.kind = GaugeKind(b.name);
  if (g.kind == 0) Report(kMsgName);
  if (g.GaugeType == kTypeUnused) {
    // Kind 0 makes DrawGauges pass over the record, though it still takes a place in the set.
    g.kind = 0;
    Report(kMsgType);
  }
  if (set.count >= kGaugesPerSet) {
    // The flag lasts for one file, so a file 50 gauges over the limit gives this message once; the
    // name and type messages above still appear for refused blocks.
    if (!tooManyShown) Report(kMsgTooMany);
    tooManyShown = true;
    return;
  }
  // Stored before the checks below, which only report; GaugeSkipped decides at each draw. One
  // block can give several messages: an altitude dial without images reports the bitmap three
  // times.
  set.records[static_cast<size_t>(set.count++)] = g;
  if (g.ScreenPosition_X < 0 || g.ScreenPosition_X > 640) Report(kMsgX);
  if (g.ScreenPosition_Y < 0 || g.ScreenPosition_Y > 480) Report(kMsgY);
  if (g.GaugeFaceBitmapNumber() <= 0 && g.GaugeType != kTypeBar) Report(kMsgBitmap);
  if (g.Needle1BitmapNumber() <= 0 && g.GaugeType == kTypeDial) Report(kMsgBitmap);
  if (g.kind == 2 && g.Needle2BitmapNumber() <= 0) Report(kMsgBitmap);
  if ((g.kind == 22 || g.kind == 28) && g.Needle2BitmapNumber() <= 0) Report(kMsgNeedle2);
  if (g.GaugeType < 0 || g.GaugeType > 10) Report(kMsgType);
  if (g.DrawWhen < 0 || g.DrawWhen > 3) Report(kMsgDrawWhen);
  if (g.RotationScaler1 == 0.0f && (g.GaugeType == kTypeDial || g.GaugeType == kTypeSlider)) {
    Report(kMsgRotation);
  }
  if (g.MaxValue1 == 0.0f && g.GaugeType == kTypeBar) Report(kMsgMaxValues);
}

bool EqualNoCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b))) {
      return false;
    }
  }
  // True only if both strings ended together: for "dial" and "dials" the loop stops with the
  // terminator against 's'.
  return *a == *b;
}

}  // namespace

SLong GaugeKind(const char* name) {
  if (name == nullptr) return 0;
  for (const GaugeName& n : kNames) {
    if (std::strcmp(n.name, name) == 0) return n.kind;
  }
  return 0;
}

SLong GaugeTextureNumber(const char* name) {
  if (name == nullptr) return 0;
  const int count = GaugeTextureNames::Count();
  // This search ignores case, while Register compares exactly; without it "Dial" and "dial" would
  // take two of the 256 entries.
  for (int i = 0; i < count; ++i) {
    const char* stored = GaugeTextureNames::Name(i);
    if (stored != nullptr && EqualNoCase(stored, name)) return kFirstTextureImage + i;
  }
  if (count >= kMaxTextureNames) {
    Report(kMsgTextures);
    return 0;
  }
  const int index = GaugeTextureNames::Register(name);
  if (index < 0) {
    Report(kMsgTextures);
    return 0;
  }
  return kFirstTextureImage + index;
}

const char* GaugeTextureName(SLong image) {
  // 1030 gives entry 6; a number below 1024 becomes a negative index, for which Name returns null.
  return GaugeTextureNames::Name(static_cast<int>(image - kFirstTextureImage));
}

int GaugeTextureCount() {
  return GaugeTextureNames::Count();
}

void ReadGaugeText(const std::string& text, int setIndex) {
  if (setIndex < 0 || setIndex >= kSets) return;
  GaugeSet& set = g_sets[static_cast<size_t>(setIndex)];
  ClearSet(set);
  bool inBlock = false;
  bool tooManyShown = false;
  bool alphaSet = false;
  float alpha = 0;
  Block block;
  size_t at = 0;
  char line[kPiece + 1];
  while (at < text.size()) {
    // One piece: up to the end of the line or 255 characters, whichever comes first.
    size_t n = 0;
    // The rest of a longer line is parsed as a line of its own: 300 characters give pieces of 255
    // and 45. A zero byte becomes a blank, since it would end the string early for the parsing
    // functions.
    while (at < text.size() && n < kPiece) {
      const char c = text[at++];
      line[n++] = c == '\0' ? ' ' : c;
      if (c == '\n') break;
    }
    line[n] = '\0';
    if (inBlock) {
      if (!BlockLine(line, block)) {
        EndBlock(block, set, tooManyShown);
        inBlock = false;
      }
      continue;
    }
    if (Blank(line)) continue;
    // A closing brace outside a block ends the reading; an alpha found before it is still applied.
    if (Literal(line, "}")) break;
    if (Literal(line, "//") || Literal(line, "[") || Literal(line, "]")) continue;
    float value = 0;
    const int got = std::sscanf(line, "Gauge Alpha = %f", &value);
    // Not 0 includes EOF: "Gauge Alpha =" without a value is used up here and does not open a
    // block.
    if (got != 0) {
      if (got == 1) {
        // Input that is not finite becomes -1, so the range check below reports it and the alpha
        // ends as 0.
        alpha = std::isfinite(value) ? value : -1.0f;
        alphaSet = true;
      }
      continue;
    }
    // Any other line opens a block, the line itself consumed.
    block = Block{};
    inBlock = true;
  }
  // A last block without its closing brace is stored too.
  if (inBlock) EndBlock(block, set, tooManyShown);
  if (alphaSet) {
    // The report does not stop the value: 300 is reported and then held to 255. As the alpha is
    // shared, the last file read that gives one decides for all sets.
    if (alpha < 0.0f || alpha > 255.0f) Report(kMsgAlpha);
    SetGlobalAlpha(Truncated(alpha));
  }
}

void ReadGaugeFiles() {
  for (int s = 0; s < kSets; ++s) {
    // Emptied before the open, because a file that cannot be opened skips ReadGaugeText, which
    // would otherwise do it.
    ClearSet(g_sets[static_cast<size_t>(s)]);
    std::ifstream in(platform::os::ResolveDataPath(kGaugeFiles[s]), std::ios::binary);
    if (!in) continue;
    std::string text;
    text.resize(kMostFileBytes);
    in.read(text.data(), static_cast<std::streamsize>(kMostFileBytes));
    // Cut to the bytes read; otherwise the unused zero bytes of the buffer would be parsed as
    // blanks.
    text.resize(static_cast<size_t>(in.gcount()));
    ReadGaugeText(text, s);
  }
}

GaugeSet& Set(int set) {
  // A number out of range gives set 0, so the reference is valid for any input.
  return g_sets[static_cast<size_t>(set < 0 || set >= kSets ? 0 : set)];
}

int CurrentSet() {
  return g_currentSet;
}

void SetCurrentSet(int set) {
  if (set >= 0 && set < kSets) g_currentSet = set;
}

SLong GlobalAlpha() {
  return g_alpha;
}

void SetGlobalAlpha(SLong alpha) {
  // One alpha serves every set; the renderer takes a byte.
  g_alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
}

const std::vector<std::string>& Messages() {
  return g_messages;
}

void ClearMessages() {
  g_messages.clear();
}

void ResetForTests() {
  for (GaugeSet& s : g_sets) ClearSet(s);
  g_alpha = kDefaultAlpha;
  g_currentSet = 0;
  g_messages.clear();
  ResetValuesForTests();
  // The texture names go together with the records, whose image numbers point into them.
  GaugeTextureNames::Clear();
}

}  // namespace gauges
