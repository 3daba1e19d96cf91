// The aircraft tactics: what each tactical decision does when it runs. Stand-ins for now:
// nothing done, true; DecideTopCover and SetUpEngageFormation send the leader's group at the
// enemy.

#include "ai/decision_bodies.h"
#include "ai/engagement.h"
#include "ai/group_queries.h"
#include "sim/routes.h"
#include "world/item_air_struc.h"

namespace ai::bodies {

// Sends a whole group at one enemy. The two decision bodies that act, DecideTopCover and
// SetUpEngageFormation, both pass their caller and target here, and the bodies after them read no
// argument and change no state. The enemy is first traded for the leader of its group, then the
// walk hands that one target to the members that have none. With either pointer null no member is
// touched.
void EngageLeadersGroup(AirStruc* leader, AirStruc* enemy) {
  if (leader == nullptr || enemy == nullptr) return;
  AirStruc* first = ai_groups::FindSAGLeader(enemy);
  // Falls back to the aircraft passed in when no group leader is found, so the target is never
  // null here.
  item* target = first != nullptr ? first : enemy;
  // The walk starts from FindFormpos0 of the leader and not from the leader itself, and it has no
  // stop aircraft, unlike EngageGroupMembers.
  ai_groups::ForEachFrom(FindFormpos0(*leader), [&](AirStruc& member) {
    // A member that already has a target keeps it. In a group of four with one already engaged,
    // the other three all get the same target; nothing here shares the enemies out one each.
    if (member.ai.unfriendly == nullptr) SetEngage(&member, target, 0, 0, 0);
    // True keeps the walk going, also past a member that was skipped; false would end it there.
    return true;
  });
}
// The group sent is the caller's. CallForCover therefore names the covering aircraft as both
// caller and callee, so that its own group goes and not that of the aircraft asking. The result is
// true even when a null pointer meant that nobody was engaged.
bool DecideTopCover(AirStruc*, AirStruc* target, AirStruc* caller, const DecisionAI&, RadioCall*) {
  EngageLeadersGroup(caller, target);
  return true;
}
// Here too the third argument picks the group and the first is ignored, so a sender must set the
// caller to the leader whose group is to attack.
bool SetUpEngageFormation(AirStruc*, AirStruc* target, AirStruc* caller, const DecisionAI&,
                          RadioCall*) {
  EngageLeadersGroup(caller, target);
  return true;
}
// From here on the parameters stay unnamed because none is read, so null arguments make no
// difference to the result.
bool SetUpTopCover(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SplitForce(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SetUpMeBombersYouFighters(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SetUpMeFightersYouBombers(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SetUpEngageTrg(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool AttackingManoeuvre(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SetupDiveAndZoom(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SetupHeadOnAttack(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SetupLineAbreast(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SetupLineAstern(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SetupVic(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SetupSelectTarget(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool DefensiveManoeuvre1(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SetupSandwich(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SetupTurnTowards(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SetupSplit(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool DefensiveManoeuvre2(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SetUpDefensiveSplit(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SetUpDefensiveSplitLeftHi(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SetUpDefensiveSplitRightHi(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SetUpDefensiveSplitBothHi(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool DoNothing(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool DefensiveManoeuvre110(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SetUpLufberry(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool Rendezvous(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}

}  // namespace ai::bodies
