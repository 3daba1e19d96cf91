#pragma once
// Radio reactions to hits and losses: the victim's mates, the attacker's wingman or the player
// call out that one is hit, praise a good shot, report an aircraft going down and announce that
// the sky is clear. Each reaction draws one 16-bit random number first (the shared generator)
// and speaks through the radio queue.

#include "core/types.h"

class AirStruc;
class item;

namespace hit_reactions {

// Event kinds of HitReaction.
enum ReactionKind : SLong {
  HIT = 1,
  HIT_HARD = 2,
  HIT_BUDDY_TOLD = 3,
  HIT_CREW = 4,
  HIT_EXCHANGE = 6,
  SHOT_DOWN = 7,
};

// The aircraft relations the reactions ask about (the AI's). The defaults ask the AI hooks;
// tests put their own.
struct Relations {
  // First of leader, follower, next flight, lead flight.
  AirStruc* (*findBuddy)(AirStruc* aircraft);
  // The player's aircraft when the player flies in the aircraft's squadron.
  AirStruc* (*playerInSquadron)(AirStruc* aircraft);
  // The first of the buddies that is not the player.
  AirStruc* (*findNonPlayerMember)(AirStruc* aircraft);
  AirStruc* (*findSquadronLeader)(AirStruc* aircraft);
  // Living enemy aircraft within the all-clear range.
  SLong (*enemiesNear)(AirStruc* aircraft);
  // The aircraft the player controls (its side is the player's side) and the one the player
  // flies or sees.
  AirStruc* (*controlled)();
  AirStruc* (*player)();
  // The type number the victim's vehicle type reports (9990 and 9991 speak of their own).
  SLong (*vehicleTypeNumber)(AirStruc* aircraft);
};
const Relations& GetRelations();
void SetRelations(const Relations& relations);

// AirStruc::reportflags: the loss has been reported.
constexpr ULong LOSS_REPORTED = 1u << 5;

// A hit event of a kind on the victim by the hitter.
void HitReaction(item* victim, item* hitter, SLong kind);
// The killer's side comments on the kill; a self-kill goes to the last attacker.
void KillReaction(item* killer, item* killed);
void FallingReaction(AirStruc* aircraft);
void PlayerLossReaction(AirStruc* aircraft);
void AllClearCall(AirStruc* aircraft);

void ResetForTests();

}  // namespace hit_reactions
