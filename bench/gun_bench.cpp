// The gun step: 128 known aircraft in flights of four, all fighters in combat within 8 km of the
// player's aircraft; 16, 64 or 128 of them run AutoShoot each tick. The Luftwaffe flights fly
// 300 m behind the RAF ones, each flight on the leader of the flight ahead (one flight on the
// player), so they pass the ahead and range tests and the leaders fire; the RAF aircraft have
// their targets behind them. Both crowd limits are high, so every call walks every group near
// the player and counts the attackers without breaking any off. The re-fire countdown is cleared
// before each call so every burst is chosen anew (without a 3D engine no launcher answers). The
// counter gives the mean time per shooter; the budget is 5 us.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ai/guns/gun_step.h"
#include "bench_support.h"
#include "core/tlx_values.h"
#include "sim/movement/movecode.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/persons2.h"
#include "world/vehicle_types.h"

namespace {

constexpr int kKnown = 128;
constexpr int kFlight = 4;
constexpr SLong kHeight = 300000;
constexpr SLong kSpeed = 1000000;
constexpr int kRaf = 1;
constexpr int kLuftwaffe = 2;

std::unique_ptr<ComplexPlaneInit> MakeFighter() {
  auto type = std::make_unique<ComplexPlaneInit>(0);
  type->SetDefaults();
  type->VehicleInitFields::WeightEmpty = 2000;
  type->WFields().Maxvel = 1500000;
  type->WFields().Minvel = 400000;
  type->PFields().AerobaticFactor = 2;
  type->PFields().MuzzleVelocity = 7750000;
  type->PFields().NoGuns = 4;
  return type;
}

class Shooters {
 public:
  explicit Shooters(int shooters) {
    TLX_Values.Max_Number_AI_Targeting_Player = kKnown;
    TLX_Values.Max_Number_AI_Targeting_AI = kKnown;
    // Flight f: the RAF flight k = f / 2 at row k (f even), the Luftwaffe flight 300 m behind
    // it (f odd); the members 20 m apart abreast.
    for (int i = 0; i < kKnown; ++i) {
      const int f = i / kFlight;
      const int m = i % kFlight;
      const bool raf = f % 2 == 0;
      AirStruc& a = world_.AddAircraft(fighter_.get(), i, raf ? kRaf : kLuftwaffe);
      const SLong row = f / 2;
      a.World = {row * 25000 + m * 2000, kHeight + row * 500, raf ? 30000 : 0};
      a.vel_ = kSpeed;
      a.CalcVelXYZ();
      a.fly.use_this_tank = {1, 0, 0, 0};
      a.ai.combatskill = static_cast<UByte>((i * 37) % 250);
      a.SetMoveCode(AUTO_COMBAT);
      a.ai.manoeuvre = MANOEUVRE_TURNINGFIGHT;
      if (m != 0) {
        AirStruc& lead = world_.At(static_cast<size_t>(i - m));
        AirStruc& previous = world_.At(static_cast<size_t>(i - 1));
        previous.follower = &a;
        a.leader = &lead;
        a.formation = 1;
      }
    }
    // The player flies the first RAF aircraft.
    Persons2::PlayerGhostAC = &world_.At(0);
    Persons2::PlayerSeenAC = &world_.At(0);
    // Each flight on the leader of the paired flight: the Luftwaffe on the one ahead, the RAF
    // on the one behind. The Luftwaffe shoot first.
    for (int i = 0; i < kKnown; ++i) {
      AirStruc& a = world_.At(static_cast<size_t>(i));
      a.ai.unfriendly = &world_.At(static_cast<size_t>((i ^ kFlight) - i % kFlight));
    }
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < kKnown && static_cast<int>(shooters_.size()) < shooters; ++i) {
        const bool raf = (i / kFlight) % 2 == 0;
        if (raf == (pass == 0)) continue;
        shooters_.push_back(&world_.At(static_cast<size_t>(i)));
      }
    }
  }
  ~Shooters() {
    Persons2::PlayerGhostAC = nullptr;
    Persons2::PlayerSeenAC = nullptr;
  }

  void Tick() {
    for (AirStruc* a : shooters_) {
      a->stores.countdown = 0;
      ai::AutoShoot(*a, 1);
    }
  }
  size_t Count() const { return shooters_.size(); }
  // How many of the shooters fired in the last tick (the countdown set).
  size_t Fired() const {
    size_t n = 0;
    for (const AirStruc* a : shooters_) n += a->stores.countdown > 0 ? 1 : 0;
    return n;
  }

 private:
  std::unique_ptr<ComplexPlaneInit> fighter_ = MakeFighter();
  benchsupport::CombatWorld world_;
  std::vector<AirStruc*> shooters_;
};

void BM_AutoShoot(benchmark::State& state) {
  Shooters shooters(static_cast<int>(state.range(0)));
  for (auto _ : state) shooters.Tick();
  state.counters["per_shooter"] = benchsupport::PerCombatant(shooters.Count());
  state.counters["fired"] = static_cast<double>(shooters.Fired());
}
BENCHMARK(BM_AutoShoot)->Arg(16)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace
