#include "engine3d/object_adds.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "core/angles.h"
#include "core/debug_phrases.h"
#include "core/settings_file.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "core/tlx_var.h"
#include "engine3d/view_point.h"
#include "platform/os/file.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "render/animated_model.h"
#include "render/renderer.h"
#include "world/item.h"
#include "world/landscape_hooks.h"
#include "world/shell_hooks.h"

namespace {

namespace oa {

constexpr int kCellsPerSector = 64;
constexpr int kSectorShift = 20;
constexpr int kCellShift = 17;
// X and Z of the grid lie below this: 64 sectors of 2^20 units.
constexpr int64_t kGridLimit = int64_t{object_adds::kSectors} << kSectorShift;
constexpr size_t kModelNameMax = 255;
constexpr int kPromptSize = 129;

using Block = std::array<ObjectAdd*, kCellsPerSector>;

struct State {
  std::array<std::unique_ptr<Block>, object_adds::kSectors * object_adds::kSectors> sectors;
  std::array<SLong, 256> shapeCounts{};
  bool newObjects = false;
  ObjectAdd* current = nullptr;
  bool selectionActive = false;
  bool fileObjectsChanged = false;
  std::vector<std::string> fileNames;
};

State& S() {
  static State state;
  return state;
}

bool InGrid(int64_t x, int64_t z) {
  return x >= 0 && z >= 0 && x < kGridLimit && z < kGridLimit;
}

int SectorIndex(ULong x, ULong z) {
  return static_cast<int>((x >> kSectorShift) * object_adds::kSectors + (z >> kSectorShift));
}

int CellIndex(ULong x, ULong z) {
  return static_cast<int>(((x >> kCellShift) & 7) * 8 + ((z >> kCellShift) & 7));
}

// The head of the cell's list; the sector's block is made when asked to.
ObjectAdd** CellHead(ULong x, ULong z, bool make) {
  if (!InGrid(x, z)) return nullptr;
  std::unique_ptr<Block>& block = S().sectors[SectorIndex(x, z)];
  if (!block) {
    if (!make) return nullptr;
    block = std::make_unique<Block>();
    block->fill(nullptr);
  }
  return &(*block)[CellIndex(x, z)];
}

// Every object in grid order: sector rows, then cells, then list order. The function may not
// unlink the object it is given.
template <typename F>
void ForEachObject(F&& f) {
  for (auto& block : S().sectors) {
    if (!block) continue;
    for (ObjectAdd* head : *block) {
      for (ObjectAdd* o = head; o != nullptr; o = o->next) f(*o);
    }
  }
}

void FreeAll() {
  for (auto& block : S().sectors) {
    if (!block) continue;
    for (ObjectAdd* head : *block) {
      while (head != nullptr) {
        ObjectAdd* next = head->next;
        delete head;
        head = next;
      }
    }
    block.reset();
  }
  State& s = S();
  s.shapeCounts.fill(0);
  s.newObjects = false;
  s.current = nullptr;
  s.selectionActive = false;
  s.fileObjectsChanged = false;
  s.fileNames.clear();
}

void Append(ObjectAdd** head, ObjectAdd* object) {
  while (*head != nullptr) head = &(*head)->next;
  *head = object;
}

// Files again every object that an edit moved out of its cell, at the end of its new cell's
// list, so that the cell lists (which the tile pass draws from) hold what lies in them.
void Regrid() {
  std::vector<ObjectAdd*> moved;
  for (size_t sector = 0; sector < S().sectors.size(); ++sector) {
    std::unique_ptr<Block>& block = S().sectors[sector];
    if (!block) continue;
    for (size_t cell = 0; cell < block->size(); ++cell) {
      for (ObjectAdd** link = &(*block)[cell]; *link != nullptr;) {
        ObjectAdd* o = *link;
        if (static_cast<size_t>(SectorIndex(o->x, o->z)) == sector &&
            static_cast<size_t>(CellIndex(o->x, o->z)) == cell) {
          link = &o->next;
          continue;
        }
        *link = o->next;
        o->next = nullptr;
        moved.push_back(o);
      }
    }
  }
  for (ObjectAdd* o : moved) {
    // The edits keep objects inside the grid, so every one has a cell.
    ObjectAdd** head = CellHead(o->x, o->z, true);
    if (head != nullptr) {
      Append(head, o);
    } else {
      if (S().current == o) S().current = nullptr;
      delete o;
    }
  }
}

void NoteAdded(ObjectAdd* object, bool selected) {
  if (selected) S().selectionActive = true;
  if (object->origin == object_adds::ORIGIN_NEW) {
    S().newObjects = true;
    S().current = object;
  }
}

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The next line, cut to its first kLineLength characters (the rest of it is dropped, never read
// as a line of its own) and at a NUL; false at the end of the file.
bool ReadLine(std::FILE* file, std::string& line) {
  line.clear();
  int c = std::fgetc(file);
  if (c == EOF) return false;
  bool cut = false;
  for (; c != EOF && c != '\n'; c = std::fgetc(file)) {
    if (c == '\0') cut = true;
    if (!cut && line.size() < static_cast<size_t>(object_adds::kLineLength)) {
      line.push_back(static_cast<char>(c));
    }
  }
  return true;
}

void SkipBlanks(const char*& p) {
  while (*p == ' ' || *p == '\t') ++p;
}

// One unsigned field as "%lu" takes it, but only digits: a sign makes the value negative
// (returned through `negative`, so the caller can refuse it rather than wrap it), and a value
// past 32 bits fails.
bool ReadUnsigned(const char*& p, ULong& value, bool& negative) {
  SkipBlanks(p);
  bool minus = false;
  if (*p == '+' || *p == '-') minus = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  uint64_t v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + static_cast<uint64_t>(*p++ - '0');
    if (v > 0xFFFFFFFFull) return false;
  }
  if (minus && v != 0) negative = true;
  value = static_cast<ULong>(v);
  return true;
}

bool ReadFloat(const char*& p, float& value) {
  SkipBlanks(p);
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(p, &end);
  if (end == p || !std::isfinite(v)) return false;
  value = v;
  p = end;
  return true;
}

bool ReadComma(const char*& p) {
  SkipBlanks(p);
  if (*p != ',') return false;
  ++p;
  return true;
}

// The fields of an object line, read the way the line formats say; returns how many fields
// were read before the first that is not one.
int ReadFields(const char* p, const char* kinds, ULong* ints, float& heading, std::string* model,
               bool& negative) {
  int read = 0;
  int nextInt = 0;
  for (const char* k = kinds; *k != '\0'; ++k) {
    if (read > 0 && !ReadComma(p)) return read;
    if (*k == 'u') {
      if (!ReadUnsigned(p, ints[nextInt++], negative)) return read;
    } else if (*k == 'f') {
      if (!ReadFloat(p, heading)) return read;
    } else {
      // The model name runs to the next blank, as "%s" reads it, and is bounded.
      SkipBlanks(p);
      const char* start = p;
      while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p))) ++p;
      if (p == start) return read;
      model->assign(start, std::min<size_t>(static_cast<size_t>(p - start), kModelNameMax));
    }
    ++read;
  }
  return read;
}

std::string ObjectAddsFolder() {
  return platform::os::ResolveDataPath("ObjectAdds");
}

// Places an object found at (x, z) after a move that may have left the grid.
bool FitsGrid(int64_t x, int64_t z) {
  return InGrid(x, z);
}

void ShowBox(const char* text, const std::string& title) {
  platform::ui::ShowMessageBox(text, title);
}

// The ground point where the view looks; false (after telling the player) when the view does
// not look down. The line of sight runs along the view's heading (x = sin, z = cos) and pitch
// (a negative pitch looks down, as the frame's camera turns): the point lies (height above the
// ground) / tan(down angle) ahead. The ground there is looked up and the point found again, five
// times, so it settles on hilly ground.
bool GroundPointUnderView(const MovingItem& eye, int64_t& outX, int64_t& outZ) {
  const SLong down = -static_cast<SLong>(AngleSigned(eye.pitch));
  // A level (or raised) view never meets the ground, and a level one would divide by tan 0; a
  // half turn down is level again, looking back.
  if (down <= 0 || down >= 32768) {
    ShowBox(
        "You need to look down before trying to add an object. Only then will Kav be able to "
        "calculate the intersection of your view direction with the lanscape to get an initial "
        "object position. So, look down!",
        "");
    return false;
  }
  double sinD = 0.0, cosD = 0.0;
  Math_Lib.SinCosF(down, sinD, cosD);
  const double tanD = sinD / cosD;
  SWord sinH = 0, cosH = 0;
  Math_Lib.SinCosQ15(static_cast<UWord>(eye.hdg), sinH, cosH);
  double ground = 0.0;
  int64_t x = eye.World.X, z = eye.World.Z;
  for (int i = 0; i < 5; ++i) {
    const double distance = (static_cast<double>(eye.World.Y) - ground) / tanD;
    // Nearly level: the point lies far off the map.
    if (!(std::fabs(distance) < static_cast<double>(kGridLimit) * 2.0)) {
      x = -1;
      break;
    }
    x = eye.World.X + std::llround(sinH * distance / 32768.0);
    z = eye.World.Z + std::llround(cosH * distance / 32768.0);
    if (!InGrid(x, z)) break;
    Coords3D point{};
    point.X = static_cast<SLong>(x);
    point.Y = 0;
    point.Z = static_cast<SLong>(z);
    ground = GetLandscapeHooks().groundLevelAt(point);
  }
  outX = x;
  outZ = z;
  return true;
}

// The answer to the shape prompt; false when cancelled or empty.
bool AskShape(char (&text)[kPromptSize]) {
  text[0] = '\0';
  if (!GetShellHooks().promptText("Please input the shape number:", text, kPromptSize)) {
    return false;
  }
  text[kPromptSize - 1] = '\0';
  return text[0] != '\0';
}

// A whole decimal number (an optional minus sign, then digits only, within 32 bits).
bool WholeNumber(const char* text, int64_t& value) {
  const char* p = text;
  const bool minus = *p == '-';
  if (minus) ++p;
  if (*p == '\0') return false;
  int64_t v = 0;
  for (; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    if (v > 0x7FFFFFFF) return false;
  }
  value = minus ? -v : v;
  return true;
}

void RefreshDisplay() {
  // The in-flight display draws the grid afresh every frame; nothing is cached to refresh.
}

}  // namespace oa

}  // namespace

namespace object_adds {

const char* OriginName(SLong origin) {
  if (origin >= 0) return "Loaded from File";
  switch (origin) {
    case ORIGIN_NEW:
      return "OA_NEW_IN_THIS_SESSION";
    case ORIGIN_SETTINGS:
      return "OA_TLX_TXT";
    case ORIGIN_DELETED:
      return "OA_DELETED";
    case ORIGIN_RIM_TREE:
      return "OA_RIM_TREE";
    case ORIGIN_AUTOGEN:
      return "OA_AUTOGEN";
    default:
      return "unknown";
  }
}

void ResetForTests() {
  oa::FreeAll();
}

SLong ShapeCount(ULong shape) {
  return oa::S().shapeCounts[shape & 0xFF];
}

bool NewObjectsAdded() {
  return oa::S().newObjects;
}

bool FileObjectsChanged() {
  return oa::S().fileObjectsChanged;
}

const std::vector<std::string>& KeptFileNames() {
  return oa::S().fileNames;
}

int CountObjectAdds() {
  int count = 0;
  oa::ForEachObject([&](ObjectAdd&) { ++count; });
  return count;
}

ObjectAdd* AddFromSettings(const ObjectAddLine& add) {
  // The per-session settings file is read again at every session start: a line already added
  // from the settings stays one object.
  for (ObjectAdd* o = ObjectAddsAt(add.x, add.z); o != nullptr; o = o->next) {
    if (o->origin == ORIGIN_SETTINGS && o->x == add.x && o->z == add.z && o->shape == add.shape &&
        o->heading == add.heading && dynamic_cast<CharAnimObjectAdd*>(o) == nullptr) {
      return o;
    }
  }
  ObjectAdd* object =
      AddObjectAdd(add.x, add.z, add.heading, add.shape,
                   add.comment.empty() ? nullptr : add.comment.c_str(), ORIGIN_SETTINGS, false);
  // A point off the grid (a negative number wraps to one) has no cell to go in.
  if (object == nullptr) {
    TLXWarning("Error in the parameters of the following 'OBJECT_ADD': '%lu,%lu,%f,%lu'.\n",
               static_cast<unsigned long>(add.x), static_cast<unsigned long>(add.z),
               static_cast<double>(add.heading), static_cast<unsigned long>(add.shape));
  }
  return object;
}

CharAnimObjectAdd* AddCharAnimFromSettings(const CharAnimAddLine& add) {
  for (ObjectAdd* o = ObjectAddsAt(add.x, add.z); o != nullptr; o = o->next) {
    auto* c = dynamic_cast<CharAnimObjectAdd*>(o);
    if (c != nullptr && c->origin == ORIGIN_SETTINGS && c->x == add.x && c->z == add.z &&
        c->height == add.height && c->heading == add.heading && c->model == add.model) {
      return c;
    }
  }
  CharAnimObjectAdd* object = AddCharAnimObjectAdd(
      add.x, add.z, add.height, add.heading, add.model.c_str(),
      add.comment.empty() ? nullptr : add.comment.c_str(), ORIGIN_SETTINGS, false);
  if (object == nullptr) {
    TLXWarning("Error in the parameters of the following 'CHAR_ANIM_ADD': '%lu,%lu,%lu,%f,%s'.\n",
               static_cast<unsigned long>(add.x), static_cast<unsigned long>(add.z),
               static_cast<unsigned long>(add.height), static_cast<double>(add.heading),
               add.model.c_str());
  }
  return object;
}

void AddGenerated(SLong x, SLong z, float heading, SLong shape, const char* comment, SLong origin) {
  if (x < 0 || z < 0 || shape < 0) return;
  AddObjectAdd(static_cast<ULong>(x), static_cast<ULong>(z), heading, static_cast<ULong>(shape),
               comment, origin, false);
}

bool LoadObjectAddFile(const std::string& name) {
  oa::State& s = oa::S();
  if (TLX_Values.OBJECT_PLACEMENT_MODE && static_cast<int>(s.fileNames.size()) >= kMaxFiles) {
    // The write-back names a file by its origin: a file past the list could not go back.
    DebugOutputText(
        "********************************\nWARNING: Too many object add files!!\n "
        "********************************\n");
    TLXWarning("Too many object add files: '%s' not read.\n", name.c_str());
    return false;
  }
  const SLong origin = static_cast<SLong>(s.fileNames.size());
  ReadObjectAddFile(oa::ObjectAddsFolder() + "/" + name, origin, false, nullptr);
  if (TLX_Values.OBJECT_PLACEMENT_MODE) s.fileNames.push_back(name);
  return true;
}

}  // namespace object_adds

ObjectAdd::ObjectAdd(ULong x_, ULong z_, float heading_, ULong shape_, const char* comment_,
                     SLong origin_, bool selected)
    : x(x_), z(z_), shape(shape_), heading(heading_), origin(origin_), flags(selected ? 1 : 0) {
  if (comment_ != nullptr) comment = std::string("#") + comment_;
}

ObjectAdd::~ObjectAdd() = default;

void ObjectAdd::Write(std::FILE* file) const {
  std::fprintf(file, "OBJECT_ADD %lu,%lu,%f,%lu %s\n", static_cast<unsigned long>(x),
               static_cast<unsigned long>(z), static_cast<double>(heading),
               static_cast<unsigned long>(shape), comment.c_str());
}

void ObjectAdd::AddToWorld(SLong parameter) {
  if (y == 0) {
    Coords3D point{};
    point.X = static_cast<SLong>(x);
    point.Z = static_cast<SLong>(z);
    y = static_cast<ULong>(GetLandscapeHooks().cachedGroundLevel(point));
  }
  const SLong flag = TLX_Values.FIX_OBJECTADDS ? 0 : parameter;
  GetLandscapeHooks().addGroundShape(x, y, z, heading, static_cast<SLong>(shape), flag);
}

void ObjectAdd::MoveX(SLong step) {
  const int64_t moved = static_cast<int64_t>(x) + step;
  // Stays inside the grid: an object cannot be moved out of the cell lists' reach.
  if (oa::FitsGrid(moved, z)) x = static_cast<ULong>(moved);
}

void ObjectAdd::MoveZ(SLong step) {
  const int64_t moved = static_cast<int64_t>(z) + step;
  if (oa::FitsGrid(x, moved)) z = static_cast<ULong>(moved);
}

void ObjectAdd::MarkForRemoval() {
  origin = object_adds::ORIGIN_DELETED;
}

void ObjectAdd::TurnAbout(const ObjectAdd& centre, float degrees) {
  const double radians = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
  double s = 0.0, c = 0.0;
  MathLib::SineCosine(radians, s, c);
  const double dx = static_cast<double>(x) - static_cast<double>(centre.x);
  const double dz = static_cast<double>(z) - static_cast<double>(centre.z);
  // Headings turn clockwise seen from above, as x = sin, z = cos of the heading.
  const int64_t nx = static_cast<int64_t>(std::llround(centre.x + dx * c + dz * s));
  const int64_t nz = static_cast<int64_t>(std::llround(centre.z - dx * s + dz * c));
  if (oa::FitsGrid(nx, nz)) {
    x = static_cast<ULong>(nx);
    z = static_cast<ULong>(nz);
  }
  float h = std::fmod(heading + degrees, 360.0f);
  if (h < 0.0f) h += 360.0f;
  heading = h;
}

CharAnimObjectAdd::CharAnimObjectAdd(ULong x_, ULong z_, ULong height_, float heading_,
                                     const char* model_, const char* comment_, SLong origin_,
                                     bool selected)
    : ObjectAdd(x_, z_, heading_, 0, comment_, origin_, selected), height(height_) {
  if (model_ != nullptr) model.assign(model_, strnlen(model_, oa::kModelNameMax));
}

void CharAnimObjectAdd::Write(std::FILE* file) const {
  std::fprintf(file, "CHAR_ANIM_ADD %lu,%lu,%lu,%f,%s %s\n", static_cast<unsigned long>(x),
               static_cast<unsigned long>(z), static_cast<unsigned long>(height),
               static_cast<double>(heading), model.c_str(), comment.c_str());
}

void CharAnimObjectAdd::AddToWorld(SLong parameter) {
  // The landscape adds the ground level to the height.
  const SLong flag = TLX_Values.FIX_OBJECTADDS ? 0 : parameter;
  GetLandscapeHooks().addGroundModel(x, height, z, heading, static_cast<SLong>(shape), flag);
}

void LoadAllObjectAddFiles() {
  // Sorted, so every run reads the files, and numbers them, alike.
  for (const std::string& name : platform::os::ListFolder("ObjectAdds")) {
    if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".txt") != 0) continue;
    object_adds::LoadObjectAddFile(name);
  }
}

void ReadObjectAddFile(const std::string& path, SLong origin, bool selected, const ULong* anchor) {
  oa::State& s = oa::S();
  s.shapeCounts.fill(0);
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    TLXWarning("Can't open the OBJECT_ADD file '%s'", path.c_str());
    return;
  }
  bool first = true;
  int64_t offsetX = 0, offsetZ = 0;
  std::string raw;
  while (oa::ReadLine(file, raw)) {
    std::string_view line = oa::TrimView(raw);
    if (line.empty() || line.front() == '#') continue;
    std::string comment;
    bool hasComment = false;
    const size_t hash = line.find('#');
    if (hash != std::string_view::npos) {
      comment = std::string(line.substr(hash + 1));
      hasComment = true;
      line = oa::TrimView(line.substr(0, hash));
    }
    const size_t equals = line.find('=');
    if (equals != std::string_view::npos) line = oa::TrimView(line.substr(0, equals));

    const bool isObject = line.starts_with("OBJECT_ADD");
    const bool isChar = !isObject && line.starts_with("CHAR_ANIM_ADD");
    if (!isObject && !isChar) {
      TLXWarning("Don´t know this variable in tlx.txt: '%s'.\n", std::string(line).c_str());
      continue;
    }
    const std::string rest(line.substr(isObject ? 10 : 13));
    ULong ints[3] = {};
    float heading = 0.0f;
    std::string model;
    bool negative = false;
    const char* kinds = isObject ? "uufu" : "uuufs";
    const int wanted = static_cast<int>(std::strlen(kinds));
    const int got = oa::ReadFields(rest.c_str(), kinds, ints, heading, &model, negative);
    const char* warning = isObject
                              ? "Error in the parameters of the following 'OBJECT_ADD': '%s'.\n"
                              : "Error in the parameters of the following 'CHAR_ANIM_ADD': "
                                "'%s'.\n";
    if (got < wanted) {
      TLXWarning(warning, oa::TrimView(rest).data());
      break;
    }
    int64_t x = ints[0], z = ints[1];
    // The shape of an OBJECT_ADD, the height of a CHAR_ANIM_ADD.
    const ULong shapeOrHeight = ints[2];
    // The first object that is read moves to the anchor; the others keep their offsets from it.
    if (anchor != nullptr && !negative) {
      if (first) {
        offsetX = static_cast<int64_t>(anchor[0]) - x;
        offsetZ = static_cast<int64_t>(anchor[1]) - z;
        first = false;
      }
      x += offsetX;
      z += offsetZ;
    }
    // A point off the grid (a negative number among them) has no cell to go in.
    if (negative || !oa::InGrid(x, z)) {
      TLXWarning(warning, oa::TrimView(rest).data());
      continue;
    }
    const char* commentText = hasComment ? comment.c_str() : nullptr;
    if (isObject) {
      AddObjectAdd(static_cast<ULong>(x), static_cast<ULong>(z), heading, shapeOrHeight,
                   commentText, origin, selected);
    } else {
      AddCharAnimObjectAdd(static_cast<ULong>(x), static_cast<ULong>(z), shapeOrHeight, heading,
                           model.c_str(), commentText, origin, selected);
    }
  }
  std::fclose(file);
}

ObjectAdd* AddObjectAdd(ULong x, ULong z, float heading, ULong shape, const char* comment,
                        SLong origin, bool selected) {
  oa::State& s = oa::S();
  s.shapeCounts[shape & 0xFF]++;
  ObjectAdd** head = oa::CellHead(x, z, true);
  if (head == nullptr) return nullptr;
  for (ObjectAdd* o = *head; o != nullptr; o = o->next) {
    if (o->x != x || o->z != z) continue;
    if (origin == object_adds::ORIGIN_AUTOGEN && o->origin == object_adds::ORIGIN_AUTOGEN) {
      return nullptr;
    }
    if (DebugBitSet(DebugBit::kTextureTimes)) {
      DebugOutputText(
          "2 Objects at x= %ld y=%ld. One has type '%s' and has shape number %ld, the other '%s' "
          "and %ld\n",
          static_cast<long>(x), static_cast<long>(z), object_adds::OriginName(o->origin),
          static_cast<long>(o->shape), object_adds::OriginName(origin), static_cast<long>(shape));
    }
  }
  ObjectAdd* object = new ObjectAdd(x, z, heading, shape, comment, origin, selected);
  oa::Append(head, object);
  oa::NoteAdded(object, selected);
  return object;
}

CharAnimObjectAdd* AddCharAnimObjectAdd(ULong x, ULong z, ULong height, float heading,
                                        const char* model, const char* comment, SLong origin,
                                        bool selected) {
  ObjectAdd** head = oa::CellHead(x, z, true);
  if (head == nullptr) return nullptr;
  auto* object = new CharAnimObjectAdd(x, z, height, heading, model, comment, origin, selected);
  // The renderer's entry for the model name (made now when a device exists, else once it does).
  Renderer* renderer = TheRenderer();
  const int entry =
      AddAnimatedModel(object->model.c_str(), renderer != nullptr ? renderer->Device() : nullptr);
  // No entry (an empty name, a full list): an index past the list, which draws nothing.
  object->shape = static_cast<ULong>(entry >= 0 ? entry : animated_models::kMaxModels);
  oa::Append(head, object);
  oa::NoteAdded(object, selected);
  return object;
}

ObjectAdd* ObjectAddsAt(ULong x, ULong z) {
  ObjectAdd** head = oa::CellHead(x, z, false);
  return head != nullptr ? *head : nullptr;
}

void ObjectAddNeighbours(const ObjectAdd* object, ObjectAdd*& before, ObjectAdd*& after) {
  ObjectAdd* first = nullptr;
  ObjectAdd* last = nullptr;
  ObjectAdd* prev = nullptr;
  ObjectAdd* foundBefore = nullptr;
  ObjectAdd* foundAfter = nullptr;
  bool found = false, takeNext = false;
  oa::ForEachObject([&](ObjectAdd& o) {
    if (first == nullptr) first = &o;
    if (takeNext) {
      foundAfter = &o;
      takeNext = false;
    }
    if (&o == object && !found) {
      found = true;
      foundBefore = prev;
      takeNext = true;
    }
    prev = &o;
    last = &o;
  });
  if (!found) {
    before = last;
    after = first;
    return;
  }
  before = foundBefore != nullptr ? foundBefore : last;
  after = foundAfter != nullptr ? foundAfter : first;
}

void ForEachSelectedObjectAdd(void (*function)(ObjectAdd& object, void* user), void* user) {
  oa::State& s = oa::S();
  auto apply = [&](ObjectAdd& o) {
    if (o.origin >= 0) s.fileObjectsChanged = true;
    function(o, user);
  };
  if (s.current != nullptr) apply(*s.current);
  if (s.selectionActive) {
    oa::ForEachObject([&](ObjectAdd& o) {
      if (&o != s.current && o.Selected()) apply(o);
    });
  }
  // Moved only after the walk: an object filed ahead of it would be met twice.
  oa::Regrid();
}

void ClearObjectAddSelection() {
  oa::State& s = oa::S();
  if (!s.selectionActive) return;
  s.selectionActive = false;
  oa::ForEachObject([](ObjectAdd& o) { o.flags &= static_cast<UByte>(~1u); });
}

void SelectObjectAdd(ObjectAdd& object) {
  object.flags |= 1;
  oa::S().selectionActive = true;
}

void DeselectObjectAdd(ObjectAdd& object) {
  object.flags &= static_cast<UByte>(~1u);
}

ObjectAdd* CurrentObjectAdd() {
  return oa::S().current;
}

void SetCurrentObjectAdd(ObjectAdd* object) {
  oa::S().current = object;
}

void WriteObjectAddFiles() {
  oa::State& s = oa::S();
  const std::string folder = oa::ObjectAddsFolder();
  if (s.newObjects) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::FILE* file = std::fopen(platform::os::ResolveDataPath("ObjectAdds\\new.txt").c_str(), "a");
    if (file == nullptr) {
      TLXWarning("Can't open the OBJECT_ADD file '%s'", "ObjectAdds\\new.txt");
    } else {
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      char date[64] = "";
      if (localtime_r(&now, &local) != nullptr) {
        // The standard text form of a time, as asctime writes it.
        std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", &local);
      }
      std::fprintf(file, "# Objects added on %s\n", date);
      oa::ForEachObject([&](ObjectAdd& o) {
        if (o.origin == object_adds::ORIGIN_NEW) o.Write(file);
      });
      std::fclose(file);
    }
  }
  if (s.fileObjectsChanged && !s.fileNames.empty()) {
    oa::ShowBox(
        "Your edited object list was written to files starting with 'new_'\nThe old files are "
        "still there as well.\nPlease look into the ObjectAdds directory and clean it up.",
        "Warning: New files generated");
    std::vector<std::FILE*> files;
    bool opened = true;
    for (const std::string& name : s.fileNames) {
      const std::string path = folder + "/new_" + name;
      std::FILE* f = std::fopen(path.c_str(), "w");
      if (f == nullptr) {
        oa::ShowBox("Can not open file mentioned in the title for writing", path);
        opened = false;
        break;
      }
      files.push_back(f);
    }
    if (opened) {
      oa::ForEachObject([&](ObjectAdd& o) {
        // Only origins that name a kept file go back; any other has no file to go to.
        if (o.origin >= 0 && static_cast<size_t>(o.origin) < files.size()) {
          o.Write(files[static_cast<size_t>(o.origin)]);
        }
      });
    }
    for (std::FILE* f : files) std::fclose(f);
  }
  oa::FreeAll();
}

namespace object_adds {

void AddObjectAtCamera(const MovingItem& eye) {
  int64_t x = 0, z = 0;
  if (!oa::GroundPointUnderView(eye, x, z)) return;
  char text[oa::kPromptSize];
  if (!oa::AskShape(text)) return;
  if (!oa::InGrid(x, z)) return;
  int64_t number = 0;
  if (!oa::WholeNumber(text, number)) {
    AddCharAnimObjectAdd(static_cast<ULong>(x), static_cast<ULong>(z), 0, 0.0f, text, nullptr,
                         object_adds::ORIGIN_NEW, false);
  } else if (number >= 190 && number <= 193) {
    oa::ShowBox("This number is not allowed.", "");
  } else if (number >= 0) {
    AddObjectAdd(static_cast<ULong>(x), static_cast<ULong>(z), 0.0f, static_cast<ULong>(number),
                 nullptr, object_adds::ORIGIN_NEW, false);
  }
  oa::RefreshDisplay();
}

void AddObjectGroupAtCamera(const MovingItem& eye) {
  int64_t x = 0, z = 0;
  if (!oa::GroundPointUnderView(eye, x, z)) return;
  char text[oa::kPromptSize];
  if (!oa::AskShape(text)) return;
  oa::RefreshDisplay();
  int64_t number = 0;
  // Digits only: the answer names a file in the data folder.
  if (!oa::WholeNumber(text, number) || number < 0 || !oa::InGrid(x, z)) return;
  const ULong anchor[2] = {static_cast<ULong>(x), static_cast<ULong>(z)};
  const std::string name = std::to_string(number) + ".txt";
  ReadObjectAddFile(platform::os::ResolveDataPath(name), object_adds::ORIGIN_NEW, true, anchor);
}

}  // namespace object_adds

void AddObjectAtView(ViewPoint* view) {
  if (view != nullptr) object_adds::AddObjectAtCamera(view->viewer);
}

void AddObjectGroupAtView(ViewPoint* view) {
  if (view != nullptr) object_adds::AddObjectGroupAtCamera(view->viewer);
}
