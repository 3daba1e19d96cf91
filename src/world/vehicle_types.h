#pragma once
// Class types: the data of a vehicle, ship or aircraft type that every formation item and
// aircraft points to through its classtype. Four levels, each adding fields and a keyword
// table: VehicleInit <- WheeledVehicleInit (ground vehicles, ships) <- SimplePlaneInit <-
// ComplexPlaneInit (aircraft). Only WheeledVehicleInit and ComplexPlaneInit are created.
//
// The fields are listed once, in vehicle_type_fields.def, with their keyword, default and
// accessor; the field records, the keyword table and the plain accessors are made from it.
//
// Units: weights and fuel in units of 10 g, the flight model's mass unit (an aircraft's
// fuel_content counts thousandths of it), speeds in 0.1 mm/s like item velocities, heights
// and distances in centimetres, angles in 16-bit units, roll and pitch rates in angle units
// per second, accelerations in mm/s per second.

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/angles.h"
#include "core/types.h"
#include "world/plane_type_flags.h"

class CommentReader;
struct BuiltInTypeRecord;

// Number of kilometre steps in the height tables (0 to 20 km).
constexpr int kHeightSteps = 21;
// Heights the height tables cover, in centimetres.
constexpr SLong kHeightTableTop = 2000000;

// One gunner position: an int and two shorts, written "{a b c }".
struct GunnerPitTriple {
  SLong a = 0;
  SWord b = 0;
  SWord c = 0;
};

class AirStruc;

// Writes a type's flight-model (".acm") file; the format belongs to the flight model.
using AcmFileWriter = bool (*)(std::FILE* file, ULong version);
// Builds an aircraft's flight-model parts for a type version (the model rebuild calls it).
using ModelGeneratorFn = void (*)(AirStruc& aircraft, ULong version);

// What the class types ask of the flight model, which lies above them: the writer of a
// plane's built-in model file and the generator every complex-plane type calls at a model
// rebuild. Installed by the application's wiring; without it no model file is written and
// a rebuild builds no parts.
struct TypeRecordHooks {
  // The writer of the built-in model of a plane number (the type index, 0 to 12); null for
  // none.
  AcmFileWriter (*acmWriter)(SLong planeNumber) = [](SLong) -> AcmFileWriter { return nullptr; };
  ModelGeneratorFn modelGenerator = nullptr;
};
void SetTypeRecordHooks(const TypeRecordHooks& hooks);
const TypeRecordHooks& GetTypeRecordHooks();

// The class levels, base first; a record's keyword lines are those of its level and above.
enum VehicleTypeLevel : int {
  TYPE_LEVEL_VEHICLE = 0,
  TYPE_LEVEL_WHEELED,
  TYPE_LEVEL_PLANE,
  TYPE_LEVEL_COMPLEX,
};

namespace vehicle_type_fields {
template <int N>
using IntList = SLong[N];
}  // namespace vehicle_type_fields

// ---- Expanding the field table (vehicle_type_fields.def); undefined again below ----

// clang-format off
#define VT_CTYPE_SLONG SLong
#define VT_CTYPE_ULONG ULong
#define VT_CTYPE_SWORD SWord
#define VT_CTYPE_UWORD UWord
#define VT_CTYPE_BYTE UByte
#define VT_CTYPE_FLOAT float
#define VT_CTYPE_DOUBLE double
#define VT_CTYPE_STRING std::string
#define VT_CTYPE_QAVET SLong  // a reference type index (ReferenceType)
#define VT_CTYPE_PIT GunnerPitTriple
#define VT_CTYPE_LIST4 vehicle_type_fields::IntList<4>
#define VT_CTYPE_LIST5 vehicle_type_fields::IntList<5>
#define VT_CTYPE_LIST21 vehicle_type_fields::IntList<kHeightSteps>

// VT_ONLY(level, holder, text...): the text for the rows that level's record holds.
#define VT_ONLY(want, holder, ...) VT_ONLY_##want##_##holder(__VA_ARGS__)
#define VT_ONLY_VEHICLE_VEHICLE(...) __VA_ARGS__
#define VT_ONLY_VEHICLE_WHEELED(...)
#define VT_ONLY_VEHICLE_PLANE(...)
#define VT_ONLY_VEHICLE_COMPLEX(...)
#define VT_ONLY_WHEELED_VEHICLE(...)
#define VT_ONLY_WHEELED_WHEELED(...) __VA_ARGS__
#define VT_ONLY_WHEELED_PLANE(...)
#define VT_ONLY_WHEELED_COMPLEX(...)
#define VT_ONLY_PLANE_VEHICLE(...)
#define VT_ONLY_PLANE_WHEELED(...)
#define VT_ONLY_PLANE_PLANE(...) __VA_ARGS__
#define VT_ONLY_PLANE_COMPLEX(...)
#define VT_ONLY_COMPLEX_VEHICLE(...)
#define VT_ONLY_COMPLEX_WHEELED(...)
#define VT_ONLY_COMPLEX_PLANE(...)
#define VT_ONLY_COMPLEX_COMPLEX(...) __VA_ARGS__

// A field record's member.
#define VT_MEMBER(want, holder, name, kind) VT_ONLY(want, holder, VT_CTYPE_##kind name = {};)

// The accessors of the level that holds the field (S its field record)...
#define VT_OWN_GET(S, name, ret, base) ret name() const { return S::name; }
#define VT_OWN_REF(S, name, ret, base) const ret& name() const { return S::name; }
#define VT_OWN_AT(S, name, ret, base) \
  ret name(int i) const { return i >= 0 && i < static_cast<int>(std::size(S::name)) ? S::name[i] : ret{}; }
#define VT_OWN_OUT(S, name, ret, base) void name(ret& out) const { out = static_cast<ret>(S::name); }
#define VT_OWN_VIRTUAL(S, name, ret, base) ret name() const override { return S::name; }
#define VT_OWN_VIRTUAL_OUT(S, name, ret, base) \
  void name(ret& out) const override { out = static_cast<ret>(S::name); }
#define VT_OWN_CUSTOM(S, name, ret, base)
#define VT_OWN_NONE(S, name, ret, base)
// ...and the answers of VehicleInit for the virtual ones.
#define VT_BASE_VIRTUAL(name, ret, base) virtual ret name() const { return base; }
#define VT_BASE_VIRTUAL_OUT(name, ret, base) virtual void name(ret& out) const { out = static_cast<ret>(base); }
#define VT_BASE_GET(name, ret, base)
#define VT_BASE_REF(name, ret, base)
#define VT_BASE_AT(name, ret, base)
#define VT_BASE_OUT(name, ret, base)
#define VT_BASE_CUSTOM(name, ret, base)
#define VT_BASE_NONE(name, ret, base)
// clang-format on

// The field records, one per level, so that the keyword table can address fields by offset;
// each class derives from its level's record. An accessor of the same name as a field hides
// the field, so callers read types through the accessors, except the plane-type flags
// (classtype->qavet_HasCANNON), which have none.

struct VehicleInitFields {
#define VT_FIELD(level, holder, name, kind, def, access, ret, base) \
  VT_MEMBER(VEHICLE, holder, name, kind)
#include "world/vehicle_type_fields.def"
#undef VT_FIELD
};

struct WheeledVehicleFields {
#define VT_FIELD(level, holder, name, kind, def, access, ret, base) \
  VT_MEMBER(WHEELED, holder, name, kind)
#include "world/vehicle_type_fields.def"
#undef VT_FIELD
};

struct SimplePlaneFields {
#define VT_FIELD(level, holder, name, kind, def, access, ret, base) \
  VT_MEMBER(PLANE, holder, name, kind)
#include "world/vehicle_type_fields.def"
#undef VT_FIELD
};

struct ComplexPlaneFields {
#define VT_FIELD(level, holder, name, kind, def, access, ret, base) \
  VT_MEMBER(COMPLEX, holder, name, kind)
#include "world/vehicle_type_fields.def"
#undef VT_FIELD
};

class VehicleInit : public VehicleInitFields {
 public:
  explicit VehicleInit(SLong type_index);
  virtual ~VehicleInit() = default;
  VehicleInit(const VehicleInit&) = delete;
  VehicleInit& operator=(const VehicleInit&) = delete;

  // Applies the keyword defaults of every level, own level first.
  virtual void SetDefaults();
  // Reads keyword-value pairs to the end of the reader. False on a keyword no level knows or
  // a value that does not parse; ReadError() then says which.
  bool Read(CommentReader& reader);
  // Sets a Version of 0 to 1 (any other stays: an aircraft's 2 picks its model variant) and
  // writes every keyword line, base level first. False when a line cannot be written.
  bool Write(std::FILE* out);

  virtual bool IsPlane() const { return false; }
  virtual bool IsAircraft() const { return false; }
  virtual bool IsComplexPlane() const { return false; }
  virtual bool IsLargeType() const { return false; }
  virtual bool IsVehicle() const { return false; }
  // Copies a built-in type's data (used when no type files exist, and under the file or in
  // place of a damaged file of a built-in type). models_dir is where a built-in flight-model
  // file is written; empty writes none.
  virtual void InitFromBuiltIn(const BuiltInTypeRecord& record, const std::string& models_dir);

  // The accessors written by hand (CUSTOM in the field table); the plain ones follow at the
  // end of the class.
  SLong TypeIndex() const { return typeindex; }
  void SetTypeIndex(SLong index) { typeindex = index; }
  // 1.75 times the tanks for the Bf109E4 slot while the long-range option is on.
  SLong MaxIntFuel() const;
  void SetVersion(ULong version) { VehicleInitFields::Version = version; }
  virtual SLong AerobaticClass() const { return 0; }
  virtual SLong BestClimbSpeed(int /*km*/) const { return 0; }
  virtual SLong BestClimbAng(int /*km*/) const { return 0; }
  virtual SLong MaxDiveVelAt(SLong /*height*/) const { return 0; }
  virtual double MaxVelAt(SLong /*height*/) const { return 0.0; }
  // Statbin in the numbering shared by both sides (ground types after the aircraft). A type
  // file may give any Statbin: the sum wraps around as a 32-bit word instead of overflowing.
  virtual SLong SideStatbin() const {
    return static_cast<SLong>(static_cast<ULong>(VehicleInitFields::Statbin) + 13u);
  }
  virtual SLong NationalityOf() const { return 255; }
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  virtual UByte GunIdx(int /*which*/) const { return 0; }
  virtual bool IsPlayableFlag() const { return false; }

  // The plane-type flag by number (QavetFlag); 0 outside 0..29.
  SLong QavetFlagValue(int flag) const;
  void SetQavetFlag(int flag, SLong value);
  // Sets every plane-type flag to value.
  void SetAllQavetFlags(SLong value);

  // The fields of an aircraft type that later code divides by and that are 0 (MaxVelsl when
  // any entry is, FuelTankCap when no tank holds anything); empty for ground types and ships.
  // Such a type is loaded all the same, with a warning: every division by one of these fields
  // must keep its own guard (the climb rate gives 0, the turn rate stays within the limit).
  virtual std::vector<const char*> ZeroDivisorFields() const { return {}; }
  // Why the last Read failed.
  const std::string& ReadError() const { return read_error_; }
  // The keyword lines of the record's level and above, and how many of them the last Read
  // did not meet (their values stayed as they were before it).
  SLong KeywordCount() const;
  SLong OmittedKeywords() const { return omitted_; }

  // The game option that gives the Bf109E4 slot its drop tank (option bit 9 of the game
  // settings); the campaign sets it.
  static void SetLongRangeOption(bool on) { long_range_option_ = on; }
  static bool LongRangeOption() { return long_range_option_; }
  // The long-range option off, as at start-up (tests).
  static void ResetForTests() { long_range_option_ = false; }

 protected:
  // The class level of the record; its keyword lines are those of this level and above.
  virtual VehicleTypeLevel Level() const { return TYPE_LEVEL_VEHICLE; }
  // The field record of a level at or above the record's own; null for a deeper one.
  virtual void* LevelFields(VehicleTypeLevel level);
  // Extra work after a successful Read.
  virtual void AfterRead() {}

  VehicleInitFields& VFields() { return *this; }
  const VehicleInitFields& VFields() const { return *this; }

 private:
  std::string name_;
  std::string read_error_;
  SLong omitted_ = 0;
  static inline bool long_range_option_ = false;

 public:
  // The accessors of this level's fields, and the answers of the levels below for theirs.
#define VT_FIELD(level, holder, name, kind, def, access, ret, base)             \
  VT_ONLY(VEHICLE, holder, VT_OWN_##access(VehicleInitFields, name, ret, base)) \
  VT_BASE_##access(name, ret, base)
#include "world/vehicle_type_fields.def"
#undef VT_FIELD
};

class WheeledVehicleInit : public VehicleInit, public WheeledVehicleFields {
 public:
  explicit WheeledVehicleInit(SLong type_index);

  bool IsVehicle() const override { return true; }
  void InitFromBuiltIn(const BuiltInTypeRecord& record, const std::string& models_dir) override;

  WheeledVehicleFields& WFields() { return *this; }
  const WheeledVehicleFields& WFields() const { return *this; }

 protected:
  VehicleTypeLevel Level() const override { return TYPE_LEVEL_WHEELED; }
  void* LevelFields(VehicleTypeLevel level) override;

 public:
  // The accessors of this level's fields.
#define VT_FIELD(level, holder, name, kind, def, access, ret, base) \
  VT_ONLY(WHEELED, holder, VT_OWN_##access(WheeledVehicleFields, name, ret, base))
#include "world/vehicle_type_fields.def"
#undef VT_FIELD
};

class SimplePlaneInit : public WheeledVehicleInit, public SimplePlaneFields {
 public:
  explicit SimplePlaneInit(SLong type_index);

  bool IsPlane() const override { return true; }
  bool IsAircraft() const override { return true; }
  void InitFromBuiltIn(const BuiltInTypeRecord& record, const std::string& models_dir) override;

  SLong AerobaticClass() const override { return AerobaticFactor; }
  // RAF statistics first, then the Luftwaffe's six places on.
  SLong SideStatbin() const override;
  SLong NationalityOf() const override { return Nationality; }
  UByte GunIdx(int which) const override { return which == 0 ? GunIdx1 : GunIdx2; }
  bool IsPlayableFlag() const override { return Playable == 1; }
  // Gunner position i (0..3); zeros outside.
  void GunnerPit(int i, GunnerPitTriple& out) const;
  bool IsRoleType1() const { return SimplePlaneFields::RoleType == 1; }
  // Playable 1 always; 2 only while no multiplayer game runs.
  bool IsPlayable(bool multiplayer_running) const;

  SimplePlaneFields& PFields() { return *this; }
  const SimplePlaneFields& PFields() const { return *this; }

 protected:
  VehicleTypeLevel Level() const override { return TYPE_LEVEL_PLANE; }
  void* LevelFields(VehicleTypeLevel level) override;

 public:
  // The accessors of this level's fields.
#define VT_FIELD(level, holder, name, kind, def, access, ret, base) \
  VT_ONLY(PLANE, holder, VT_OWN_##access(SimplePlaneFields, name, ret, base))
#include "world/vehicle_type_fields.def"
#undef VT_FIELD
};

class ComplexPlaneInit : public SimplePlaneInit, public ComplexPlaneFields {
 public:
  explicit ComplexPlaneInit(SLong type_index);

  bool IsComplexPlane() const override { return true; }
  bool IsLargeType() const override { return IsLarge != 0; }
  void SetDefaults() override;
  void InitFromBuiltIn(const BuiltInTypeRecord& record, const std::string& models_dir) override;

  // Table entry km (0..20), clamped.
  SLong BestClimbSpeed(int km) const override;
  SLong BestClimbAng(int km) const override;
  // Dive speed limit at a height in centimetres, linear between 0, 11 and 20 km.
  SLong MaxDiveVelAt(SLong height) const override;
  // Maximum level speed at a height in centimetres, linear between the kilometre entries.
  double MaxVelAt(SLong height) const override;

  bool EngineCutout() const { return SimplePlaneFields::EngineCutout != 0; }
  bool RetractableGear() const { return SimplePlaneFields::RetractableGear != 0; }
  AcmFileWriter AcmWriter() const { return acm_writer_; }
  void SetAcmWriter(AcmFileWriter writer) { acm_writer_ = writer; }
  // The model-generator callback (null until a type is made or read with the hooks in place).
  ModelGeneratorFn ModelGenerator() const { return model_generator_; }
  void SetModelGenerator(ModelGeneratorFn generator) { model_generator_ = generator; }

  std::vector<const char*> ZeroDivisorFields() const override;

  ComplexPlaneFields& CFields() { return *this; }
  const ComplexPlaneFields& CFields() const { return *this; }

 protected:
  VehicleTypeLevel Level() const override { return TYPE_LEVEL_COMPLEX; }
  void* LevelFields(VehicleTypeLevel level) override;
  void AfterRead() override;

 private:
  AcmFileWriter acm_writer_ = nullptr;
  ModelGeneratorFn model_generator_ = nullptr;

 public:
  // The accessors of this level's fields.
#define VT_FIELD(level, holder, name, kind, def, access, ret, base) \
  VT_ONLY(COMPLEX, holder, VT_OWN_##access(ComplexPlaneFields, name, ret, base))
#include "world/vehicle_type_fields.def"
#undef VT_FIELD
};

// clang-format off
#undef VT_CTYPE_SLONG
#undef VT_CTYPE_ULONG
#undef VT_CTYPE_SWORD
#undef VT_CTYPE_UWORD
#undef VT_CTYPE_BYTE
#undef VT_CTYPE_FLOAT
#undef VT_CTYPE_DOUBLE
#undef VT_CTYPE_STRING
#undef VT_CTYPE_QAVET
#undef VT_CTYPE_PIT
#undef VT_CTYPE_LIST4
#undef VT_CTYPE_LIST5
#undef VT_CTYPE_LIST21
#undef VT_ONLY
#undef VT_ONLY_VEHICLE_VEHICLE
#undef VT_ONLY_VEHICLE_WHEELED
#undef VT_ONLY_VEHICLE_PLANE
#undef VT_ONLY_VEHICLE_COMPLEX
#undef VT_ONLY_WHEELED_VEHICLE
#undef VT_ONLY_WHEELED_WHEELED
#undef VT_ONLY_WHEELED_PLANE
#undef VT_ONLY_WHEELED_COMPLEX
#undef VT_ONLY_PLANE_VEHICLE
#undef VT_ONLY_PLANE_WHEELED
#undef VT_ONLY_PLANE_PLANE
#undef VT_ONLY_PLANE_COMPLEX
#undef VT_ONLY_COMPLEX_VEHICLE
#undef VT_ONLY_COMPLEX_WHEELED
#undef VT_ONLY_COMPLEX_PLANE
#undef VT_ONLY_COMPLEX_COMPLEX
#undef VT_MEMBER
#undef VT_OWN_GET
#undef VT_OWN_REF
#undef VT_OWN_AT
#undef VT_OWN_OUT
#undef VT_OWN_VIRTUAL
#undef VT_OWN_VIRTUAL_OUT
#undef VT_OWN_CUSTOM
#undef VT_OWN_NONE
#undef VT_BASE_VIRTUAL
#undef VT_BASE_VIRTUAL_OUT
#undef VT_BASE_GET
#undef VT_BASE_REF
#undef VT_BASE_AT
#undef VT_BASE_OUT
#undef VT_BASE_CUSTOM
#undef VT_BASE_NONE
// clang-format on

// A new record for a kind word: "plane" a ComplexPlaneInit, "tank" or "ship" a
// WheeledVehicleInit (case ignored); null for anything else.
std::unique_ptr<VehicleInit> CreateVehicleType(const char* kind, SLong type_index);

// The built-in values of reference type `reference` laid over a record: its built-in record,
// every plane-type flag naming the record's own type index (as the built-in set's flags name
// each type itself), and for a ground type its Statbin among the ground types. models_dir as for
// InitFromBuiltIn (empty writes no flight-model file).
void LayBuiltInValues(VehicleInit& type, SLong reference, const std::string& models_dir);

// A built-in type for type index type_index, as the type manager makes the built-in types:
// the built-in values of reference type `reference`, named after it. models_dir as for
// InitFromBuiltIn. Null when reference is no built-in type.
std::unique_ptr<VehicleInit> CreateBuiltInVehicleType(SLong reference, SLong type_index,
                                                      const std::string& models_dir);

// Reads a type file: kind word, defaults, keyword pairs; what the file leaves out keeps its
// default, or for the file of a built-in type (named after it, of its kind) the built-in value,
// with one warning naming the file. Null, with a warning naming the file (and the line), when
// it cannot be opened, names no kind or holds a bad keyword or value. An aircraft type that
// leaves fields 0 that later code divides by is read all the same, with one warning naming the
// type and those fields.
std::unique_ptr<VehicleInit> ReadVehicleTypeFile(const std::string& path, SLong type_index);

// Writes a whole type file: the header, the kind line ("plane" for aircraft, "tank" for the
// rest) and the keyword lines. False when the file cannot be written.
bool WriteVehicleTypeFile(const std::string& path, VehicleInit& type);
