// The radio commands: what each command of the in-flight radio menu, and each of the AI's own
// calls, does when it runs. The three sighting calls are the perception's; the others are
// stand-ins for now: nothing done, true.

#include "ai/decision_bodies.h"
#include "ai/perception.h"

namespace ai::bodies {

// A thin adapter: it fits the perception's call to the signature the command bodies share, drops
// the DecisionAI argument and hands the result back unchanged. Null handling is therefore left to
// BanditCall.
bool Bandit(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI&,
            RadioCall* message) {
  return BanditCall(callee, target, caller, message);
}
// Same forwarding as Bandit, but to CallBanditCall. The two names differ by little, so keep each
// body paired with its own perception call.
bool CallBandit(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI&,
                RadioCall* message) {
  return CallBanditCall(callee, target, caller, message);
}
// The argument order is callee, target, caller. All three are AirStruc pointers, so the compiler
// cannot catch a swap.
bool FlakSighted(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI&,
                 RadioCall* message) {
  return FlakSightedCall(callee, target, caller, message);
}

// The stand-ins: nothing done, true.
bool GroupInfoMsg(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  // The parameters of the bodies from here on are unnamed, so no pointer is read and null is
  // accepted for each of them. True says only that the body ran, not that a message was queued.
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
// This body and its Luf twin behave alike: neither looks at the side of an aircraft.
bool GroupInfoMsgFolRaf(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool GroupInfoMsgFolLuf(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
// The fuel is not looked at here, so the result is true with full tanks as well; the test itself
// is radio::FuelLow.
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
// No setting is stored here or in AutoVectoringOff, so calling either one, in any order or
// repeatedly, leaves the same state.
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
// The target is not read and no aircraft's target changes, so FightingTarget gives the same answer
// before and after.
bool AttackMyTarget(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
bool PostCombatMsg(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
// Movecodes, formation state and waypoints stay as they were. The manoeuvre routines named Regroup
// are separate functions and are not reached from here.
bool Regroup(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}
// No aircraft is turned for home: radio::SendHome is not called, and lead flights and targets stay
// set.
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
// The value behind radio::StartTrucksMovecode is not written here, so it keeps whatever was last
// stored, or 0.
bool SecretStartTrucks(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return true;
}

}  // namespace ai::bodies
