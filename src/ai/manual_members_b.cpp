/*
 * Forwards the aircraft to ManualHold in every routine but the last, so those routines behave
 * alike and a change to ManualHold changes them together. They hold no state, return nothing and
 * need no order of calls. FlyFollowTheLeaderManoeuvre stands apart: it takes a pointer and a
 * number in place of a reference, and its body is empty.
 */
#include "ai/manual_routines.h"

#include "ai/acm_routines.h"
#include "world/item_air_struc.h"

namespace ai::manual {

void QuickRoll(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void Immelmann(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void ClimbForHome(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void StraightDive(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void OutsideLoop(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void ShootToFrighten(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void ShootTooEarly(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void GainHeight(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void Extension(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void DivingRoll(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void ReverseTurn(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void SelfAsBait(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void Jink(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void LazyTurn(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void Break180(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void BreakLow(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void BreakHigh(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void Break90(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void HiGBarrelRoll(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void PanicTurn(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void TurnAndRun(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void LowAlt(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void Zoom(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void GainSpeed(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void SteepDive(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void StallTurn(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void SlashingAttack(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void ClimbTurn(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void Straffe(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void PeelOff(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void FlyThroughCloud(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void ScrewYouGuysImGoingHome(AirStruc& aircraft) {
  ManualHold(aircraft);
}

// This one lives in ai::manual and takes a single reference; the function of the same name in
// namespace ai takes two pointers. Code that can see both namespaces has them told apart by their
// arguments.
void CollisionAvoidance(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void FollowTheLeaderBarrelRoll(AirStruc& aircraft) {
  ManualHold(aircraft);
}

// Neither argument is read, so a null pointer or any number gives the same result: nothing
// changes.
void FlyFollowTheLeaderManoeuvre(AirStruc*, SLong) {}

}  // namespace ai::manual
