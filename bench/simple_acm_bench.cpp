// The simple executor's step: 16, 64 or 256 aircraft of aerobatic class 1 in a fight, in pairs
// on each other (every fourth pair on a bomber, flown as the bomber attack; the bombers only
// fly straight on and are not counted), no flight model
// stepped. One tick runs the executor for every aircraft: its manoeuvre routine (the pursuits,
// the transition and the default figure in turn), the heading turn, the speed law, the move
// and the gun step. The counter gives the mean time per combatant and tick; the budget is 5 us.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ai/air_combat.h"
#include "ai/known_aircraft.h"
#include "core/settings_file.h"
#include "sim/movecode.h"
#include "world/aircraft_anim.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/unique_id.h"
#include "world/vehicle_types.h"
#include "world/world_sectors.h"

namespace {

constexpr SLong kHeight = 300000;
constexpr SLong kSpeed = 1000000;
// The fight is set up afresh after this many ticks (one pass and more), so that it stays a
// fight and does not drift apart.
constexpr int kRestartTicks = 500;

std::unique_ptr<ComplexPlaneInit> MakeType(SLong aerobaticFactor) {
  auto type = std::make_unique<ComplexPlaneInit>(0);
  type->SetDefaults();
  type->VehicleInitFields::WeightEmpty = 250000;
  type->VehicleInitFields::FuelConsumption = 100;
  type->WFields().FuelAboff = 1;
  type->WFields().Maxvel = 1300000;
  type->WFields().Minvel = 400000;
  type->WFields().Cruisevel = 1100000;
  type->WFields().BestClimbVel = 800000;
  type->WFields().BestClimbPitch = 2000;
  type->WFields().MaxDiveVel = 2200000;
  type->WFields().MaxAccel = 3000;
  type->PFields().AerobaticFactor = aerobaticFactor;
  type->PFields().MaxPitchRate = 10000;
  type->PFields().MaxRollRate = 30000;
  type->PFields().AbsCeiling = 1000000;
  for (int k = 0; k < kHeightSteps; ++k) {
    type->CFields().MaxVelsl[k] = 1300000;
    type->CFields().BestClimbSpeed[k] = 800000;
    type->CFields().BestClimbAng[k] = 2000;
  }
  return type;
}

// The manoeuvres a fighting aircraft is put into in turn when it asks for a new one.
constexpr int kManoeuvres[] = {MANOEUVRE_TURNINGFIGHT, MANOEUVRE_SNAPSHOT, MANOEUVRE_STAYONTAIL,
                               MANOEUVRE_BREAKTURN, MANOEUVRE_LAGPURSUIT};

class Fight {
 public:
  explicit Fight(int combatants) {
    ResetTLXValues();
    ActivateUIDTable();
    SetCurrentWorld(&world_);
    known_aircraft::Clear();
    for (int i = 0; i < combatants; ++i) {
      auto& a = aircraft_.emplace_back(std::make_unique<AirStruc>());
      // Every fourth pair's second aircraft is a bomber.
      a->classtype = (i % 8 == 7) ? bomber_.get() : medium_.get();
      a->uniqueID.count = static_cast<UWord>(0x1300 + i);
      a->SetNationality(i % 2 == 0 ? 1 : 2);
      a->Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
      a->fly.pModel = new Model;
      a->fly.pModel->AmbDensity = 0.0001225f;
      a->fly.fuel_content = {100000000, 0, 0, 0};
      a->ai.combatskill = static_cast<UByte>((i * 37) % 256);
      a->ai.morale = 150;
      a->ai.simpleacm = 1;
      SetUIDEntry(a.get());
      known_aircraft::Add(a.get());
    }
    Restart();
  }
  ~Fight() {
    for (auto& a : aircraft_) {
      ClearUIDEntry(a->UID());
      delete a->fly.pModel;
      a->fly.pModel = nullptr;
    }
    known_aircraft::Clear();
    SetCurrentWorld(nullptr);
    air_combat::ClearSessionState();
  }

  // Pairs 400 m apart, the first behind the second and a little off its track.
  void Restart() {
    const SLong n = static_cast<SLong>(aircraft_.size());
    for (SLong i = 0; i < n; ++i) {
      AirStruc& a = *aircraft_[static_cast<size_t>(i)];
      const SLong pair = i / 2;
      a.World = {(pair % 16) * 100000 + (i % 2) * 5000, kHeight + (pair / 16) * 20000,
                 (i % 2) * 40000};
      a.hdg = ANGLES((pair % 3) * 2000);
      a.pitch = a.roll = ANGLES_0Deg;
      a.vel_ = kSpeed;
      a.CalcVelXYZ();
      a.SetMoveCode(AUTO_COMBAT);
      AirStruc& foe = *aircraft_[static_cast<size_t>(i ^ 1)];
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
    for (auto& p : aircraft_) {
      AirStruc& a = *p;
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
  size_t Fighting() const {
    size_t n = 0;
    for (const auto& a : aircraft_) n += a->classtype == medium_.get() ? 1 : 0;
    return n;
  }

 private:
  std::unique_ptr<ComplexPlaneInit> medium_ = MakeType(1);
  std::unique_ptr<ComplexPlaneInit> bomber_ = MakeType(0);
  World world_;
  std::vector<std::unique_ptr<AirStruc>> aircraft_;
  int ticks_ = 0;
  unsigned next_ = 0;
};

void BM_SimpleAcmTick(benchmark::State& state) {
  Fight fight(static_cast<int>(state.range(0)));
  for (auto _ : state) fight.Tick();
  state.counters["per_combatant"] = benchmark::Counter(
      static_cast<double>(fight.Fighting()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SimpleAcmTick)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
