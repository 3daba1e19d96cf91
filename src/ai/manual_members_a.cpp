/*
 * Forwards the aircraft of every routine to ManualHold, so the routines differ in name only and
 * whichever one is called has the same effect. A change to ManualHold therefore reaches all of
 * them at once, while a change for one manoeuvre belongs in that routine's own body. No state is
 * kept here and nothing is returned: a caller can see a result only in what ManualHold leaves
 * behind. The aircraft comes by reference, so the caller must have a real one before it calls.
 */
#include "ai/manual_routines.h"

#include "ai/acm_routines.h"
#include "world/item_air_struc.h"

namespace ai::manual {

void LookRound(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void WeldedWingMan(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void ManualBailOut(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void TopCover(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void ForceTopCover(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void LineAbreast(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void Pincer(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void MultiWave(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void DiveAndZoom(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void InsideLoop(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void LagPursuit(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void SplitManoeuvre(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void HeadOn(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void LineAstern(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void VicAttack(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void BarrelRollAttack(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void Scissors(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void MildScissors(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void Splits(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void ZoomAndDrop(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void StraightAndLevel(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void SpinOut(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void DiveForHome(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void GoHome(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void MoveAway(AirStruc& aircraft) {
  ManualHold(aircraft);
}

void AccidentalSpinOut(AirStruc& aircraft) {
  ManualHold(aircraft);
}

}  // namespace ai::manual
