// The manual executor's step: 16, 64 or 256 fighters with their built-in flight models in a
// fight, in pairs on each other (a Spitfire 400 m behind and a little off a Bf 109, both at
// 120 m/s, 5 km up). One tick runs the executor for every aircraft: the combat step's part that
// is not the executor's (a new manoeuvre from the mix when one is asked for, the intercept to
// the target), then ManualACM: its manoeuvre routine with the steering laws' requests, the
// intercept history, the model step's call and the gun step. The flight hooks have no model
// step while the tick is timed; the models are stepped after it, outside the time, so the
// aircraft fly what the routines asked for. The fight is set up afresh every 20 s with the mix
// taken on, so that every routine of the mix runs, each in a live fight.
//
// The counter per_combatant gives the mean time per combatant and tick in seconds (the budget
// is 5 us; the two clock readings of a tick fall on it too). mix_ran counts the routines of the
// mix that ran at least one tick (of mix_size); lowest_m is the lowest height in metres any
// aircraft flew at; close is the share of the combatants' ticks spent within 500 m of the
// target (the fight stays a fight).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>

#include "ai/combat/air_combat.h"
#include "bench_support.h"
#include "flight/flight_model.h"
#include "flight/test_autopilot.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "world/aircraft_helpers.h"
#include "world/builtin_types.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/vehicle_types.h"

namespace {

constexpr SLong kHeight = 500000;
constexpr SLong kSpeed = 1200000;
constexpr SLong kTick = 4;  // centiseconds
// 20 s of fight between set-ups: long enough for several manoeuvres, short enough that a dive
// from 5 km stays in the air.
constexpr int kRestartTicks = 500;
constexpr double kClose = 50000.0;  // cm
constexpr int kRaf = 1;
constexpr int kLuftwaffe = 2;

// The mix: the pursuit family and the attacks, the breaks, the figures. The other routines a
// fight hands over to (the transition, gaining speed, ...) run as they come.
constexpr UByte kMix[] = {
    MANOEUVRE_TURNINGFIGHT,   MANOEUVRE_STAYWITHPREY,
    MANOEUVRE_SNAPSHOT,       MANOEUVRE_STAYONTAIL,
    MANOEUVRE_UPANDUNDER,     MANOEUVRE_TURNTOHDGANDPITCH,
    MANOEUVRE_INTERCEPTHIGH,  MANOEUVRE_INTERCEPTLOW,
    MANOEUVRE_LAGPURSUIT,     MANOEUVRE_HEADONATTACK,
    MANOEUVRE_SLASHINGATTACK, MANOEUVRE_BREAKTURN,
    MANOEUVRE_BREAK180,       MANOEUVRE_BREAKLOW,
    MANOEUVRE_BREAKHIGH,      MANOEUVRE_BREAK90,
    MANOEUVRE_PANICTURN,      MANOEUVRE_LAZYTURN,
    MANOEUVRE_JINK,           MANOEUVRE_INSIDELOOP,
    MANOEUVRE_OUTSIDELOOP,    MANOEUVRE_IMMELMANN,
    MANOEUVRE_IMMELMANNTURN,  MANOEUVRE_ZOOMANDDROP,
    MANOEUVRE_SPLITS,         MANOEUVRE_BARRELROLLATTACK,
    MANOEUVRE_HIGBARRELROLL,  MANOEUVRE_QUICKROLL,
    MANOEUVRE_SCISSORS,       MANOEUVRE_MILDSCISSORS,
    MANOEUVRE_STALLTURN,      MANOEUVRE_CLIMBTURN,
    MANOEUVRE_DIVINGROLL,     MANOEUVRE_REVERSETURN,
    MANOEUVRE_ZOOM,           MANOEUVRE_EXTENSION,
    MANOEUVRE_SELFASBAIT,
};
constexpr size_t kMixSize = sizeof(kMix) / sizeof(kMix[0]);

// A built-in type with its type record's values.
std::unique_ptr<ComplexPlaneInit> BuiltInType(ReferenceType index) {
  auto type = std::make_unique<ComplexPlaneInit>(index);
  type->SetDefaults();
  type->InitFromBuiltIn(*BuiltInTypeRecords(index), "");
  return type;
}

class Fight {
 public:
  explicit Fight(int combatants) {
    SetFrameTime(kTick);
    for (int i = 0; i < combatants; ++i) {
      const bool raf = i % 2 == 0;
      AirStruc& a =
          world_.AddCombatant(raf ? spitfire_.get() : bf109_.get(), i, raf ? kRaf : kLuftwaffe);
      a.ai.simpleacm = 0;
      // The models' slow work falls on different ticks, as it does for the UIDs of a session.
      a.fly.pModel->StepCount = a.uniqueID.count;
    }
    Restart();
  }

  // Pairs 1 km apart abreast and in rows 200 m apart in height: the Spitfire 400 m behind the
  // Bf 109 and 50 m off its track, both on one of three headings, wings level, tanks full, the
  // models started afresh.
  void Restart() {
    for (size_t i = 0; i < world_.Count(); ++i) {
      AirStruc& a = world_.At(i);
      const SLong pair = static_cast<SLong>(i / 2);
      const SLong second = static_cast<SLong>(i % 2);
      a.World = {(pair % 16) * 100000 + second * 5000, kHeight + (pair / 16) * 20000,
                 second * 40000};
      a.hdg = ANGLES((pair % 3) * 2000);
      a.pitch = a.roll = ANGLES_0Deg;
      a.vel_ = kSpeed;
      a.CalcVelXYZ();
      for (int t = 0; t < 4; ++t) {
        a.fly.fuel_content[static_cast<size_t>(t)] = a.classtype->FuelTankCap(t) * 1000;
      }
      a.SetMoveCode(AUTO_COMBAT);
      InitModel(*a.fly.pModel, a, false);
      AirStruc& foe = world_.At(i ^ 1);
      a.ai.unfriendly = &foe;
      a.ai.attacker = &foe;
      a.ai.manoeuvre = NextFromMix();
      a.ai.ManStep = 0;
      a.manoeuvretime = 0;
      a.stores.countdown = 0;
    }
    ticks_ = 0;
  }

  // One tick; returns the time of the executor's part.
  std::chrono::nanoseconds Tick() {
    if (++ticks_ > kRestartTicks) Restart();
    const auto start = std::chrono::steady_clock::now();
    for (size_t k = 0; k < world_.Count(); ++k) {
      AirStruc& a = world_.At(k);
      // The combat step's part that is not the executor's: a new manoeuvre when one is asked
      // for (a routine that asks to choose again starts its manoeuvre afresh), and the
      // intercept to the target.
      if (a.ai.manoeuvre == MANOEUVRE_SELECT) {
        a.ai.manoeuvre = NextFromMix();
        a.ai.ManStep = 0;
      } else if (a.ai.ManStep == air_combat::kManStepChoose) {
        Manual_Pilot.ZeroControls(a);
        a.ai.ManStep = 0;
      }
      ran_[a.ai.manoeuvre] = true;  // a byte indexes the whole table
      a.CalcRangeHdgPitch(a.ai.unfriendly->World);
      air_combat::ManualACM(a);
    }
    const auto end = std::chrono::steady_clock::now();
    for (size_t k = 0; k < world_.Count(); ++k) {
      AirStruc& a = world_.At(k);
      FrameStep(a);
      lowest_ = std::min(lowest_, a.World.Y);
      const Coords3D& t = a.ai.unfriendly->World;
      const double dx = static_cast<double>(t.X) - a.World.X;
      const double dy = static_cast<double>(t.Y) - a.World.Y;
      const double dz = static_cast<double>(t.Z) - a.World.Z;
      close_ += dx * dx + dy * dy + dz * dz < kClose * kClose ? 1 : 0;
      ++steps_;
    }
    return end - start;
  }

  size_t Fighting() const { return world_.Count(); }
  // The lowest height (cm) any aircraft flew at.
  SLong Lowest() const { return lowest_; }
  // The share of the combatants' ticks spent within 500 m of the target.
  double Close() const { return steps_ > 0.0 ? close_ / steps_ : 0.0; }
  size_t MixRan() const {
    size_t n = 0;
    for (UByte m : kMix) n += ran_[m] ? 1 : 0;
    return n;
  }

 private:
  UByte NextFromMix() { return kMix[(next_++) % kMixSize]; }

  // The trial environment first: the hooks that build a type's built-in model into every
  // aircraft made, the curves the models read.
  bool installed_ = (trials::InstallTrialEnvironment(), true);
  std::unique_ptr<ComplexPlaneInit> spitfire_ = BuiltInType(PT_Spitfire1A);
  std::unique_ptr<ComplexPlaneInit> bf109_ = BuiltInType(PT_Bf109E4);
  benchsupport::CombatWorld world_;
  int ticks_ = 0;
  size_t next_ = 0;
  SLong lowest_ = kHeight;
  double close_ = 0.0;
  double steps_ = 0.0;
  std::array<bool, 256> ran_{};
};

void BM_ManualAcmTick(benchmark::State& state) {
  Fight fight(static_cast<int>(state.range(0)));
  std::chrono::duration<double> executor{};
  for (auto _ : state) {
    const std::chrono::duration<double> tick = fight.Tick();
    state.SetIterationTime(tick.count());
    executor += tick;
  }
  // The rate counters divide by the CPU time, which holds the model steps here: the time per
  // combatant comes from the executor's own time.
  const double steps =
      static_cast<double>(state.iterations()) * static_cast<double>(fight.Fighting());
  state.counters["per_combatant"] = steps > 0.0 ? executor.count() / steps : 0.0;
  state.counters["mix_ran"] = static_cast<double>(fight.MixRan());
  state.counters["mix_size"] = static_cast<double>(kMixSize);
  state.counters["close"] = fight.Close();
  state.counters["lowest_m"] = static_cast<double>(fight.Lowest()) / 100.0;
}
BENCHMARK(BM_ManualAcmTick)
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
