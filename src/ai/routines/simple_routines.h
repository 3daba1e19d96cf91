#pragma once
// The simple executor's manoeuvre routines (one per MANOEUVRE value; several values share one)
// and its speed law. Each routine writes the aircraft's attitude, speed and throttle directly
// through the movers of flight_path.h; the executor then turns the heading from the bank,
// integrates the speed (SimpleSpeedStep) and moves the aircraft.

#include "core/types.h"

class AirStruc;

namespace ai {

// The along-track acceleration of the simple model (m/s per second): thrust less drag and the
// gravity along the path, per unit mass; 0 for a collapsed group record and for a type of
// aerobatic class 0.
double SimpleAcceleration(const AirStruc& aircraft);
// vel_ += dt x SimpleAcceleration x 100 (truncated).
void SimpleSpeedStep(AirStruc& aircraft);

// The pursuit of a fighter and of a bomber, close formation, the transition between manoeuvres, the
// default figure and ramming (simple_pursuit.cpp).
void SimpleTurningFight(AirStruc& aircraft);
void SimpleSnapShot(AirStruc& aircraft);
void SimpleStayOnTail(AirStruc& aircraft);
void SimpleBomberAttack(AirStruc& aircraft);
void SimpleWeldedWingMan(AirStruc& aircraft);
void SimpleTransition(AirStruc& aircraft);
void SimpleDefault(AirStruc& aircraft);
void SimpleCollide(AirStruc& aircraft);

// Look-round, top cover, the formation attacks and the Lufberry circle (simple_formation.cpp).
void SimpleLookRound(AirStruc& aircraft);
void SimpleTopCover(AirStruc& aircraft);
void SimpleForceTopCover(AirStruc& aircraft);
void SimpleLineAbreast(AirStruc& aircraft);
void SimplePincer(AirStruc& aircraft);
void SimpleMultiWave(AirStruc& aircraft);
void SimpleDiveAndZoom(AirStruc& aircraft);
void SimpleSplitManoeuvre(AirStruc& aircraft);
void SimpleLineAstern(AirStruc& aircraft);
void SimpleVicAttack(AirStruc& aircraft);
void SimpleLufberry(AirStruc& aircraft);

// The head-on attacks, strafing, slashing and up-and-under attacks, peel-off, flying through cloud
// and the bail-out (simple_attacks.cpp).
void SimpleHeadOnAttack(AirStruc& aircraft);
void SimpleHeadOn(AirStruc& aircraft);
void SimpleStraffe(AirStruc& aircraft);
void SimpleSlashingAttack(AirStruc& aircraft);
void SimpleUpAndUnder(AirStruc& aircraft);
void SimplePeelOff(AirStruc& aircraft);
void SimpleFlyThroughCloud(AirStruc& aircraft);
void SimpleBailOut(AirStruc& aircraft);

// The aerobatic and evasive figures (simple_figures.cpp).
void SimpleScissors(AirStruc& aircraft);
void SimpleMildScissors(AirStruc& aircraft);
void SimpleSplits(AirStruc& aircraft);
void SimpleStraightAndLevel(AirStruc& aircraft);
void SimpleAccidentalSpinOut(AirStruc& aircraft);
void SimpleImmelmannTurn(AirStruc& aircraft);
void SimpleStraightDive(AirStruc& aircraft);
void SimpleGainHeight(AirStruc& aircraft);
void SimpleDivingRoll(AirStruc& aircraft);
void SimpleBreakLow(AirStruc& aircraft);
void SimpleBreakHigh(AirStruc& aircraft);
void SimpleHiGBarrelRoll(AirStruc& aircraft);
void SimpleTurnAndRun(AirStruc& aircraft);
void SimpleLowAlt(AirStruc& aircraft);
void SimpleTurnToHdgAndPitch(AirStruc& aircraft);
void SimpleZoom(AirStruc& aircraft);
void SimpleInterceptHigh(AirStruc& aircraft);
void SimpleInterceptLow(AirStruc& aircraft);
void SimpleGainSpeed(AirStruc& aircraft);
void SimpleSteepDive(AirStruc& aircraft);
void SimpleStallTurn(AirStruc& aircraft);
void SimpleClimbTurn(AirStruc& aircraft);
void SimpleRoll360(AirStruc& aircraft);
void SimpleCollisionAvoidance(AirStruc& aircraft);

// Going home, moving away, regrouping and leaving the fight (simple_homeward.cpp).
void SimpleDiveForHome(AirStruc& aircraft);
void SimpleGoHome(AirStruc& aircraft);
void SimpleClimbForHome(AirStruc& aircraft);
void SimpleMoveAway(AirStruc& aircraft);
void SimpleRegroup(AirStruc& aircraft);
void SimpleDisengaged(AirStruc& aircraft);
void SimpleScrewYouGuysImGoingHome(AirStruc& aircraft);

}  // namespace ai
