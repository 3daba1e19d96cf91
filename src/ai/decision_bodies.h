/*
 * Gives the decisions one common call shape, so that a body can be called directly or held in a
 * DecisionBody pointer. The aircraft and the message come as pointers that a body may write
 * through, while the decision is const and can only be read. The bool goes back to whoever ran the
 * decision. EngageLeadersGroup alone has a different shape: it is the helper behind two of the
 * bodies and cannot be stored as a DecisionBody.
 */
#pragma once
// The bodies of the decisions: each decision's Execute forwards to the one function here named
// after it, with (callee, target, caller, the decision, the message; null when the decision runs
// without one). The aircraft tactics (DecideTopCover .. Rendezvous) and the radio commands
// (GroupInfoMsg .. SecretStartTrucks) are stand-ins until the tactics and radio work lands:
// each does nothing and answers true, except that DecideTopCover and SetUpEngageFormation send
// the leader's group at the enemy (so that a sighting leads to a fight), and the three sighting
// calls (Bandit, CallBandit, FlakSighted) are the perception's own.

#include "core/types.h"

// Declarations are enough, as the signatures use these types only by pointer or reference. A
// source file that reads their members has to include the headers that define them.
class AirStruc;
struct RadioCall;

namespace ai {

// Belongs to ai, whereas AirStruc and RadioCall are global; declared outside this namespace it
// would be a different type and the signatures would no longer match.
class DecisionAI;

// The signature every body shares.
using DecisionBody = bool (*)(AirStruc* callee, AirStruc* target, AirStruc* caller,
                              const DecisionAI& decision, RadioCall* message);

namespace bodies {

// Every member of the leader's group without a target engages the enemy's first aircraft
// (manoeuvre chosen by the combat step). The stand-in engagement of DecideTopCover and
// SetUpEngageFormation.
void EngageLeadersGroup(AirStruc* leader, AirStruc* enemy);
// The aircraft tactics.
bool DecideTopCover(AirStruc* callee, AirStruc* target, AirStruc* caller,
                    const DecisionAI& decision, RadioCall* message);
// Answers true without using its arguments and does not engage the group, in contrast to
// DecideTopCover.
bool SetUpTopCover(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                   RadioCall* message);
// The caller is the leader and the target the enemy; the callee, the decision and the message are
// not used. True even if the caller or the target is null, when nobody is sent. Members who
// already have a target keep it.
bool SetUpEngageFormation(AirStruc* callee, AirStruc* target, AirStruc* caller,
                          const DecisionAI& decision, RadioCall* message);
bool SplitForce(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                RadioCall* message);
// The order of the aircraft is callee, target, caller, here as everywhere. All three have the same
// type, so the compiler does not notice when two are swapped.
bool SetUpMeBombersYouFighters(AirStruc* callee, AirStruc* target, AirStruc* caller,
                               const DecisionAI& decision, RadioCall* message);
bool SetUpMeFightersYouBombers(AirStruc* callee, AirStruc* target, AirStruc* caller,
                               const DecisionAI& decision, RadioCall* message);
bool SetUpEngageTrg(AirStruc* callee, AirStruc* target, AirStruc* caller,
                    const DecisionAI& decision, RadioCall* message);
// Sets no manoeuvre on the callee; true says only that the body ran.
bool AttackingManoeuvre(AirStruc* callee, AirStruc* target, AirStruc* caller,
                        const DecisionAI& decision, RadioCall* message);
bool SetupDiveAndZoom(AirStruc* callee, AirStruc* target, AirStruc* caller,
                      const DecisionAI& decision, RadioCall* message);
bool SetupHeadOnAttack(AirStruc* callee, AirStruc* target, AirStruc* caller,
                       const DecisionAI& decision, RadioCall* message);
// The line abreast, line astern and vic bodies assign no formation place, so running one after
// another leaves the group as it was.
bool SetupLineAbreast(AirStruc* callee, AirStruc* target, AirStruc* caller,
                      const DecisionAI& decision, RadioCall* message);
bool SetupLineAstern(AirStruc* callee, AirStruc* target, AirStruc* caller,
                     const DecisionAI& decision, RadioCall* message);
bool SetupVic(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
              RadioCall* message);
// The target passed in is not stored in the callee, so code that needs one set cannot rely on this
// call for it.
bool SetupSelectTarget(AirStruc* callee, AirStruc* target, AirStruc* caller,
                       const DecisionAI& decision, RadioCall* message);
bool DefensiveManoeuvre1(AirStruc* callee, AirStruc* target, AirStruc* caller,
                         const DecisionAI& decision, RadioCall* message);
// Needs no second aircraft: callee and caller may be the same one, or null, without changing the
// answer.
bool SetupSandwich(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                   RadioCall* message);
bool SetupTurnTowards(AirStruc* callee, AirStruc* target, AirStruc* caller,
                      const DecisionAI& decision, RadioCall* message);
bool SetupSplit(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                RadioCall* message);
bool DefensiveManoeuvre2(AirStruc* callee, AirStruc* target, AirStruc* caller,
                         const DecisionAI& decision, RadioCall* message);
// The plain split and its three Hi forms share a signature but no code. A new form needs its own
// declaration here and its own definition in the same namespace.
bool SetUpDefensiveSplit(AirStruc* callee, AirStruc* target, AirStruc* caller,
                         const DecisionAI& decision, RadioCall* message);
bool SetUpDefensiveSplitLeftHi(AirStruc* callee, AirStruc* target, AirStruc* caller,
                               const DecisionAI& decision, RadioCall* message);
bool SetUpDefensiveSplitRightHi(AirStruc* callee, AirStruc* target, AirStruc* caller,
                                const DecisionAI& decision, RadioCall* message);
bool SetUpDefensiveSplitBothHi(AirStruc* callee, AirStruc* target, AirStruc* caller,
                               const DecisionAI& decision, RadioCall* message);
// Has the full signature although it needs none of the arguments, so that it fits wherever a
// DecisionBody is expected.
bool DoNothing(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
               RadioCall* message);
bool DefensiveManoeuvre110(AirStruc* callee, AirStruc* target, AirStruc* caller,
                           const DecisionAI& decision, RadioCall* message);
// Asks for no least number of aircraft; the answer is true for a single one as well.
bool SetUpLufberry(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                   RadioCall* message);
bool Rendezvous(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                RadioCall* message);

// The radio commands.
bool GroupInfoMsg(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                  RadioCall* message);
// The calls for position, fuel and status below answer in the same way: the bool is the only
// result, and no figure is written to the message.
bool CallIn(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
            RadioCall* message);
bool CallPosition(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                  RadioCall* message);
bool CallFuel(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
              RadioCall* message);
bool CallStatus(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                RadioCall* message);
// Does not change the heading or bank of the callee, and a left turn gives the same answer as a
// right one.
bool TightLeftTurn(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                   RadioCall* message);
bool TightRightTurn(AirStruc* callee, AirStruc* target, AirStruc* caller,
                    const DecisionAI& decision, RadioCall* message);
// The side is in the name and not in an argument, so the caller has to pick the form that fits the
// aircraft; a wrong pick is not noticed here.
bool GroupInfoMsgFolRaf(AirStruc* callee, AirStruc* target, AirStruc* caller,
                        const DecisionAI& decision, RadioCall* message);
bool GroupInfoMsgFolLuf(AirStruc* callee, AirStruc* target, AirStruc* caller,
                        const DecisionAI& decision, RadioCall* message);
bool LowFuel(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
             RadioCall* message);
bool WhereAreYou(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                 RadioCall* message);
// Takes the same arguments as its Luf form, which makes the two interchangeable in a DecisionBody
// pointer; only the name used at the call keeps the sides apart.
bool PreCombatMsg(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                  RadioCall* message);
bool PreCombatMsgLuf(AirStruc* callee, AirStruc* target, AirStruc* caller,
                     const DecisionAI& decision, RadioCall* message);
// Fires nothing and uses up no ammunition; the same holds for RealTestGuns.
bool TestGuns(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
              RadioCall* message);
bool RealTestGuns(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                  RadioCall* message);
// The Raf and Luf pairs from here to AmAirborneLuf read neither the aircraft nor the decision, so
// both forms of a pair give true for either side.
bool PatrolRaf(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
               RadioCall* message);
bool PatrolLuf(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
               RadioCall* message);
bool EAVectorRaf(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                 RadioCall* message);
bool EAVectorLuf(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                 RadioCall* message);
bool AmAirborneRaf(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                   RadioCall* message);
bool AmAirborneLuf(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                   RadioCall* message);
// On and Off are two bodies without a shared switch: neither records which of them ran last.
bool AutoVectoringOn(AirStruc* callee, AirStruc* target, AirStruc* caller,
                     const DecisionAI& decision, RadioCall* message);
bool AutoVectoringOff(AirStruc* callee, AirStruc* target, AirStruc* caller,
                      const DecisionAI& decision, RadioCall* message);
bool CombatMsg(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
               RadioCall* message);
bool CombatMsgFolRaf(AirStruc* callee, AirStruc* target, AirStruc* caller,
                     const DecisionAI& decision, RadioCall* message);
bool CombatMsgFolLuf(AirStruc* callee, AirStruc* target, AirStruc* caller,
                     const DecisionAI& decision, RadioCall* message);
// The arguments apart from the decision go to the perception's BanditCall, whose answer comes back
// unchanged. This one can therefore be false, and what it does with null pointers is decided
// there.
bool Bandit(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
            RadioCall* message);
// Goes to CallBanditCall, not to Bandit, so the two can give different answers for the same
// aircraft.
bool CallBandit(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                RadioCall* message);
// Stands between the sighting calls but is not one of them: it gives a plain true and reports no
// sighting.
bool SightingRequest(AirStruc* callee, AirStruc* target, AirStruc* caller,
                     const DecisionAI& decision, RadioCall* message);
bool CallBreak(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
               RadioCall* message);
// The third body that depends on the perception. Its result has to be tested, where that of the
// plain bodies is known beforehand.
bool FlakSighted(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                 RadioCall* message);
bool Covering(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
              RadioCall* message);
// Does not look behind the aircraft: SixClr and NotClr both answer true for the same situation, so
// neither answer says anything about the sky behind.
bool SixClr(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
            RadioCall* message);
bool NotClr(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
            RadioCall* message);
// Does not hand the caller's target to the callee; of the bodies here, DecideTopCover and
// SetUpEngageFormation are the ones that go through EngageLeadersGroup.
bool AttackMyTarget(AirStruc* callee, AirStruc* target, AirStruc* caller,
                    const DecisionAI& decision, RadioCall* message);
bool PostCombatMsg(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                   RadioCall* message);
// Leaves the targets of the group in place, so members who are engaged stay engaged after this
// call.
bool Regroup(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
             RadioCall* message);
bool SendEveryoneHome(AirStruc* callee, AirStruc* target, AirStruc* caller,
                      const DecisionAI& decision, RadioCall* message);
bool TowerMsg(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
              RadioCall* message);
bool MayDay(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
            RadioCall* message);
// Home and nearest tower are not looked up: no airfield is searched for, and the answer does not
// depend on where the callee is.
bool CallHomeTower(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                   RadioCall* message);
bool CallNearestTower(AirStruc* callee, AirStruc* target, AirStruc* caller,
                      const DecisionAI& decision, RadioCall* message);
bool WindUpdateLow(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                   RadioCall* message);
bool WindUpdateHigh(AirStruc* callee, AirStruc* target, AirStruc* caller,
                    const DecisionAI& decision, RadioCall* message);
// True is not a clearance that was worked out: no runway or traffic is examined, here or in
// NearLandClear.
bool HomeLandClear(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                   RadioCall* message);
bool NearLandClear(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
                   RadioCall* message);
// The attack commands from here to LeaveArea change no waypoint and no target, so their order
// among themselves does not matter.
bool Strike(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
            RadioCall* message);
bool BeginRun(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
              RadioCall* message);
bool Straffe(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
             RadioCall* message);
bool LeaveArea(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
               RadioCall* message);
// Both outcomes that its name speaks of end in the same true; the bool does not say which one was
// chosen.
bool SetupQuitContinue(AirStruc* callee, AirStruc* target, AirStruc* caller,
                       const DecisionAI& decision, RadioCall* message);
bool SecretMessages(AirStruc* callee, AirStruc* target, AirStruc* caller,
                    const DecisionAI& decision, RadioCall* message);
// Moves no vehicle and reads no argument. Like the others it must keep this exact signature, or it
// no longer converts to DecisionBody.
bool SecretStartTrucks(AirStruc* callee, AirStruc* target, AirStruc* caller,
                       const DecisionAI& decision, RadioCall* message);

}  // namespace bodies
}  // namespace ai
