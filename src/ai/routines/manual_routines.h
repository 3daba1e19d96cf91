#pragma once
// The manual executor's manoeuvre routines, one per MANOEUVRE value (several values share one):
// each turns the situation into control requests for the aircraft's flight model
// (control_requests.h, steering_laws.h), a small phase machine on ai.ManStep with its own
// countdown, stored angles, exits and successor.

#include "core/types.h"

class AirStruc;

namespace ai::manual {

// The pursuit family, the head-on attack and the break turn (manual_pursuit.cpp).
void TurningFight(AirStruc& aircraft);
void StayWithPrey(AirStruc& aircraft);
void SnapShot(AirStruc& aircraft);
void StayOnTail(AirStruc& aircraft);
void UpAndUnder(AirStruc& aircraft);
void TurnToHdgAndPitch(AirStruc& aircraft);
void InterceptHigh(AirStruc& aircraft);
void InterceptLow(AirStruc& aircraft);
void HeadOnAttack(AirStruc& aircraft);
void BreakTurn(AirStruc& aircraft);

// Leaving the fight, regrouping, the transition between manoeuvres, spin recovery and the Lufberry
// circle (manual_core.cpp).
void Disengaged(AirStruc& aircraft);
void Regroup(AirStruc& aircraft);
void Transition(AirStruc& aircraft);
void SpinRecovery(AirStruc& aircraft);
void Lufberry(AirStruc& aircraft);

// Look-round, formation and formation attacks, the first figures, going home
// (manual_formation_figures.cpp).
void LookRound(AirStruc& aircraft);
void WeldedWingMan(AirStruc& aircraft);
void ManualBailOut(AirStruc& aircraft);
void TopCover(AirStruc& aircraft);
void ForceTopCover(AirStruc& aircraft);
void LineAbreast(AirStruc& aircraft);
void Pincer(AirStruc& aircraft);
void MultiWave(AirStruc& aircraft);
void DiveAndZoom(AirStruc& aircraft);
void InsideLoop(AirStruc& aircraft);
void LagPursuit(AirStruc& aircraft);
void SplitManoeuvre(AirStruc& aircraft);
void HeadOn(AirStruc& aircraft);
void LineAstern(AirStruc& aircraft);
void VicAttack(AirStruc& aircraft);
void BarrelRollAttack(AirStruc& aircraft);
void Scissors(AirStruc& aircraft);
void MildScissors(AirStruc& aircraft);
void Splits(AirStruc& aircraft);
void ZoomAndDrop(AirStruc& aircraft);
void StraightAndLevel(AirStruc& aircraft);
void SpinOut(AirStruc& aircraft);
void DiveForHome(AirStruc& aircraft);
void GoHome(AirStruc& aircraft);
void MoveAway(AirStruc& aircraft);
void AccidentalSpinOut(AirStruc& aircraft);

// The remaining figures, breaks, attacks and homeward routines, and the follow-the-leader
// movecode's variant of the high-g barrel roll (manual_break_figures.cpp).
void QuickRoll(AirStruc& aircraft);
void Immelmann(AirStruc& aircraft);
void ClimbForHome(AirStruc& aircraft);
void StraightDive(AirStruc& aircraft);
void OutsideLoop(AirStruc& aircraft);
void ShootToFrighten(AirStruc& aircraft);
void ShootTooEarly(AirStruc& aircraft);
void GainHeight(AirStruc& aircraft);
void Extension(AirStruc& aircraft);
void DivingRoll(AirStruc& aircraft);
void ReverseTurn(AirStruc& aircraft);
void SelfAsBait(AirStruc& aircraft);
void Jink(AirStruc& aircraft);
void LazyTurn(AirStruc& aircraft);
void Break180(AirStruc& aircraft);
void BreakLow(AirStruc& aircraft);
void BreakHigh(AirStruc& aircraft);
void Break90(AirStruc& aircraft);
void HiGBarrelRoll(AirStruc& aircraft);
void PanicTurn(AirStruc& aircraft);
void TurnAndRun(AirStruc& aircraft);
void LowAlt(AirStruc& aircraft);
void Zoom(AirStruc& aircraft);
void GainSpeed(AirStruc& aircraft);
void SteepDive(AirStruc& aircraft);
void StallTurn(AirStruc& aircraft);
void SlashingAttack(AirStruc& aircraft);
void ClimbTurn(AirStruc& aircraft);
void Straffe(AirStruc& aircraft);
void PeelOff(AirStruc& aircraft);
void FlyThroughCloud(AirStruc& aircraft);
void ScrewYouGuysImGoingHome(AirStruc& aircraft);
void CollisionAvoidance(AirStruc& aircraft);
void FollowTheLeaderBarrelRoll(AirStruc& aircraft);

// The manoeuvre routine of a code as the follow-the-leader movecode flies it (its own variant
// of value 51; the routines of the other values it flies). Installed as AiHooks::flyManoeuvre.
void FlyFollowTheLeaderManoeuvre(AirStruc* aircraft, SLong code);

}  // namespace ai::manual
