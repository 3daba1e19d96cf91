/*
 * Turns the motion of the player's own aircraft into packet bytes and applies such bytes to
 * aircraft. Whole states are added to and subtracted from Delta_State, so what is left there is
 * motion not yet sent. A packet quantises these sums under one shared shift, and the decoded value
 * of the same bytes is then taken off them, so a rounding loss waits for a later packet instead of
 * building up. RemoveSentDeltas therefore has to run once for each packet made, after
 * MakeDeltaPacket. It decodes with the same frame-time scaling as the ghost's update, while
 * CopyPacket decodes unscaled.
 */
#include "net/ac_packet.h"

#include <algorithm>
#include <cstring>

#include "core/debug_trace.h"
#include "net/dplay.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/world_sectors.h"

DeltaState Delta_State;
UByte VelocityShift = 6;

namespace {

constexpr const char* kDeltaCheckFile = "deltachk.txt";
constexpr SLong kSumsTraceChannel = 71;
constexpr SLong kRemainTraceChannel = 73;
constexpr SLong kCopyTraceChannel = 76;
constexpr SLong kGhostTraceChannel = 56;
constexpr UByte kShiftMask = 0x0f;

// Magnitudes are unsigned: |-2^31| does not fit a signed 32-bit value.
ULong Magnitude(SLong v) {
  return v < 0 ? 0u - static_cast<ULong>(v) : static_cast<ULong>(v);
}

// Goes through unsigned because signed overflow is undefined. With wrapping, a sum that overflows
// on the way still ends right once the matching add or subtract has been made.
SLong WrapAdd(SLong a, SLong b) {
  return static_cast<SLong>(static_cast<ULong>(a) + static_cast<ULong>(b));
}
SLong WrapSub(SLong a, SLong b) {
  return static_cast<SLong>(static_cast<ULong>(a) - static_cast<ULong>(b));
}
SWord WrapAdd16(SWord a, SLong b) {
  return static_cast<SWord>(static_cast<UWord>(static_cast<ULong>(a) + static_cast<ULong>(b)));
}
// The cut to 16 bits makes a change of angle go the short way round: 10 - 65530 = -65520, which
// wraps to 16.
SWord WrapSub16(SWord a, SLong b) {
  return static_cast<SWord>(static_cast<UWord>(static_cast<ULong>(a) - static_cast<ULong>(b)));
}
Angles AddAngle(Angles a, SLong b) {
  return static_cast<Angles>(static_cast<UWord>(static_cast<ULong>(a) + static_cast<ULong>(b)));
}

// Bit 7 is the sign, bits 0-6 the magnitude, so the shift must bring the magnitude below 128. A
// negative quantity that shifts down to nothing gives 0x00, never a negative zero.
UByte MotionByte(SLong quantity, UByte shift) {
  const UByte b = static_cast<UByte>(Magnitude(quantity) >> shift);
  return b != 0 && quantity < 0 ? static_cast<UByte>(b | 0x80) : b;
}

// The shift rounds down, not toward zero: with VelocityShift 6 a sum of -1 gives -1. That is sent
// as a full step of -64, and unless the short-frame scaling cuts it to 0, the sum is left at +63.
SLong SpeedSum(const DeltaSums& sums) {
  // Arithmetic shift of a negative value is defined from C++20.
  return sums.Velocity >> VelocityShift;
}

// Held at 1 or more because the turn steps are divided by it.
SLong RateDivisor() {
  return std::max<SLong>(_DPlay.RateDivider, 1);
}

// The decoded motion of a packet's bytes 1-7.
struct Motion {
  SLong speed, x, y, z, heading, pitch, roll;
};

// The decoder passed in decides whether the frame-time scaling applies. The speed is decoded first
// and widened by SpeedChange afterwards: byte 0x83 with shift 2 gives -12, scaled to -3, and so a
// change of -192 with VelocityShift 6.
Motion Decode(const ACPACKET& p, SLong (*decode)(UByte, UByte)) {
  const UByte s = p.Shift & kShiftMask;
  return {SpeedChange(decode(p.Velocity_, s)),
          decode(p.X, s),
          decode(p.Y, s),
          decode(p.Z, s),
          decode(p.Heading, s),
          decode(p.Pitch, s),
          decode(p.Roll, s)};
}

void ApplyMotion(AirStruc& ac, const Motion& m) {
  ac.World.X = WrapAdd(ac.World.X, m.x);
  ac.World.Y = WrapAdd(ac.World.Y, m.y);
  ac.World.Z = WrapAdd(ac.World.Z, m.z);
}

void ApplyAngles(AirStruc& ac, const Motion& m) {
  ac.hdg = AddAngle(ac.hdg, m.heading);
  ac.pitch = AddAngle(ac.pitch, m.pitch);
  ac.roll = AddAngle(ac.roll, m.roll);
}

void TraceMotion(SLong channel, const char* file, const Motion& m, const AirStruc& ac) {
  debug_trace::Trace(
      channel, file, "d %ld %ld %ld h %ld p %ld r %ld v %ld -> %ld %ld %ld h %u p %u r %u v %ld\n",
      static_cast<long>(m.x), static_cast<long>(m.y), static_cast<long>(m.z),
      static_cast<long>(m.heading), static_cast<long>(m.pitch), static_cast<long>(m.roll),
      static_cast<long>(m.speed), static_cast<long>(ac.World.X), static_cast<long>(ac.World.Y),
      static_cast<long>(ac.World.Z), static_cast<unsigned>(ac.hdg), static_cast<unsigned>(ac.pitch),
      static_cast<unsigned>(ac.roll), static_cast<long>(ac.vel_));
}

void TraceSums(SLong channel, const char* file, const char* what, const DeltaSums& d) {
  debug_trace::Trace(channel, file, "%s %ld %ld %ld h %d p %d r %d v %ld\n", what,
                     static_cast<long>(d.X), static_cast<long>(d.Y), static_cast<long>(d.Z),
                     d.Heading, d.Pitch, d.Roll, static_cast<long>(d.Velocity));
}

}  // namespace

// Needs room for ACPACKET_SIZE bytes at out. The order here is the wire order and must match
// ReadPacket.
void WritePacket(const ACPACKET& p, UByte* out) {
  const UByte bytes[ACPACKET_SIZE] = {p.Shift,    p.Velocity_, p.X,        p.Y,        p.Z,
                                      p.Heading,  p.Pitch,     p.Roll,     p.IDCode,   p.Event[0],
                                      p.Event[1], p.Event[2],  p.Event[3], p.Event[4], p.Count,
                                      p.Ack1,     p.Ack2};
  std::memcpy(out, bytes, ACPACKET_SIZE);
}

bool ReadPacket(const UByte* data, size_t size, ACPACKET& out) {
  // A refused packet leaves out untouched; bytes beyond the first 17 are ignored.
  if (data == nullptr || size < ACPACKET_SIZE) return false;
  ACPACKET p;
  p.Shift = data[0];
  p.Velocity_ = data[1];
  p.X = data[2];
  p.Y = data[3];
  p.Z = data[4];
  p.Heading = data[5];
  p.Pitch = data[6];
  p.Roll = data[7];
  p.IDCode = data[8];
  std::memcpy(p.Event, data + 9, sizeof p.Event);
  p.Count = data[14];
  p.Ack1 = data[15];
  p.Ack2 = data[16];
  out = p;
  return true;
}

namespace acpacket {

// Finds the smallest shift that brings the largest of the seven magnitudes below 128. One large
// value coarsens all the others: if X is 1003 and the rest are small, 1003 >> 3 = 125 gives shift
// 3, and a Y of 7 is sent as 0.
UByte ShiftFactor(const DeltaSums& d) {
  const ULong m = std::max({Magnitude(SpeedSum(d)), Magnitude(d.Roll), Magnitude(d.Heading),
                            Magnitude(d.Pitch), Magnitude(d.Z), Magnitude(d.X), Magnitude(d.Y)});
  if (m < 128) return 0;
  for (UByte s = 1; s <= 15; ++s) {
    if ((m >> s) < 128) return s;
  }
  return 15;
}

void MakeDeltaPacket(const DeltaSums& d, ACPACKET& p) {
  const UByte s = ShiftFactor(d);
  // Only the low four bits are replaced, so the fire flag in the same byte survives. IDCode,
  // Event, Count and the acks are not touched either.
  p.Shift = static_cast<UByte>((p.Shift & ~kShiftMask) | s);
  p.X = MotionByte(d.X, s);
  p.Y = MotionByte(d.Y, s);
  p.Z = MotionByte(d.Z, s);
  p.Heading = MotionByte(d.Heading, s);
  p.Pitch = MotionByte(d.Pitch, s);
  p.Roll = MotionByte(d.Roll, s);
  p.Velocity_ = MotionByte(SpeedSum(d), s);
  TraceSums(kSumsTraceChannel, "test71.txt", "sums", d);
  debug_trace::Trace(kSumsTraceChannel, "test71.txt",
                     "bytes %02x %02x %02x %02x %02x %02x %02x %02x\n", p.Shift, p.Velocity_, p.X,
                     p.Y, p.Z, p.Heading, p.Pitch, p.Roll);
}

// Takes off what the bytes decode to, not what the sums held. An X of 1003 sent as 125 with shift
// 3 decodes to 1000 in a frame of normal length and leaves 3 for later. The packet must still hold
// the motion bytes made from these sums.
void RemoveSentDeltas(DeltaSums& d, const ACPACKET& p) {
  const Motion m = Decode(p, DecodeDeltaScaled);
  d.X = WrapSub(d.X, m.x);
  d.Y = WrapSub(d.Y, m.y);
  d.Z = WrapSub(d.Z, m.z);
  d.Heading = WrapSub16(d.Heading, m.heading);
  d.Pitch = WrapSub16(d.Pitch, m.pitch);
  d.Roll = WrapSub16(d.Roll, m.roll);
  d.Velocity = WrapSub(d.Velocity, m.speed);
  TraceSums(kRemainTraceChannel, "test73.txt", "left", d);
}

void ResetForTests() {
  Delta_State = DeltaState();
  VelocityShift = 6;
}

}  // namespace acpacket

UByte ShiftFactor() {
  return acpacket::ShiftFactor(Delta_State.Deltas);
}

void MakeDeltaPacket(ACPACKET& packet) {
  acpacket::MakeDeltaPacket(Delta_State.Deltas, packet);
}

void RemoveSentDeltas(const ACPACKET& packet) {
  acpacket::RemoveSentDeltas(Delta_State.Deltas, packet);
}

SLong DecodeDelta(UByte b, UByte shift) {
  // Drops the flag bits above the shift, so a whole Shift byte may be passed in.
  shift &= kShiftMask;
  if (b > 127) return -static_cast<SLong>(static_cast<ULong>(b - 128) << shift);
  return static_cast<SLong>(static_cast<ULong>(b) << shift);
}

SLong DecodeDeltaScaled(UByte b, UByte shift) {
  const SLong value = DecodeDelta(b, shift);
  // FrameTime is read at each call, so RemoveSentDeltas and UpdatePredictedAC agree on a packet
  // only if the frame time is on the same side of 4 for both. A value of 3 scales to 0; nothing is
  // then removed and the motion stays in the sums.
  return FrameTime() < 4 ? value / 4 : value;
}

SLong SpeedChange(SLong t) {
  // The magnitude is shifted and the sign put back after, which mirrors the sign-magnitude coding
  // and avoids shifting a negative value.
  const ULong magnitude = Magnitude(t) << VelocityShift;
  return t < 0 ? static_cast<SLong>(0u - magnitude) : static_cast<SLong>(magnitude);
}

// A subtract before a move and an add after it leave the change in the sums: X 5000 taken off and
// 5300 added gives 300. The sign counters serve the diagnostics alone; the sums change whatever
// they say, even for an aircraft that is neither of the two.
void AccumulateACState(AirStruc* ac, SLong add, SLong caller) {
  if (ac == nullptr) return;
  DeltaState& st = Delta_State;
  const unsigned who = static_cast<unsigned>(caller) & 0xff;
  UByte* counter = nullptr;
  const char* name = nullptr;
  if (ac == Persons2::PlayerGhostAC) {
    counter = &st.currghostsign;
    name = "currghostsign";
  } else if (ac == Persons2::PlayerSeenAC) {
    counter = &st.currseensign;
    name = "currseensign";
  }
  if (counter == nullptr) {
    debug_trace::Append(kDeltaCheckFile,
                        "Error Show not Persons2::PlayerGhostAC or Persons2::PlayerSeenAC "
                        "Caller= %x\n",
                        who);
  } else if (add != 0) {
    if (*counter == 1)
      debug_trace::Append(kDeltaCheckFile, "Error Show %s==2 Caller= %x\n", name, who);
    ++*counter;
  } else {
    // The counter is an unsigned byte, so a subtract that comes first takes it from 0 to 255 and
    // the next add brings it back to 0. 255 here means a second subtract in a row.
    if (*counter == 255) debug_trace::Append(kDeltaCheckFile, "%s==2 Caller= %x\n", name, who);
    --*counter;
  }
  DeltaSums& d = st.Deltas;
  if (add != 0) {
    d.X = WrapAdd(d.X, ac->World.X);
    d.Y = WrapAdd(d.Y, ac->World.Y);
    d.Z = WrapAdd(d.Z, ac->World.Z);
    d.Heading = WrapAdd16(d.Heading, ac->hdg);
    d.Pitch = WrapAdd16(d.Pitch, ac->pitch);
    d.Roll = WrapAdd16(d.Roll, ac->roll);
    d.Velocity = WrapAdd(d.Velocity, ac->vel_);
    return;
  }
  d.X = WrapSub(d.X, ac->World.X);
  d.Y = WrapSub(d.Y, ac->World.Y);
  d.Z = WrapSub(d.Z, ac->World.Z);
  d.Heading = WrapSub16(d.Heading, ac->hdg);
  d.Pitch = WrapSub16(d.Pitch, ac->pitch);
  d.Roll = WrapSub16(d.Roll, ac->roll);
  d.Velocity = WrapSub(d.Velocity, ac->vel_);
  if (d.Velocity == INT32_MIN) {
    debug_trace::Append(kDeltaCheckFile, "Error Show not Deltas.Velocity<-2147483647 Caller= %x\n",
                        who);
    d.Velocity = 0;
  }
}

void CopyPacket(AirStruc* ac, const ACPACKET& packet) {
  if (ac == nullptr) return;
  const Motion m = Decode(packet, DecodeDelta);
  // Must be read before the move: the aircraft has to be taken out of the list of its old sector,
  // which its new position no longer gives.
  const UWord sectorBefore = SectorOfItem(ac);
  ApplyMotion(*ac, m);
  // An aircraft that is in no sector list, or a call without a world, gets the motion but no
  // relinking.
  const bool inSector = ac->sectorlink != item::NeverInSector() && CurrentWorld() != nullptr;
  if (inSector && SectorOfItem(ac) != sectorBefore) {
    RemoveFromSector(ac, sectorBefore);
    AddToSector(ac);
  }
  ApplyAngles(*ac, m);
  ac->fly.cpitch = ac->pitch;
  // Whole-number division comes before the conversion: a heading change of 100 at divider 3 gives
  // 33.0 per step.
  ac->fly.turnstep = static_cast<double>(m.heading / RateDivisor());
  ac->vel_ = WrapAdd(ac->vel_, m.speed);
  TraceMotion(kCopyTraceChannel, "test76.txt", m, *ac);
}

// Moves the ghost by the same scaled amounts that RemoveSentDeltas takes off the sums. Unlike
// CopyPacket it does not touch the sector lists.
void UpdatePredictedAC(const ACPACKET& packet) {
  AirStruc* ghost = Persons2::PlayerGhostAC;
  if (ghost == nullptr) return;
  const Motion m = Decode(packet, DecodeDeltaScaled);
  ApplyMotion(*ghost, m);
  ApplyAngles(*ghost, m);
  ghost->fly.turnstep = static_cast<double>(m.heading / RateDivisor());
  ghost->vel_ = WrapAdd(ghost->vel_, m.speed);
  ghost->fly.cpitch = ghost->pitch;
  TraceMotion(kGhostTraceChannel, "test56.txt", m, *ghost);
}
