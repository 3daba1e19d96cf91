// The AI global's per-tick work: AITick (the visibility sweep's step, the obstacle pass once a
// sweep, the timers) and the collision sweep, over one full sweep of 640 ticks, with 250, 500
// and 1,000 aircraft on the mobile list, 128 of them known to the AI and 64 fighting, and 48
// within 500 m of the player. Each benchmark iteration is one sweep; the counters give the mean
// and the worst single tick in microseconds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "ai/decisions/art_int.h"
#include "ai/engagement/known_aircraft.h"
#include "core/settings_file.h"
#include "sim/movement/movecode.h"
#include "sim/host/world_tick.h"
#include "world/aircraft_anim.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/plane_type_flags.h"
#include "world/player_aircraft.h"
#include "world/unique_id.h"
#include "world/vehicle_types.h"
#include "world/world_sectors.h"

namespace {

constexpr int kKnown = 128;
constexpr int kFighting = 64;
constexpr int kNearPlayer = 48;
constexpr int kSweepTicks = 640;
constexpr SLong kHeight = 300000;
constexpr SLong kSpeed = 1000000;
constexpr SLong kStartClock = 3960000;

std::unique_ptr<ComplexPlaneInit> MakeFighter() {
  auto type = std::make_unique<ComplexPlaneInit>(0);
  type->SetDefaults();
  type->VehicleInitFields::WeightEmpty = 2000;
  type->WFields().Maxvel = 1500000;
  type->WFields().Minvel = 400000;
  type->WFields().Cruisevel = 1100000;
  type->PFields().AerobaticFactor = 2;
  type->PFields().AbsCeiling = 1000000;
  type->SetAllQavetFlags(PT_Spitfire1A);
  return type;
}

class Sky {
 public:
  explicit Sky(int count) {
    ResetTLXValues();
    ActivateUIDTable();
    SetCurrentWorld(&world_);
    ai::ResetAI();
    for (int i = 0; i < count; ++i) {
      auto& a = aircraft_.emplace_back(std::make_unique<AirStruc>());
      a->classtype = fighter_.get();
      a->uniqueID.count = static_cast<UWord>(0x1300 + i);
      a->SetNationality(i % 2 == 0 ? 1 : 2);
      // The first ones crowd round the player (aircraft 0); the rest spread over 30 km.
      if (i < kNearPlayer) {
        a->World = {(i % 8) * 4000, kHeight + (i / 8) * 2000, (i / 8) * 4000};
      } else {
        a->World = {(i % 32) * 100000, kHeight + (i % 7) * 5000, (i / 32) * 100000};
      }
      a->hdg = static_cast<Angles>((i * 0x1000) & 0xFFFF);
      a->vel_ = kSpeed;
      a->CalcVelXYZ();
      a->Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
      a->ai.combatskill = static_cast<UByte>((i * 37) % 256);
      a->ai.morale = 150;
      SetUIDEntry(a.get());
      if (i < kKnown) known_aircraft::Add(a.get());
    }
    for (size_t i = 0; i + 1 < aircraft_.size(); ++i)
      aircraft_[i]->nextmobile = aircraft_[i + 1].get();
    MobileItem::ACList = aircraft_.front().get();
    Persons2::PlayerGhostAC = aircraft_.front().get();
    // Pairs of the known aircraft fight one another (the player stays out).
    for (int i = 2; i < 2 + kFighting && i + 1 < count; i += 2) {
      AirStruc& a = *aircraft_[static_cast<size_t>(i)];
      AirStruc& b = *aircraft_[static_cast<size_t>(i + 1)];
      for (AirStruc* x : {&a, &b}) {
        x->SetMoveCode(AUTO_COMBAT);
        x->ai.manoeuvre = MANOEUVRE_SELECT;
      }
      a.ai.unfriendly = &b;
      b.ai.unfriendly = &a;
      a.ai.attacker = &b;
      b.ai.attacker = &a;
    }
    clock_ = kStartClock;
    ai::Art_Int.QuitPromptTime = kStartClock + 18000;
  }
  ~Sky() {
    for (auto& a : aircraft_) ClearUIDEntry(a->UID());
    MobileItem::ACList = nullptr;
    Persons2::PlayerGhostAC = nullptr;
    ai::ResetAI();
    SetCurrentWorld(nullptr);
  }

  // One tick; its duration in microseconds.
  double Tick() {
    clock_ += 4;
    World_Tick.frameClock = clock_;
    const auto start = std::chrono::steady_clock::now();
    ai::AITick();
    ai::CheckCollisions();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(end - start).count();
  }

 private:
  std::unique_ptr<ComplexPlaneInit> fighter_ = MakeFighter();
  World world_;
  std::vector<std::unique_ptr<AirStruc>> aircraft_;
  SLong clock_ = kStartClock;
};

void BM_AIObjectSweep(benchmark::State& state) {
  Sky sky(static_cast<int>(state.range(0)));
  std::vector<double> ticks;
  ticks.reserve(static_cast<size_t>(kSweepTicks) * 1024);
  for (auto _ : state) {
    for (int t = 0; t < kSweepTicks; ++t) ticks.push_back(sky.Tick());
  }
  if (ticks.empty()) return;
  double total = 0;
  for (double us : ticks) total += us;
  std::sort(ticks.begin(), ticks.end());
  state.counters["mean_tick_us"] = total / static_cast<double>(ticks.size());
  // The worst tick, and the tick that 999 in 1000 stay within (a worst tick can be the
  // machine's, not the AI's).
  state.counters["p999_tick_us"] = ticks[ticks.size() * 999 / 1000];
  state.counters["worst_tick_us"] = ticks.back();
}
BENCHMARK(BM_AIObjectSweep)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
