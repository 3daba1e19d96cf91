// The air-combat step: 128 known aircraft in flights of four, of which 16, 64 or 128 fight (the
// rest fly on), each engaged on an aircraft of the other side. One tick runs the combat step of
// every combatant: its checks, a choice of manoeuvre where one is due, the manoeuvre routine and
// the model step of its executor and the gun step. The counter gives the mean time per
// combatant and tick; the budget is 5 us.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ai/combat/air_combat.h"
#include "bench_support.h"
#include "sim/movement/movecode.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/vehicle_types.h"

namespace {

constexpr int kKnown = 128;
constexpr SLong kHeight = 300000;
constexpr SLong kSpeed = 1000000;
constexpr SLong kWeight = 2000;
constexpr SLong kMaxvel = 1500000;

class Battle {
 public:
  explicit Battle(int combatants) {
    for (int i = 0; i < kKnown; ++i) {
      // Every fourth aircraft of a medium type: the simple executor flies it.
      const ComplexPlaneInit* type = i % 4 == 3 ? medium_.get() : fighter_.get();
      AirStruc& a = world_.AddCombatant(type, i, i % 2 == 0 ? 1 : 2);
      const SLong row = i / 16;
      const SLong column = i % 16;
      a.World = {column * 20000, kHeight + row * 1000, (i % 2) * 150000 + row * 5000};
      a.hdg = i % 2 == 0 ? ANGLES_0Deg : ANGLES(0x8000);
      a.vel_ = kSpeed;
      a.CalcVelXYZ();
    }
    // Flights of four of one side: aircraft i, i + 2, i + 4, i + 6.
    for (int i = 0; i + 2 < kKnown; ++i) {
      if ((i / 2) % 4 == 3) continue;
      AirStruc& lead = world_.At(static_cast<size_t>(i));
      AirStruc& next = world_.At(static_cast<size_t>(i + 2));
      lead.follower = &next;
      next.leader = &lead;
      next.formation = 1;
    }
    for (int i = 0; i < combatants && i < kKnown; ++i) {
      AirStruc& a = world_.At(static_cast<size_t>(i));
      AirStruc& foe = world_.At(static_cast<size_t>(i ^ 1));
      a.SetMoveCode(AUTO_COMBAT);
      a.ai.unfriendly = &foe;
      foe.ai.attacker = &a;
      a.ai.manoeuvre = MANOEUVRE_SELECT;
      fighting_.push_back(&a);
    }
  }

  void Tick() {
    for (AirStruc* a : fighting_) air_combat::AirCombat(*a, world_.world());
  }
  size_t Fighting() const { return fighting_.size(); }

 private:
  std::unique_ptr<ComplexPlaneInit> fighter_ = benchsupport::MakeType(2, kWeight, kMaxvel);
  std::unique_ptr<ComplexPlaneInit> medium_ = benchsupport::MakeType(1, kWeight, kMaxvel);
  benchsupport::CombatWorld world_;
  std::vector<AirStruc*> fighting_;
};

void BM_AirCombatTick(benchmark::State& state) {
  Battle battle(static_cast<int>(state.range(0)));
  for (auto _ : state) battle.Tick();
  state.counters["per_combatant"] = benchsupport::PerCombatant(battle.Fighting());
}
BENCHMARK(BM_AirCombatTick)->Arg(16)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace
