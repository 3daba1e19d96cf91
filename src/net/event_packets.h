#pragma once
// The six-byte event area (bytes 8-13) of each player's packet: the records that tell the other
// machines what happened around an aircraft (guns, hits, kills, decisions, shape changes). Events
// are queued during the move cycle and by the overlay's menus, packed once per frame by
// MakeExtraPacket2 and carried out on every machine, in slot order, once the frame is complete.
//
// Lock order: Event_Queue_Lock guards the four event queues only; it is never held while a record
// is carried out, so carrying out may queue again.

#include <cstddef>
#include <mutex>

#include "core/types.h"
#include "net/ac_packet.h"
#include "net/h2h_player.h"
#include "net/packet_rings.h"

class AirStruc;
class item;
struct RadioMessage;

// Record codes of the event area.
constexpr UByte EXTRA_REPAIR = 192;
constexpr UByte EXTRA_LEAVE_PLAY = 193;
constexpr UByte EXTRA_ENGAGE_GHOST = 197;
constexpr UByte EXTRA_LANDED = 198;
constexpr UByte EXTRA_DEVICE = 199;
constexpr UByte EXTRA_DEATH_KIND = 201;
constexpr UByte EXTRA_TARGET = 202;
constexpr UByte EXTRA_END = 203;
constexpr UByte EXTRA_KILL = 204;
constexpr UByte EXTRA_MESSAGE = 205;
constexpr UByte EXTRA_BAIL_OUT = 207;
constexpr UByte EXTRA_SHAPE = 208;
constexpr UByte EXTRA_RAISE_GEAR = 209;
constexpr UByte EXTRA_WAYPOINT = 210;
constexpr UByte EXTRA_CONTROLS = 213;
constexpr UByte EXTRA_CANCELLED = 214;
constexpr UByte EXTRA_THROTTLE = 215;
constexpr UByte EXTRA_IMPACT = 216;
constexpr UByte EXTRA_AI_POSITION_1 = 253;
constexpr UByte EXTRA_AI_POSITION_2 = 254;
constexpr UByte DECISION_CODE = 80;
constexpr UByte HIT_CODE = 128;

constexpr size_t EVENT_AREA_SIZE = 6;
// Table bounds of decoded values.
constexpr SLong EVENT_DEVICES_MAX = 32;
constexpr SLong EVENT_MESSAGES_MAX = 256;
constexpr SLong EVENT_SHAPES_MAX = 1024;
constexpr SLong EVENT_LAUNCHERS_MAX = 16;
constexpr SLong EVENT_HIT_PLACES_MAX = 512;
constexpr SLong EVENT_HIT_KINDS_MAX = 64;
constexpr UByte NO_SLOT = 255;
// The text-only voice of multiplayer score messages.
constexpr SLong SCORE_MESSAGE_VOICE = 31;
constexpr ULong SCORE_MESSAGE_SCRIPT = 67074;
constexpr ULong PLAYER_MESSAGE_SCRIPT = 67073;

// Length in bytes of the record that starts with code; 0 for codes that are never sent.
SLong PacketLength(UByte code);

namespace events {

// Wire forms of the class 1 and 2 records and the control record. UIDs travel as 14 bits, the
// hit place as 9, the strength as 3, the kind as 6, the decision word as 14.
void EncodeHit(const HitEvent& hit, UByte* out);
HitEvent DecodeHit(const UByte* in);
void EncodeDecision(const DecisionEvent& decision, UByte* out);
DecisionEvent DecodeDecision(const UByte* in);
// The three control positions with their magnitudes' bits 3-14.
void EncodeControls(SLong p1, SLong p2, SLong p3, UByte* out);
void DecodeControls(const UByte* in, SLong& p1, SLong& p2, SLong& p3);
// The score line ScoreMessage queues; false when none is due (not in battle, victim no aircraft).
bool BuildScoreMessage(item* victim, item* attacker, SLong kind, SLong message, RadioMessage& out);
// The kind of score line a kill calls for; -1 when none (an AI kills an AI aircraft).
SLong KillMessageKind(const item* victim, const item* attacker);

}  // namespace events

// What the battle keeps of kills and scores beside the player table.
struct BattleState {
  // The number of the next own packet.
  UByte FrameCount = 0;
  // The frame whose records are being carried out.
  UByte carryFrame = 0;
  // The replay's frame counter (recording and playback).
  SLong replayFrame = 0;
  UByte lastAttacker[H2H_SLOTS] = {NO_SLOT, NO_SLOT, NO_SLOT, NO_SLOT,
                                   NO_SLOT, NO_SLOT, NO_SLOT, NO_SLOT};
  UByte killedSlots = 0;
  SLong ownSideKills = 0;
  SLong otherSideKills = 0;
  SLong ownSideLosses = 0;
  SLong otherSideLosses = 0;
  // The message flag of code 205: 1 to everybody.
  UByte messageToAll = 1;
  // Milliseconds of the clock at which the own dead aircraft comes back; 0 none.
  ULong respawnTime = 0;
  // ReleaseOwnAircraft's 5-second timer: the clock when armed, 0 not armed.
  ULong releaseArmed = 0;
  // The replay's death kind (code 201 in playback).
  UByte deathKind = 0;
  // The own aircraft was repaired since the last player state (message 19) said so.
  bool ownRepaired = false;
  // The playback's control positions.
  SLong controls[3] = {};
};
extern BattleState Battle_State;
extern std::mutex Event_Queue_Lock;

// Every carried-out record, for the debug log and the determinism checks: the slot, the frame
// and the record's bytes. Null by default.
using EventRecordObserver = void (*)(SLong slot, UByte frame, const UByte* record, SLong length);
void SetEventRecordObserver(EventRecordObserver observer);

// The clock of the event code in milliseconds; tests set their own.
using EventClock = ULong (*)();
void SetEventClock(EventClock clock);

// Queuing: nothing unless packets are active (a multiplayer battle runs or a replay is recorded).
void QueueExtraPacket(UByte code, UByte b1 = 0, UByte b2 = 0, UByte b3 = 0, UByte b4 = 0,
                      UByte b5 = 0);
void QueueExtra199(SLong device, SLong level);
void QueueExtra202(UWord targetUID, AirStruc* aircraft);
void QueueExtra204(UWord uid);
void QueueExtra205(SLong message);
void QueueExtra208(UWord uid, UWord shape);
void QueueExtra209();
void QueueExtra210(UWord uid);
void QueueExtra215(SLong throttle);
void QueueExtra216();
void QueueExtra197(const AirStruc* aircraft);
void QueueSpecialEvent(SLong value, SLong value2);
void QueueHitEvent(ULong victim, UWord place, UByte strength, UByte kind, UWord attacker);
void QueueDecisionEvent(UWord target, SLong index, SLong option);
void CancelQueuedEventsOfSlot(SLong slot);

// Fills bytes 8-13 of the packet; with processOwn the own packet is carried out at once (the
// replay recorder).
void MakeExtraPacket2(ACPACKET& packet, bool processOwn);
// Carries out the records of one player's packet.
void ProcessExtraPacket(const ACPACKET& packet, AirStruc* aircraft, SLong slot);
// One class-3 record of at most `left` bytes; returns its length, 0 when it ends the area.
SLong ProcessSpecialPacket(const UByte* record, SLong left, AirStruc* aircraft, SLong slot);

// Restores the aircraft's damage, shape and state; returns the player's slot (-1 none).
SLong RepairAircraft(AirStruc* aircraft);
void AddKilled(item* victim, item* attacker);
void ScoreMessage(item* victim, item* attacker, SLong kind, SLong message = 0);
// The score line's kind that announces a player entering a running battle.
constexpr SLong kScoreKindEntered = 6;
void ReleaseOwnAircraft(AirStruc* aircraft, bool force);
// Whether this machine handles the hit; kind gets the record's kind.
bool IsLocalHit(item* hitter, item* hitObject, SLong& kind);

namespace event_packets {
void ResetForTests();
}
