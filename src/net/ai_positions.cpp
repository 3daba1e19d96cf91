/*
 * Splits the absolute state of a queued AI aircraft into two packets on the sending machine and
 * joins the halves again on the receiving one. On the way out, AddAIPositionToSend queues a UID
 * and ChooseAIPositionPacket turns the queue's head into a first half and later a second, with own
 * motion between them. On the way in, the two Process functions gather the halves in one node per
 * sending slot and UID, and CompleteIfBoth applies and removes the node once both bits are set.
 * AI_Positions holds the lists of both directions. Making, receiving and applying each check again
 * that the UID names a living AI aircraft.
 */
#include "net/ai_positions.h"

#include <algorithm>

#include "core/debug_trace.h"
#include "net/client_receive.h"
#include "net/dplay.h"
#include "net/event_packets.h"
#include "world/flight_hooks.h"
#include "world/item_air_struc.h"
#include "world/unique_id.h"
#include "world/world_sectors.h"

AIPositionState AI_Positions;

namespace {

constexpr UByte kMoveCodeNoPilot = 1;
// An aircraft in its take-off stands or rolls on the field by its movecode: the flight model's
// steps would take it as flying and crash it.
constexpr UByte kMoveCodeTakeOff = 4;
// Used as an upper limit, not as a mask: AircraftOf refuses a UID of 0x4000 or more, since cutting
// its high bits off could name another item.
constexpr UWord kUidMask = 0x3fff;

bool InMultiplayerGame() {
  return _DPlay.playersCreated != 0 && _DPlay.gameRunning != 0;
}

bool ValidPositionSlot(SLong slot) {
  return slot >= 0 && slot < H2H_SLOTS;
}

// The size test is what makes the downcast valid: a UID can name other kinds of item too, and only
// one of AIRSTRUCSIZE is taken as an aircraft.
AirStruc* AircraftOf(UWord uid) {
  if (uid == 0 || uid > kUidMask) return nullptr;
  item* it = ItemFromUID(static_cast<UniqueID>(uid));
  if (it == nullptr || it->Status.size != AIRSTRUCSIZE) return nullptr;
  return static_cast<AirStruc*>(it);
}

// Shifting the unsigned value gives the plain two's complement bytes of a negative number: for -2,
// shift 0 gives 0xFE and shift 24 gives 0xFF.
UByte Byte(SLong v, int shift) {
  return static_cast<UByte>(static_cast<ULong>(v) >> shift);
}

// Undoes Byte. Each byte is widened to unsigned before its shift, because a top byte of 0x80 or
// more would overflow a signed int; FF FF FF FE gives -2 again.
SLong Long(UByte b3, UByte b2, UByte b1, UByte b0) {
  return static_cast<SLong>(static_cast<ULong>(b3) << 24 | static_cast<ULong>(b2) << 16 |
                            static_cast<ULong>(b1) << 8 | static_cast<ULong>(b0));
}

SWord Word(UByte hi, UByte lo) {
  return static_cast<SWord>(static_cast<UWord>(hi << 8 | lo));
}

// Bytes 0-13 of the packet in wire order; 14-16 (Count and the acknowledgements) are kept.
void PutBytes(ACPACKET& packet, const UByte (&b)[14]) {
  // The whole packet is written out first so that bytes 14-16 survive the round trip; starting
  // from the blank buffer would clear them.
  UByte wire[ACPACKET_SIZE] = {};
  WritePacket(packet, wire);
  std::copy(b, b + 14, wire);
  ReadPacket(wire, sizeof wire, packet);
}

void GetBytes(const ACPACKET& packet, UByte (&b)[14]) {
  UByte wire[ACPACKET_SIZE] = {};
  WritePacket(packet, wire);
  std::copy(wire, wire + 14, b);
}

AIPositionNode NodeOf(const AirStruc& ac) {
  AIPositionNode n;
  n.uid = ac.uniqueID.count;
  n.X = ac.World.X;
  n.Y = ac.World.Y;
  n.Z = ac.World.Z;
  n.pitch = static_cast<SWord>(static_cast<UWord>(ac.pitch));
  n.heading = static_cast<SWord>(static_cast<UWord>(ac.hdg));
  n.roll = static_cast<SWord>(static_cast<UWord>(ac.roll));
  n.speed = ac.vel_;
  return n;
}

// The slot must have passed ValidPositionSlot, as the index is not checked here. The pointer is
// good only until the slot's list next grows or shrinks.
AIPositionNode* FindNode(SLong slot, UWord uid) {
  for (AIPositionNode& n : AI_Positions.AIACPositions[static_cast<size_t>(slot)]) {
    if (n.uid == uid) return &n;
  }
  return nullptr;
}

// The node lies in the list that RemoveAIPosition erases from, so the work is done on a copy and
// the caller must not touch its reference afterwards. The node goes even when ApplyAIPosition
// refuses it, so the next report starts from an empty one.
void CompleteIfBoth(AIPositionNode& node, SLong slot) {
  if ((node.extrainfo & 3) != 3) return;
  const AIPositionNode done = node;
  ApplyAIPosition(done, slot);
  RemoveAIPosition(done.uid, slot);
}

}  // namespace

namespace ai_positions {

AirStruc* LivingAIAircraft(UWord uid) {
  AirStruc* ac = AircraftOf(uid);
  if (ac == nullptr || ac->uniqueID.commsplayer != 0 || ac->Status.deaded != 0) return nullptr;
  return ac;
}

// The 14 bytes are full: X 4, Y 4, UID 2, code 1, heading 2, which leaves one for the roll's high
// byte. X is spread over bytes 4, 0, 9, 10 from high to low, so 0x00123456 puts 00, 12, 34, 56
// there. Process1stAIACPositionPacket reads the same places, so both must change together.
void WriteFirstHalf(const AIPositionNode& n, ACPACKET& packet) {
  const UByte b[14] = {Byte(n.X, 16),
                       Byte(n.Y, 0),
                       Byte(n.uid, 8),
                       Byte(n.uid, 0),
                       Byte(n.X, 24),
                       Byte(n.Y, 24),
                       Byte(n.Y, 16),
                       Byte(n.Y, 8),
                       EXTRA_AI_POSITION_1,
                       Byte(n.X, 8),
                       Byte(n.X, 0),
                       Byte(static_cast<UWord>(n.heading), 8),
                       Byte(static_cast<UWord>(n.heading), 0),
                       Byte(static_cast<UWord>(n.roll), 8)};
  PutBytes(packet, b);
}

// Z takes bytes 4, 0, 5, 6 and pitch bytes 1 and 9, high to low; byte 7 is the roll's low byte.
// Process2ndAIACPositionPacket mirrors this order.
void WriteSecondHalf(const AIPositionNode& n, ACPACKET& packet) {
  const UByte b[14] = {Byte(n.Z, 16),       Byte(static_cast<UWord>(n.pitch), 8),
                       Byte(n.uid, 8),      Byte(n.uid, 0),
                       Byte(n.Z, 24),       Byte(n.Z, 8),
                       Byte(n.Z, 0),        Byte(static_cast<UWord>(n.roll), 0),
                       EXTRA_AI_POSITION_2, Byte(static_cast<UWord>(n.pitch), 0),
                       Byte(n.speed, 24),   Byte(n.speed, 16),
                       Byte(n.speed, 8),    Byte(n.speed, 0)};
  PutBytes(packet, b);
}

void ResetForTests() {
  AI_Positions.MyAIACPositionsToSend.clear();
  for (auto& list : AI_Positions.AIACPositions) list.clear();
  AI_Positions.GuaranteedDeltaSend = 0;
}

}  // namespace ai_positions

void AddAIPositionToSend(const AirStruc* aircraft) {
  if (aircraft == nullptr) return;
  const UWord uid = aircraft->uniqueID.count;
  if (uid == 0) return;
  auto& list = AI_Positions.MyAIACPositionsToSend;
  for (const AIPositionNode& n : list) {
    // A node stays queued until its second half is made, so an aircraft that moves every frame
    // neither piles up nor restarts a half-sent report.
    if (n.uid == uid) return;
  }
  AIPositionNode node;
  // Only the UID is queued; the state is read from the aircraft when a half is made, so waiting in
  // the queue does not age it.
  node.uid = uid;
  list.push_back(node);
  debug_trace::Trace(82, "test82.txt", "queued %u of %zu\n", static_cast<unsigned>(uid),
                     list.size());
}

bool MakeFirstAIPosition(ACPACKET& packet) {
  auto& list = AI_Positions.MyAIACPositionsToSend;
  if (list.empty()) return false;
  AirStruc* ac = ai_positions::LivingAIAircraft(list.front().uid);
  if (ac == nullptr) return false;
  const AIPositionNode n = NodeOf(*ac);
  ai_positions::WriteFirstHalf(n, packet);
  // The head stays in place; this mark makes ChooseAIPositionPacket ask for the second half next.
  list.front().extrainfo = 1;
  debug_trace::Trace(81, "test81.txt", "first %u %ld %ld hdg %d roll %d\n",
                     static_cast<unsigned>(n.uid), static_cast<long>(n.X), static_cast<long>(n.Y),
                     n.heading, n.roll);
  return true;
}

bool MakeSecondAIPosition(ACPACKET& packet) {
  auto& list = AI_Positions.MyAIACPositionsToSend;
  if (list.empty()) return false;
  AirStruc* ac = ai_positions::LivingAIAircraft(list.front().uid);
  if (ac == nullptr) return false;
  const AIPositionNode n = NodeOf(*ac);
  ai_positions::WriteSecondHalf(n, packet);
  list.pop_front();
  debug_trace::Trace(80, "test80.txt", "second %u %ld pitch %d speed %ld\n",
                     static_cast<unsigned>(n.uid), static_cast<long>(n.Z), n.pitch,
                     static_cast<long>(n.speed));
  return true;
}

// GuaranteedDeltaSend makes AI positions and own motion take turns. With one aircraft queued, the
// calls give first half, own motion, second half, own motion.
bool ChooseAIPositionPacket(ACPACKET& packet) {
  auto& list = AI_Positions.MyAIACPositionsToSend;
  if (list.empty() || AI_Positions.GuaranteedDeltaSend != 0 || !InMultiplayerGame() ||
      _DPlay.GameType != 2 || list.front().extrainfo > 1) {
    // Clearing the flag on a refused call is what lets the next call send an AI position again.
    AI_Positions.GuaranteedDeltaSend = 0;
    return false;
  }
  const bool made =
      list.front().extrainfo == 0 ? MakeFirstAIPosition(packet) : MakeSecondAIPosition(packet);
  if (!made) {
    // An aircraft that can no longer be reported would hold the head for good and every later
    // report behind it: it goes, and this frame carries the own motion.
    list.pop_front();
    AI_Positions.GuaranteedDeltaSend = 0;
    return false;
  }
  AI_Positions.GuaranteedDeltaSend = 1;
  return true;
}

void Process1stAIACPositionPacket(const ACPACKET& packet, SLong slot) {
  if (!InMultiplayerGame() || !ValidPositionSlot(slot)) return;
  UByte b[14];
  GetBytes(packet, b);
  const UWord uid = static_cast<UWord>(b[2] << 8 | b[3]);
  if (ai_positions::LivingAIAircraft(uid) == nullptr) return;
  const SLong x = Long(b[4], b[0], b[9], b[10]);
  const SLong y = Long(b[5], b[6], b[7], b[1]);
  const SWord heading = Word(b[11], b[12]);
  const SWord roll = Word(b[13], 0);
  debug_trace::Trace(79, "test79.txt", "slot %ld first %u %ld %ld\n", static_cast<long>(slot),
                     static_cast<unsigned>(uid), static_cast<long>(x), static_cast<long>(y));
  AIPositionNode* node = FindNode(slot, uid);
  if (node == nullptr) {
    AIPositionNode fresh;
    fresh.uid = uid;
    fresh.X = x;
    fresh.Y = y;
    fresh.heading = heading;
    fresh.roll = roll;
    fresh.extrainfo = 1;
    AI_Positions.AIACPositions[static_cast<size_t>(slot)].push_back(fresh);
    return;
  }
  // A node already waits for this aircraft: a newer first half overwrites the older one, and the
  // node completes if the second half is in.
  node->X = x;
  node->Y = y;
  node->heading = heading;
  node->roll = roll;
  node->extrainfo = static_cast<UByte>(node->extrainfo | 1);
  CompleteIfBoth(*node, slot);
}

void Process2ndAIACPositionPacket(const ACPACKET& packet, SLong slot) {
  if (!InMultiplayerGame() || !ValidPositionSlot(slot)) return;
  UByte b[14];
  GetBytes(packet, b);
  const UWord uid = static_cast<UWord>(b[2] << 8 | b[3]);
  // A player's aircraft is refused here as by the first half.
  if (ai_positions::LivingAIAircraft(uid) == nullptr) return;
  const SLong z = Long(b[4], b[0], b[5], b[6]);
  const SLong speed = Long(b[10], b[11], b[12], b[13]);
  const SWord pitch = Word(b[1], b[9]);
  const UByte rollLow = b[7];
  debug_trace::Trace(78, "test78.txt", "slot %ld second %u %ld speed %ld\n",
                     static_cast<long>(slot), static_cast<unsigned>(uid), static_cast<long>(z),
                     static_cast<long>(speed));
  AIPositionNode* node = FindNode(slot, uid);
  if (node == nullptr) {
    AIPositionNode fresh;
    fresh.uid = uid;
    fresh.Z = z;
    fresh.speed = speed;
    fresh.pitch = pitch;
    fresh.roll = static_cast<SWord>(rollLow);
    // Only bit 1 is set, so this node waits in the list until a first half arrives.
    fresh.extrainfo = 2;
    AI_Positions.AIACPositions[static_cast<size_t>(slot)].push_back(fresh);
    return;
  }
  node->Z = z;
  node->speed = speed;
  node->pitch = pitch;
  // A first half leaves the low byte zero, so adding joins the two: 0xFF00 + 0x80 = 0xFF80, which
  // is -128 as a signed word.
  node->roll = static_cast<SWord>(static_cast<UWord>(static_cast<UWord>(node->roll) + rollLow));
  node->extrainfo = static_cast<UByte>(node->extrainfo | 2);
  CompleteIfBoth(*node, slot);
}

void ApplyAIPosition(const AIPositionNode& node, SLong slot) {
  AirStruc* ac = ai_positions::LivingAIAircraft(node.uid);
  if (ac == nullptr || ac->MoveCode() == kMoveCodeNoPilot) return;
  // Taken before the position is overwritten: the sector follows from the position, and the old
  // one is needed below to unlink the aircraft.
  const UWord sectorBefore = SectorOfItem(ac);
  ac->World.X = node.X;
  ac->World.Y = node.Y;
  ac->World.Z = node.Z;
  ac->hdg = static_cast<Angles>(static_cast<UWord>(node.heading));
  ac->pitch = static_cast<Angles>(static_cast<UWord>(node.pitch));
  ac->roll = static_cast<Angles>(static_cast<UWord>(node.roll));
  ac->vel_ = node.speed;
  // The halves were made RateDivider frames before they are carried out.
  const SLong steps = _DPlay.RateDivider < 1 ? 1 : _DPlay.RateDivider;
  for (SLong k = 0; k < steps; ++k) ExtrapolateAC(ac);
  if (ac->MoveCode() != kMoveCodeTakeOff) {
    // The hooks run after the extrapolation, so they are handed the moved state and not the one
    // received.
    const FlightHooks& flight = GetFlightHooks();
    flight.syncFromItem(*ac);
    flight.acmBase(*ac);
  }
  // An aircraft that is in no sector list, or a missing world, leaves nothing to relink.
  const bool inSector = ac->sectorlink != item::NeverInSector() && CurrentWorld() != nullptr;
  if (inSector && SectorOfItem(ac) != sectorBefore) {
    RemoveFromSector(ac, sectorBefore);
    AddToSector(ac);
  }
  debug_trace::Trace(77, "test77.txt", "slot %ld applied %u %ld %ld %ld\n", static_cast<long>(slot),
                     static_cast<unsigned>(node.uid), static_cast<long>(ac->World.X),
                     static_cast<long>(ac->World.Y), static_cast<long>(ac->World.Z));
}

// At most one node per UID is in a slot's list, because both Process functions search before they
// add, so erasing the first match is enough.
bool RemoveAIPosition(UWord uid, SLong slot) {
  if (!ValidPositionSlot(slot)) return false;
  auto& list = AI_Positions.AIACPositions[static_cast<size_t>(slot)];
  auto it = std::find_if(list.begin(), list.end(),
                         [uid](const AIPositionNode& n) { return n.uid == uid; });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// Drops only the halves received from other players; the own send queue is left alone.
void FreeAIPositionLists() {
  for (auto& list : AI_Positions.AIACPositions) list.clear();
}

// GuaranteedDeltaSend is not touched: with the queue empty, the next ChooseAIPositionPacket clears
// it.
void FreeAIPositionsToSend() {
  AI_Positions.MyAIACPositionsToSend.clear();
}
