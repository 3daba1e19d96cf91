#pragma once
// The per-frame aircraft packet: 17 bytes of which bytes 1-7 carry the motion of the player's own
// aircraft since the last packet, sign-magnitude under one shared shift. What a byte cannot hold
// stays in the sums (`Deltas`) and goes with later packets, so sender and receivers agree.

#include <cstddef>

#include "core/types.h"

class AirStruc;

constexpr size_t ACPACKET_SIZE = 17;

// Wire and replay layout, all single bytes.
struct ACPACKET {
  UByte Shift = 0;  // bits 0-3 the shift factor, bit 4 the repeated-fire flag
  UByte Velocity_ = 0;
  UByte X = 0;
  UByte Y = 0;
  UByte Z = 0;
  UByte Heading = 0;
  UByte Pitch = 0;
  UByte Roll = 0;
  UByte IDCode = 0;
  UByte Event[5] = {};
  UByte Count = 0;
  UByte Ack1 = 0;
  UByte Ack2 = 0;
};
static_assert(sizeof(ACPACKET) == ACPACKET_SIZE);

// IDCode values of the frame protocol that the rings need.
constexpr UByte ID_EMPTY_PACKET = 0xC2;
constexpr UByte ID_READY_PACKET = 0xC3;

void WritePacket(const ACPACKET& packet, UByte* out);
// False when fewer than ACPACKET_SIZE bytes are given.
bool ReadPacket(const UByte* data, size_t size, ACPACKET& out);

// The unsent motion of the player's aircraft.
struct DeltaSums {
  SLong X = 0;
  SLong Y = 0;
  SLong Z = 0;
  SWord Pitch = 0;
  SWord Heading = 0;
  SWord Roll = 0;
  SLong Velocity = 0;
};

struct DeltaState {
  DeltaSums Deltas;
  // Adds and subtracts of the ghost and the seen aircraft must alternate.
  UByte currghostsign = 0;
  UByte currseensign = 0;
};
extern DeltaState Delta_State;

// The speed field carries Velocity shifted right by this.
extern UByte VelocityShift;

namespace acpacket {

UByte ShiftFactor(const DeltaSums& sums);
void MakeDeltaPacket(const DeltaSums& sums, ACPACKET& packet);
void RemoveSentDeltas(DeltaSums& sums, const ACPACKET& packet);

}  // namespace acpacket

// Over the session's sums (Delta_State).
UByte ShiftFactor();
void MakeDeltaPacket(ACPACKET& packet);
void RemoveSentDeltas(const ACPACKET& packet);

SLong DecodeDelta(UByte b, UByte shift);
// As DecodeDelta, a quarter of it (toward zero) while the frame time is below 4 centiseconds.
SLong DecodeDeltaScaled(UByte b, UByte shift);
// The speed change of a decoded speed byte.
SLong SpeedChange(SLong decoded);

// add 1 adds the aircraft's state into the sums, 0 subtracts it; caller only for diagnostics.
void AccumulateACState(AirStruc* aircraft, SLong add, SLong caller);
// A received packet's motion applied to another player's aircraft.
void CopyPacket(AirStruc* aircraft, const ACPACKET& packet);
// The own packet's motion applied to the local ghost (Persons2::PlayerGhostAC).
void UpdatePredictedAC(const ACPACKET& packet);

namespace acpacket {
void ResetForTests();
}
