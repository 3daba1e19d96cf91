#pragma once
// The campaign's world-damage store: the ground damage of all missions, repaired at period and
// day ends, and the damage of each campaign target measured from it for its node record.
//
// No lock: the campaign's thread.

#include <utility>
#include <vector>

#include "campaign/block_list.h"
#include "core/types.h"

class WorldDamageStore {
 public:
  // Repair steps made.
  SLong repairCount = 0;
  BlockList list;

  // One repair: rates above 7 as steps of 7 and one of the remainder (RepairSteps).
  void Repair(SLong rate, SLong rate2800);
  // Makes the stored damage of a target match a level in percent; with exact it may go down.
  // False when the target is no static item the campaign has loaded (nothing planned).
  bool SetTargetDamage(UWord target, SLong level, bool exact);
  void Clear() {
    list.Clear();
    repairCount = 0;
  }

  // The (rate, rate2800) of each step a repair makes.
  static std::vector<std::pair<SLong, SLong>> RepairSteps(SLong rate, SLong rate2800);
  // One step with rate a outside band 0x2800 and b inside.
  void RepairStep(SLong a, SLong b);
};

extern WorldDamageStore World_Damage;

// The damage points of the target's key-0 entry (level x weight over its elements), and the
// repair counters of a heavily hit production node; points / 7.5.
SLong TargetDamageTotal(WorldDamageStore& store, UWord target);
// An airfield's damage: total and total2 its own points / 7.5, part0 (band 0x3940) and part1
// (band 0x3970) its members' points / 7.5; the result (all parts + own points) / 30. Not an
// airfield: the outs 0 and the total.
SLong AirfieldDamage(WorldDamageStore& store, UWord airfield, SLong& total, SLong& part0,
                     SLong& part1, SLong& total2);
// Measures the target and hands the value to its node record; the value (0 without data or
// without a record).
SLong EvaluateTargetDamage(WorldDamageStore& store, UWord target);
// The damage points one element code and weight stand for.
inline SLong ElementPoints(UByte code, SLong weight) {
  return ((code >> 4) & 3) * weight;
}

// One target of the store: its entries (damaged items), their damaged elements, and its measure.
struct TargetDamageSummary {
  UWord target = 0;
  SLong items = 0;
  SLong elements = 0;
  SLong total = 0;
};
// Every target of the store in the order first met: the key-0 entries, then the group keys.
std::vector<TargetDamageSummary> SummariseTargets(WorldDamageStore& store);

namespace damage_repair {
void ResetForTests();
}  // namespace damage_repair
