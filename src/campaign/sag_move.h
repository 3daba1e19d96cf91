#pragma once
// The move cycle of grouped aircraft (SAGs) in the 3D world: the move step by movecode, the
// simplified combat of SAGs out of the player's range, the periodic step (waypoint actions,
// expansion and collapse), waypoints reached, and the loss of a whole flight.

#include "core/types.h"

class AirStruc;
class item;

namespace sag {

// The combat countdown (centiseconds) and the combat that lasts no longer than this.
constexpr SLong kCombatRound = 1500;
constexpr SLong kCombatLongest = 60000;
// Ranges of SAG combat: closing becomes combat within the first, combat becomes closing beyond
// the second; losses are drawn within the third.
constexpr SLong kCombatRange = 250000;
constexpr SLong kLossRange = 100000;

// MoveSAGs' step of one item of the band (the world tick walks the band and keeps its sectors).
void SAGMove(item* it);
// Every 512 centiseconds of instance time.
void SAGPeriodic(item* it);
// A SAG standing for more than one aircraft reached its waypoint.
void SAGWaypointReached(AirStruc& group);
// The SAG is destroyed with all its aircraft.
void KillWholeFlight(AirStruc& group);

// The relative strength of a type by its plane-type code.
double RelativeStrength(SLong planeTypeCode);
// One round of SAG combat losses: the attacker's and target's counts a and d and skills s and
// t, with draws from the shared random generator. Outcome flags: target lost one, attacker
// lost one.
struct CombatLosses {
  bool targetLoses = false;
  bool attackerLoses = false;
};
CombatLosses DrawCombatLosses(bool targetDogfights, SLong a, SLong d, SLong s, SLong t, double r,
                              double q);

}  // namespace sag
