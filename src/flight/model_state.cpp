/*
 * Turns a model's state into a flat run of bytes and back, and clears step results after a
 * transfer. The full block is a fixed model record, the dynamics record, then one record per
 * engine, ground contact, main plane and surface in list order. It carries no tags or counts, so
 * the reading model must already have the same parts as the writing one. Readers can also scan,
 * which moves through the same bytes without changing the model. Devices, the packed death value
 * and the step counter have their own functions, to be called separately.
 */
#include "flight/model_state.h"

#include <bit>

#include "flight/device_aero.h"
#include "flight/engine_part.h"
#include "flight/flight_model.h"
#include "flight/ground_contact.h"
#include "flight/main_plane.h"
#include "flight/model_integration.h"
#include "flight/surface.h"
#include "world/item_air_struc.h"
#include "world/unique_id.h"

namespace model_state {

// The bit pattern is written, so the value comes back exactly, negative zero and NaN included.
void ByteWriter::F32(float v) {
  U32(std::bit_cast<uint32_t>(v));
}

// Low half first, the order ByteReader::F64 takes them in.
void ByteWriter::F64(double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  U32(static_cast<uint32_t>(bits));
  U32(static_cast<uint32_t>(bits >> 32));
}

// Failure sticks: once a read has asked for too much, later ones fail too. The request is compared
// with what is left, not added to pos_, so a huge n cannot overflow the sum.
bool ByteReader::Take(size_t n) {
  if (failed_ || n > size_ - pos_) failed_ = true;
  return !failed_;
}

// A failed read gives 0 and does not move, so callers can read a whole record and test Failed once
// at the end.
uint32_t ByteReader::U8() {
  if (!Take(1)) return 0;
  return data_[pos_++];
}

// Low byte first: the bytes 34 12 in hexadecimal give 0x1234.
uint32_t ByteReader::U16() {
  if (!Take(2)) return 0;
  const uint32_t v = static_cast<uint32_t>(data_[pos_]) | static_cast<uint32_t>(data_[pos_ + 1])
                                                              << 8;
  pos_ += 2;
  return v;
}

uint32_t ByteReader::U32() {
  // The four bytes are checked together, so with three left nothing is consumed, where two
  // separate U16 reads would have used up two.
  if (!Take(4)) return 0;
  // Read in a statement of its own, because C++ does not fix the order in which the two sides of |
  // are evaluated.
  const uint32_t lo = U16();
  return lo | (U16() << 16);
}

float ByteReader::F32() {
  return std::bit_cast<float>(U32());
}

double ByteReader::F64() {
  // Checked as a whole for the same reason as in U32; the halves then arrive low word first.
  if (!Take(8)) return 0.0;
  const uint64_t lo = U32();
  const uint64_t hi = U32();
  return std::bit_cast<double>(lo | (hi << 32));
}

void ByteReader::Skip(size_t n) {
  // A skip past the end leaves the position where it was and marks the reader failed.
  // ReadFullModel uses this to reject a short block.
  if (failed_ || n > size_ - pos_) {
    failed_ = true;
    return;
  }
  pos_ += n;
}

namespace {

size_t CountList(const ModelPart* part) {
  size_t n = 0;
  for (; part != nullptr; part = part->next) ++n;
  return n;
}

// The order of these calls is the format, and ReadModelRecord repeats it field by field; a change
// in one needs the same change in the other. The fields come to 92 bytes, which the size check
// counts as kModelRecordBytes.
void WriteModelRecord(const Model& m, ByteWriter& out) {
  const ACMRecord& c = m.controlLaws;
  out.U32(static_cast<uint32_t>(m.FirstCycle));
  out.U16(m.StepCount);
  out.U16(static_cast<UWord>(m.GustTime));
  out.U32(static_cast<uint32_t>(m.GustActive));
  out.F32(m.TurnRate);
  out.U32(static_cast<uint32_t>(m.Elevator));
  out.U32(static_cast<uint32_t>(m.Aileron));
  out.U32(static_cast<uint32_t>(m.Rudder));
  out.F32(m.GustVec.x);
  out.F32(m.GustVec.y);
  out.F32(m.GustVec.z);
  out.U16(static_cast<UWord>(m.ModelThrottle));
  out.U16(static_cast<UWord>(m.ModelPropSetting));
  out.U16(static_cast<UWord>(m.LeftBrake));
  out.U16(static_cast<UWord>(m.RightBrake));
  // The 64 request bits go as two words, low word first.
  out.U32(static_cast<uint32_t>(c.requests));
  out.U32(static_cast<uint32_t>(c.requests >> 32));
  out.F32(c.deltapitchsum);
  out.F32(c.deltayawsum);
  out.F32(c.lastdeltapitch);
  out.F32(c.lastYawInput);
  out.F32(c.lastAoa);
  // Widened with its sign to 32 bits; the reader narrows it back to 16.
  out.U32(static_cast<uint32_t>(static_cast<SLong>(c.thrustRequest)));
  out.F32(m.OldAOA);
  out.F32(m.NewAOA);
  // Four values share one word, a byte apiece from the lowest up: FuelCock 1, Spinning 0,
  // SpinEntry 1 and BoostFlag 1 give 0x01010001. The SLong fields keep just their low byte, so a
  // value outside 0..255 does not come back the same.
  out.U32(
      (static_cast<uint32_t>(m.FuelCock) & 0xff) | (static_cast<uint32_t>(m.Spinning) & 0xff) << 8 |
      (static_cast<uint32_t>(m.SpinEntry) & 0xff) << 16 | static_cast<uint32_t>(m.BoostFlag) << 24);
}

// The model record's fields, read whole before any is applied.
struct ModelRecordValues {
  SLong firstCycle, gustActive, elevator, aileron, rudder, thrustRequest;
  UWord stepCount;
  SWord gustTime, throttle, propSetting, leftBrake, rightBrake;
  float turnRate, gust[3], deltapitchsum, deltayawsum, lastdeltapitch, lastYawInput, lastAoa,
      oldAoa, newAoa;
  uint64_t requests;
  uint32_t packed;
};

void ReadModelRecord(Model& m, ByteReader& in, bool apply) {
  // The values land here first, so a record cut short leaves the model wholly as it was.
  ModelRecordValues v{};
  v.firstCycle = in.S32();
  v.stepCount = static_cast<UWord>(in.U16());
  v.gustTime = in.S16();
  v.gustActive = in.S32();
  v.turnRate = in.F32();
  v.elevator = in.S32();
  v.aileron = in.S32();
  v.rudder = in.S32();
  for (float& g : v.gust) g = in.F32();
  v.throttle = in.S16();
  v.propSetting = in.S16();
  v.leftBrake = in.S16();
  v.rightBrake = in.S16();
  // Two separate statements fix the order of the reads, low word first as written.
  const uint64_t lo = in.U32();
  const uint64_t hi = in.U32();
  v.requests = lo | (hi << 32);
  v.deltapitchsum = in.F32();
  v.deltayawsum = in.F32();
  v.lastdeltapitch = in.F32();
  v.lastYawInput = in.F32();
  v.lastAoa = in.F32();
  v.thrustRequest = in.S32();
  v.oldAoa = in.F32();
  v.newAoa = in.F32();
  v.packed = in.U32();
  // Tested after the last read, so a scan has moved past the whole record by now.
  if (!apply || in.Failed()) return;
  ACMRecord& c = m.controlLaws;
  m.FirstCycle = v.firstCycle;
  m.StepCount = v.stepCount;
  m.GustTime = v.gustTime;
  m.GustActive = v.gustActive;
  m.TurnRate = v.turnRate;
  m.Elevator = v.elevator;
  m.Aileron = v.aileron;
  m.Rudder = v.rudder;
  m.GustVec = {v.gust[0], v.gust[1], v.gust[2]};
  m.ModelThrottle = v.throttle;
  m.ModelPropSetting = v.propSetting;
  m.LeftBrake = v.leftBrake;
  m.RightBrake = v.rightBrake;
  c.requests = v.requests;
  c.deltapitchsum = v.deltapitchsum;
  c.deltayawsum = v.deltayawsum;
  c.lastdeltapitch = v.lastdeltapitch;
  c.lastYawInput = v.lastYawInput;
  c.lastAoa = v.lastAoa;
  c.thrustRequest = static_cast<SWord>(v.thrustRequest);
  m.OldAOA = v.oldAoa;
  m.NewAOA = v.newAoa;
  // The bytes are widened without a sign, so these come back as 0..255.
  m.FuelCock = static_cast<SLong>(v.packed & 0xff);
  m.Spinning = static_cast<SLong>((v.packed >> 8) & 0xff);
  m.SpinEntry = static_cast<SLong>((v.packed >> 16) & 0xff);
  m.BoostFlag = static_cast<UByte>(v.packed >> 24);
}

void WriteEngine(const Engine& e, ByteWriter& out) {
  // Fifteen floats, with fuelFlow written after them as the sixteenth: the reader takes them as
  // one array, v[0] to v[15]. With the throttle, the packed word and the six power values, an
  // engine takes 94 bytes.
  for (float v : {e.omega, e.thrust, e.torque, e.gyroMoment.x, e.gyroMoment.y, e.gyroMoment.z,
                  e.bladePitch, e.inflow, e.slipstream, e.swirl, e.PropSetting, e.temperature,
                  e.FuelInPipes, e.storedEnergy, e.running}) {
    out.F32(v);
  }
  out.F32(e.fuelFlow);
  out.U16(static_cast<UWord>(e.ThrottleSetting));
  // Packed like the last word of the model record: magnetos lowest, then damage, state and the
  // starter.
  out.U32((static_cast<uint32_t>(e.magnetos) & 0xff) |
          (static_cast<uint32_t>(e.engineDamage) & 0xff) << 8 |
          (static_cast<uint32_t>(e.state) & 0xff) << 16 |
          static_cast<uint32_t>(e.starterEngaged) << 24);
  for (float v :
       {e.Power0, e.Power100, e.currentPower, e.startBoost, e.runValues[0], e.runValues[1]}) {
    out.F32(v);
  }
}

// A null engine means scanning: the bytes are read all the same, so that the next record starts in
// the right place.
void ReadEngine(Engine* e, ByteReader& in) {
  float v[16];
  for (float& f : v) f = in.F32();
  const SWord throttle = in.S16();
  const uint32_t packed = in.U32();
  float power[6];
  for (float& f : power) f = in.F32();
  if (e == nullptr) return;
  // The power values come last in the record but are applied first; the order of the assignments
  // does not matter, that of the reads above does.
  e->Power0 = power[0];
  e->Power100 = power[1];
  e->currentPower = power[2];
  e->startBoost = power[3];
  e->runValues = {power[4], power[5]};
  e->omega = v[0];
  e->thrust = v[1];
  e->torque = v[2];
  e->gyroMoment = {v[3], v[4], v[5]};
  e->bladePitch = v[6];
  e->inflow = v[7];
  e->slipstream = v[8];
  e->swirl = v[9];
  e->PropSetting = v[10];
  e->temperature = v[11];
  e->FuelInPipes = v[12];
  e->storedEnergy = v[13];
  e->running = v[14];
  e->fuelFlow = v[15];
  e->ThrottleSetting = throttle;
  e->magnetos = static_cast<SWord>(packed & 0xff);
  e->engineDamage = static_cast<SWord>((packed >> 8) & 0xff);
  e->state = static_cast<SWord>((packed >> 16) & 0xff);
  e->starterEngaged = static_cast<UByte>(packed >> 24);
}

// Seven floats, the loaded flag and six more floats of force and moment: 14 words, or 56 bytes,
// ahead of the padding.
constexpr int kContactWords = 14;

void WriteContact(const ContactPoint& p, ByteWriter& out) {
  for (float v : {p.frictionState, p.brokenTimer, p.compression, p.prevCompression,
                  p.restCompression, p.groundHeight, p.prevGroundHeight}) {
    out.F32(v);
  }
  out.U32(static_cast<uint32_t>(p.loaded));
  for (float v : {p.force.x, p.force.y, p.force.z, p.moment.x, p.moment.y, p.moment.z}) {
    out.F32(v);
  }
  // Zeros fill the record up to its fixed size. A field added to the contact must raise
  // kContactWords and be read back in ReadContact, or the padding and the skip no longer fit.
  out.Zeros(kContactRecordBytes - 4 * kContactWords);
}

// As in ReadEngine, null reads past the record without storing it.
void ReadContact(ContactPoint* p, ByteReader& in) {
  float v[7];
  for (float& f : v) f = in.F32();
  const SLong loaded = in.S32();
  float fm[6];
  for (float& f : fm) f = in.F32();
  // Steps over the writer's zero padding to the start of the next contact.
  in.Skip(kContactRecordBytes - 4 * kContactWords);
  if (p == nullptr) return;
  p->frictionState = v[0];
  p->brokenTimer = v[1];
  p->compression = v[2];
  p->prevCompression = v[3];
  p->restCompression = v[4];
  p->groundHeight = v[5];
  p->prevGroundHeight = v[6];
  p->loaded = loaded;
  p->force = {fm[0], fm[1], fm[2]};
  p->moment = {fm[3], fm[4], fm[5]};
}

// The model's motion and what its steps carry from one to the next, one list for the writer,
// the reader and the scanner, so that the three cannot part. Every field is a fixed width.
template <typename Io>
void DynamicsFields(Io& io, Model& m) {
  // The bytes these calls come to must agree with kDynamicsRecordBytes, which the size check in
  // ReadFullModel relies on. Moving a call changes the layout as much as adding one does.
  ACMRecord& c = m.controlLaws;
  io.D(m.Pos.x);
  io.D(m.Pos.y);
  io.D(m.Pos.z);
  for (auto& row : m.Orient.m) {
    for (float& v : row) io.F(v);
  }
  io.V(m.Vel);
  io.F(m.Speed);
  io.V(m.AccOverride);
  io.V(m.RotVel);
  io.V(m.AirVel);
  io.F(m.AirSpeed);
  io.F(m.DynPress);
  io.V(m.Acc);
  io.V(m.WorldAcc);
  io.V(m.RotAcc);
  io.V(m.Force);
  io.V(m.Moment);
  io.V(m.ExtraForce);
  io.V(m.ExtraMoment);
  io.L(m.GearTouched);
  io.L(m.WheelContact);
  io.L(m.GroundLevelCache);
  io.F(m.BuffetLevel);
  io.F(m.BoostFactor);
  io.F(m.Mass);
  io.V(m.Inertia);
  io.V(m.GyroMoment);
  io.V(m.CGOffset);
  io.F(m.Heading);
  io.F(m.Pitch);
  io.F(m.Roll);
  io.F(m.ControlEffect);
  io.F(m.StoreArm);
  io.F(m.AmbDensity);
  io.F(m.AmbTemp);
  io.F(m.AmbPressure);
  io.F(m.BlackoutLevel);
  io.L(m.EngineSelected);
  io.F(m.DeviceCl);
  io.F(m.DeviceCd);
  io.F(m.DeviceCm);
  io.F(m.DeviceAoa);
  for (float& a : m.WingAoa) io.F(a);
  io.F(m.WingMaxAoa);
  io.L(m.DiveBrake);
  io.L(m.WheelSliding);
  io.L(m.GroundBrakesHeld);
  io.L(m.RollingSound);
  io.L(m.GroundCrashKind);
  io.L(m.GroundLevel);
  io.L(m.PrevGroundLevel);
  io.L(m.ContactGroundLevel);
  io.D(m.GroundHeight);
  for (auto& row : m.PrevOrient.m) {
    for (float& v : row) io.F(v);
  }
  io.V(m.PrevRotRate);
  io.F(c.CtrlRollRate);
  io.F(c.rollBiasInput);
  io.F(c.CtrlPitch);
  io.F(c.CtrlRoll);
  io.F(c.pullInput);
  io.F(c.yawInput);
  io.F(c.holdHeight);
  io.F(c.CtrlAoA);
  io.L(c.CtrlRudder);
  io.L(c.elevatorDemand);
  io.L(c.aileronDemand);
  io.F(c.aoaBand);
  io.F(c.rebuildValues[0]);
  io.F(c.rebuildValues[1]);
  io.W(m.deathpitch);
  io.W(m.deathrollstep);
  io.W(m.deathhdgstep);
  io.W(m.BuffetRate);
  // The lists hold pointers so that the reader can store into the fields through them; their order
  // is the order in the record.
  for (SLong* v :
       {&m.typeofloss, &m.AutoDeathSequenceOverride, &m.CrashCode, &m.CrashState, &m.BailOut,
        &m.CrewState, &m.FuelFlow, &m.StandStillTime, &m.FuelAtTimeLimitStart}) {
    io.L(*v);
  }
  // BoostFlag is also in the packed word of the model record. ReadFullModel reads that record
  // first, so the copy here is the one that stands.
  for (UByte* b : {&m.Chute,
                   &m.numbailouts,
                   &m.nunchutesfailed,
                   &m.baioutsdone,
                   &m.donepilots,
                   &m.onetimekill,
                   &m.lossLogged,
                   &m.crashed,
                   &m.landed,
                   &m.ditched,
                   &m.belly,
                   &m.EmergencyGear,
                   &m.AimCacheValid,
                   &m.TrainingPhase,
                   &m.TakeOffUntidy,
                   &m.TakeOffRolled,
                   &m.TakeOffAirborne,
                   &m.LandingDamage,
                   &m.LandingHard,
                   &m.LandingTouched,
                   &m.LandingBounced,
                   &m.BuffetShake,
                   &m.GearRumble,
                   &m.NoviceLeftWheelDown,
                   &m.NoviceRightWheelDown,
                   &m.deathlevelled,
                   &m.donekillprocess,
                   &m.BoostFlag}) {
    io.B(*b);
  }
  // Also carried by ModelValue, together with deathlevelled and donekillprocess from the list
  // above.
  io.W(m.deathtimer);
  io.W(m.SlipstreamRudder);
  for (SLong* v : {&m.ElevatorTrim, &m.AileronTrim, &m.RudderTrim, &m.ElevatorTrimMode}) io.L(*v);
  for (float& s : m.EngineSpeeds) io.F(s);
  // The cockpit's records are a fixed set, written whole however many engines the model has, so
  // the size of this record does not depend on the engine list.
  for (EngineControlState& e : m.EngineControls) {
    io.L(e.Throttle);
    io.L(e.PropPitch);
    io.L(e.Direction);
    io.B(e.Magneto);
    io.B(e.Starter);
    io.B(e.StartFlag);
    io.B(e.Running);
    io.F(e.Primer);
  }
  io.L(m.EngineControlMode);
  for (SLong& x : m.Mixture) io.L(x);
  io.L(m.FuelCockMode);
  io.L(m.FuelGaugeTank);
  io.D(m.AimCache.x);
  io.D(m.AimCache.y);
  io.D(m.AimCache.z);
  io.L(m.TrainingTime);
  for (SLong& x : m.EyeOffset) io.L(x);
  for (SLong& x : m.EyeTarget) io.L(x);
  io.F(m.EyeFollowRate);
  for (float* v : {&m.NoviceAoa, &m.NoviceClMax, &m.NoviceClMin, &m.NoviceCl, &m.NoviceThrust,
                   &m.NoviceLift, &m.NoviceDrag, &m.NoviceGroundLevel, &m.NoviceWheelHeight}) {
    io.F(*v);
  }
  io.L(m.GustForced);
  io.L(m.bACM);
  io.F(c.maxdeltaforclosework);
  ModelInstruments& in = m.Inst;
  io.L(in.state);
  for (float* v :
       {&in.Mach, &in.I_TrueGroundSpeed, &in.I_TrueAirSpeed, &in.I_IndicatedAirSpeed, &in.I_MachNo,
        &in.I_PitchAngle, &in.I_RollAngle, &in.I_Heading, &in.I_RateOfClimb, &in.I_Altimeter,
        &in.I_HeightAboveBase, &in.I_TurnRate, &in.I_Slip, &in.I_Voltage, &in.I_NormalAcc}) {
    io.F(*v);
  }
  for (SWord* v :
       {&in.I_GearLamp[0], &in.I_GearLamp[1], &in.I_FlapLamp, &in.I_SlatLamp, &in.I_TailWheelLamp,
        &in.I_CanopyLamp, &in.I_FuelCock, &in.I_LowFuelLamp[0], &in.I_LowFuelLamp[1],
        &in.I_LowFuelLamp[2], &in.I_LowFuelLamp[3], &in.I_FuelGauge[0], &in.I_FuelGauge[1]}) {
    io.W(*v);
  }
  for (auto* pair :
       {&in.I_Throttle, &in.I_EngineRpm, &in.I_Boost, &in.I_OilPressure, &in.I_Temperature}) {
    for (float& v : *pair) io.F(v);
  }
  // The engaged aircraft are pointers, which mean nothing outside this run, so their unique ids
  // are stored in place of them.
  io.Link(m.EngageAircraft);
  io.Link(m.EngageEnemy);
}

// Has the same method names as DynamicsReader, which is what lets DynamicsFields serve both.
struct DynamicsWriter {
  ByteWriter& out;
  void D(double v) { out.F64(v); }
  void F(float v) { out.F32(v); }
  void V(const FVec3& v) {
    F(v.x);
    F(v.y);
    F(v.z);
  }
  void L(SLong v) { out.U32(static_cast<uint32_t>(v)); }
  void W(UWord v) { out.U16(v); }
  // The overloads pick the signed or unsigned form by the field's type; either way two bytes go
  // out with the bits unchanged.
  void W(SWord v) { out.U16(static_cast<UWord>(v)); }
  void B(UByte v) { out.U8(v); }
  // No aircraft is written as 0, which the reader turns back into null.
  void Link(const AirStruc* a) { out.U16(a != nullptr ? a->UID() : 0u); }
};

// Reads into the fields (apply) or past them (scanning); the caller has checked that the whole
// record is there.
struct DynamicsReader {
  ByteReader& in;
  bool apply;
  void D(double& v) {
    // Read whether or not it is applied, so that a scan moves on by the same number of bytes.
    const double x = in.F64();
    if (apply) v = x;
  }
  void F(float& v) {
    const float x = in.F32();
    if (apply) v = x;
  }
  void V(FVec3& v) {
    F(v.x);
    F(v.y);
    F(v.z);
  }
  void L(SLong& v) {
    const SLong x = in.S32();
    if (apply) v = x;
  }
  void W(UWord& v) {
    const auto x = static_cast<UWord>(in.U16());
    if (apply) v = x;
  }
  void W(SWord& v) {
    const SWord x = in.S16();
    if (apply) v = x;
  }
  void B(UByte& v) {
    const auto x = static_cast<UByte>(in.U8());
    if (apply) v = x;
  }
  void Link(AirStruc*& a) {
    // Just the low 14 bits are taken as the id: 0x4005 looks up item 5.
    const UWord uid = static_cast<UWord>(in.U16() & 0x3fff);
    // A scan leaves before the item is looked up, with its two bytes already consumed.
    if (!apply) return;
    item* it = uid != 0 ? ItemFromUID(uid) : nullptr;
    // The size test shows that the item is an aircraft before the cast. An id that finds nothing,
    // or finds another sort of item, clears the link instead of keeping the old pointer.
    a = it != nullptr && it->Status.size == AIRSTRUCSIZE ? static_cast<AirStruc*>(it) : nullptr;
  }
};

}  // namespace

// Devices are counted as well, though FullModelBytes takes no account of them: they are not in the
// full block.
ListCounts CountLists(const Model& model) {
  ListCounts c;
  c.engines = CountList(model.parts[Model::ENGINES]);
  c.contacts = CountList(model.parts[Model::GROUND_CONTACTS]);
  c.wings = CountList(model.parts[Model::MAIN_PLANES]);
  c.surfaces = CountList(model.parts[Model::SURFACES]);
  c.devices = CountList(model.parts[Model::DEVICES]);
  return c;
}

size_t FullModelBytes(const ListCounts& counts) {
  // Two fixed records plus one fixed-size record per part, so the expected length follows from the
  // reader's own part lists. Thrust points and drag bodies have no record.
  return kModelRecordBytes + kDynamicsRecordBytes + kEngineRecordBytes * counts.engines +
         kContactRecordBytes * counts.contacts + kWingRecordBytes * counts.wings +
         kSurfaceRecordBytes * counts.surfaces;
}

// Twelve bytes per device in list order, with no count in front: the reader's device list has to
// match the writer's.
void WriteDevices(const Model& model, ByteWriter& out) {
  for (const AeroDevice* d = FirstDevice(model); d != nullptr; d = d->Next()) {
    out.U16(static_cast<UWord>(d->position));
    out.U16(static_cast<UWord>(d->target));
    out.U16(static_cast<UWord>(d->lastTarget));
    out.U16(static_cast<UWord>(d->notch));
    out.U32(static_cast<uint32_t>(d->jammed));
  }
}

bool ReadDevices(Model& model, ByteReader& in, bool scanning) {
  for (AeroDevice* d = FirstDevice(model); d != nullptr; d = d->Next()) {
    const SWord position = in.S16();
    const SWord target = in.S16();
    const SWord lastTarget = in.S16();
    const SWord notch = in.S16();
    const SLong jammed = in.S32();
    // Tested before a device is changed, so none gets half a record. Devices earlier in the list
    // have already been updated when a later one runs out of bytes; a scan makes the same test
    // without changing them.
    if (in.Failed()) return false;
    if (scanning) continue;
    d->position = position;
    d->target = target;
    d->lastTarget = lastTarget;
    d->notch = notch;
    d->jammed = jammed;
  }
  // With no devices nothing is read, and the answer is whether the reader had failed before.
  return !in.Failed();
}

void WriteDynamics(const Model& model, ByteWriter& out) {
  DynamicsWriter io{out};
  // The writer only reads the fields; the list is shared with the reader.
  DynamicsFields(io, const_cast<Model&>(model));
}

void WriteFullModel(const Model& model, ByteWriter& out) {
  WriteModelRecord(model, out);
  WriteDynamics(model, out);
  // From here on the order is engines, contacts, main planes, surfaces, the same as in
  // ReadFullModel.
  for (const Engine* e = FirstEngine(model); e != nullptr; e = NextEngine(*e)) WriteEngine(*e, out);
  for (const ContactPoint* p = FirstContact(model); p != nullptr; p = p->Next()) {
    WriteContact(*p, out);
  }
  for (const ModelPart* w = model.parts[Model::MAIN_PLANES]; w != nullptr; w = w->next) {
    const auto* plane = static_cast<const MainPlane*>(w);
    // One maximum angle, the wing's aoa and downwash arrays and four Mach and buffet values; the
    // reader finds them as v[0], v[1] to v[4], v[5] and v[6], and v[7] to v[10].
    out.F32(plane->ACMmaxaoa);
    for (float a : plane->aoa) out.F32(a);
    for (float d : plane->downwash) out.F32(d);
    for (float v : {plane->machCd0, plane->machL, plane->buffetStart, plane->buffetFull}) {
      out.F32(v);
    }
  }
  for (const ModelPart* p = model.parts[Model::SURFACES]; p != nullptr; p = p->next) {
    const auto* surface = static_cast<const Surface*>(p);
    for (float v : {surface->force.x, surface->force.y, surface->force.z, surface->moment.x,
                    surface->moment.y, surface->moment.z}) {
      out.F32(v);
    }
  }
}

bool ReadFullModel(Model& model, ByteReader& in, bool scanning) {
  // The whole block must be there before any of it is applied.
  if (in.Left() < FullModelBytes(CountLists(model))) {
    // Asking for one byte more than is left cannot succeed, so this marks the reader failed
    // without moving it, and later reads from it fail too.
    in.Skip(in.Left() + 1);
    return false;
  }
  ReadModelRecord(model, in, !scanning);
  // The same pass serves for reading and scanning; the flag turns the stores off but not the
  // reads.
  DynamicsReader dynamics{in, !scanning};
  DynamicsFields(dynamics, model);
  for (Engine* e = FirstEngine(model); e != nullptr; e = NextEngine(*e)) {
    // The engine is replaced by null when scanning, while the loop still runs once per engine to
    // consume its record.
    ReadEngine(scanning ? nullptr : e, in);
  }
  for (ContactPoint* p = FirstContact(model); p != nullptr; p = p->Next()) {
    ReadContact(scanning ? nullptr : p, in);
  }
  for (ModelPart* w = model.parts[Model::MAIN_PLANES]; w != nullptr; w = w->next) {
    // Sized from the record constant, so the loop takes exactly one wing record whatever part of
    // it is used below.
    float v[kWingRecordBytes / 4];
    for (float& f : v) f = in.F32();
    if (scanning) continue;
    auto* plane = static_cast<MainPlane*>(w);
    plane->ACMmaxaoa = v[0];
    for (size_t i = 0; i < 4; ++i) plane->aoa[i] = v[1 + i];
    plane->downwash[0] = v[5];
    plane->downwash[1] = v[6];
    plane->machCd0 = v[7];
    plane->machL = v[8];
    plane->buffetStart = v[9];
    plane->buffetFull = v[10];
  }
  for (ModelPart* p = model.parts[Model::SURFACES]; p != nullptr; p = p->next) {
    // Force in the first three values and moment in the next three, as written.
    float v[kSurfaceRecordBytes / 4];
    for (float& f : v) f = in.F32();
    if (scanning) continue;
    auto* surface = static_cast<Surface*>(p);
    surface->force = {v[0], v[1], v[2]};
    surface->moment = {v[3], v[4], v[5]};
  }
  return !in.Failed();
}

SLong ModelValue(const Model& model) {
  // The timer fills the low 16 bits and the two flags a byte each above it: a timer of 0x0102 with
  // deathlevelled 1 and donekillprocess 0 gives 0x00010102.
  return static_cast<SLong>(static_cast<uint32_t>(model.deathtimer) |
                            static_cast<uint32_t>(model.deathlevelled) << 16 |
                            static_cast<uint32_t>(model.donekillprocess) << 24);
}

void ApplyModelValue(Model& model, SLong value) {
  // Made unsigned first, so that the shift down for the top byte brings in zeros even when the
  // value is negative.
  const auto bits = static_cast<uint32_t>(value);
  model.deathtimer = static_cast<UWord>(bits & 0xffff);
  model.deathlevelled = static_cast<UByte>((bits >> 16) & 0xff);
  model.donekillprocess = static_cast<UByte>(bits >> 24);
}

SWord ModelTimer(const Model& model) {
  // The bits are kept through the sign change: 40000 steps travel as -25536, and ApplyModelTimer
  // makes them 40000 again.
  return static_cast<SWord>(model.StepCount);
}

void ApplyModelTimer(Model& model, SWord timer) {
  model.StepCount = static_cast<UWord>(timer);
}

void ResetAfterTransfer(Model& model, AirStruc& aircraft, bool player) {
  // Kept before ResyncFromItem runs, so that the player's rotation rate can be put back whatever
  // the resync leaves in RotVel.
  const FVec3 rotation = model.RotVel;
  // Forces, accelerations and air data are results of the last step in the old state; they are
  // zeroed so that the next step does not start from them.
  model.Force = model.Moment = model.ExtraForce = model.ExtraMoment = FVec3{};
  model.Acc = model.WorldAcc = model.RotAcc = FVec3{};
  model.AirVel = FVec3{};
  model.AirSpeed = model.DynPress = 0.0f;
  model.BuffetLevel = 0.0f;
  model.GearTouched = model.WheelContact = 0;
  // Marks the overrides as not set, where a zero would be a demand for no acceleration.
  model.AccOverride = {Model::ACC_UNSET, Model::ACC_UNSET, Model::ACC_UNSET};
  // The wing's readings of the last step, which the control laws read before the wing runs.
  model.WingAoa = {};
  model.WingMaxAoa = 0.0f;
  for (ModelPart* w = model.parts[Model::MAIN_PLANES]; w != nullptr; w = w->next) {
    auto* plane = static_cast<MainPlane*>(w);
    // The planes hold their own copies of the angles, apart from the model's WingAoa, so both have
    // to be cleared.
    for (float& a : plane->aoa) a = 0.0f;
    for (float& d : plane->downwash) d = 0.0f;
  }
  ResyncFromItem(model, aircraft);
  if (player) model.RotVel = rotation;
  // The air and the mass are worked out last, from the model as the resync has left it.
  AmbientAir(model);
  UpdateMassAndInertia(model, aircraft);
}

}  // namespace model_state
