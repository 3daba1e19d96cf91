// The aircraft tactics: what each tactical decision does when it runs. The leader is the
// caller (the group leader who sent the decision to itself), the enemy the target. A body
// without its leader or its enemy (a menu choice or a packet arriving after one of them is
// gone) does nothing and answers false.
//
// The decisions with options also run when ChooseDecisionOption asks what the AI would choose
// (the sends only record their decision then). Those that would act directly (DecideTopCover,
// SplitForce, the twin-engine fighter's defence) send instead the decision of the option row
// that does the same, so that the prediction names a row and changes nothing.

#include "ai/decisions/art_int.h"
#include "ai/combat/combat_tests.h"
#include "ai/decisions/decision_bodies.h"
#include "ai/engagement/engagement.h"
#include "ai/engagement/engagement_support.h"
#include "ai/groups/group_queries.h"
#include "ai/routines/group_threat.h"
#include "ai/common/shared_constants.h"
#include "ai/tactics/tactics_scripts.h"
#include "ai/tactics/tactics_support.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/routes/routes.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/plane_type_flags.h"
#include "world/player_aircraft.h"

namespace ai::bodies {

namespace {

using engagement_detail::Alive;
using engagement_detail::ClassOf;
using sim_items::AsAircraft;
using sim_items::Radio;
using namespace tactics_scripts;
using D = Decision;

// The twin-engine fighter's plane-type code, and the group size above which it forms a
// Lufberry circle.
constexpr int kTwinEngineFighter = 24;
// The comparison with this size is strict: a squadron of 12 still goes to the split table, one of
// 13 goes to SetUpLufberry.
constexpr SLong kLufberryGroup = 12;
// Skill levels of the defensive choice: below POOR, below VETERAN.
constexpr UByte kPoorSkill = 90;
constexpr UByte kVeteranSkill = 180;
// The halves' climb (desired pitch) in the high splits.
constexpr SLong kSplitClimb = 2185;

// A captured decision marks a call made just to learn the choice. Bodies that would otherwise act
// at once or store something on the leader test this first.
bool Predicting() {
  return Art_Int.CapturedDecision != nullptr;
}

// The formation attacks 9 and 10: the attack form for the group, the leader and every free
// member engage.
bool GroupFormationAttack(AirStruc* leader, AirStruc* target, UByte form, SLong manoeuvre) {
  if (leader == nullptr || target == nullptr) return false;
  // The tests above come first because the leader is dereferenced here. Leader and members are
  // then given the same target and the same manoeuvre.
  SetGroupAttackForm(*leader, form);
  SetEngage(leader, target, manoeuvre, 0, 0);
  EngageGroupMembers(leader, target, manoeuvre, 0, 0);
  return true;
}

// The split bodies (18, 20 to 23): the split call, then the split.
bool SplitBody(AirStruc* leader, AirStruc* enemy, SplitCall kind, SLong leftClimb,
               SLong rightClimb) {
  if (leader == nullptr || enemy == nullptr) return false;
  // One choice supplies both the wording of the call (its code) and the flight that the call is
  // addressed to.
  const SplitFlight split = ChooseSplitFlight(leader);
  SLong script = kNoSpeech;
  // A Luftwaffe leader takes the wording for code 0 without a draw; others take it on one draw in
  // five. Otherwise codes 1 to 4 select the wording for that flight, and another code leaves the
  // script at kNoSpeech while the split still goes ahead.
  if (leader->Nationality() == kLuftwaffe || Math_Lib.rnd(5) == 0) {
    script = SplitCallScript(kind, 0);
  } else if (split.code >= 1 && split.code <= 4) {
    script = SplitCallScript(kind, split.code);
  }
  Radio(script, kPostFlags, leader, enemy, split.flight);
  SplitAttack(leader, enemy, leftClimb, rightClimb);
  return true;
}

// The peel-off target of a member: the first living free aircraft of the enemy's flights; the
// player's aircraft only while the scans of this call have met it no more than the setting
// allows.
AirStruc* PeelOffTarget(AirStruc* enemy, SLong& playerMet, SLong playerLimit) {
  // Walks the enemy's aircraft in order and stops at the first one that is alive and has no
  // attacker. The order of the chain therefore decides who is chosen, not distance.
  AirStruc* found = nullptr;
  ai_groups::ForEachFrom(enemy, [&](AirStruc& e) {
    // The count rises whenever a scan reaches a player's aircraft, even if that aircraft is then
    // not taken. With a limit of 2, the first two meetings may choose him and the third passes
    // over him; with a limit of 0 he is passed over from the start.
    if (ai_groups::IsPlayerAC(&e) != nullptr && ++playerMet > playerLimit) return true;
    if (Alive(e) && e.ai.attacker == nullptr) {
      found = &e;
      return false;
    }
    return true;
  });
  if (found != nullptr) return found;
  // With nobody free, the enemy leader himself is the fallback, even if he already has an
  // attacker. A player is not given this way: the next flight stands in for him, and as that link
  // can be null the caller must test the result.
  if (ai_groups::IsPlayerAC(enemy) != nullptr) return enemy->fly.nextflight;
  return enemy;
}

}  // namespace

bool DecideTopCover(AirStruc*, AirStruc* enemy, AirStruc* leader, const DecisionAI&, RadioCall*) {
  if (leader == nullptr || enemy == nullptr) return false;
  // Compares strengths without the lead squadrons that are not fighters. An enemy formation of 20
  // led by a bomber squadron of 12 counts as 8, so a leader with 10 fighters has the surplus for a
  // top cover.
  SLong theirs = ai_groups::CountFormationSize(enemy);
  if (ClassOf(*enemy) != kFighterClass) theirs -= ai_groups::CountSquadronSize(enemy);
  // The squadron taken off our own count is that of the aircraft leading the formation, which need
  // not be the caller's own.
  AirStruc* own = leader->fly.leadflight != nullptr ? leader->fly.leadflight : leader;
  SLong ours = ai_groups::CountFormationSize(leader);
  if (ClassOf(*own) != kFighterClass) ours -= ai_groups::CountSquadronSize(own);
  // Equal numbers, no opposing count left, or a leader who himself follows another flight all lead
  // to engaging as one formation.
  const bool topCover = theirs != 0 && leader->fly.leadflight == nullptr && ours > theirs;
  if (Predicting()) {
    return SendToSelf(topCover ? D::SetUpTopCover : D::SetUpEngageFormation, kNoSpeech, 15, leader,
                      enemy);
  }
  return topCover ? TopCoverSplit(leader, enemy) : EngageFormation(leader, enemy);
}

// Runs the same split as the first outcome of DecideTopCover, so the row named by a prediction and
// the direct action agree.
bool SetUpTopCover(AirStruc*, AirStruc* enemy, AirStruc* leader, const DecisionAI&, RadioCall*) {
  return TopCoverSplit(leader, enemy);
}

bool SetUpEngageFormation(AirStruc*, AirStruc* enemy, AirStruc* leader, const DecisionAI&,
                          RadioCall*) {
  return EngageFormation(leader, enemy);
}

bool SplitForce(AirStruc*, AirStruc* enemy, AirStruc* leader, const DecisionAI&, RadioCall*) {
  if (leader == nullptr || enemy == nullptr) return false;
  AirStruc* split = ChooseSplitFlight(leader).flight;
  // Without a split flight the preference counts as 0, which leaves the choice to the leader's own
  // preference.
  const SLong s = split != nullptr ? TargetPreference(*split) : 0;
  const SLong a = TargetPreference(*leader);
  // The leader takes the fighters if the split flight alone prefers 2, or if he alone prefers 1.
  // With s = 2 and a = 0 he gets the fighters; with equal preferences, such as 2 and 2, neither
  // half holds and he gets the bombers.
  const bool meFighters = (s == 2 && a != 2) || (a == 1 && s != 1);
  if (Predicting()) {
    return SendToSelf(meFighters ? D::SetUpMeFightersYouBombers : D::SetUpMeBombersYouFighters,
                      kNoSpeech, 15, leader, enemy);
  }
  if (meFighters) {
    MeFightersYouBombers(leader, enemy);
  } else {
    MeBombersYouFighters(leader, enemy);
  }
  return true;
}

bool SetUpMeBombersYouFighters(AirStruc*, AirStruc* enemy, AirStruc* leader, const DecisionAI&,
                               RadioCall*) {
  if (leader == nullptr || enemy == nullptr) return false;
  MeBombersYouFighters(leader, enemy);
  return true;
}

bool SetUpMeFightersYouBombers(AirStruc*, AirStruc* enemy, AirStruc* leader, const DecisionAI&,
                               RadioCall*) {
  if (leader == nullptr || enemy == nullptr) return false;
  MeFightersYouBombers(leader, enemy);
  return true;
}

bool SetUpEngageTrg(AirStruc*, AirStruc* enemy, AirStruc* leader, const DecisionAI&, RadioCall*) {
  if (leader == nullptr || enemy == nullptr) return false;
  const SplitFlight split = ChooseSplitFlight(leader);
  // The call needs a flight to address; the choice between attack and defence below is made with
  // or without one.
  if (split.flight != nullptr) {
    Radio(ByCode(kEngageTargetCalls, split.code), kPostFlags, leader, enemy, split.flight);
  }
  return DecideAttackOrDefence(leader, enemy);
}

bool AttackingManoeuvre(AirStruc*, AirStruc* enemy, AirStruc* leader, const DecisionAI&,
                        RadioCall*) {
  if (leader == nullptr || enemy == nullptr) return false;
  if (!GroupCanFight(leader)) return false;
  // Against fighters, or with the player leading, everyone picks his own target.
  if (ClassOf(*enemy) != 0 || leader == Persons2::PlayerGhostAC) {
    return SendToSelf(D::SetupSelectTarget, kSelectTargetLine, 100, leader, enemy);
  }
  // The form is settled in three stages: one already stored on the leader, then his preference if
  // it lies in 1 to 6, and last a random draw.
  SLong form = leader->ai.attackform;
  if (form == 0) {
    const SLong preferred = AttackFormPreference(*leader);
    if (preferred >= 1 && preferred <= 6) form = preferred;
    // Storing the preference makes later runs reuse it. A prediction skips this, as it must leave
    // the leader unchanged. A form drawn at random further down is not stored here.
    if (!Predicting()) leader->ai.attackform = static_cast<UByte>(form);
  }
  switch (form) {
    case 1:
      return SendToSelf(D::SetupDiveAndZoom, kSelectTargetLine, 100, leader, enemy);
    case 2:
      return SendToSelf(D::SetupHeadOnAttack, 0, 25, leader, enemy);
    case 3:
      return SendToSelf(D::SetupLineAbreast, 0, 25, leader, enemy);
    case 4:
      return SendToSelf(D::SetupLineAstern, 0, 25, leader, enemy);
    case 5:
      return SendToSelf(D::SetupVic, 0, 25, leader, enemy);
    case 6:
      return SendToSelf(D::SetupSelectTarget, 0, 25, leader, enemy);
    default:
      break;
  }
  // Reached when no form was settled, or when the stored one is above 6. The draw indexes this
  // table, so its bound of 5 must match the number of entries.
  static constexpr D kDrawn[] = {D::SetupHeadOnAttack, D::SetupDiveAndZoom, D::SetupLineAbreast,
                                 D::SetupLineAstern, D::SetupVic};
  const SLong d = Math_Lib.rnd(5);
  D chosen = kDrawn[d];
  // A drawn head-on attack needs more than one aircraft in both squadrons. If either side is a
  // single aircraft, the draw turns into free target selection; a head-on form already stored on
  // the leader is sent without this test.
  if (d == 0 &&
      !(ai_groups::CountSquadronSize(leader) > 1 && ai_groups::CountSquadronSize(enemy) > 1)) {
    chosen = D::SetupSelectTarget;
  }
  return SendToSelf(chosen, kSelectTargetLine, 25, leader, enemy);
}

bool SetupDiveAndZoom(AirStruc*, AirStruc* enemy, AirStruc* leader, const DecisionAI&, RadioCall*) {
  // The enemy is tested here because his class is read next; a null leader is caught in
  // GroupFormationAttack.
  if (enemy == nullptr) return false;
  AirStruc* target = enemy;
  if (ClassOf(*enemy) == 0) {
    // Against a class 0 enemy the attack goes for the rearmost aircraft; if none is found, the
    // enemy passed in stays the target.
    if (AirStruc* rearmost = ai_groups::RearmostOf(enemy)) target = rearmost;
  }
  return GroupFormationAttack(leader, target, 1, MANOEUVRE_DIVEANDZOOM);
}

bool SetupHeadOnAttack(AirStruc*, AirStruc* enemy, AirStruc* leader, const DecisionAI&,
                       RadioCall*) {
  return GroupFormationAttack(leader, enemy, 2, MANOEUVRE_TURNTOHDGANDPITCH);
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

bool SetupSelectTarget(AirStruc*, AirStruc* enemy, AirStruc* leader, const DecisionAI&,
                       RadioCall*) {
  if (leader == nullptr || enemy == nullptr) return false;
  Radio(kSelectTargetCall[Math_Lib.rnd(2)], kPostFlags, leader, enemy, leader);
  // The break call goes just to a follower of a leader whose element mode is 0.
  if (leader->follower != nullptr && leader->ai.elementmode == 0) {
    Radio(kBreakRightToWingman, kWingmanPostFlags, leader, nullptr, leader->follower);
  }
  // Form 0 is the value that AttackingManoeuvre reads as no form chosen.
  SetGroupAttackForm(*leader, 0);
  // The count lives outside the loop, so the limit on targeting the player covers the whole group
  // in this call and not each member separately.
  SLong playerMet = 0;
  const SLong playerLimit = TLX_Values.Max_Number_AI_Targeting_Player;
  ai_groups::ForEachFrom(leader, [&](AirStruc& member) {
    // Aircraft held on forced top cover keep that task, and dead ones are passed over; returning
    // true moves the walk on to the next member.
    if (member.ai.manoeuvre == MANOEUVRE_FORCETOPCOVER || !Alive(member)) return true;
    AirStruc* target = PeelOffTarget(enemy, playerMet, playerLimit);
    // A member peels off once: the flag stays with it for the rest of its life.
    if (member.ai.peeloffdone == 0 && target != nullptr) {
      SetEngage(&member, target, MANOEUVRE_PEELOFF, 0, 0);
      member.ai.peeloffdone = 1;
    }
    return true;
  });
  return true;
}

bool DefensiveManoeuvre1(AirStruc*, AirStruc* enemy, AirStruc* leader, const DecisionAI&,
                         RadioCall*) {
  if (leader == nullptr || enemy == nullptr) return false;
  if (!GroupCanFight(leader)) return SendToSelf(D::DoNothing, 0, 38, leader, enemy);
  // Draws 0, 1 and 2 fix the answer as split, turn towards and sandwich. Draw 3 leaves it to
  // skill: 89 splits, 90 to 179 turns towards, and 180 or more makes the sandwich.
  const SLong d = Math_Lib.rnd(4);
  const UByte skill = leader->ai.combatskill;
  if (d == 0 || (d == 3 && skill < kPoorSkill)) {
    return SendToSelf(D::SetupSplit, kSplitLine, 100, leader, enemy);
  }
  if (d == 1 || (d == 3 && skill < kVeteranSkill)) {
    return SendToSelf(D::SetupTurnTowards, kNoSpeech, 15, leader, enemy);
  }
  return SendToSelf(D::SetupSandwich, kNoSpeech, 15, leader, enemy);
}

bool SetupSandwich(AirStruc*, AirStruc* enemy, AirStruc* leader, const DecisionAI&, RadioCall*) {
  if (leader == nullptr || enemy == nullptr) return false;
  // The leader breaks while the members turn to fight; in SetupTurnTowards both get the turning
  // fight.
  SetEngage(leader, enemy, MANOEUVRE_BREAK90, 0, 0);
  EngageGroupMembers(leader, enemy, MANOEUVRE_TURNINGFIGHT, 0, 0);
  return false;
}

bool SetupTurnTowards(AirStruc*, AirStruc* enemy, AirStruc* leader, const DecisionAI&, RadioCall*) {
  if (leader == nullptr || enemy == nullptr) return false;
  SetEngage(leader, enemy, MANOEUVRE_TURNINGFIGHT, 0, 0);
  EngageGroupMembers(leader, enemy, MANOEUVRE_TURNINGFIGHT, 0, 0);
  return true;
}

// Makes the same level split as SetUpDefensiveSplit, but is chosen from the table of
// DefensiveManoeuvre1.
bool SetupSplit(AirStruc*, AirStruc* enemy, AirStruc* leader, const DecisionAI&, RadioCall*) {
  return SplitBody(leader, enemy, SplitCall::Level, 0, 0);
}

bool DefensiveManoeuvre2(AirStruc*, AirStruc* enemy, AirStruc* leader, const DecisionAI&,
                         RadioCall*) {
  if (leader == nullptr || enemy == nullptr) return false;
  if (!GroupCanFight(leader)) return SendToSelf(D::DoNothing, 0, 38, leader, enemy);
  // The draw picks an entry here and is also cast to SplitCall for the speech, so the order must
  // follow that enumeration: level, left high, right high, both high. A draw of 4 lies past the
  // table and means free target selection.
  static constexpr D kSplits[] = {D::SetUpDefensiveSplit, D::SetUpDefensiveSplitLeftHi,
                                  D::SetUpDefensiveSplitRightHi, D::SetUpDefensiveSplitBothHi};
  const SLong code = ChooseSplitFlight(leader).code;
  const SLong d = Math_Lib.rnd(5);
  if (d < 4) {
    return SendToSelf(kSplits[d], SplitCallScript(static_cast<SplitCall>(d), code), 25, leader,
                      enemy);
  }
  return SendToSelf(D::SetupSelectTarget, kSelectTargetLine, 25, leader, enemy);
}

bool SetUpDefensiveSplit(AirStruc*, AirStruc* enemy, AirStruc* leader, const DecisionAI&,
                         RadioCall*) {
  return SplitBody(leader, enemy, SplitCall::Level, 0, 0);
}

bool SetUpDefensiveSplitLeftHi(AirStruc*, AirStruc* enemy, AirStruc* leader, const DecisionAI&,
                               RadioCall*) {
  // The first climb belongs to the left half and the second to the right, so the call and the
  // climbs must name the same side.
  return SplitBody(leader, enemy, SplitCall::LeftHigh, kSplitClimb, 0);
}

bool SetUpDefensiveSplitRightHi(AirStruc*, AirStruc* enemy, AirStruc* leader, const DecisionAI&,
                                RadioCall*) {
  return SplitBody(leader, enemy, SplitCall::RightHigh, 0, kSplitClimb);
}

bool SetUpDefensiveSplitBothHi(AirStruc*, AirStruc* enemy, AirStruc* leader, const DecisionAI&,
                               RadioCall*) {
  return SplitBody(leader, enemy, SplitCall::BothHigh, kSplitClimb, kSplitClimb);
}

bool DoNothing(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI&,
               RadioCall*) {
  // The wording depends on the flight that the caller follows: a class 0 lead gets the bomber
  // call, while a caller who follows nobody gets the ordinary one.
  AirStruc* lead = caller != nullptr ? caller->fly.leadflight : nullptr;
  const SLong script =
      lead != nullptr && ClassOf(*lead) == 0 ? kDoNothingBomberCall : kDoNothingCall;
  Radio(script, kPostFlags, caller, target, callee);
  return false;
}

bool DefensiveManoeuvre110(AirStruc* callee, AirStruc* enemy, AirStruc* leader,
                           const DecisionAI& decision, RadioCall* message) {
  if (leader == nullptr || enemy == nullptr) return false;
  // Both conditions are needed for the circle; a larger squadron of another type, or a small one
  // of this type, goes on to the common split table.
  if (PlaneType(*leader, QAVET_2EngineFighter) == kTwinEngineFighter &&
      ai_groups::CountSquadronSize(leader) > kLufberryGroup) {
    return SendToSelf(D::SetUpLufberry, kNoSpeech, 25, leader, enemy);
  }
  // The rows of this table are those of DefensiveManoeuvre2: a prediction asks its choice.
  if (Predicting()) return DefensiveManoeuvre2(callee, enemy, leader, decision, message);
  // Outside a prediction the table is sent as a decision of its own, and its random draw is made
  // when that decision runs.
  return SendToSelf(D::DefensiveManoeuvre2, kNoSpeech, 25, leader, enemy);
}

bool SetUpLufberry(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}

bool Rendezvous(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return false;
}

}  // namespace ai::bodies
