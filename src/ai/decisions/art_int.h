#pragma once
// The AI global (Art_Int): the working state of the message-driven AI. It holds the small lists
// of the visibility sweep and of the collision check, the delays of the two timed radio
// decisions and the decision captured while ChooseDecisionOption asks what a decision would do.
// The known aircraft and the area-cover slots are in ai/engagement/known_aircraft.h; the
// decision registry in decisions.h.
//
// Once per world tick the simulation calls AITick and, when collisions are on, CheckCollisions,
// both on the simulation thread inside the move cycle.

#include <array>

#include "core/types.h"

class AirStruc;
class ViewPoint;
struct Coords3D;

namespace ai {

class DecisionAI;

struct ArtInt {
  static constexpr int kMembers = 4;
  static constexpr int kNearPlayer = 32;
  static constexpr int kCollisionChecks = 16;

  // Centiseconds until the real-test-guns decision is posted; 0 idle.
  SLong TestGunsDelay = 0;
  // Centiseconds until the quit-or-continue decision is posted; 0 idle.
  SLong QuitPromptDelay = 0;
  // Null normally; while ChooseDecisionOption runs, the decision a body would send.
  const DecisionAI* CapturedDecision = nullptr;
  // The player's view point (the bandit calls read the view direction); null outside 3D.
  ViewPoint* View = nullptr;
  // The known-aircraft entry the visibility sweep examines (0-127).
  SLong ACArrayInd = 0;
  // Countdown 4..0 over MemberList during the sweep; -1 after a resynchronisation.
  SLong MemberListInd = 0;
  // Countdown 16..0 over CollisionCheckList.
  SLong CollisionCountdown = 0;
  // The enemy items nearest to the aircraft the sweep examines, with their squared distances
  // (cm squared; -1 marks a free slot). Slot 0 holds the farthest entry present.
  std::array<AirStruc*, kMembers> MemberList{};
  std::array<float, kMembers> MemberDist{-1.0f, -1.0f, -1.0f, -1.0f};
  // Entry 0 the player's aircraft, entry 1 always null, 2.. aircraft within 500 m of it.
  std::array<AirStruc*, kNearPlayer> NearPlayerList{};
  // Entry 0 always null, 1.. the near aircraft the collision check examines in turn.
  std::array<AirStruc*, kCollisionChecks> CollisionCheckList{};
  // Instance-clock time (centiseconds) of the next repeating quit prompt; zeroed when a 3D
  // session starts.
  SLong QuitPromptTime = 0;
};

// The one AI global. Static storage: all zero (free) at program start.
extern ArtInt Art_Int;

// ResetAI: the known aircraft, both delays, the sweep and collision indices and the four
// MemberList pointers back to zero. The area-cover slots, the captured decision, the member
// distances, the near lists and the registry stay as they are.
void ResetAI();
// A multiplayer or replay resynchronisation: the sweep starts afresh (MemberListInd -1,
// ACArrayInd 0, CollisionCountdown 0) and both delays are idle.
void ResyncAI();
// The instance has started: the repeating quit prompt's clock starts at 0.
void InstanceStart();

// The per-tick work: one step of the visibility sweep, the obstacle pass once a sweep, the two
// timed decisions, the repeating quit prompt and the flak over enemy territory.
void AITick();
// The obstacle check of every aircraft on the mobile aircraft list, except those shot down,
// dead or flagged in their animation head byte, and the spare aircraft.
void ObstaclePass();
// One step of the collision sweep over the aircraft near the player (single player only).
void CheckCollisions();
// Rebuilds NearPlayerList and CollisionCheckList (single player only).
void BuildNearPlayerLists();

// The player's aircraft has landed or come down: the quit-or-continue prompt in 10 s.
void SetQuitPromptDelay(SLong centiseconds);
// The test-guns decision's delay (the real test is posted when it runs out).
void SetTestGunsDelay(SLong centiseconds);

// The view point the bandit calls read; null when the view ends.
void SetViewPoint(ViewPoint* view);

}  // namespace ai

namespace art_int {

// The two neighbours the AI global steps, replaceable by a test that watches the global alone:
// the visibility sweep's step (AITick) and the avoidance check of a pair (CheckCollisions).
using SweepStep = void (*)();
using PairCheck = void (*)(AirStruc* a, AirStruc* b);
void SetSweepStep(SweepStep step);
void SetPairCheck(PairCheck check);

// The AI global, the known aircraft and the area-cover slots back to their start-up state, and
// the neighbours back to the real ones.
void ResetForTests();

}  // namespace art_int
