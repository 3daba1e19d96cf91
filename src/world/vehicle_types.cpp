#include "world/vehicle_types.h"

#include <strings.h>

#include <algorithm>
#include <cstddef>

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

// ---- Keyword tables ----

#define ENTRY(S, F, T, D) \
  { #F, T, static_cast < SLong>(offsetof(S, F)), D }
#define LIST(S, F, N, D) \
  { #F, KEYWORD_CUSTOM, static_cast < SLong>(offsetof(S, F)), D, ReadIntList, WriteIntList, N }
#define QAVET(F)                                                                                 \
  {                                                                                              \
#F, KEYWORD_CUSTOM, static_cast < SLong>(offsetof(VehicleInitFields, F)), "Spitfire1Asosos", \
        ReadQavet, WriteQavet                                                                    \
  }
#define PIT(F)                                                                            \
  {                                                                                       \
#F, KEYWORD_CUSTOM, static_cast < SLong>(offsetof(SimplePlaneFields, F)), "{ 0 0 0}", \
        ReadGunnerPit, WriteGunnerPit                                                     \
  }

const KeywordEntry kVehicleTable[] = {
    ENTRY(VehicleInitFields, WeightEmpty, KEYWORD_SLONG, "0"),
    ENTRY(VehicleInitFields, MaxIntFuel, KEYWORD_SLONG, "0"),
    LIST(VehicleInitFields, FuelTankCap, 4, "{ 0 0 0 0 }"),
    LIST(VehicleInitFields, FuelTankXPos, 4, "{ 0 0 0 0 }"),
    LIST(VehicleInitFields, FuelTankType, 4, "{ 0 0 0 0 }"),
    ENTRY(VehicleInitFields, FuelConsumption, KEYWORD_DOUBLE, "0"),
    ENTRY(VehicleInitFields, Statbin, KEYWORD_SLONG, "0"),
    QAVET(qavet_UnfriendlyBuddy),
    QAVET(qavet_ManualSimpleACM),
    QAVET(qavet_TwoEngines),
    QAVET(qavet_FighterWithBomb),
    QAVET(qavet_SkinDamagePlaneType),
    QAVET(qavet_109GunviewJu87Floorview),
    QAVET(qavet_FighterOrRearGunnerOrBomber),
    QAVET(qavet_RearGunner),
    QAVET(qavet_TurningPerformanceFighter),
    QAVET(qavet_NonRetractableGear),
    QAVET(qavet_DiveClimbFighters),
    QAVET(qavet_MidLevelBomber),
    QAVET(qavet_RAFRearGunner),
    QAVET(qavet_2EngineFighter),
    QAVET(qavet_HasCANNON),
    QAVET(qavet_OneEngineSimpleACM),
    QAVET(qavet_PrintPlaneType),
    QAVET(qavet_EngineCutsOutUnderNegativeG),
    QAVET(qavet_TurningOrDiveClimbFighters),
    QAVET(qavet_MaxPitchRate),
    QAVET(qavet_Spins),
    QAVET(qavet_ForceDamageTail),
    QAVET(qavet_DesiredCustomHeadPosOffs),
    QAVET(qavet_AlwaysGunSight),
    QAVET(qavet_HeavyBombers),
    QAVET(qavet_AutoDiveBomb),
    QAVET(qavet_GermanPrimeEscort),
    QAVET(qavet_FlyableSimpleACM),
    QAVET(qavet_PlaneRelativeStrength),
    QAVET(qavet_FlyableAirCraft),
    {nullptr, 0, 0}};

const KeywordEntry kWheeledTable[] = {
    ENTRY(WheeledVehicleFields, ShadowShpNo, KEYWORD_SLONG, "0"),
    ENTRY(WheeledVehicleFields, Visible, KEYWORD_SLONG, "0"),
    ENTRY(WheeledVehicleFields, SAGsubshape, KEYWORD_SLONG, "0"),
    ENTRY(WheeledVehicleFields, CommsVisible, KEYWORD_SLONG, "0"),
    ENTRY(WheeledVehicleFields, FuelAboff, KEYWORD_SLONG, "0"),
    ENTRY(WheeledVehicleFields, Maxvel, KEYWORD_SLONG, "0"),
    ENTRY(WheeledVehicleFields, Minvel, KEYWORD_SLONG, "0"),
    ENTRY(WheeledVehicleFields, Cruisevel, KEYWORD_SLONG, "0"),
    ENTRY(WheeledVehicleFields, BestClimbVel, KEYWORD_SLONG, "0"),
    ENTRY(WheeledVehicleFields, BestClimbPitch, KEYWORD_SWORD, "0"),
    ENTRY(WheeledVehicleFields, MaxDiveVel, KEYWORD_SLONG, "0"),
    ENTRY(WheeledVehicleFields, MaxAccel, KEYWORD_SLONG, "0"),
    ENTRY(WheeledVehicleFields, TurnPercs, KEYWORD_SWORD, "0"),
    ENTRY(WheeledVehicleFields, RadiusTurn, KEYWORD_SLONG, "0"),
    {nullptr, 0, 0}};

const KeywordEntry kSimplePlaneTable[] = {
    ENTRY(SimplePlaneFields, Cockpit1, KEYWORD_SLONG, "0"),
    PIT(GunnerPit1),
    PIT(GunnerPit2),
    PIT(GunnerPit3),
    PIT(GunnerPit4),
    ENTRY(SimplePlaneFields, CockpitScale, KEYWORD_DOUBLE, "0"),
    ENTRY(SimplePlaneFields, HdgArc, KEYWORD_SWORD, "0"),
    ENTRY(SimplePlaneFields, PitchMax, KEYWORD_SWORD, "0"),
    ENTRY(SimplePlaneFields, PitchMin, KEYWORD_SWORD, "0"),
    ENTRY(SimplePlaneFields, FinPitch, KEYWORD_SWORD, "0"),
    ENTRY(SimplePlaneFields, FinlhdgMin, KEYWORD_UWORD, "0"),
    ENTRY(SimplePlaneFields, FinlhdgMax, KEYWORD_UWORD, "0"),
    ENTRY(SimplePlaneFields, FinrhdgMin, KEYWORD_UWORD, "0"),
    ENTRY(SimplePlaneFields, FinrhdgMax, KEYWORD_UWORD, "0"),
    ENTRY(SimplePlaneFields, PhraseName, KEYWORD_ULONG, "0"),
    ENTRY(SimplePlaneFields, AerobaticFactor, KEYWORD_SLONG, "0"),
    ENTRY(SimplePlaneFields, DeckAngle, KEYWORD_SWORD, "0"),
    ENTRY(SimplePlaneFields, DeckShunt, KEYWORD_UWORD, "0"),
    ENTRY(SimplePlaneFields, MaxRollRate, KEYWORD_SLONG, "0"),
    ENTRY(SimplePlaneFields, MaxPitchRate, KEYWORD_SLONG, "0"),
    ENTRY(SimplePlaneFields, LandingSpeed, KEYWORD_SLONG, "0"),
    ENTRY(SimplePlaneFields, MaxDiveRPM, KEYWORD_SLONG, "0"),
    ENTRY(SimplePlaneFields, FreeRPM, KEYWORD_SLONG, "0"),
    ENTRY(SimplePlaneFields, MaxRPM, KEYWORD_SLONG, "0"),
    ENTRY(SimplePlaneFields, MinRPM, KEYWORD_SLONG, "0"),
    ENTRY(SimplePlaneFields, MovableFirezoneType, KEYWORD_SLONG, "0"),
    ENTRY(SimplePlaneFields, Damage, KEYWORD_SLONG, "0"),
    ENTRY(SimplePlaneFields, FightCeiling, KEYWORD_SLONG, "0"),
    ENTRY(SimplePlaneFields, AbsCeiling, KEYWORD_SLONG, "0"),
    ENTRY(SimplePlaneFields, MaxTurnRateAoaSL, KEYWORD_DOUBLE, "0"),
    ENTRY(SimplePlaneFields, MuzzleVelocity, KEYWORD_SLONG, "0"),
    LIST(SimplePlaneFields, GunSnd, 5, "{0 0 0 0 0}"),
    ENTRY(SimplePlaneFields, EngineSnd, KEYWORD_SLONG, "0"),
    ENTRY(SimplePlaneFields, EngineSubSnd, KEYWORD_SLONG, "0"),
    ENTRY(SimplePlaneFields, EngineStartSnd, KEYWORD_SLONG, "0"),
    ENTRY(SimplePlaneFields, NoGuns, KEYWORD_BYTE, "0"),
    ENTRY(SimplePlaneFields, GunIdx1, KEYWORD_BYTE, "0"),
    ENTRY(SimplePlaneFields, GunIdx2, KEYWORD_BYTE, "0"),
    ENTRY(SimplePlaneFields, GunDelay, KEYWORD_SWORD, "0"),
    ENTRY(SimplePlaneFields, GunFrequency, KEYWORD_UWORD, "0"),
    ENTRY(SimplePlaneFields, NumACinFlight, KEYWORD_BYTE, "0"),
    ENTRY(SimplePlaneFields, MaxFlights, KEYWORD_BYTE, "0"),
    ENTRY(SimplePlaneFields, NumEngines, KEYWORD_BYTE, "1"),
    ENTRY(SimplePlaneFields, NumPilots, KEYWORD_BYTE, "1"),
    ENTRY(SimplePlaneFields, RoleType, KEYWORD_SLONG, "0"),
    ENTRY(SimplePlaneFields, IsLarge, KEYWORD_BYTE, "0"),
    ENTRY(SimplePlaneFields, EngineCutout, KEYWORD_BYTE, "0"),
    ENTRY(SimplePlaneFields, RetractableGear, KEYWORD_BYTE, "1"),
    ENTRY(SimplePlaneFields, Playable, KEYWORD_SLONG, "1"),
    ENTRY(SimplePlaneFields, Nationality, KEYWORD_SLONG, "3"),
    ENTRY(SimplePlaneFields, Cockpit, KEYWORD_SLONG, "0"),
    ENTRY(SimplePlaneFields, AIType, KEYWORD_SLONG, "0"),
    ENTRY(SimplePlaneFields, MaxHeadLeftRightOpen, KEYWORD_FLOAT, "25"),
    ENTRY(SimplePlaneFields, MaxHeadLeftRightClosed, KEYWORD_FLOAT, "25"),
    ENTRY(SimplePlaneFields, MaxHeadUp, KEYWORD_FLOAT, "25"),
    ENTRY(SimplePlaneFields, MaxHeadDown, KEYWORD_FLOAT, "25"),
    ENTRY(SimplePlaneFields, MaxHeadForward, KEYWORD_FLOAT, "25"),
    ENTRY(SimplePlaneFields, MaxHeadBackward, KEYWORD_FLOAT, "25"),
    ENTRY(SimplePlaneFields, MaxViewHeading, KEYWORD_SLONG, "16384"),
    ENTRY(SimplePlaneFields, MaxViewPitchUp, KEYWORD_SLONG, "16384"),
    ENTRY(SimplePlaneFields, MaxViewPitchDown, KEYWORD_SLONG, "50972"),
    ENTRY(SimplePlaneFields, PanCutOffFactor, KEYWORD_FLOAT, "0.25"),
    ENTRY(SimplePlaneFields, EyePosXOffset, KEYWORD_SLONG, "0"),
    ENTRY(SimplePlaneFields, EyePosYOffset, KEYWORD_SLONG, "0"),
    ENTRY(SimplePlaneFields, EyePosZOffset, KEYWORD_SLONG, "0"),
    ENTRY(SimplePlaneFields, NearClipCockpit, KEYWORD_FLOAT, "8"),
    ENTRY(SimplePlaneFields, GunSightXPos, KEYWORD_FLOAT, "0"),
    ENTRY(SimplePlaneFields, GunSightYPos, KEYWORD_FLOAT, "0"),
    ENTRY(SimplePlaneFields, GunSightSize, KEYWORD_FLOAT, "1"),
    {nullptr, 0, 0}};

#define ZEROS21 "{0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0}"

const KeywordEntry kComplexPlaneTable[] = {
    ENTRY(ComplexPlaneFields, InstType, KEYWORD_SLONG, "0"),
    ENTRY(ComplexPlaneFields, ACFlags, KEYWORD_SLONG, "0"),
    LIST(ComplexPlaneFields, BestClimbAng, kHeightSteps, ZEROS21),
    LIST(ComplexPlaneFields, BestClimbSpeed, kHeightSteps, ZEROS21),
    LIST(ComplexPlaneFields, MaxVelsl, kHeightSteps, ZEROS21),
    ENTRY(ComplexPlaneFields, MaxvelDive_0km, KEYWORD_SLONG, "0"),
    ENTRY(ComplexPlaneFields, MaxvelDive_11km, KEYWORD_SLONG, "0"),
    ENTRY(ComplexPlaneFields, MaxvelDive_20km, KEYWORD_SLONG, "0"),
    {nullptr, 0, 0}};

// The aircraft's Version keyword sits among its own keywords in the file but fills the base
// level's field, so it is a table of its own on that record.
const KeywordEntry kComplexVersionTable[] = {ENTRY(VehicleInitFields, Version, KEYWORD_ULONG, "0"),
                                             {nullptr, 0, 0}};

const KeywordEntry kComplexAcmTable[] = {
    ENTRY(ComplexPlaneFields, AcmName, KEYWORD_STRING, "dummy"), {nullptr, 0, 0}};

#undef ENTRY
#undef LIST
#undef QAVET
#undef PIT
#undef ZEROS21

constexpr SLong VehicleInitFields::*kQavetMembers[QAVET_COUNT] = {
    &VehicleInitFields::qavet_UnfriendlyBuddy,
    &VehicleInitFields::qavet_ManualSimpleACM,
    &VehicleInitFields::qavet_TwoEngines,
    &VehicleInitFields::qavet_FighterWithBomb,
    &VehicleInitFields::qavet_SkinDamagePlaneType,
    &VehicleInitFields::qavet_109GunviewJu87Floorview,
    &VehicleInitFields::qavet_FighterOrRearGunnerOrBomber,
    &VehicleInitFields::qavet_RearGunner,
    &VehicleInitFields::qavet_TurningPerformanceFighter,
    &VehicleInitFields::qavet_NonRetractableGear,
    &VehicleInitFields::qavet_DiveClimbFighters,
    &VehicleInitFields::qavet_MidLevelBomber,
    &VehicleInitFields::qavet_RAFRearGunner,
    &VehicleInitFields::qavet_2EngineFighter,
    &VehicleInitFields::qavet_HasCANNON,
    &VehicleInitFields::qavet_OneEngineSimpleACM,
    &VehicleInitFields::qavet_PrintPlaneType,
    &VehicleInitFields::qavet_EngineCutsOutUnderNegativeG,
    &VehicleInitFields::qavet_TurningOrDiveClimbFighters,
    &VehicleInitFields::qavet_MaxPitchRate,
    &VehicleInitFields::qavet_Spins,
    &VehicleInitFields::qavet_ForceDamageTail,
    &VehicleInitFields::qavet_DesiredCustomHeadPosOffs,
    &VehicleInitFields::qavet_AlwaysGunSight,
    &VehicleInitFields::qavet_HeavyBombers,
    &VehicleInitFields::qavet_AutoDiveBomb,
    &VehicleInitFields::qavet_GermanPrimeEscort,
    &VehicleInitFields::qavet_FlyableSimpleACM,
    &VehicleInitFields::qavet_PlaneRelativeStrength,
    &VehicleInitFields::qavet_FlyableAirCraft,
};

SLong ClampHeight(SLong height) {
  return std::clamp<SLong>(height, 0, kHeightTableTop);
}

int ClampKm(int km) {
  return std::clamp(km, 0, kHeightSteps - 1);
}

}  // namespace

// ---- VehicleInit ----

VehicleInit::VehicleInit(SLong type_index) {
  typeindex = type_index;
  SetAllQavetFlags(type_index);
}

void VehicleInit::SetDefaults() {
  std::vector<KeywordSegment> segments;
  CollectSegments(segments);
  // Own level first, then the levels above.
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
    ApplyKeywordDefaults(it->table, it->record);
  }
}

bool VehicleInit::Read(CommentReader& reader) {
  std::vector<KeywordSegment> segments;
  CollectSegments(segments);
  read_error_.clear();
  char word[100];
  while (reader.ReadWord(word, sizeof(word) - 1)) {
    const KeywordEntry* entry = nullptr;
    void* record = nullptr;
    for (auto it = segments.rbegin(); it != segments.rend() && entry == nullptr; ++it) {
      entry = FindKeyword(word, it->table);
      record = it->record;
    }
    if (entry == nullptr) {
      read_error_ = std::string("unknown keyword \"") + word + "\"";
      return false;
    }
    if (!ReadKeywordValue(*entry, record, reader)) {
      read_error_ = std::string("bad value for ") + entry->name;
      return false;
    }
  }
  AfterRead();
  return true;
}

bool VehicleInit::Write(std::FILE* out) {
  SetVersion(1);
  std::vector<KeywordSegment> segments;
  CollectSegments(segments);
  for (const KeywordSegment& segment : segments) {
    if (!WriteKeywordValues(segment.table, segment.record, out)) return false;
  }
  return std::ferror(out) == 0;
}

void VehicleInit::CollectSegments(std::vector<KeywordSegment>& out) {
  out.push_back({kVehicleTable, &VFields()});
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

SLong VehicleInit::FuelTankCap(int i) const {
  return i >= 0 && i < 4 ? VehicleInitFields::FuelTankCap[i] : 0;
}

SLong VehicleInit::FuelTankXPos(int i) const {
  return i >= 0 && i < 4 ? VehicleInitFields::FuelTankXPos[i] : 0;
}

SLong VehicleInit::FuelTankType(int i) const {
  return i >= 0 && i < 4 ? VehicleInitFields::FuelTankType[i] : 0;
}

SLong VehicleInit::QavetFlagValue(int flag) const {
  if (flag < 0 || flag >= QAVET_COUNT) return 0;
  return VFields().*kQavetMembers[flag];
}

void VehicleInit::SetQavetFlag(int flag, SLong value) {
  if (flag < 0 || flag >= QAVET_COUNT) return;
  VFields().*kQavetMembers[flag] = value;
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

void WheeledVehicleInit::CollectSegments(std::vector<KeywordSegment>& out) {
  VehicleInit::CollectSegments(out);
  out.push_back({kWheeledTable, &WFields()});
}

void WheeledVehicleInit::InitFromBuiltIn(const BuiltInTypeRecord& record,
                                         const std::string& models_dir) {
  VehicleInit::InitFromBuiltIn(record, models_dir);
  WFields() = record.wheeled;
}

const char* WheeledVehicleInit::ZeroDivisorField() const {
  // The slope rule and the route code divide by these.
  if (WFields().BestClimbPitch == 0) return "BestClimbPitch";
  if (WFields().Cruisevel == 0) return "Cruisevel";
  return nullptr;
}

// ---- SimplePlaneInit ----

SimplePlaneInit::SimplePlaneInit(SLong type_index) : WheeledVehicleInit(type_index) {}

void SimplePlaneInit::CollectSegments(std::vector<KeywordSegment>& out) {
  WheeledVehicleInit::CollectSegments(out);
  out.push_back({kSimplePlaneTable, &PFields()});
}

void SimplePlaneInit::InitFromBuiltIn(const BuiltInTypeRecord& record,
                                      const std::string& models_dir) {
  WheeledVehicleInit::InitFromBuiltIn(record, models_dir);
  // The record holds the fixed cockpit, view and crew values with its type's own laid over
  // them, so it is taken whole.
  PFields() = record.plane;
}

SLong SimplePlaneInit::SideStatbin() const {
  return Nationality == 2 ? VehicleInitFields::Statbin + 6 : VehicleInitFields::Statbin;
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

ComplexPlaneInit::ComplexPlaneInit(SLong type_index) : SimplePlaneInit(type_index) {}

void ComplexPlaneInit::CollectSegments(std::vector<KeywordSegment>& out) {
  SimplePlaneInit::CollectSegments(out);
  out.push_back({kComplexPlaneTable, &CFields()});
  out.push_back({kComplexVersionTable, &VFields()});
  out.push_back({kComplexAcmTable, &CFields()});
}

void ComplexPlaneInit::AfterRead() {
  // A type read from a file keeps the flight-model writer of the built-in type in its slot.
  const BuiltInTypeRecord* record = BuiltInTypeRecords(TypeIndex());
  acm_writer_ = record != nullptr ? record->acm_writer : nullptr;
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
  acm_writer_ = record.acm_writer;
  if (acm_writer_ != nullptr) {
    const std::string path = models_dir + "/" + f.AcmName + ".acm";
    if (std::FILE* out = std::fopen(path.c_str(), "w")) {
      acm_writer_(out, record.version);
      std::fclose(out);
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

const char* ComplexPlaneInit::ZeroDivisorField() const {
  if (const char* field = WheeledVehicleInit::ZeroDivisorField()) return field;
  for (SLong v : MaxVelsl) {
    if (v == 0) return "MaxVelsl";
  }
  if (SimplePlaneFields::AbsCeiling == 0) return "AbsCeiling";
  if (SimplePlaneFields::MaxPitchRate == 0) return "MaxPitchRate";
  bool any_tank = false;
  for (SLong cap : VFields().FuelTankCap) any_tank |= cap > 0;
  if (!any_tank) return "FuelTankCap";
  return nullptr;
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
    _Error.AppendErrorText("Type file %s: \"%s\" is no kind of type\n", path.c_str(), kind);
    return nullptr;
  }
  type->SetDefaults();
  if (!type->Read(*reader)) {
    _Error.AppendErrorText("Type file %s: %s\n", path.c_str(), type->ReadError().c_str());
    return nullptr;
  }
  if (const char* field = type->ZeroDivisorField()) {
    _Error.AppendErrorText("Type file %s: %s must not be 0\n", path.c_str(), field);
    return nullptr;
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
