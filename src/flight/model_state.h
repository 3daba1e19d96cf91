#pragma once
// The flight model's state records: what a continued flight needs of a model, written into
// fixed-layout little-endian records and applied back, for replay blocks and the host's state
// transfer. Only state that outlives a step is kept; what a step derives afresh (forces,
// accelerations, air data, the instruments) is cleared and re-derived by ResetAfterTransfer,
// which both the writer and the reader run, so that a recording and its playback continue from
// the same values. That includes the wing's readings of the last step (its sections' angles of
// attack and downwash, and what it published to the model), which the control laws would
// otherwise read from before the transfer.
//
// Layouts (offsets in bytes, little-endian; floats as their 32-bit patterns):
//
// Model record (92 bytes, 23 words):
//   0 int32 FirstCycle         4 uint16 StepCount, 6 int16 GustTime    8 int32 GustActive
//  12 f32 TurnRate            16 int32 Elevator  20 int32 Aileron     24 int32 Rudder
//  28 3 x f32 GustVec         40 int16 ModelThrottle, ModelPropSetting
//  44 int16 LeftBrake, RightBrake
//  48 uint64 controlLaws.requests
//  56 f32 controlLaws.deltapitchsum  60 deltayawsum  64 lastdeltapitch  68 lastYawInput
//  72 f32 controlLaws.lastAoa  76 int32 controlLaws.thrustRequest
//  80 f32 OldAOA  84 f32 NewAOA  88 int32 FuelCock (bits 0..7), Spinning (8..15),
//     SpinEntry (16..23), BoostFlag (24..31)
// Dynamics record (882 bytes, after the model record): the motion and what a step hands the
//   next, so that a block read in the middle of a flight continues it bit for bit. In order:
//   f64 Pos x/y/z; 9 x f32 Orient (row order); f32 Vel x3, Speed, AccOverride x3, RotVel x3,
//   AirVel x3, AirSpeed, DynPress, Acc x3, WorldAcc x3, RotAcc x3, Force x3, Moment x3,
//   ExtraForce x3, ExtraMoment x3; int32 GearTouched, WheelContact, GroundLevelCache; f32
//   BuffetLevel, BoostFactor, Mass, Inertia x3, GyroMoment x3, CGOffset x3, Heading, Pitch, Roll,
//   ControlEffect, StoreArm, AmbDensity, AmbTemp, AmbPressure, BlackoutLevel; int32
//   EngineSelected; f32 DeviceCl, DeviceCd, DeviceCm, DeviceAoa, WingAoa x4, WingMaxAoa; int32
//   DiveBrake, WheelSliding, GroundBrakesHeld, RollingSound, GroundCrashKind, GroundLevel,
//   PrevGroundLevel, ContactGroundLevel; f64 GroundHeight; 9 x f32 PrevOrient; f32 PrevRotRate
//   x3; the control laws' f32 CtrlRollRate, rollBiasInput, CtrlPitch, CtrlRoll, pullInput,
//   yawInput, holdHeight, CtrlAoA, int32 CtrlRudder, elevatorDemand, aileronDemand, f32 aoaBand,
//   rebuildValues x2; 16-bit deathpitch, deathrollstep, deathhdgstep, BuffetRate; int32
//   typeofloss, AutoDeathSequenceOverride, CrashCode, CrashState, BailOut, CrewState, FuelFlow,
//   StandStillTime, FuelAtTimeLimitStart; 28 bytes Chute, numbailouts, nunchutesfailed,
//   baioutsdone, donepilots, onetimekill, lossLogged, crashed, landed, ditched, belly,
//   EmergencyGear, AimCacheValid, TrainingPhase, TakeOffUntidy, TakeOffRolled, TakeOffAirborne,
//   LandingDamage, LandingHard, LandingTouched, LandingBounced, BuffetShake, GearRumble,
//   NoviceLeftWheelDown, NoviceRightWheelDown, deathlevelled, donekillprocess, BoostFlag; 16-bit
//   deathtimer, SlipstreamRudder; int32 ElevatorTrim, AileronTrim, RudderTrim,
//   ElevatorTrimMode; f32 EngineSpeeds x2; per engine control (2) int32 Throttle, PropPitch,
//   Direction, bytes Magneto, Starter, StartFlag, Running, f32 Primer; int32 EngineControlMode,
//   Mixture x2, FuelCockMode, FuelGaugeTank; f64 AimCache x3; int32 TrainingTime, EyeOffset x3,
//   EyeTarget x3; f32 EyeFollowRate, NoviceAoa, NoviceClMax, NoviceClMin, NoviceCl,
//   NoviceThrust, NoviceLift, NoviceDrag, NoviceGroundLevel, NoviceWheelHeight; int32
//   GustForced; uint16 EngageAircraft, EngageEnemy (UIDs, 0 none); int32 bACM; f32
//   controlLaws.maxdeltaforclosework; the instruments' readings: int32 Inst.state, f32 Mach,
//   I_TrueGroundSpeed, I_TrueAirSpeed, I_IndicatedAirSpeed, I_MachNo, I_PitchAngle,
//   I_RollAngle, I_Heading, I_RateOfClimb, I_Altimeter, I_HeightAboveBase, I_TurnRate, I_Slip,
//   I_Voltage, I_NormalAcc, int16 I_GearLamp x2, I_FlapLamp, I_SlatLamp, I_TailWheelLamp,
//   I_CanopyLamp, I_FuelCock, I_LowFuelLamp x4, I_FuelGauge x2, f32 I_Throttle x2,
//   I_EngineRpm x2, I_Boost x2, I_OilPressure x2, I_Temperature x2. Whether the player flies
//   the model (Controlled) and its time factor are the machine's own and stay.
//   A transfer's reader re-derives most of it (ResetAfterTransfer); a replay keeps it whole.
// Engine record (94 bytes, one per engine, the model's first list): 15 x f32 omega, thrust,
//   torque, gyroMoment x/y/z, bladePitch, inflow, slipstream, swirl, PropSetting, temperature,
//   FuelInPipes, storedEnergy, running; f32 fuelFlow; uint16 ThrottleSetting; int32 magnetos
//   (bits 0..7), engineDamage (8..15), state (16..23), starterEngaged (24..31); f32 Power0,
//   Power100, currentPower, startBoost, runValues x2.
// Contact record (128 bytes, 32 words, one per ground contact, the second list): f32
//   frictionState, brokenTimer, compression, prevCompression, restCompression, groundHeight,
//   prevGroundHeight; int32 loaded; 3 x f32 force, 3 x f32 moment; the rest 0.
// Wing record (44 bytes, one per main plane, the third list): f32 ACMmaxaoa, aoa x4,
//   downwash x2, machCd0, machL, buffetStart, buffetFull.
// Surface record (24 bytes, one per lifting surface, the fifth list): f32 force x3, moment x3.
// Device record (12 bytes, one per aerodynamic device, the fourth list): uint16 position,
//   target, lastTarget, notch; int32 jammed.
// Model value (int32): deathtimer (bits 0..15), deathlevelled (16..23), donekillprocess
//   (24..31). Model timer (int16): StepCount.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "world/flight_model_record.h"

class AirStruc;

namespace model_state {

constexpr size_t kModelRecordBytes = 92;
constexpr size_t kDynamicsRecordBytes = 882;
constexpr size_t kEngineRecordBytes = 94;
constexpr size_t kContactRecordBytes = 128;
constexpr size_t kWingRecordBytes = 44;
constexpr size_t kSurfaceRecordBytes = 24;
constexpr size_t kDeviceRecordBytes = 12;
constexpr size_t kModelValueBytes = 4;
constexpr size_t kModelTimerBytes = 2;

// Little-endian byte packing of the records, bounded: a writer appends, a reader never reads
// past its end (a short read sets failed and yields zeros).
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<UByte>& out) : out_(out) {}
  void U8(uint32_t v) { out_.push_back(static_cast<UByte>(v)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void F32(float v);
  void F64(double v);
  void Zeros(size_t n) { out_.insert(out_.end(), n, 0); }
  size_t Size() const { return out_.size(); }

 private:
  std::vector<UByte>& out_;
};

class ByteReader {
 public:
  ByteReader(const UByte* data, size_t size) : data_(data), size_(size) {}
  uint32_t U8();
  uint32_t U16();
  uint32_t U32();
  SWord S16() { return static_cast<SWord>(U16()); }
  SLong S32() { return static_cast<SLong>(U32()); }
  float F32();
  double F64();
  void Skip(size_t n);
  bool Failed() const { return failed_; }
  size_t Left() const { return failed_ ? 0 : size_ - pos_; }
  size_t Pos() const { return pos_; }

 private:
  // False (and failed from then on) when fewer than n bytes are left.
  bool Take(size_t n);
  const UByte* data_;
  size_t size_;
  size_t pos_ = 0;
  bool failed_ = false;
};

// The element counts of the model's five record lists.
struct ListCounts {
  size_t engines = 0;   // first
  size_t contacts = 0;  // second
  size_t wings = 0;     // third
  size_t devices = 0;   // fourth
  size_t surfaces = 0;  // fifth
};
ListCounts CountLists(const Model& model);
// Bytes of the full model: the model and dynamics records and the records of every list but
// the devices'.
size_t FullModelBytes(const ListCounts& counts);

void WriteDevices(const Model& model, ByteWriter& out);
// Applies unless scanning; false on a short read.
bool ReadDevices(Model& model, ByteReader& in, bool scanning);
// The model record, the dynamics record and the engine, contact, wing and surface records.
void WriteFullModel(const Model& model, ByteWriter& out);
bool ReadFullModel(Model& model, ByteReader& in, bool scanning);

SLong ModelValue(const Model& model);
void ApplyModelValue(Model& model, SLong value);
SWord ModelTimer(const Model& model);
void ApplyModelTimer(Model& model, SWord timer);

// Clears what a step accumulates and re-derives the model's position, attitude and velocity
// from the item (and its air data and mass). The player's rotation rate is kept.
void ResetAfterTransfer(Model& model, AirStruc& aircraft, bool player);

}  // namespace model_state
