#pragma once
// The AI aircraft position packets of a game of type 2: every machine flies the AI aircraft in
// step, and each player reports the absolute state of the living AI aircraft, one at a time, in
// place of his own motion in every other packet. The state takes two packets (code 253 for the
// first half, 254 for the second); receivers collect both halves per sender and aircraft before
// setting it. Runs on the move cycle's thread only.

#include <array>
#include <deque>
#include <vector>

#include "core/types.h"
#include "net/ac_packet.h"
#include "net/h2h_player.h"

class AirStruc;

struct AIPositionNode {
  UWord uid = 0;
  SLong X = 0;
  SLong Y = 0;
  SLong Z = 0;
  SWord pitch = 0;
  SWord heading = 0;
  SWord roll = 0;
  SLong speed = 0;
  // Sender: 0 nothing sent, 1 first half sent, 2 both. Receiver: bit 0 first half in, bit 1
  // second half in.
  UByte extrainfo = 0;
};

struct AIPositionState {
  // The sender's aircraft still to report, oldest first.
  std::deque<AIPositionNode> MyAIACPositionsToSend;
  // Per sending slot, the half-received states.
  std::array<std::vector<AIPositionNode>, H2H_SLOTS> AIACPositions;
  // The last own packet carried an AI position: the next one carries the own motion.
  UByte GuaranteedDeltaSend = 0;
};
extern AIPositionState AI_Positions;

// The movement of a living AI aircraft in a game of type 2 queues it, once.
void AddAIPositionToSend(const AirStruc* aircraft);
// Fill the packet's bytes 0-13 from the send list's head; false (nothing written, the head
// stays) when the head's aircraft cannot be reported.
bool MakeFirstAIPosition(ACPACKET& packet);
bool MakeSecondAIPosition(ACPACKET& packet);
// The frame's choice: true when the packet now carries an AI position (and GuaranteedDeltaSend
// is set); false when the frame carries the own motion. A head whose aircraft is gone, dead or
// a player's is dropped, and the frame carries the own motion.
bool ChooseAIPositionPacket(ACPACKET& packet);
// One received half of a slot's packet.
void Process1stAIACPositionPacket(const ACPACKET& packet, SLong slot);
void Process2ndAIACPositionPacket(const ACPACKET& packet, SLong slot);
// Sets the AI aircraft's state from a complete node.
void ApplyAIPosition(const AIPositionNode& node, SLong slot);
// Unlinks the slot's node of the UID; false when there is none.
bool RemoveAIPosition(UWord uid, SLong slot);
void FreeAIPositionLists();
void FreeAIPositionsToSend();

namespace ai_positions {
// The wire form of a half, and its reading (tests and the fuzz target).
void WriteFirstHalf(const AIPositionNode& node, ACPACKET& packet);
void WriteSecondHalf(const AIPositionNode& node, ACPACKET& packet);
// The aircraft a half may name: a living AI aircraft; null otherwise.
AirStruc* LivingAIAircraft(UWord uid);
void ResetForTests();
}  // namespace ai_positions
