#pragma once
// Every machine's side of the frame exchange: the aggregated packets from the host are filed by
// frame, each player's motion rebuilt into a per-slot history by shared dead reckoning (the same
// steps on every machine), and a frame's events carried out once all its packets are in.
// Runs on the move cycle's thread only.

#include <cstddef>

#include "core/types.h"
#include "net/ac_packet.h"
#include "net/h2h_player.h"

class AirStruc;
class item;
struct Coords3D;

struct ExpandedAggPacket {
  ULong PlayersInPacket = 0;
  UByte Count = 0;
  ACPACKET player[H2H_SLOTS];
};

// How far back CalcVels may look: 0 at the start, one more per completed frame up to 5.
extern UByte HistDepth;

// False (nothing filled) for a packet whose size does not match its mask, or a mask beyond the
// eight slots.
bool ExpandAggPacket(const UByte* data, size_t size, ExpandedAggPacket& out);
// Receives every message for the own player; aggregated packets are stored while frames are
// exchanged, the rest go to the session's handlers.
void ReceivePackets();
// Files and applies one aggregated packet; false when it was malformed and dropped unacknowledged.
bool StorePacket(const UByte* data, size_t size);
void ProcessDeltaPacket(const ACPACKET& packet, SLong slot, UByte frame);
void AddPacketToHistBuffer(const ACPACKET& packet, SLong slot, UByte frame);
void UpdateHistBuffer(const ACPACKET& packet, SLong slot, UByte frame);
void CalcVels(SLong slot, UByte frame);
void ProcessCompleteFrames();
void ExtrapolateAC(AirStruc* aircraft);
// The ghost's packet step of a frame: flown on as far as the history flies a state on for each
// packet (RateDivider frames), so that it stays the state the history will rebuild.
void FlyGhostOn(AirStruc* ghost);
// The position other code must use for the item in a multiplayer battle; null for none.
const Coords3D* ShownPosition(const item* it);
// The position shown for a player slot (the trailing element of its history); null for a bad slot.
const Coords3D* ShownSlotPosition(SLong slot);
void CopySeenToGhost();
void CopyGhostToSeen();
// The start-up confirmation by aggregated packet c: frame c + 1 is the first to be filed.
void StartFrameExchange(UByte c);

// Told of every completed frame after its records were carried out, before its packets are
// cleared: its count, the packets by slot and the slots it waited for. Null by default.
struct PacketSlot;
using CompletedFrameObserver = void (*)(UByte frame, const PacketSlot& packets, ULong active);
void SetCompletedFrameObserver(CompletedFrameObserver observer);

namespace client_receive {
void ResetForTests();
}
