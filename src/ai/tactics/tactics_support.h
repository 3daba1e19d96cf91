#pragma once
// The group tactics that the decision bodies share and the sighting and engagement reactions
// call: the escort of a group, the flight a leader may split off, whether a group can still
// fight, the choice between attack and defence, the split of a group and of its target, the
// engagement of a group's members one enemy aircraft each, and the call for cover of a group
// that will not fight.

#include "ai/decisions/decisions.h"
#include "core/types.h"
#include "world/item_air_struc.h"

namespace ai {

// The flight's target preference from the mission data: 0 none, 1 fighters, 2 bombers.
inline SLong TargetPreference(const AirStruc& aircraft) {
  return aircraft.ai.decisionflags & 0x03;
}
// The flight's preferred formation attack: 1 dive and zoom, 2 head-on, 3 line abreast, 4 line
// astern, 5 vic, 6 individual targets; 0 none (7 is no attack either).
inline SLong AttackFormPreference(const AirStruc& aircraft) {
  return (aircraft.ai.decisionflags >> 3) & 0x07;
}

// The first known fighter group (FindSAGLeader of a known aircraft, aerobatic class 2) whose
// lead flight is the group, that lead flight not fighting (AUTO_COMBAT, AUTO_PRECOMBAT), within
// 4 km of it; null none. The escort's own movecode does not matter.
AirStruc* FindEscortOf(AirStruc* group);

// The flight a leader may split off, and the split code (0..11) that selects the radio calls'
// script variants.
struct SplitFlight {
  AirStruc* flight = nullptr;
  SLong code = 0;
};
SplitFlight ChooseSplitFlight(AirStruc* leader);

// Sends the decision with a message (script, flags) from the leader to itself about the enemy.
bool SendToSelf(Decision decision, SLong script, SLong flags, AirStruc* leader, AirStruc* enemy);

// False when half or more of the group is going home (MANOEUVRE_SCREWYOUGUYSIMGOINGHOME) or
// the group should go home (ShouldGroupGoHome at 0.5); a lone aircraft can always fight. Null:
// false.
bool GroupCanFight(AirStruc* group);

// The leader's answer to an enemy: a defensive manoeuvre when a fighter sits behind its beam
// pointing at it, else an attack (with a word to its buddy). Sent to the leader itself; the
// result is that of the decision sent. Null leader or enemy: false, nothing done.
bool DecideAttackOrDefence(AirStruc* leader, AirStruc* enemy);
// Splits the force between the enemy's bombers and their escort when both exist and the
// leader has a flight to split off, else DecideAttackOrDefence; a side-1 leader notes the first
// contact in the squadron diary.
bool EngageFormation(AirStruc* leader, AirStruc* enemy);
// Part of the group (the split flight, or the leader's part when the target preferences of a
// campaign say so) flies top cover above the enemy; the other part engages the formation.
bool TopCoverSplit(AirStruc* leader, AirStruc* enemy);
// The split flight takes the bombers, the leader the escort; a half without its flight or its
// enemy (a late menu choice or packet) is left out.
void MeFightersYouBombers(AirStruc* leader, AirStruc* enemy);
// The split flight takes the escort, the leader the bombers; a half without its flight or its
// enemy is left out.
void MeBombersYouFighters(AirStruc* leader, AirStruc* enemy);

// The leader's group splits in two halves that break left and right into turning fights with
// the enemy's halves, each half climbing by its climb (the desired pitch). A lone leader just
// engages the enemy.
void SplitAttack(AirStruc* leader, AirStruc* enemy, SLong leftClimb, SLong rightClimb);
// The aircraft the leader splits with: its third flight, else its next flight, else the
// follower halfway down its flight; null for a lone aircraft.
AirStruc* SplitPartner(AirStruc* leader);

// Every member of the group that starts at first (its flights along fly.nextflight, their
// followers; first itself excepted) that has no target and does not fly forced top cover takes
// the last free living enemy aircraft of the scan of the enemy's group (only its last flight
// when the enemy is a bomber), with the manoeuvre and its parameters. The walk ends at stop
// (not engaged; null: the whole group). Members beyond the free enemy aircraft stay free.
void EngageGroupMembers(AirStruc* first, AirStruc* enemy, SLong manoeuvre, SLong p1, SLong p2,
                        AirStruc* stop = nullptr);

// A group that will not fight calls for cover against the enemy: its escort, else the nearest
// free fighter leader of its side within 8 km, is sent DecideTopCover (the player's aircraft
// is told). False when no one is there to call.
bool CallForCover(AirStruc* speaker, AirStruc* enemy, AirStruc* group);

}  // namespace ai
