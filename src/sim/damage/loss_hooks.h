#pragma once
// The calls through which the damage rules, the landing outcome and a collision lose an aircraft:
// the death switch, the explosion, a part knocked off, the diary's booking and the crew's
// bail-out. By default they lead to the
// death, hit-effect and transient code beside them; held as a table so that a test can watch
// which outcome was chosen without running the whole death and crash sequence.

#include "core/types.h"
#include "sim/damage/death_sequences.h"
#include "sim/damage/hit_effects.h"
#include "sim/transients/tick_steps.h"
#include "world/item_air_struc.h"

struct LossHooks {
  // AirStruc::SetDeathMovecode: 1 when the new movecode was set.
  SLong (*setDeathMovecode)(AirStruc& aircraft, SLong movecode) = [](AirStruc& a, SLong m) {
    return SetDeathMovecode(a, m);
  };
  // ExplodeAircraft: the aircraft blows up, credited to the hitter; allParts breaks every wing
  // and engine.
  void (*explodeAircraft)(AirStruc* aircraft, item* hitter, World* world,
                          bool allParts) = [](AirStruc* a, item* hitter, World* world, bool all) {
    ExplodeAircraft(a, hitter, world, all);
  };
  // DestroyHitPart: a part (its animation byte, -1 for none) knocked off; with no part and no
  // crash state the whole aircraft.
  void (*destroyHitPart)(AirStruc* aircraft, item* hitter, World* world,
                         SLong partByte) = [](AirStruc* a, item* hitter, World* world, SLong part) {
    DestroyHitPart(a, hitter, world, part);
  };
  // BookDiaryLoss: the squadron diary tracks the aircraft's damage, its flight model marks the
  // loss booked and the diary processes the damage (the player's aircraft crashing, which the
  // death switch leaves to its caller).
  void (*bookDiaryLoss)(AirStruc& aircraft) = [](AirStruc& a) { BookDiaryLoss(a); };
  // BailOut: the crew of the aircraft bails out (weap.Ejected once the pilot is out).
  void (*bailOut)(AirStruc& aircraft, World& world) = [](AirStruc& a, World& w) { BailOut(a, w); };
};

void SetLossHooks(const LossHooks& hooks);
const LossHooks& GetLossHooks();

namespace loss_hooks {
// The calls back to the death, hit-effect and transient code.
void ResetForTests();
}  // namespace loss_hooks
