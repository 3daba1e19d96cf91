/*
 * Carries out decisions in three ways. DecideTopCover and SetUpEngageFormation pass the caller and
 * the target to EngageLeadersGroup, which hands out targets through the group; the sighting calls
 * hand their arguments to the perception and return its answer; the other bodies return true
 * without reading an argument. No data is kept between calls here, so whatever changes is in the
 * aircraft or in the routines called.
 */
#include "ai/decision_bodies.h"

#include "ai/engagement.h"
#include "ai/group_queries.h"
#include "ai/perception.h"
#include "sim/routes.h"
#include "world/item_air_struc.h"

namespace ai::bodies {

// Aims at the first aircraft of the enemy's group, as FindSAGLeader gives it, and falls back on
// the enemy passed in when there is none. The members are then walked from formation position 0 of
// the leader's group, so the leader passed in need not be the first aircraft himself.
void EngageLeadersGroup(AirStruc* leader, AirStruc* enemy) {
  // Both are needed: the leader is dereferenced to find the group, and the enemy is the fallback
  // target.
  if (leader == nullptr || enemy == nullptr) return;
  AirStruc* first = ai_groups::FindSAGLeader(enemy);
  item* target = first != nullptr ? first : enemy;
  ai_groups::ForEachFrom(FindFormpos0(*leader), [&](AirStruc& member) {
    // A member with a target keeps it, so a second sighting does not pull him out of a fight. With
    // four members of whom one has a target, three are sent.
    if (member.ai.unfriendly == nullptr) SetEngage(&member, target, 0, 0, 0);
    // True for members passed over as well, so that one who is already engaged does not end the
    // walk for those after him.
    return true;
  });
}

// The caller is taken as the leader and the callee is not used. The answer is true even when the
// caller or the target is null and nobody was engaged, so it does not tell whether a fight began.
bool DecideTopCover(AirStruc*, AirStruc* target, AirStruc* caller, const DecisionAI&, RadioCall*) {
  EngageLeadersGroup(caller, target);
  return true;
}
bool SetUpEngageFormation(AirStruc*, AirStruc* target, AirStruc* caller, const DecisionAI&,
                          RadioCall*) {
  EngageLeadersGroup(caller, target);
  return true;
}

// Only the decision is dropped on the way. The message goes on as it came and may be null, and the
// answer is the perception's, so it need not be true.
bool Bandit(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI&,
            RadioCall* message) {
  return BanditCall(callee, target, caller, message);
}
bool CallBandit(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI&,
                RadioCall* message) {
  return CallBanditCall(callee, target, caller, message);
}
// Takes the same road as the two bandit calls but ends in a routine of its own, so a change to how
// bandits are handled does not reach flak.
bool FlakSighted(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI&,
                 RadioCall* message) {
  return FlakSightedCall(callee, target, caller, message);
}

// The stand-ins: nothing done, true.
bool SetUpTopCover(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
// The parameters are unnamed here and below because they are not read; null for any of the
// pointers is therefore harmless.
bool SplitForce(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
// Gives the same answer as SetUpMeFightersYouBombers, so the result does not tell the two
// divisions of roles apart.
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
// Leaves ai.unfriendly alone. A group gets its target through EngageLeadersGroup, which this body
// does not call.
bool SetupSelectTarget(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
// DefensiveManoeuvre2 and DefensiveManoeuvre110 behave alike but are functions of their own, so an
// edit here does not carry over to them.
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
// The LeftHi, RightHi and BothHi forms do not call SetUpDefensiveSplit or one another; each
// answers by itself.
bool SetUpDefensiveSplitLeftHi(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SetUpDefensiveSplitRightHi(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SetUpDefensiveSplitBothHi(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
// Answers true like its neighbours, so a caller that tests the result treats this decision as
// carried out.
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
bool GroupInfoMsg(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool CallIn(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool CallPosition(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool CallFuel(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool CallStatus(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool TightLeftTurn(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool TightRightTurn(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
// The two Fol forms stand beside GroupInfoMsg without calling it, and neither checks the
// nationality of an aircraft; the choice between them is made before the call.
bool GroupInfoMsgFolRaf(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool GroupInfoMsgFolLuf(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
// Reads no fuel figure: the answer is the same with full and with empty tanks.
bool LowFuel(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool WhereAreYou(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool PreCombatMsg(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool PreCombatMsgLuf(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool TestGuns(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
// Does not go through TestGuns, nor TestGuns through this one.
bool RealTestGuns(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool PatrolRaf(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool PatrolLuf(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool EAVectorRaf(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool EAVectorLuf(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool AmAirborneRaf(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool AmAirborneLuf(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
// Touches no campaign option; calling this and then AutoVectoringOff leaves things as they were
// before both.
bool AutoVectoringOn(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool AutoVectoringOff(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool CombatMsg(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool CombatMsgFolRaf(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool CombatMsgFolLuf(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
// Does not go to the perception as Bandit and FlakSighted do, and the message stays untouched.
bool SightingRequest(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool CallBreak(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool Covering(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SixClr(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool NotClr(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
// Unlike DecideTopCover, this does not pass the caller's target on to the group.
bool AttackMyTarget(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool PostCombatMsg(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool Regroup(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
// Walks no group and changes no route, target or manoeuvre; a true answer here does not mean that
// anyone has turned for home.
bool SendEveryoneHome(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool TowerMsg(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool MayDay(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool CallHomeTower(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool CallNearestTower(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
// The Low and High forms need no aircraft and answer alike, whatever the heights of those passed
// in.
bool WindUpdateLow(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool WindUpdateHigh(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool HomeLandClear(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool NearLandClear(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
// From here to the end the answer is still true whoever calls, so these bodies can run in any
// order and any number of times with the same outcome.
bool Strike(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool BeginRun(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool Straffe(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool LeaveArea(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SetupQuitContinue(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SecretMessages(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool SecretStartTrucks(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}

}  // namespace ai::bodies
