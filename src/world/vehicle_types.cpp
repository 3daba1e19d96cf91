#include "world/vehicle_types.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "core/comment_reader.h"
#include "core/error_reporter.h"
#include "core/keyword_table.h"
#include "world/builtin_types.h"

namespace {

// ---- Custom field forms: integer lists, gunner-pit triples and plane-type flags ----

bool ReadIntList(const KeywordEntry& entry, void* field, CommentReader& reader) {
  SLong* values = static_cast<SLong*>(field);
  SLong read[kHeightSteps];
  const int count = std::min<SLong>(entry.parameter, kHeightSteps);
  if (!reader.ExpectChar('{')) return false;
  for (int i = 0; i < count; ++i) {
    if (!reader.ReadLong(read[i])) return false;
  }
  if (!reader.ExpectChar('}')) return false;
  // Only a complete list replaces the old values.
  std::copy(read, read + count, values);
  return true;
}

bool WriteIntList(const KeywordEntry& entry, const void* field, std::FILE* out) {
  const SLong* values = static_cast<const SLong*>(field);
  if (std::fprintf(out, "%s {", entry.name) < 0) return false;
  for (int i = 0; i < entry.parameter; ++i) {
    if (std::fprintf(out, " %d", values[i]) < 0) return false;
  }
  return std::fputs(" }\n", out) >= 0;
}

bool ReadGunnerPit(const KeywordEntry&, void* field, CommentReader& reader) {
  SLong a = 0, b = 0, c = 0;
  if (!reader.ExpectChar('{') || !reader.ReadLong(a) || !reader.ReadLong(b) ||
      !reader.ReadLong(c) || !reader.ExpectChar('}')) {
    return false;
  }
  GunnerPitTriple& pit = *static_cast<GunnerPitTriple*>(field);
  pit.a = a;
  pit.b = static_cast<SWord>(b);
  pit.c = static_cast<SWord>(c);
  return true;
}

bool WriteGunnerPit(const KeywordEntry& entry, const void* field, std::FILE* out) {
  const GunnerPitTriple& pit = *static_cast<const GunnerPitTriple*>(field);
  return std::fprintf(out, "%s {%d %d %d }\n", entry.name, pit.a, pit.b, pit.c) >= 0;
}

bool ReadQavet(const KeywordEntry&, void* field, CommentReader& reader) {
  char word[100];
  if (!reader.ReadWord(word, sizeof(word) - 1)) return false;
  const int index = ReferenceTypeIndex(word);
  if (index < 0) return false;
  *static_cast<SLong*>(field) = index;
  return true;
}

bool WriteQavet(const KeywordEntry& entry, const void* field, std::FILE* out) {
  // A type beyond the reference list keeps its own index in the flags it leaves unset; no
  // name stands for that, so it is written as the reference whose code such a flag gets.
  const char* name = ReferenceTypeName(*static_cast<const SLong*>(field));
  if (name == nullptr) name = ReferenceTypeName(PT_Spitfire1A);
  return std::fprintf(out, "%s \"%s\"\n", entry.name, name) >= 0;
}

// ---- The keyword table, made from the field table ----

// One keyword line of a type file: the level whose lines hold it, the level whose field record
// holds the value, and how it is read and written.
struct TypeKeyword {
  VehicleTypeLevel level;
  VehicleTypeLevel holder;
  KeywordEntry entry;
};

// clang-format off
#define VT_RECORD_VEHICLE VehicleInitFields
#define VT_RECORD_WHEELED WheeledVehicleFields
#define VT_RECORD_PLANE SimplePlaneFields
#define VT_RECORD_COMPLEX ComplexPlaneFields
#define VT_OFFSET(holder, name) static_cast<SLong>(offsetof(VT_RECORD_##holder, name))

#define VT_ENTRY_SLONG(holder, name, def) {#name, KEYWORD_SLONG, VT_OFFSET(holder, name), def}
#define VT_ENTRY_ULONG(holder, name, def) {#name, KEYWORD_ULONG, VT_OFFSET(holder, name), def}
#define VT_ENTRY_SWORD(holder, name, def) {#name, KEYWORD_SWORD, VT_OFFSET(holder, name), def}
#define VT_ENTRY_UWORD(holder, name, def) {#name, KEYWORD_UWORD, VT_OFFSET(holder, name), def}
#define VT_ENTRY_BYTE(holder, name, def) {#name, KEYWORD_BYTE, VT_OFFSET(holder, name), def}
#define VT_ENTRY_FLOAT(holder, name, def) {#name, KEYWORD_FLOAT, VT_OFFSET(holder, name), def}
#define VT_ENTRY_DOUBLE(holder, name, def) {#name, KEYWORD_DOUBLE, VT_OFFSET(holder, name), def}
#define VT_ENTRY_STRING(holder, name, def) {#name, KEYWORD_STRING, VT_OFFSET(holder, name), def}
#define VT_ENTRY_QAVET(holder, name, def) \
  {#name, KEYWORD_CUSTOM, VT_OFFSET(holder, name), def, ReadQavet, WriteQavet}
#define VT_ENTRY_PIT(holder, name, def) \
  {#name, KEYWORD_CUSTOM, VT_OFFSET(holder, name), def, ReadGunnerPit, WriteGunnerPit}
#define VT_ENTRY_LIST(holder, name, def, count) \
  {#name, KEYWORD_CUSTOM, VT_OFFSET(holder, name), def, ReadIntList, WriteIntList, count}
#define VT_ENTRY_LIST4(holder, name, def) VT_ENTRY_LIST(holder, name, def, 4)
#define VT_ENTRY_LIST5(holder, name, def) VT_ENTRY_LIST(holder, name, def, 5)
#define VT_ENTRY_LIST21(holder, name, def) VT_ENTRY_LIST(holder, name, def, kHeightSteps)

#define VT_KEYWORD(level, holder, name, kind, def) \
  {TYPE_LEVEL_##level, TYPE_LEVEL_##holder, VT_ENTRY_##kind(holder, name, def)},
#define VT_KEYWORD_NONE(holder, name, kind, def)
#define VT_KEYWORD_VEHICLE(holder, name, kind, def) VT_KEYWORD(VEHICLE, holder, name, kind, def)
#define VT_KEYWORD_WHEELED(holder, name, kind, def) VT_KEYWORD(WHEELED, holder, name, kind, def)
#define VT_KEYWORD_PLANE(holder, name, kind, def) VT_KEYWORD(PLANE, holder, name, kind, def)
#define VT_KEYWORD_COMPLEX(holder, name, kind, def) VT_KEYWORD(COMPLEX, holder, name, kind, def)

// Level by level, base first, each level's lines in file order.
constexpr TypeKeyword kTypeKeywords[] = {
#define VT_FIELD(level, holder, name, kind, def, access, ret, base) \
  VT_KEYWORD_##level(holder, name, kind, def)
#include "world/vehicle_type_fields.def"
#undef VT_FIELD
};
// clang-format on

#undef VT_RECORD_VEHICLE
#undef VT_RECORD_WHEELED
#undef VT_RECORD_PLANE
#undef VT_RECORD_COMPLEX
#undef VT_OFFSET
#undef VT_ENTRY_SLONG
#undef VT_ENTRY_ULONG
#undef VT_ENTRY_SWORD
#undef VT_ENTRY_UWORD
#undef VT_ENTRY_BYTE
#undef VT_ENTRY_FLOAT
#undef VT_ENTRY_DOUBLE
#undef VT_ENTRY_STRING
#undef VT_ENTRY_QAVET
#undef VT_ENTRY_PIT
#undef VT_ENTRY_LIST
#undef VT_ENTRY_LIST4
#undef VT_ENTRY_LIST5
#undef VT_ENTRY_LIST21
#undef VT_KEYWORD
#undef VT_KEYWORD_NONE
#undef VT_KEYWORD_VEHICLE
#undef VT_KEYWORD_WHEELED
#undef VT_KEYWORD_PLANE
#undef VT_KEYWORD_COMPLEX

// The plane-type flags, in table order (QavetFlag numbers them): their offsets in the base
// level's field record.
constexpr int CountQavetKeywords() {
  int count = 0;
  for (const TypeKeyword& k : kTypeKeywords) count += k.entry.read == ReadQavet ? 1 : 0;
  return count;
}
static_assert(CountQavetKeywords() == QAVET_COUNT, "one keyword per plane-type flag");

constexpr std::array<SLong, QAVET_COUNT> kQavetOffsets = [] {
  std::array<SLong, QAVET_COUNT> offsets{};
  int n = 0;
  for (const TypeKeyword& k : kTypeKeywords) {
    if (k.entry.read == ReadQavet) offsets[n++] = k.entry.offset;
  }
  return offsets;
}();

const SLong& QavetField(const VehicleInitFields& fields, int flag) {
  return *reinterpret_cast<const SLong*>(reinterpret_cast<const char*>(&fields) +
                                         kQavetOffsets[flag]);
}

SLong& QavetField(VehicleInitFields& fields, int flag) {
  return const_cast<SLong&>(QavetField(std::as_const(fields), flag));
}

SLong ClampHeight(SLong height) {
  return std::clamp<SLong>(height, 0, kHeightTableTop);
}

int ClampKm(int km) {
  return std::clamp(km, 0, kHeightSteps - 1);
}

// The type name a type file gives: its file name up to the first full stop, as the type
// manager names the types of its index.
std::string TypeNameOfPath(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  return file.substr(0, file.find('.'));
}

}  // namespace

// ---- VehicleInit ----

VehicleInit::VehicleInit(SLong type_index) {
  typeindex = type_index;
  SetAllQavetFlags(type_index);
}

void VehicleInit::SetDefaults() {
  // Own level first, then the levels above.
  for (int level = Level(); level >= TYPE_LEVEL_VEHICLE; --level) {
    for (const TypeKeyword& k : kTypeKeywords) {
      if (k.level != level || k.entry.defaultText == nullptr) continue;
      CommentReaderMem reader(k.entry.defaultText);
      ReadKeywordValue(k.entry, LevelFields(k.holder), reader);
    }
  }
}

bool VehicleInit::Read(CommentReader& reader) {
  read_error_.clear();
  omitted_ = 0;
  const VehicleTypeLevel own = Level();
  std::array<bool, std::size(kTypeKeywords)> given{};
  char word[100];
  while (reader.ReadWord(word, sizeof(word) - 1)) {
    size_t found = std::size(kTypeKeywords);
    for (size_t i = 0; i < std::size(kTypeKeywords); ++i) {
      const TypeKeyword& k = kTypeKeywords[i];
      if (k.level <= own && strcasecmp(word, k.entry.name) == 0) {
        found = i;
        break;
      }
    }
    if (found == std::size(kTypeKeywords)) {
      read_error_ = std::string("unknown keyword \"") + word + "\"";
      return false;
    }
    const TypeKeyword& k = kTypeKeywords[found];
    if (!ReadKeywordValue(k.entry, LevelFields(k.holder), reader)) {
      read_error_ = std::string("bad value for ") + k.entry.name;
      return false;
    }
    given[found] = true;
  }
  for (size_t i = 0; i < std::size(kTypeKeywords); ++i) {
    if (kTypeKeywords[i].level <= own && !given[i]) ++omitted_;
  }
  AfterRead();
  return true;
}

SLong VehicleInit::KeywordCount() const {
  SLong count = 0;
  for (const TypeKeyword& k : kTypeKeywords) count += k.level <= Level() ? 1 : 0;
  return count;
}

bool VehicleInit::Write(std::FILE* out) {
  // Version 0 marks a type whose files must be rewritten; a written type carries at least 1.
  // An aircraft's 1 or 2 also picks its flight model's variant, so a 2 is kept.
  if (Version() == 0) SetVersion(1);
  const VehicleTypeLevel own = Level();
  for (const TypeKeyword& k : kTypeKeywords) {
    if (k.level <= own && !WriteKeywordValue(k.entry, LevelFields(k.holder), out)) return false;
  }
  return std::ferror(out) == 0;
}

void* VehicleInit::LevelFields(VehicleTypeLevel level) {
  return level == TYPE_LEVEL_VEHICLE ? &VFields() : nullptr;
}

void VehicleInit::InitFromBuiltIn(const BuiltInTypeRecord& record, const std::string&) {
  VehicleInitFields& f = VFields();
  const VehicleInitFields& from = record.vehicle;
  f.WeightEmpty = from.WeightEmpty;
  f.MaxIntFuel = from.MaxIntFuel;
  std::copy(std::begin(from.FuelTankCap), std::end(from.FuelTankCap), f.FuelTankCap);
  std::copy(std::begin(from.FuelTankXPos), std::end(from.FuelTankXPos), f.FuelTankXPos);
  std::copy(std::begin(from.FuelTankType), std::end(from.FuelTankType), f.FuelTankType);
  f.FuelConsumption = 1.0;
  f.Statbin = from.Statbin;
}

SLong VehicleInit::MaxIntFuel() const {
  const SLong fuel = VehicleInitFields::MaxIntFuel;
  if (typeindex == PT_Bf109E4 && long_range_option_) return static_cast<SLong>(fuel * 1.75);
  return fuel;
}

SLong VehicleInit::QavetFlagValue(int flag) const {
  if (flag < 0 || flag >= QAVET_COUNT) return 0;
  return QavetField(VFields(), flag);
}

void VehicleInit::SetQavetFlag(int flag, SLong value) {
  if (flag < 0 || flag >= QAVET_COUNT) return;
  QavetField(VFields(), flag) = value;
}

void VehicleInit::SetAllQavetFlags(SLong value) {
  for (int i = 0; i < QAVET_COUNT; ++i) SetQavetFlag(i, value);
}

// ---- WheeledVehicleInit ----

WheeledVehicleInit::WheeledVehicleInit(SLong type_index) : VehicleInit(type_index) {
  // No keyword of a ground type sets its version; starting at 1 keeps its file from being
  // rewritten on every start.
  SetVersion(1);
}

void* WheeledVehicleInit::LevelFields(VehicleTypeLevel level) {
  return level == TYPE_LEVEL_WHEELED ? &WFields() : VehicleInit::LevelFields(level);
}

void WheeledVehicleInit::InitFromBuiltIn(const BuiltInTypeRecord& record,
                                         const std::string& models_dir) {
  VehicleInit::InitFromBuiltIn(record, models_dir);
  WFields() = record.wheeled;
}

// ---- SimplePlaneInit ----

SimplePlaneInit::SimplePlaneInit(SLong type_index) : WheeledVehicleInit(type_index) {}

void* SimplePlaneInit::LevelFields(VehicleTypeLevel level) {
  return level == TYPE_LEVEL_PLANE ? &PFields() : WheeledVehicleInit::LevelFields(level);
}

void SimplePlaneInit::InitFromBuiltIn(const BuiltInTypeRecord& record,
                                      const std::string& models_dir) {
  WheeledVehicleInit::InitFromBuiltIn(record, models_dir);
  // The record holds the fixed cockpit, view and crew values with its type's own laid over
  // them, so it is taken whole.
  PFields() = record.plane;
}

SLong SimplePlaneInit::SideStatbin() const {
  const SLong bin = VehicleInitFields::Statbin;
  return Nationality == 2 ? static_cast<SLong>(static_cast<ULong>(bin) + 6u) : bin;
}

void SimplePlaneInit::GunnerPit(int i, GunnerPitTriple& out) const {
  switch (i) {
    case 0:
      out = GunnerPit1;
      break;
    case 1:
      out = GunnerPit2;
      break;
    case 2:
      out = GunnerPit3;
      break;
    case 3:
      out = GunnerPit4;
      break;
    default:
      out = GunnerPitTriple{};
      break;
  }
}

bool SimplePlaneInit::IsPlayable(bool multiplayer_running) const {
  return Playable == 1 || (Playable == 2 && !multiplayer_running);
}

// ---- ComplexPlaneInit ----

namespace {
TypeRecordHooks type_record_hooks;
}  // namespace

void SetTypeRecordHooks(const TypeRecordHooks& hooks) {
  type_record_hooks = hooks;
}
const TypeRecordHooks& GetTypeRecordHooks() {
  return type_record_hooks;
}

ComplexPlaneInit::ComplexPlaneInit(SLong type_index) : SimplePlaneInit(type_index) {}

void* ComplexPlaneInit::LevelFields(VehicleTypeLevel level) {
  return level == TYPE_LEVEL_COMPLEX ? &CFields() : SimplePlaneInit::LevelFields(level);
}

void ComplexPlaneInit::AfterRead() {
  // A type read from a file keeps the flight-model writer of the built-in type in its slot
  // and gets the model generator; its model file is left alone.
  const TypeRecordHooks& hooks = GetTypeRecordHooks();
  acm_writer_ = hooks.acmWriter(TypeIndex());
  model_generator_ = hooks.modelGenerator;
}

void ComplexPlaneInit::SetDefaults() {
  ComplexPlaneFields::AcmName.clear();
  SimplePlaneInit::SetDefaults();
}

void ComplexPlaneInit::InitFromBuiltIn(const BuiltInTypeRecord& record,
                                       const std::string& models_dir) {
  SimplePlaneInit::InitFromBuiltIn(record, models_dir);
  ComplexPlaneFields& f = CFields();
  f = record.complex;
  SetVersion(record.version);
  VFields().FuelConsumption = record.version < 2 ? 1.0 : 0.65;
  const int ref = ReferenceTypeIndex(record.name);
  f.AcmName = (ref >= 0 && ref < PT_FIRST_GROUND) ? record.name : "dunno";
  const TypeRecordHooks& hooks = GetTypeRecordHooks();
  acm_writer_ = hooks.acmWriter(ReferenceTypeIndex(record.name));
  model_generator_ = hooks.modelGenerator;
  if (acm_writer_ != nullptr && !models_dir.empty()) {
    // Written beside and then put in place: a write that fails half way leaves the file that
    // was there, never a cut one that the model generator would take as a whole model.
    const std::string path = models_dir + "/" + f.AcmName + ".acm";
    const std::string temp = path + ".new";
    if (std::FILE* out = std::fopen(temp.c_str(), "w")) {
      bool ok = acm_writer_(out, record.version);
      if (std::ferror(out) != 0) ok = false;
      if (std::fclose(out) != 0) ok = false;
      if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        _Error.AppendErrorText("Cannot write model file %s\n", path.c_str());
      }
    }
  }
}

SLong ComplexPlaneInit::BestClimbSpeed(int km) const {
  return ComplexPlaneFields::BestClimbSpeed[ClampKm(km)];
}

SLong ComplexPlaneInit::BestClimbAng(int km) const {
  return ComplexPlaneFields::BestClimbAng[ClampKm(km)];
}

SLong ComplexPlaneInit::MaxDiveVelAt(SLong height) const {
  const int64_t h = ClampHeight(height);
  const int64_t d0 = MaxvelDive_0km, d11 = MaxvelDive_11km, d20 = MaxvelDive_20km;
  // 64-bit products: a speed difference times a height overflows 32 bits.
  if (h < 1100000) return static_cast<SLong>(d0 + (d11 - d0) * h / 1100000);
  return static_cast<SLong>(d11 + (d20 - d11) * (h - 1100000) / 900000);
}

double ComplexPlaneInit::MaxVelAt(SLong height) const {
  const SLong h = ClampHeight(height);
  const int i = h / 100000;
  // At the top of the table there is no next entry to blend towards.
  if (i >= kHeightSteps - 1) return MaxVelsl[kHeightSteps - 1];
  // The difference in double: two speeds from a type file can be 32 bits apart.
  return MaxVelsl[i] +
         (static_cast<double>(MaxVelsl[i + 1]) - MaxVelsl[i]) * (h - 100000 * i) / 100000.0;
}

std::vector<const char*> ComplexPlaneInit::ZeroDivisorFields() const {
  std::vector<const char*> zero;
  if (WFields().BestClimbPitch == 0) zero.push_back("BestClimbPitch");
  if (WFields().Cruisevel == 0) zero.push_back("Cruisevel");
  if (std::find(std::begin(MaxVelsl), std::end(MaxVelsl), 0) != std::end(MaxVelsl)) {
    zero.push_back("MaxVelsl");
  }
  if (SimplePlaneFields::AbsCeiling == 0) zero.push_back("AbsCeiling");
  if (SimplePlaneFields::MaxPitchRate == 0) zero.push_back("MaxPitchRate");
  const SLong* tanks = VFields().FuelTankCap;
  if (std::none_of(tanks, tanks + 4, [](SLong cap) { return cap > 0; })) {
    zero.push_back("FuelTankCap");
  }
  return zero;
}

// ---- Files ----

std::unique_ptr<VehicleInit> CreateVehicleType(const char* kind, SLong type_index) {
  if (kind == nullptr) return nullptr;
  if (strcasecmp(kind, "plane") == 0) return std::make_unique<ComplexPlaneInit>(type_index);
  if (strcasecmp(kind, "tank") == 0 || strcasecmp(kind, "ship") == 0) {
    return std::make_unique<WheeledVehicleInit>(type_index);
  }
  return nullptr;
}

std::unique_ptr<VehicleInit> CreateBuiltInVehicleType(SLong reference, SLong type_index,
                                                      const std::string& models_dir) {
  if (reference < 0 || reference >= PT_REFERENCE_COUNT) return nullptr;
  if (BuiltInTypeRecords(reference) == nullptr) return nullptr;
  const bool aircraft = reference < PT_FIRST_GROUND;
  std::unique_ptr<VehicleInit> type = CreateVehicleType(aircraft ? "plane" : "tank", type_index);
  if (!type) return nullptr;
  LayBuiltInValues(*type, reference, models_dir);
  type->SetName(ReferenceTypeName(reference));
  return type;
}

void LayBuiltInValues(VehicleInit& type, SLong reference, const std::string& models_dir) {
  if (reference < 0 || reference >= PT_REFERENCE_COUNT) return;
  const BuiltInTypeRecord* record = BuiltInTypeRecords(reference);
  if (record == nullptr) return;
  type.InitFromBuiltIn(*record, models_dir);
  // A built-in type's flags name the type itself: its own place in the index, which an index
  // in another order gives it.
  type.SetAllQavetFlags(type.TypeIndex());
  if (reference >= PT_FIRST_GROUND) type.VehicleInitFields::Statbin = reference - PT_FIRST_GROUND;
}

std::unique_ptr<VehicleInit> ReadVehicleTypeFile(const std::string& path, SLong type_index) {
  std::unique_ptr<CommentReaderFile> reader = CommentReaderFile::Open(path);
  if (!reader) {
    _Error.AppendErrorText("Type file %s cannot be opened\n", path.c_str());
    return nullptr;
  }
  char kind[513];
  if (!reader->ReadWord(kind, sizeof(kind) - 1)) {
    _Error.AppendErrorText("Type file %s is empty\n", path.c_str());
    return nullptr;
  }
  std::unique_ptr<VehicleInit> type = CreateVehicleType(kind, type_index);
  if (!type) {
    _Error.AppendErrorText("Type file %s, line %d: \"%s\" is no kind of type\n", path.c_str(),
                           reader->LineNumber(), kind);
    return nullptr;
  }
  // The file of a built-in type, of the built-in's kind, changes that type: what it leaves out
  // keeps the built-in value (as the built-in types are made) rather than the keyword default.
  const std::string name = TypeNameOfPath(path);
  const int reference = ReferenceTypeIndex(name.c_str());
  const bool over_built_in = reference >= 0 && (reference < PT_FIRST_GROUND) == type->IsPlane();
  if (over_built_in) {
    LayBuiltInValues(*type, reference, "");
  } else {
    type->SetDefaults();
  }
  if (!type->Read(*reader)) {
    _Error.AppendErrorText("Type file %s, line %d: %s\n", path.c_str(), reader->LineNumber(),
                           type->ReadError().c_str());
    return nullptr;
  }
  if (over_built_in && type->OmittedKeywords() > 0) {
    _Error.AppendErrorText(
        "Type file %s gives %d of its %d values; the built-in %s's stand for "
        "the rest\n",
        path.c_str(), type->KeywordCount() - type->OmittedKeywords(), type->KeywordCount(),
        ReferenceTypeName(reference));
  }
  const std::vector<const char*> zero = type->ZeroDivisorFields();
  if (!zero.empty()) {
    std::string fields;
    for (const char* field : zero) fields += std::string(fields.empty() ? "" : ", ") + field;
    _Error.AppendErrorText("Type %s (%s): %s left at 0\n", TypeNameOfPath(path).c_str(),
                           path.c_str(), fields.c_str());
  }
  return type;
}

bool WriteVehicleTypeFile(const std::string& path, VehicleInit& type) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return false;
  bool ok = std::fprintf(out, "# model file for %s\n", type.Name().c_str()) >= 0;
  ok = ok && std::fputs(type.IsPlane() ? "plane\n" : "tank\n", out) >= 0;
  ok = ok && type.Write(out);
  return std::fclose(out) == 0 && ok;
}
