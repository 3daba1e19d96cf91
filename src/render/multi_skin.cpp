/*
 * Chooses an object's texture by rules in text files. Each .ms file is parsed into arrays of
 * texture names and an ordered list of "use" lines, whose conditions become parser formulas. At
 * draw time the conditions are evaluated in file order and the first true one gives the sub-skin,
 * whose texture is then loaded through a cache keyed by file name. Formulas read g_skinVariables
 * by address, so SetSkinVariables has to run before they are evaluated. Skins, parsers and cached
 * handles are global, and parsers can be released while sub-skins still hold their formulas, which
 * then count as false.
 */
#include "render/multi_skin.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "core/debug_log.h"
#include "core/debug_phrases.h"
#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/parser/formula_parser.h"
#include "render/lib3d_hooks.h"
#include "render/render_hooks.h"
#include "render/renderer.h"
#include "render/skin_literals.h"
#include "render/skin_messages.h"
#include "render/texture_info_table.h"

// The parsers are given the addresses of these fields, so new values are written in place and the
// object must outlive the parsers.
SkinVariables g_skinVariables;
// When set, PrepareTextures reads the image files into memory and leaves making the textures to
// their first use.
bool g_multiSkinLowMemory = false;

// Named, not anonymous: the library is built in unity batches.
namespace multi_skin_impl {

constexpr int kMaxParsers = 9998;
constexpr int kMaxArrays = 20;
constexpr long long kMaxEntries = 200000;
constexpr size_t kLineLength = 1023;  // characters of one read, as a 1024-byte line buffer
constexpr int64_t kMaxSkinFileBytes = 16 << 20;
constexpr const char* kDummyTexture = "TextureMap\\Dummy.dds";

// Held by pointer so that a skin keeps its address while the vector grows; the texture table is
// given that address.
std::vector<std::unique_ptr<OneMultiSkin>> g_skins;
// Shares the formulas with the sub-skins, in order of creation, which lets FreeMultiSkins cut the
// newest ones off the end.
std::vector<std::shared_ptr<SkinFormula>> g_parsers;
// The parser count when LoadAllMultiSkins ended; FreeMultiSkins(false) keeps that many.
int g_startupParsers = 0;
std::map<std::string, int> g_textureCache;
// Names already reported, so that a missing file is not logged again at each draw.
std::set<std::string> g_missingLogged;
long long g_evaluations = 0;

bool DefaultDeviceReady() {
  Renderer* renderer = TheRenderer();
  return renderer != nullptr && renderer->Device() != nullptr;
}
// -1 without a device is also the "not loaded yet" value, so the sub-skin tries again at its next
// use.
int DefaultFromFile(const std::string& name) {
  return DefaultDeviceReady() ? TheRenderer()->CreateTextureFromFile(name.c_str()) : -1;
}
int DefaultFromMemory(const std::vector<uint8_t>& bytes, const std::string&) {
  return DefaultDeviceReady() ? TheRenderer()->CreateTextureFromMemory(bytes.data(), bytes.size())
                              : -1;
}
constexpr SkinTextureLoader kDefaultLoader{&DefaultDeviceReady, &DefaultFromFile,
                                           &DefaultFromMemory};
SkinTextureLoader g_loader = kDefaultLoader;

void Message(const std::string& text, const std::string& caption) {
  skin_messages::Show(text, caption);
}

void DebugText(const std::string& text) {
  DebugOutputPhrase(DebugPhrase::kFreeText, text.c_str());
}

std::string Trim(const std::string& s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Expects a trimmed line. The word may be in either case, but a blank must follow it; a tab does
// not count.
bool StartsWithUse(const std::string& line) {
  return line.size() >= 4 && Lower(line.substr(0, 4)) == "use ";
}

// '#' always starts a comment. ';' does too, except between " where " and " if " of a "use"
// line, where it separates the index formulas of a two-index array.
std::string StripComment(const std::string& raw) {
  // '#' is cut first, even inside a "where" part.
  std::string line = raw.substr(0, raw.find('#'));
  size_t keepFrom = std::string::npos;
  size_t keepTo = std::string::npos;
  const std::string trimmed = Trim(line);
  if (StartsWithUse(trimmed)) {
    // Searched in the untrimmed line, because the loop below compares positions in that same line.
    // Both words must be in lower case with blanks around them.
    const size_t where = line.find(" where ");
    if (where != std::string::npos) {
      const size_t cond = line.find(" if ", where + 7);
      if (cond != std::string::npos) {
        keepFrom = where;
        keepTo = cond;
      }
    }
  }
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != ';') continue;
    // In "use T[i][j] where i=unit; j=gear if 1 ; note" the first ';' is kept and the second cuts
    // the line.
    if (keepFrom != std::string::npos && i > keepFrom && i < keepTo) continue;
    line.resize(i);
    break;
  }
  return Trim(line);
}

// The file's lines as a 1024-byte line reader sees them: longer lines come in pieces.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const size_t stop = end == std::string::npos ? text.size() : end + 1;
    size_t length = stop - start;
    // A line of 3000 characters, its newline included, comes out as pieces of 1023, 1023 and 954.
    if (length > kLineLength) length = kLineLength;
    std::string line = text.substr(start, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
    start += length;
  }
  return lines;
}

// A non-negative decimal index (trimmed); -1 when it is not one or too large.
long long ParseIndex(const std::string& text) {
  const std::string t = Trim(text);
  // Nine digits at most, so the value stays below 1000000000 and also fits the 32-bit extents it
  // is stored in.
  if (t.empty() || t.size() > 9) return -1;
  long long value = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

void OnParserError(platform::parser::Handle parser) {
  const platform::parser::ErrorInfo info = platform::parser::GetError(parser);
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "Position: %d\nErrc:     %d\n", info.position, info.code);
  Message("Message:  " + info.message + "\nToken:    " + info.token + "\n" + numbers, "");
}

// Returns null when the limit is reached or no parser can be made; a sub-skin holding a null
// condition is simply never true. An expression with an error still yields a formula, which is
// found out when it is evaluated.
std::shared_ptr<SkinFormula> NewFormula(const std::string& expression) {
  if (static_cast<int>(g_parsers.size()) >= kMaxParsers) {
    Message("too many parsers! IOW too many/complex MultiSkins", "");
    return nullptr;
  }
  auto formula = std::make_shared<SkinFormula>();
  platform::parser::Handle h = platform::parser::Create();
  if (h == nullptr) return nullptr;
  platform::parser::DefineVar(h, "gear", &g_skinVariables.gear);
  platform::parser::DefineVar(h, "unit", &g_skinVariables.unit);
  platform::parser::DefineVar(h, "planeid", &g_skinVariables.planeid);
  platform::parser::DefineVar(h, "date", &g_skinVariables.date);
  platform::parser::DefineVar(h, "timeofday", &g_skinVariables.timeofday);
  platform::parser::DefineVar(h, "shapenumber", &g_skinVariables.shapenumber);
  platform::parser::AddValueIdent(h, &skin_literals::ValueIdent);
  // Set before the expression, so that errors raised while it is taken in can reach the handler.
  platform::parser::SetErrorHandler(h, &OnParserError);
  platform::parser::SetExpr(h, expression.c_str());
  formula->handle = h;
  g_parsers.push_back(formula);
  return formula;
}

// The formula's value; false in ok when it has no parser or fails (then and ever after).
double EvalFormula(SkinFormula* formula, bool& ok) {
  ok = false;
  if (formula == nullptr || formula->handle == nullptr || formula->failed) return 0;
  ++g_evaluations;
  const double value = platform::parser::Eval(formula->handle);
  // The failure is remembered, so a broken formula is not run again and does not bring up its
  // message at each draw.
  if (platform::parser::TakeError(formula->handle)) {
    formula->failed = true;
    return 0;
  }
  ok = true;
  return value;
}

// For callers that are not handed the drawn item's data, such as a texture load; takes it from the
// library's current drawing state.
void SetFromContext() {
  SetSkinVariables(lib3d::g_forward.skinAnimData, lib3d::g_forward.skinAnimSize,
                   lib3d::g_forward.skinShape);
}

// Compares names without regard to case. The pointer stays good until the skin is parsed again.
SkinArray* FindArray(OneMultiSkin& skin, const std::string& name) {
  const std::string key = Lower(name);
  for (auto& array : skin.arrays) {
    if (Lower(array->name) == key) return array.get();
  }
  return nullptr;
}

// The first index runs fastest: with maxFirst 3, the entry [2][1] is at 2 + 1 * 4 = 6. The last
// test against the real size matters when Parse replaced an unusable extent by a fixed one.
long long Position(const SkinArray& array, long long first, long long second) {
  if (first < 0 || first > array.maxFirst) return -1;
  long long position = first;
  if (array.dims == 2) {
    if (second < 0 || second > array.maxSecond) return -1;
    position += second * (static_cast<long long>(array.maxFirst) + 1);
  }
  return position < static_cast<long long>(array.values.size()) ? position : -1;
}

// One array assignment line split: name, indices and value; false (after its message) when the
// line is malformed.
struct Assignment {
  std::string name;
  long long first = 0;
  long long second = 0;
  int dims = 1;
  std::string value;
};

// "tex[2][1] = a.dds" gives the name tex, first 2, second 1, dims 2 and the value a.dds.
bool SplitAssignment(const std::string& line, Assignment& out) {
  const size_t open = line.find('[');
  if (open == std::string::npos) {
    Message("No '['", "");
    return false;
  }
  const size_t close = line.find(']', open);
  if (close == std::string::npos) {
    Message("No ']'", "");
    return false;
  }
  out.name = Trim(line.substr(0, open));
  out.first = ParseIndex(line.substr(open + 1, close - open - 1));
  size_t rest = close + 1;
  // The second bracket must follow the first directly; with a blank between them, it is taken as
  // the tail of a one-index line.
  if (rest < line.size() && line[rest] == '[') {
    const size_t close2 = line.find(']', rest);
    if (close2 == std::string::npos) {
      Message("No second ']'", "");
      return false;
    }
    out.second = ParseIndex(line.substr(rest + 1, close2 - rest - 1));
    out.dims = 2;
    rest = close2 + 1;
  }
  if (out.first < 0 || out.second < 0) {
    Message("wrong number of array indices in a MS file", "");
    return false;
  }
  std::string tail = Trim(line.substr(rest));
  // A missing '=' is reported, but the line is still accepted with the remaining text as its
  // value.
  if (tail.empty() || tail[0] != '=') {
    Message("the equal sign misses", tail);
    out.value = tail;
  } else {
    out.value = Trim(tail.substr(1));
  }
  return true;
}

// Up to six placement values separated by ','; false when the count is not six or text is
// left over (the values read are kept).
bool ReadPlacement(const std::string& text, float placement[6]) {
  size_t pos = 0;
  int count = 0;
  bool leftover = false;
  // pos may equal the size, so a trailing comma yields one more, empty field and the text is
  // refused.
  while (pos <= text.size()) {
    size_t comma = text.find(',', pos);
    const std::string field =
        Trim(text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
    char* end = nullptr;
    const double v = std::strtod(field.c_str(), &end);
    // The count is tested before the store below, which keeps a seventh value from being written
    // past the array.
    if (field.empty() || end == field.c_str() || *end != '\0' || count >= 6 || !std::isfinite(v)) {
      leftover = true;
      break;
    }
    placement[count++] = static_cast<float>(v);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return count == 6 && !leftover;
}

bool IsHex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace multi_skin_impl

using namespace multi_skin_impl;

// ---- Variables --------------------------------------------------------------------------------

void SetSkinVariables(const void* animData, SLong length, SLong shape) {
  // Byte 116 is the highest one read, so the item needs at least 117. Without such data gear, unit
  // and planeid keep their earlier values.
  if (animData != nullptr && length > 116) {
    const auto* b = static_cast<const uint8_t*>(animData);
    g_skinVariables.gear = b[116];
    switch (shape) {
      case 19:
      case 20:
      case 22:
      case 24:
      case 32:
      case 174:
      case 178:
        // For these shapes byte 102 is the lowest place: bytes 3, 2 and (at 105) 1 give 3 + 80 +
        // 1600 = 1683. For the other shapes the same 3 and 2 give 3 * 40 + 2 = 122.
        g_skinVariables.unit = b[102] + b[103] * 40.0 + b[105] * 1600.0;
        break;
      default:
        g_skinVariables.unit = b[102] * 40.0 + b[103];
        break;
    }
    if (shape == 23 || shape == 98) {
      if (b[104] == 0 && b[105] == 0) {
        g_skinVariables.planeid = 0;
      } else {
        // Two bytes make one number: 28 and 31 give (28 - 26) * 10 + 31 - 26 = 25. A first byte of
        // 36 counts as no tens, so 36 and 31 give 5.
        const double tens = b[104] == 36 ? 0.0 : (b[104] - 26.0) * 10.0;
        g_skinVariables.planeid = tens + b[105] - 26.0;
      }
    } else {
      g_skinVariables.planeid = b[104];
    }
  }
  // Set on each call, with or without item data; timeofday is not touched here.
  g_skinVariables.date = GetRenderHooks().campaignDate();
  g_skinVariables.shapenumber = lib3d::g_forward.staticShapeValue;
}

// ---- Sub-skins --------------------------------------------------------------------------------

void SubSkinBaseClass::LoadTexture() {
  // -1 means not loaded yet. Another handle is kept until ForgetSkinTextures or ForgetSubSkins
  // puts -1 back.
  if (textureHandle != -1) return;
  if (!textureFile.empty() && platform::os::FileReadable(textureFile)) {
    const auto cached = g_textureCache.find(textureFile);
    if (cached != g_textureCache.end()) {
      // Sub-skins naming the same file share one texture handle.
      textureHandle = cached->second;
      return;
    }
    // Bytes read ahead belong to one file: an array sub-skin's file changes with its index.
    const bool inMemory = !fileBytes.empty() && fileBytesName == textureFile;
    const uint32_t start = platform::os::SystemClock().NowMs();
    const int handle =
        inMemory ? g_loader.fromMemory(fileBytes, textureFile) : g_loader.fromFile(textureFile);
    if (DebugBitSet(DebugBit::kTextureTimes)) {
      char line[600];
      std::snprintf(line, sizeof line,
                    inMemory ? "Time For LoadTextureFromFileInMemory(%s) %ld ms\n"
                             : "Time For LoadTexture(%s) %ld ms\n",
                    textureFile.c_str(),
                    static_cast<long>(platform::os::SystemClock().NowMs() - start));
      DebugText(line);
    }
    textureHandle = handle;
    // Just a positive handle is cached, so a failed load is not handed on to other sub-skins with
    // the same file.
    if (handle > 0) g_textureCache[textureFile] = handle;
    return;
  }
  if (g_missingLogged.insert(textureFile).second)
    DebugText("*** This texture does not exist: '" + textureFile + "'!\n");
  if (!platform::os::FileReadable(kDummyTexture)) {
    if (g_missingLogged.insert(kDummyTexture).second)
      DebugText("'TextureMap\\\\Dummy.dds' does not exist either. Panic!\n");
    // The handle stays -1, so the next use looks for the files again.
    return;
  }
  // The stand-in is cached too: otherwise every draw of a missing entry would make a texture.
  const auto cached = g_textureCache.find(kDummyTexture);
  if (cached != g_textureCache.end()) {
    textureHandle = cached->second;
    return;
  }
  textureHandle = g_loader.fromFile(kDummyTexture);
  if (textureHandle > 0) g_textureCache[kDummyTexture] = textureHandle;
}

bool SubSkinTriggerFormula::Evaluate(const void* animData, SLong length, SLong shape) {
  // Must come before the evaluation, as the formula reads the variables through their addresses.
  SetSkinVariables(animData, length, shape);
  bool ok = false;
  const double value = EvalFormula(condition.get(), ok);
  // Formulas give numbers, so true means above 0.5. One that is missing, released or failed counts
  // as false.
  return ok && value > 0.5;
}

// Uses the variables as they stand and does not set them: LoadTexture does so just before, and
// SelectionKey relies on the evaluation made while selecting.
long long SubSkinWhereTriggerFormula::CurrentPosition() const {
  if (array == nullptr) return -1;
  bool ok = false;
  const double first = EvalFormula(firstIndexFormula.get(), ok);
  // NaN and huge values must be refused here, because converting them to an integer is undefined.
  if (!ok || !std::isfinite(first) || std::fabs(first) > 1e9) return -1;
  double second = 0;
  if (indexCount == 2) {
    second = EvalFormula(secondIndexFormula.get(), ok);
    if (!ok || !std::isfinite(second) || std::fabs(second) > 1e9) return -1;
  }
  // The conversion cuts towards zero: 2.9 selects entry 2, and -0.5 selects entry 0.
  return Position(*array, static_cast<long long>(first), static_cast<long long>(second));
}

void SubSkinWhereTriggerFormula::LoadTexture() {
  SetFromContext();
  const long long position = CurrentPosition();
  // An index outside the array reads as an entry the file never assigned.
  textureFile = position >= 0 ? array->values[static_cast<size_t>(position)] : std::string();
  // The index can change from one draw to the next, so the old handle is dropped to make the base
  // class look up the new name; its cache makes a repeated name cheap.
  textureHandle = -1;
  SubSkinBaseClass::LoadTexture();
}

// ---- Skins ------------------------------------------------------------------------------------

void OneMultiSkin::Load(const std::string& name) {
  platform::os::File file = platform::os::File::OpenForRead("MultiSkin\\" + name);
  const int64_t length = file.IsOpen() ? file.Length() : -1;
  // Sized just for an acceptable length. An empty file is no error: it parses to a skin without
  // sub-skins.
  std::string text(length > 0 && length <= kMaxSkinFileBytes ? static_cast<size_t>(length) : 0,
                   '\0');
  if (length < 0 || length > kMaxSkinFileBytes ||
      (length > 0 && file.ReadAt(text.data(), text.size(), 0) != length)) {
    Message(name, "Can not open *.ms file:");
    // Forgotten skins come here again on every access: leave one that is simply empty.
    arrays.clear();
    arrayCount = 0;
    subSkins.clear();
    // 0 and not -1, because -1 makes EnsureLoaded load the file again.
    subSkinCount = 0;
    return;
  }
  LoadFromText(name, text);
}

void OneMultiSkin::LoadFromText(const std::string& name, const std::string& text) {
  fileName = name;
  Parse(text);
  // Parse leaves early on some errors, before it sets the count itself; the sub-skins read up to
  // there stay.
  subSkinCount = static_cast<int32_t>(subSkins.size());

  bool goodName = name.size() >= 4;
  // The first four characters must be hexadecimal digits. A skin whose name fails here keeps its
  // parsed rules, but is neither registered nor prepared.
  for (int i = 0; goodName && i < 4; ++i)
    goodName = name[static_cast<size_t>(i)] != '.' && IsHex(name[static_cast<size_t>(i)]);
  if (!goodName) {
    Message("bad Multiskin filename", "");
    return;
  }
  const unsigned long value = std::strtoul(name.substr(0, 4).c_str(), nullptr, 16);
  // "0123.ms" gives 0x0123, that is 291. The top bit is dropped, so "8123.ms" gives the same
  // number.
  textureNumber = static_cast<uint16_t>(value & 0x7fff);
  // Bits 8 to 14 are the directory number and must be 0 to 3, so the highest number accepted is
  // 0x3FF; "0400.ms" is refused.
  if (((value >> 8) & 0x7f) >= 4) {
    Message("wrong dir no in Multiskin file", "");
    return;
  }
  // Registers the object's address, so the skin must not move afterwards. A skin without sub-skins
  // is not entered.
  if (!subSkins.empty()) g_textureInfo.SetMultiSkin(textureNumber, this);
  PrepareTextures();
}

// Takes two passes, so a "use" line may name an array that is assigned further down. Formulas of
// an earlier parse stay in g_parsers until FreeMultiSkins drops them.
void OneMultiSkin::Parse(const std::string& text) {
  arrays.clear();
  arrayCount = 0;
  subSkins.clear();
  subSkinCount = 0;

  std::vector<std::string> lines;
  for (const std::string& raw : SplitLines(text)) {
    std::string line = StripComment(raw);
    if (!line.empty()) lines.push_back(line);
  }

  // Pass 1: the arrays and their extents.
  struct Stored {
    SkinArray* array;
    Assignment assignment;
  };
  std::vector<Stored> stored;
  for (const std::string& line : lines) {
    if (StartsWithUse(line)) continue;
    Assignment a;
    if (!SplitAssignment(line, a)) continue;
    SkinArray* array = FindArray(*this, a.name);
    if (array == nullptr) {
      if (arrayCount >= kMaxArrays) {
        Message("Too many arrays!", a.name);
        // Past the limit the assignment goes into the first array, and its indices widen that one.
        array = arrays[0].get();
      } else {
        auto made = std::make_unique<SkinArray>();
        made->name = a.name;
        made->dims = a.dims;
        array = made.get();
        arrays.push_back(std::move(made));
        ++arrayCount;
      }
    }
    if (a.first > array->maxFirst) array->maxFirst = static_cast<int32_t>(a.first);
    // The extents grow over the whole file before storage is made, which is why the values wait in
    // stored. dims was fixed by the array's first line.
    if (a.second > array->maxSecond) array->maxSecond = static_cast<int32_t>(a.second);
    stored.push_back({array, a});
  }
  for (auto& array : arrays) {
    if (array->dims != 1 && array->dims != 2) {
      Message("wrong number of array indices in a MS file", "");
      array->dims = 1;
    }
    long long count = array->maxFirst + 1LL;
    // Computed in 64 bits: two indices of nine digits multiply to at most 10^18, which fits and is
    // then refused by the limit.
    if (array->dims == 2) count *= array->maxSecond + 1LL;
    if (count < 1 || count > kMaxEntries) {
      Message("wrong number of array indices in a MS file", "");
      // An unusable extent is replaced by 10000 entries; assignments beyond them are dropped by
      // Position below.
      count = 1000 * 10;
    }
    array->values.assign(static_cast<size_t>(count), std::string());
  }
  for (const Stored& s : stored) {
    const long long position = Position(*s.array, s.assignment.first, s.assignment.second);
    // In file order, so the last of several assignments to one entry wins.
    if (position >= 0) s.array->values[static_cast<size_t>(position)] = s.assignment.value;
  }

  // Pass 2: the sub-skins, in file order.
  for (const std::string& line : lines) {
    if (!StartsWithUse(line)) continue;
    const std::string rest = Trim(line.substr(4));
    const size_t ifAt = rest.find(" if ");
    if (ifAt == std::string::npos) {
      Message(rest,
              "Syntax error, line has to contain ' if ', check for capitalisation and space "
              "before and after the 'if':");
      // Some errors skip just their line, as here; others return and give up the rest of the file.
      // The sub-skins already made remain in both cases.
      continue;
    }
    std::string texturePart = rest.substr(0, ifAt);
    const std::string condition = Trim(rest.substr(ifAt + 4));
    if (condition.empty() || Trim(texturePart).empty()) {
      Message(texturePart, "Syntax error, either texturename or consition has length zero:");
      return;
    }
    std::string placementText;
    bool hasPlacement = false;
    // The first comma before " if " starts the placement, so neither the file name nor a "where"
    // formula can contain one.
    if (const size_t comma = texturePart.find(','); comma != std::string::npos) {
      placementText = texturePart.substr(comma + 1);
      texturePart = texturePart.substr(0, comma);
      hasPlacement = true;
    }

    SubSkinBaseClass* made = nullptr;
    if (const size_t open = texturePart.find('['); open != std::string::npos) {
      const std::string name = Trim(texturePart.substr(0, open));
      const size_t close = texturePart.find(']', open);
      if (close == std::string::npos) {
        Message("No ']'", "");
        return;
      }
      std::string vars[2] = {Trim(texturePart.substr(open + 1, close - open - 1)), {}};
      int indexCount = 1;
      size_t after = close + 1;
      if (after < texturePart.size() && texturePart[after] == '[') {
        const size_t close2 = texturePart.find(']', after);
        if (close2 == std::string::npos) {
          Message("No second ']'", "");
          return;
        }
        vars[1] = Trim(texturePart.substr(after + 1, close2 - after - 1));
        indexCount = 2;
        after = close2 + 1;
      }
      const std::string tail = texturePart.substr(after);
      // The tail must start with exactly " where ": one blank after the last ']' and lower case.
      if (tail.compare(0, 7, " where ") != 0) {
        Message(
            "A '[' was used, so I expected an array and a 'where', but no where was found. Check "
            "the characters in front of and after the where are spaces and not say tabs",
            "");
        return;
      }
      std::vector<std::string> formulas;
      const std::string whereText = tail.substr(7);
      // Splits at ';', so " i=unit; j=gear" gives two formulas. Formulas beyond the number of
      // indices are ignored.
      for (size_t pos = 0;;) {
        const size_t semi = whereText.find(';', pos);
        formulas.push_back(whereText.substr(pos, semi == std::string::npos ? semi : semi - pos));
        if (semi == std::string::npos) break;
        pos = semi + 1;
      }
      if (indexCount == 2 && formulas.size() < 2) {
        Message(whereText, "A 2D array needs two formulas for two indices");
        return;
      }
      std::string expressions[2];
      bool dropped = false;
      for (int k = 0; k < indexCount && !dropped; ++k) {
        const std::string& f = formulas[static_cast<size_t>(k)];
        const size_t eq = f.find('=');
        if (eq == std::string::npos) {
          Message("No = in the 'where'", f);
          dropped = true;
          break;
        }
        const std::string var = Trim(f.substr(0, eq));
        // The names must match the bracketed ones in the same order and the same case. They just
        // pair formulas with indices; the parser gets the right-hand side alone.
        if (var != vars[k]) {
          Message("Expected '" + vars[k] + "', got '" + var + "'", "");
          dropped = true;
          break;
        }
        expressions[k] = Trim(f.substr(eq + 1));
      }
      if (dropped) continue;
      if (arrays.empty()) {
        Message("array mentioned above does not exist", "");
        return;
      }
      SkinArray* array = FindArray(*this, name);
      if (array == nullptr) {
        Message("Internal error, Array mentioned in title does not exist!", name);
        // An unknown name is reported and the first array stands in for it.
        array = arrays[0].get();
      }
      auto where = std::make_unique<SubSkinWhereTriggerFormula>();
      where->condition = NewFormula(condition);
      where->firstIndexFormula = NewFormula(expressions[0]);
      if (indexCount == 2) where->secondIndexFormula = NewFormula(expressions[1]);
      where->array = array;
      where->indexCount = indexCount;
      // Kept as a plain pointer because ownership moves to subSkins on the next line, while the
      // placement is still to be read into the object.
      made = where.get();
      subSkins.push_back(std::move(where));
    } else {
      const std::string file = Trim(texturePart);
      if (!platform::os::FileReadable(file)) {
        Message(
            "Texture does not exist, for the filename see the title of this dialog.\nPlease "
            "check it meticulously and keep in mind spaces are not allowed in the path or "
            "filename.This skin will be disabled. This can have unforseen consequnces, "
            "especially if it is the 'catch all' skin",
            file);
        // The line leaves no sub-skin behind, so the later ones move up by one index.
        continue;
      }
      auto plain = std::make_unique<SubSkinTriggerFormula>();
      plain->condition = NewFormula(condition);
      plain->textureFile = file;
      made = plain.get();
      subSkins.push_back(std::move(plain));
    }
    // With a wrong placement the sub-skin stays in use, with the values that could be read.
    if (hasPlacement && !ReadPlacement(placementText, made->placement)) {
      Message(texturePart, "Syntax error, need exactly 6 Values in the line with this texture:");
    }
  }
  subSkinCount = static_cast<int32_t>(subSkins.size());
}

void OneMultiSkin::Reload() {
  Load(fileName);
}

void OneMultiSkin::EnsureLoaded() {
  if (subSkinCount == -1) Reload();
}

// Forgets the handles without releasing the textures. The -1 makes the next access read the file
// anew; until then the old sub-skins stay in place.
void OneMultiSkin::ForgetSubSkins() {
  for (auto& sub : subSkins) sub->textureHandle = -1;
  DebugLog::Write("OneMultiSkin::ForgetSubSkins", "MultiSkin", __LINE__);
  subSkinCount = -1;
}

int OneMultiSkin::SelectSubSkin() {
  EnsureLoaded();
  const void* data = lib3d::g_forward.skinAnimData;
  const SLong length = lib3d::g_forward.skinAnimSize;
  const SLong shape = lib3d::g_forward.skinShape;
  for (size_t i = 0; i < subSkins.size(); ++i) {
    // The first true condition wins and the later ones are not evaluated, so the order of the
    // "use" lines matters.
    if (subSkins[i]->Evaluate(data, length, shape)) return static_cast<int>(i);
  }
  // Also the answer for a skin without sub-skins, so callers must check for an empty list before
  // using it as an index.
  return 0;
}

// A key that changes whenever the texture may change. For a plain sub-skin its index is enough;
// for one that picks from an array, the entry has to be part of the key.
SLong OneMultiSkin::SelectionKey() {
  const int chosen = SelectSubSkin();
  if (chosen < 0 || static_cast<size_t>(chosen) >= subSkins.size()) return chosen;
  const auto* where = dynamic_cast<const SubSkinWhereTriggerFormula*>(subSkins[chosen].get());
  if (where == nullptr) return chosen;
  // Above every plain index (and the library's 254, "none yet").
  constexpr SLong kEntryStep = 1024;
  const long long position = where->CurrentPosition();
  // Sub-skin 2 at entry 5 gives 2 + 1024 * 7 = 7170. An index outside the array, position -1,
  // gives 2 + 1024 = 1026, still clear of the plain indices.
  return static_cast<SLong>(chosen % kEntryStep + kEntryStep * (position + 2));
}

int OneMultiSkin::CurrentTexture() {
  EnsureLoaded();
  // Must come before the selection, which gives 0 for an empty list.
  if (subSkins.empty()) return -1;
  SubSkinBaseClass& sub = *subSkins[static_cast<size_t>(SelectSubSkin())];
  sub.LoadTexture();
  return sub.textureHandle;
}

void OneMultiSkin::PrepareTextures() {
  if (g_multiSkinLowMemory) {
    for (auto& sub : subSkins) {
      platform::os::File file = platform::os::File::OpenForRead(sub->textureFile);
      const int64_t length = file.IsOpen() ? file.Length() : -1;
      // A file that cannot be read ahead leaves fileBytes empty, and LoadTexture then reads it
      // from disk.
      if (length <= 0 || length > kMaxSkinFileBytes) continue;
      sub->fileBytes.resize(static_cast<size_t>(length));
      if (file.ReadAt(sub->fileBytes.data(), sub->fileBytes.size(), 0) != length) {
        // A short read must not leave a half-filled buffer, which LoadTexture would take for the
        // image.
        sub->fileBytes.clear();
        continue;
      }
      sub->fileBytesName = sub->textureFile;
    }
    return;
  }
  // Without a device the handles stay -1 and the textures are made at their first use.
  if (!g_loader.deviceReady()) return;
  // Runs from last to first; testing before the decrement ends the unsigned loop at 0 without
  // wrapping.
  for (size_t i = subSkins.size(); i-- > 0;) subSkins[i]->LoadTexture();
}

// ---- The program's skins ----------------------------------------------------------------------

namespace multi_skin_impl {

// Skins loaded or prepared outside a drawn object read no item: the last object drawn may have
// been freed since. The object being drawn, if any, is given back afterwards.
class NoDrawnItem {
 public:
  NoDrawnItem()
      : data_(lib3d::g_forward.skinAnimData),
        size_(lib3d::g_forward.skinAnimSize),
        shape_(lib3d::g_forward.skinShape) {
    // With a null pointer SetSkinVariables skips the item's bytes, so formulas evaluated meanwhile
    // see the earlier values.
    lib3d::g_forward.skinAnimData = nullptr;
    lib3d::g_forward.skinAnimSize = 0;
    lib3d::g_forward.skinShape = 0;
  }
  ~NoDrawnItem() {
    lib3d::g_forward.skinAnimData = data_;
    lib3d::g_forward.skinAnimSize = size_;
    lib3d::g_forward.skinShape = shape_;
  }
  // A copy would restore the drawing state a second time, possibly after it has moved on.
  NoDrawnItem(const NoDrawnItem&) = delete;
  NoDrawnItem& operator=(const NoDrawnItem&) = delete;

 private:
  const void* data_;
  SLong size_;
  SLong shape_;
};

}  // namespace multi_skin_impl

// g_skins owns the skin; the pointer returned is good until that list is cleared. The guard is
// needed because loading also prepares textures, which can evaluate index formulas.
OneMultiSkin* CreateMultiSkin(const std::string& name) {
  const multi_skin_impl::NoDrawnItem noItem;
  auto skin = std::make_unique<OneMultiSkin>(name);
  OneMultiSkin* made = skin.get();
  g_skins.push_back(std::move(skin));
  made->Load(name);
  return made;
}

void LoadAllMultiSkins() {
  for (const std::string& name : platform::os::ListFolder("MultiSkin")) {
    // Just a first filter; LoadFromText checks the four digits. The length test also keeps the
    // substr below in range.
    if (name.size() < 4 || !IsHex(name[0])) continue;
    if (Lower(name.substr(name.size() - 3)) != ".ms") continue;
    CreateMultiSkin(name);
  }
  // Marks the parsers made so far as the ones that FreeMultiSkins(false) keeps.
  g_startupParsers = static_cast<int>(g_parsers.size());
}

void PrepareAllMultiSkins() {
  const multi_skin_impl::NoDrawnItem noItem;
  for (auto& skin : g_skins) skin->PrepareTextures();
}

// Drops the handles without releasing the textures and keeps the parsed rules, so the next use
// loads each texture again.
void ForgetSkinTextures() {
  g_textureCache.clear();
  for (auto& skin : g_skins) {
    for (auto& sub : skin->subSkins) sub->textureHandle = -1;
  }
}

// With all false, just the parsers made after startup go, newest first. The skins themselves stay
// in g_skins.
void FreeMultiSkins(bool all) {
  const size_t target = all ? 0 : static_cast<size_t>(g_startupParsers);
  while (g_parsers.size() > target) {
    SkinFormula& formula = *g_parsers.back();
    platform::parser::Release(formula.handle);
    // Sub-skins may still share this formula, and EvalFormula tests the handle: null makes it
    // count as false instead of running a released parser.
    formula.handle = nullptr;
    g_parsers.pop_back();
  }
  if (all) g_startupParsers = 0;
  DebugLog::Write("FreeMultiSkins", "MultiSkin", __LINE__);
}

bool MultiSkinsActive(SLong mode) {
  return mode == 1 || mode == 3;
}

// Finds one ordinary image to stand for a skin: first a file with the skin's own name and an image
// extension, then the texture of the last "use" line. Returns an empty string when neither exists.
std::string PlainTextureForMultiSkin(const std::string& msName) {
  static constexpr const char* kExtensions[] = {".dds", ".pcx", ".bmp", ".x8"};
  auto tryStem = [](const std::string& name) -> std::string {
    const size_t slash = name.find_last_of("\\/");
    const size_t dot = name.rfind('.');
    // A dot counts as an extension just when it comes after the last slash: "a.b\body" keeps its
    // full name, "a\body.dds" becomes "a\body".
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? name.substr(0, dot)
                                 : name;
    for (const char* ext : kExtensions) {
      if (platform::os::FileReadable(stem + ext)) return stem + ext;
    }
    return {};
  };
  if (std::string found = tryStem(msName); !found.empty()) return found;

  platform::os::File file = platform::os::File::OpenForRead("MultiSkin\\" + msName);
  const int64_t length = file.IsOpen() ? file.Length() : -1;
  if (length <= 0 || length > kMaxSkinFileBytes) return {};
  std::string text(static_cast<size_t>(length), '\0');
  if (file.ReadAt(text.data(), text.size(), 0) != length) return {};
  std::string last;
  for (const std::string& raw : SplitLines(text)) {
    const std::string line = Trim(raw.substr(0, raw.find('#')));
    if (!line.empty()) last = line;
  }
  if (!StartsWithUse(last)) return {};
  const size_t ifAt = last.find(" if ");
  if (ifAt == std::string::npos) return {};
  std::string texture = last.substr(4, ifAt - 4);
  // Cuts the placement values off: from "a\b.dds, 0, 0" remains "a\b.dds", which is then tried
  // with each extension.
  texture = Trim(texture.substr(0, texture.find(',')));
  return texture.empty() ? std::string() : tryStem(texture);
}

void InstallMultiSkinHooks() {
  // Reads the present hooks, changes one and puts them back, so the other library hooks stay
  // installed. The MultiSkinHooks below are set as a whole.
  Lib3DHooks lib = GetLib3DHooks();
  lib.selectSubSkin = [](OneMultiSkin* skin) -> SLong { return skin->SelectionKey(); };
  SetLib3DHooks(lib);
  MultiSkinHooks hooks;
  hooks.currentTexture = [](OneMultiSkin* skin) { return skin->CurrentTexture(); };
  hooks.forgetSubSkins = [](OneMultiSkin* skin) { skin->ForgetSubSkins(); };
  SetMultiSkinHooks(hooks);
}

// Applies to loads from now on; handles already cached or held by sub-skins stay in use.
void SetSkinTextureLoader(const SkinTextureLoader& loader) {
  g_loader = loader;
}

namespace multi_skin {

int ParserCount() {
  return static_cast<int>(g_parsers.size());
}

int StartupParserCount() {
  return g_startupParsers;
}

int SkinCount() {
  return static_cast<int>(g_skins.size());
}

long long EvaluationCount() {
  return g_evaluations;
}

void ResetForTests() {
  // Runs before the skins are cleared, because parser handles are released explicitly here and not
  // by dropping the skins.
  FreeMultiSkins(true);
  g_skins.clear();
  g_textureCache.clear();
  g_missingLogged.clear();
  g_evaluations = 0;
  g_skinVariables = SkinVariables{};
  g_multiSkinLowMemory = false;
  g_loader = kDefaultLoader;
  skin_literals::SetDateComplaint(nullptr);
  skin_messages::ResetForTests();
}

}  // namespace multi_skin
