#pragma once
// Class types: the data of a vehicle, ship or aircraft type that every formation item and
// aircraft points to through its classtype. Four levels, each adding fields and a keyword
// table: VehicleInit <- WheeledVehicleInit (ground vehicles, ships) <- SimplePlaneInit <-
// ComplexPlaneInit (aircraft). Only WheeledVehicleInit and ComplexPlaneInit are created.
//
// Each level keeps its fields in a plain struct (VehicleInitFields, ...) so that the keyword
// tables can address them by offset; the class derives from it. An accessor of the same name
// as a field hides the field, so callers read types through the accessors, except the
// plane-type flags (classtype->qavet_HasCANNON), which have none.
//
// Units: weights and fuel in kilograms (an aircraft's fuel_content counts grams), speeds in
// 0.1 mm/s like item velocities, heights and distances in centimetres, angles in 16-bit
// units, roll and pitch rates in angle units per second, accelerations in mm/s per second.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/angles.h"
#include "core/types.h"
#include "world/plane_type_flags.h"

class CommentReader;
struct KeywordEntry;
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

// Writes a type's flight-model (".acm") file; the format belongs to the flight model.
using AcmFileWriter = bool (*)(std::FILE* file, ULong version);

struct VehicleInitFields {
  ULong Version = 0;
  SLong WeightEmpty = 0;
  SLong MaxIntFuel = 0;
  SLong FuelTankCap[4] = {};
  SLong FuelTankXPos[4] = {};
  SLong FuelTankType[4] = {};
  double FuelConsumption = 0;
  double reserved = 0;
  SLong typeindex = 0;  // position in the type manager
  SLong Statbin = 0;    // index of the type in the war statistics
  // Plane-type flags: each holds a reference type index (ReferenceType).
  SLong qavet_UnfriendlyBuddy = 0;
  SLong qavet_ManualSimpleACM = 0;
  SLong qavet_TwoEngines = 0;
  SLong qavet_FighterWithBomb = 0;
  SLong qavet_SkinDamagePlaneType = 0;
  SLong qavet_109GunviewJu87Floorview = 0;
  SLong qavet_FighterOrRearGunnerOrBomber = 0;
  SLong qavet_RearGunner = 0;
  SLong qavet_TurningPerformanceFighter = 0;
  SLong qavet_NonRetractableGear = 0;
  SLong qavet_DiveClimbFighters = 0;
  SLong qavet_MidLevelBomber = 0;
  SLong qavet_RAFRearGunner = 0;
  SLong qavet_2EngineFighter = 0;
  SLong qavet_HasCANNON = 0;
  SLong qavet_OneEngineSimpleACM = 0;
  SLong qavet_PrintPlaneType = 0;
  SLong qavet_EngineCutsOutUnderNegativeG = 0;
  SLong qavet_TurningOrDiveClimbFighters = 0;
  SLong qavet_MaxPitchRate = 0;
  SLong qavet_Spins = 0;
  SLong qavet_ForceDamageTail = 0;
  SLong qavet_DesiredCustomHeadPosOffs = 0;
  SLong qavet_AlwaysGunSight = 0;
  SLong qavet_HeavyBombers = 0;
  SLong qavet_AutoDiveBomb = 0;
  SLong qavet_GermanPrimeEscort = 0;
  SLong qavet_FlyableSimpleACM = 0;
  SLong qavet_PlaneRelativeStrength = 0;
  SLong qavet_FlyableAirCraft = 0;
};

struct WheeledVehicleFields {
  SLong ShadowShpNo = 0;
  SLong Visible = 0;
  SLong SAGsubshape = 0;
  SLong CommsVisible = 0;
  SLong FuelAboff = 0;
  SLong MaxAccel = 0;
  SWord BestClimbPitch = 0;
  SWord TurnPercs = 0;
  SLong RadiusTurn = 0;
  SLong Maxvel = 0;
  SLong Minvel = 0;
  SLong Cruisevel = 0;
  SLong BestClimbVel = 0;
  SLong MaxDiveVel = 0;
};

struct SimplePlaneFields {
  SLong Cockpit1 = 0;
  GunnerPitTriple GunnerPit1;
  GunnerPitTriple GunnerPit2;
  GunnerPitTriple GunnerPit3;
  GunnerPitTriple GunnerPit4;
  double CockpitScale = 0;
  SWord HdgArc = 0;
  SWord PitchMax = 0;
  SWord PitchMin = 0;
  SWord FinPitch = 0;
  UWord FinlhdgMin = 0;
  UWord FinlhdgMax = 0;
  UWord FinrhdgMin = 0;
  UWord FinrhdgMax = 0;
  ULong PhraseName = 0;
  SLong AerobaticFactor = 0;  // 0 bomber, 1 flown by the simple executor, 2 fighter
  SWord DeckAngle = 0;
  UWord DeckShunt = 0;
  SLong MaxRollRate = 0;
  SLong MaxPitchRate = 0;
  SLong LandingSpeed = 0;
  SLong MaxDiveRPM = 0;
  SLong FreeRPM = 0;
  SLong MaxRPM = 0;
  SLong MinRPM = 0;
  SLong MovableFirezoneType = 0;
  SLong Damage = 0;
  SLong FightCeiling = 0;
  SLong AbsCeiling = 0;
  double MaxTurnRateAoaSL = 0;
  SLong MuzzleVelocity = 0;
  SLong GunSnd[5] = {};
  SLong EngineSnd = 0;
  SLong EngineSubSnd = 0;
  SLong EngineStartSnd = 0;
  UByte NoGuns = 0;
  UByte GunIdx1 = 0;
  UByte GunIdx2 = 0;
  SWord GunDelay = 0;
  UWord GunFrequency = 0;
  UByte NumEngines = 0;
  UByte NumACinFlight = 0;
  UByte MaxFlights = 0;
  UByte NumPilots = 0;
  SLong RoleType = 0;  // 1 bomber
  UByte IsLarge = 0;
  UByte EngineCutout = 0;
  UByte RetractableGear = 0;
  SLong Playable = 0;     // 1 always, 2 outside multiplayer games
  SLong Nationality = 0;  // 1 RAF, 2 Luftwaffe
  SLong Cockpit = 0;      // cockpit kind: 1 Spitfire, 2 Hurricane, 3 Bf109, 4 Bf110, 5 Ju87
  SLong AIType = 0;
  float MaxHeadLeftRightOpen = 0;
  float MaxHeadLeftRightClosed = 0;
  float MaxHeadUp = 0;
  float MaxHeadDown = 0;
  float MaxHeadForward = 0;
  float MaxHeadBackward = 0;
  SLong MaxViewHeading = 0;
  SLong MaxViewPitchUp = 0;
  SLong MaxViewPitchDown = 0;
  float PanCutOffFactor = 0;
  SLong EyePosXOffset = 0;
  SLong EyePosYOffset = 0;
  SLong EyePosZOffset = 0;
  float NearClipCockpit = 0;
  float GunSightXPos = 0;
  float GunSightYPos = 0;
  float GunSightSize = 0;
};

struct ComplexPlaneFields {
  SLong InstType = 0;
  SLong ACFlags = 0;
  SLong BestClimbAng[kHeightSteps] = {};    // angle units per kilometre of height
  SLong BestClimbSpeed[kHeightSteps] = {};  // per kilometre of height
  SLong MaxVelsl[kHeightSteps] = {};        // maximum level speed per kilometre of height
  SLong MaxvelDive_0km = 0;
  SLong MaxvelDive_11km = 0;
  SLong MaxvelDive_20km = 0;
  std::string AcmName;  // base name of the flight-model file
};

// A keyword table together with the record it fills.
struct KeywordSegment {
  const KeywordEntry* table;
  void* record;
};

class VehicleInit : public VehicleInitFields {
 public:
  explicit VehicleInit(SLong type_index);
  virtual ~VehicleInit() = default;
  VehicleInit(const VehicleInit&) = delete;
  VehicleInit& operator=(const VehicleInit&) = delete;

  // Applies the keyword defaults of every level.
  virtual void SetDefaults();
  // Reads keyword-value pairs to the end of the reader. False on a keyword no level knows or
  // a value that does not parse; ReadError() then says which.
  bool Read(CommentReader& reader);
  // Sets Version to 1 and writes every keyword line, base level first. False when a line
  // cannot be written.
  bool Write(std::FILE* out);

  virtual bool IsPlane() const { return false; }
  virtual bool IsAircraft() const { return false; }
  virtual bool IsComplexPlane() const { return false; }
  virtual bool IsLargeType() const { return false; }
  virtual bool IsVehicle() const { return false; }
  // Copies a built-in type's data (used when no type files exist). models_dir is where a
  // built-in flight-model file is written.
  virtual void InitFromBuiltIn(const BuiltInTypeRecord& record, const std::string& models_dir);

  SLong WeightEmpty() const { return VehicleInitFields::WeightEmpty; }
  SLong TypeIndex() const { return typeindex; }
  void SetTypeIndex(SLong index) { typeindex = index; }
  // 1.75 times the tanks for the Bf109E4 slot while the long-range option is on.
  SLong MaxIntFuel() const;
  SLong FuelTankCap(int i) const;
  SLong FuelTankXPos(int i) const;
  SLong FuelTankType(int i) const;
  double FuelConsumption() const { return VehicleInitFields::FuelConsumption; }
  virtual SLong AerobaticClass() const { return 0; }
  virtual SLong Visible() const { return -1; }
  virtual SLong CommsVisible() const { return -1; }
  virtual SLong ShadowShpNo() const { return -1; }
  virtual SLong SAGsubshape() const { return -1; }
  virtual SLong PhraseName() const { return -1; }
  virtual SLong NoGuns() const { return 0; }
  virtual SLong Minvel() const { return 0; }
  virtual SLong Maxvel() const { return 0; }
  virtual SLong MaxDiveVel() const { return 0; }
  virtual SLong MinRPM() const { return 0; }
  virtual SLong MaxRPM() const { return 0; }
  virtual SLong FreeRPM() const { return 0; }
  virtual SLong MaxDiveRPM() const { return 0; }
  virtual SLong MaxPitchRate() const { return 0; }
  virtual SLong BestClimbSpeed(int /*km*/) const { return 0; }
  virtual SLong BestClimbVel() const { return 0; }
  virtual SLong MaxRollRate() const { return 0; }
  virtual SLong LandingSpeed() const { return 0; }
  virtual SLong Cruisevel() const { return 0; }
  virtual UWord DeckShunt() const { return 0; }
  virtual void DeckAngle(Angles& out) const { out = ANGLES_0Deg; }
  virtual void TurnPercs(SWord& out) const { out = 0; }
  virtual SLong MuzzleVelocity() const { return 0; }
  virtual SLong FuelAboff() const { return 0; }
  virtual SLong BestClimbAng(int /*km*/) const { return 0; }
  virtual SLong AbsCeiling() const { return 0; }
  virtual SLong MaxAccel() const { return 0; }
  virtual SLong MaxDiveVelAt(SLong /*height*/) const { return 0; }
  virtual double MaxVelAt(SLong /*height*/) const { return 0.0; }
  virtual SLong EngineStartSnd() const { return 0; }
  ULong Version() const { return VehicleInitFields::Version; }
  void SetVersion(ULong version) { VehicleInitFields::Version = version; }
  SLong Statbin() const { return VehicleInitFields::Statbin; }
  // Statbin in the numbering shared by both sides (ground types after the aircraft).
  virtual SLong SideStatbin() const { return VehicleInitFields::Statbin + 13; }
  virtual SLong NationalityOf() const { return 255; }
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  virtual UByte GunIdx(int /*which*/) const { return 0; }
  virtual SLong NumEngines() const { return 0; }
  virtual bool IsPlayableFlag() const { return false; }
  virtual void BestClimbPitch(Angles& out) const { out = ANGLES_0Deg; }
  virtual SLong RadiusTurn() const { return 0; }

  // The plane-type flag by number (QavetFlag); 0 outside 0..29.
  SLong QavetFlagValue(int flag) const;
  void SetQavetFlag(int flag, SLong value);
  // Sets every plane-type flag to value.
  void SetAllQavetFlags(SLong value);

  // The first field that later code divides by and that is 0, or null when there is none.
  virtual const char* ZeroDivisorField() const { return nullptr; }
  // Why the last Read failed.
  const std::string& ReadError() const { return read_error_; }

  // The game option that gives the Bf109E4 slot its drop tank (option bit 9 of the game
  // settings); the campaign sets it.
  static void SetLongRangeOption(bool on) { long_range_option_ = on; }
  static bool LongRangeOption() { return long_range_option_; }

 protected:
  // The keyword tables of this level and the levels above it, base level first.
  virtual void CollectSegments(std::vector<KeywordSegment>& out);
  // Extra work after a successful Read.
  virtual void AfterRead() {}

  VehicleInitFields& VFields() { return *this; }
  const VehicleInitFields& VFields() const { return *this; }

 private:
  std::string name_;
  std::string read_error_;
  static inline bool long_range_option_ = false;
};

class WheeledVehicleInit : public VehicleInit, public WheeledVehicleFields {
 public:
  explicit WheeledVehicleInit(SLong type_index);

  bool IsVehicle() const override { return true; }
  void InitFromBuiltIn(const BuiltInTypeRecord& record, const std::string& models_dir) override;

  SLong Visible() const override { return WheeledVehicleFields::Visible; }
  SLong CommsVisible() const override { return WheeledVehicleFields::CommsVisible; }
  SLong ShadowShpNo() const override { return WheeledVehicleFields::ShadowShpNo; }
  SLong SAGsubshape() const override { return WheeledVehicleFields::SAGsubshape; }
  SLong Minvel() const override { return WheeledVehicleFields::Minvel; }
  SLong Maxvel() const override { return WheeledVehicleFields::Maxvel; }
  SLong MaxDiveVel() const override { return WheeledVehicleFields::MaxDiveVel; }
  SLong BestClimbVel() const override { return WheeledVehicleFields::BestClimbVel; }
  SLong Cruisevel() const override { return WheeledVehicleFields::Cruisevel; }
  void TurnPercs(SWord& out) const override { out = WheeledVehicleFields::TurnPercs; }
  SLong FuelAboff() const override { return WheeledVehicleFields::FuelAboff; }
  SLong MaxAccel() const override { return WheeledVehicleFields::MaxAccel; }
  void BestClimbPitch(Angles& out) const override {
    out = ANGLES(WheeledVehicleFields::BestClimbPitch);
  }
  SLong RadiusTurn() const override { return WheeledVehicleFields::RadiusTurn; }

  const char* ZeroDivisorField() const override;

  WheeledVehicleFields& WFields() { return *this; }
  const WheeledVehicleFields& WFields() const { return *this; }

 protected:
  void CollectSegments(std::vector<KeywordSegment>& out) override;
};

class SimplePlaneInit : public WheeledVehicleInit, public SimplePlaneFields {
 public:
  explicit SimplePlaneInit(SLong type_index);

  bool IsPlane() const override { return true; }
  bool IsAircraft() const override { return true; }
  void InitFromBuiltIn(const BuiltInTypeRecord& record, const std::string& models_dir) override;

  SLong AerobaticClass() const override { return AerobaticFactor; }
  SLong PhraseName() const override { return SimplePlaneFields::PhraseName; }
  SLong NoGuns() const override { return SimplePlaneFields::NoGuns; }
  SLong MinRPM() const override { return SimplePlaneFields::MinRPM; }
  SLong MaxRPM() const override { return SimplePlaneFields::MaxRPM; }
  SLong FreeRPM() const override { return SimplePlaneFields::FreeRPM; }
  SLong MaxDiveRPM() const override { return SimplePlaneFields::MaxDiveRPM; }
  SLong MaxPitchRate() const override { return SimplePlaneFields::MaxPitchRate; }
  SLong MaxRollRate() const override { return SimplePlaneFields::MaxRollRate; }
  SLong LandingSpeed() const override { return SimplePlaneFields::LandingSpeed; }
  UWord DeckShunt() const override { return SimplePlaneFields::DeckShunt; }
  void DeckAngle(Angles& out) const override { out = ANGLES(SimplePlaneFields::DeckAngle); }
  SLong MuzzleVelocity() const override { return SimplePlaneFields::MuzzleVelocity; }
  SLong AbsCeiling() const override { return SimplePlaneFields::AbsCeiling; }
  SLong EngineStartSnd() const override { return SimplePlaneFields::EngineStartSnd; }
  // RAF statistics first, then the Luftwaffe's six places on.
  SLong SideStatbin() const override;
  SLong NationalityOf() const override { return Nationality; }
  UByte GunIdx(int which) const override { return which == 0 ? GunIdx1 : GunIdx2; }
  SLong NumEngines() const override { return SimplePlaneFields::NumEngines; }
  bool IsPlayableFlag() const override { return Playable == 1; }

  SLong Cockpit1() const { return SimplePlaneFields::Cockpit1; }
  // Gunner position i (0..3); zeros outside.
  void GunnerPit(int i, GunnerPitTriple& out) const;
  double CockpitScale() const { return SimplePlaneFields::CockpitScale; }
  void HdgArc(Angles& out) const { out = ANGLES(SimplePlaneFields::HdgArc); }
  void PitchMax(Angles& out) const { out = ANGLES(SimplePlaneFields::PitchMax); }
  void PitchMin(Angles& out) const { out = ANGLES(SimplePlaneFields::PitchMin); }
  SWord FinPitch() const { return SimplePlaneFields::FinPitch; }
  UWord FinlhdgMin() const { return SimplePlaneFields::FinlhdgMin; }
  UWord FinlhdgMax() const { return SimplePlaneFields::FinlhdgMax; }
  UWord FinrhdgMin() const { return SimplePlaneFields::FinrhdgMin; }
  UWord FinrhdgMax() const { return SimplePlaneFields::FinrhdgMax; }
  SLong MovableFirezoneType() const { return SimplePlaneFields::MovableFirezoneType; }
  SLong Damage() const { return SimplePlaneFields::Damage; }
  SLong FightCeiling() const { return SimplePlaneFields::FightCeiling; }
  double MaxTurnRateAoaSL() const { return SimplePlaneFields::MaxTurnRateAoaSL; }
  SLong GunSnd(int i) const { return i >= 0 && i < 5 ? SimplePlaneFields::GunSnd[i] : 0; }
  SLong EngineSnd() const { return SimplePlaneFields::EngineSnd; }
  SLong EngineSubSnd() const { return SimplePlaneFields::EngineSubSnd; }
  SWord GunDelay() const { return SimplePlaneFields::GunDelay; }
  UWord GunFrequency() const { return SimplePlaneFields::GunFrequency; }
  UByte NumACinFlight() const { return SimplePlaneFields::NumACinFlight; }
  UByte MaxFlights() const { return SimplePlaneFields::MaxFlights; }
  UByte NumPilots() const { return SimplePlaneFields::NumPilots; }
  bool IsRoleType1() const { return SimplePlaneFields::RoleType == 1; }
  SLong RoleType() const { return SimplePlaneFields::RoleType; }
  // Playable 1 always; 2 only while no multiplayer game runs.
  bool IsPlayable(bool multiplayer_running) const;
  SLong Cockpit() const { return SimplePlaneFields::Cockpit; }
  SLong AIType() const { return SimplePlaneFields::AIType; }
  float MaxHeadLeftRightOpen() const { return SimplePlaneFields::MaxHeadLeftRightOpen; }
  float MaxHeadLeftRightClosed() const { return SimplePlaneFields::MaxHeadLeftRightClosed; }
  float MaxHeadUp() const { return SimplePlaneFields::MaxHeadUp; }
  float MaxHeadDown() const { return SimplePlaneFields::MaxHeadDown; }
  float MaxHeadForward() const { return SimplePlaneFields::MaxHeadForward; }
  float MaxHeadBackward() const { return SimplePlaneFields::MaxHeadBackward; }
  SLong MaxViewHeading() const { return SimplePlaneFields::MaxViewHeading; }
  SLong MaxViewPitchUp() const { return SimplePlaneFields::MaxViewPitchUp; }
  SLong MaxViewPitchDown() const { return SimplePlaneFields::MaxViewPitchDown; }
  float PanCutOffFactor() const { return SimplePlaneFields::PanCutOffFactor; }
  SLong EyePosXOffset() const { return SimplePlaneFields::EyePosXOffset; }
  SLong EyePosYOffset() const { return SimplePlaneFields::EyePosYOffset; }
  SLong EyePosZOffset() const { return SimplePlaneFields::EyePosZOffset; }
  float NearClipCockpit() const { return SimplePlaneFields::NearClipCockpit; }
  float GunSightXPos() const { return SimplePlaneFields::GunSightXPos; }
  float GunSightYPos() const { return SimplePlaneFields::GunSightYPos; }
  float GunSightSize() const { return SimplePlaneFields::GunSightSize; }

  SimplePlaneFields& PFields() { return *this; }
  const SimplePlaneFields& PFields() const { return *this; }

 protected:
  void CollectSegments(std::vector<KeywordSegment>& out) override;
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
  const std::string& AcmName() const { return ComplexPlaneFields::AcmName; }
  AcmFileWriter AcmWriter() const { return acm_writer_; }
  void SetAcmWriter(AcmFileWriter writer) { acm_writer_ = writer; }

  const char* ZeroDivisorField() const override;

  ComplexPlaneFields& CFields() { return *this; }
  const ComplexPlaneFields& CFields() const { return *this; }

 protected:
  void CollectSegments(std::vector<KeywordSegment>& out) override;
  void AfterRead() override;

 private:
  AcmFileWriter acm_writer_ = nullptr;
};

// A new record for a kind word: "plane" a ComplexPlaneInit, "tank" or "ship" a
// WheeledVehicleInit (case ignored); null for anything else.
std::unique_ptr<VehicleInit> CreateVehicleType(const char* kind, SLong type_index);

// Reads a type file: kind word, defaults, keyword pairs. Null, with a warning naming the file,
// when it cannot be opened, names no kind, holds a bad keyword or value, or leaves a field 0
// that later code divides by.
std::unique_ptr<VehicleInit> ReadVehicleTypeFile(const std::string& path, SLong type_index);

// Writes a whole type file: the header, the kind line ("plane" for aircraft, "tank" for the
// rest) and the keyword lines. False when the file cannot be written.
bool WriteVehicleTypeFile(const std::string& path, VehicleInit& type);
