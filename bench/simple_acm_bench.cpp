// The simple executor's step: 16, 64 or 256 aircraft of aerobatic class 1 in a fight, in pairs
// on each other (every fourth pair on a bomber, flown as the bomber attack; the bombers only
// fly straight on and are not counted), no flight model
// stepped. One tick runs the executor for every aircraft: its manoeuvre routine (the pursuits,
// the transition and the default figure in turn), the heading turn, the speed law, the move
// and the gun step. The counter gives the mean time per combatant and tick; the budget is 5 us.

#include <benchmark/benchmark.h>

#include <memory>

#include "ai/combat/air_combat.h"
#include "bench_support.h"
#include "sim/movement/movecode.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/vehicle_types.h"

namespace {

constexpr SLong kHeight = 300000;
constexpr SLong kSpeed = 1000000;
constexpr SLong kWeight = 250000;
constexpr SLong kMaxvel = 1300000;
// The fight is set up afresh after this many ticks (one pass and more), so that it stays a
// fight and does not drift apart.
constexpr int kRestartTicks = 500;

// The manoeuvres a fighting aircraft is put into in turn when it asks for a new one.
constexpr int kManoeuvres[] = {MANOEUVRE_TURNINGFIGHT, MANOEUVRE_SNAPSHOT, MANOEUVRE_STAYONTAIL,
                               MANOEUVRE_BREAKTURN, MANOEUVRE_LAGPURSUIT};

class Fight {
 public:
  explicit Fight(int combatants) {
    for (int i = 0; i < combatants; ++i) {
      // Every fourth pair's second aircraft is a bomber.
      const ComplexPlaneInit* type = (i % 8 == 7) ? bomber_.get() : medium_.get();
      AirStruc& a = world_.AddCombatant(type, i, i % 2 == 0 ? 1 : 2);
      a.fly.pModel->AmbDensity = 0.0001225f;
      a.ai.simpleacm = 1;
    }
    Restart();
  }

  // Pairs 400 m apart, the first behind the second and a little off its track.
  void Restart() {
    const SLong n = static_cast<SLong>(world_.Count());
    for (SLong i = 0; i < n; ++i) {
      AirStruc& a = world_.At(static_cast<size_t>(i));
      const SLong pair = i / 2;
      a.World = {(pair % 16) * 100000 + (i % 2) * 5000, kHeight + (pair / 16) * 20000,
                 (i % 2) * 40000};
      a.hdg = ANGLES((pair % 3) * 2000);
      a.pitch = a.roll = ANGLES_0Deg;
      a.vel_ = kSpeed;
      a.CalcVelXYZ();
      a.SetMoveCode(AUTO_COMBAT);
      AirStruc& foe = world_.At(static_cast<size_t>(i ^ 1));
      a.ai.unfriendly = &foe;
      a.ai.attacker = &foe;
      a.ai.manoeuvre = static_cast<UByte>(kManoeuvres[i % 5]);
      a.ai.ManStep = 0;
      a.stores.countdown = 0;
    }
    ticks_ = 0;
  }

  void Tick() {
    if (++ticks_ > kRestartTicks) Restart();
    for (size_t k = 0; k < world_.Count(); ++k) {
      AirStruc& a = world_.At(k);
      if (a.classtype == bomber_.get()) {
        // The bombers fly straight on (the manual executor would fly them).
        a.World.Z += static_cast<SLong>(SQuad{a.vel_z} * 4 / 10000);
        continue;
      }
      // The combat step's part that is not the executor's: a new manoeuvre when one is asked
      // for, and the intercept to the target.
      if (a.ai.manoeuvre == MANOEUVRE_SELECT) {
        a.ai.manoeuvre = static_cast<UByte>(kManoeuvres[(next_++) % 5]);
        a.ai.ManStep = 0;
      }
      a.CalcRangeHdgPitch(a.ai.unfriendly->World);
      air_combat::SimpleACM(a);
    }
  }
  size_t Fighting() {
    size_t n = 0;
    for (size_t k = 0; k < world_.Count(); ++k) {
      n += world_.At(k).classtype == medium_.get() ? 1 : 0;
    }
    return n;
  }

 private:
  std::unique_ptr<ComplexPlaneInit> medium_ = benchsupport::MakeType(1, kWeight, kMaxvel);
  std::unique_ptr<ComplexPlaneInit> bomber_ = benchsupport::MakeType(0, kWeight, kMaxvel);
  benchsupport::CombatWorld world_;
  int ticks_ = 0;
  unsigned next_ = 0;
};

void BM_SimpleAcmTick(benchmark::State& state) {
  Fight fight(static_cast<int>(state.range(0)));
  for (auto _ : state) fight.Tick();
  state.counters["per_combatant"] = benchsupport::PerCombatant(fight.Fighting());
}
BENCHMARK(BM_SimpleAcmTick)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
