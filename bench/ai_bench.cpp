// The air-combat step: 128 known aircraft in flights of four, of which 16, 64 or 128 fight (the
// rest fly on), each engaged on an aircraft of the other side. One tick runs the combat step of
// every combatant: its checks, a choice of manoeuvre where one is due, the manoeuvre routine and
// the model step of its executor and the gun step. The counter gives the mean time per
// combatant and tick; the budget is 5 us.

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

constexpr int kKnown = 128;
constexpr SLong kHeight = 300000;
constexpr SLong kSpeed = 1000000;

std::unique_ptr<ComplexPlaneInit> MakeType(SLong aerobaticFactor) {
  auto type = std::make_unique<ComplexPlaneInit>(0);
  type->SetDefaults();
  type->VehicleInitFields::WeightEmpty = 2000;
  type->VehicleInitFields::FuelConsumption = 100;
  type->WFields().FuelAboff = 1;
  type->WFields().Maxvel = 1500000;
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
    type->CFields().MaxVelsl[k] = 1500000;
    type->CFields().BestClimbSpeed[k] = 800000;
    type->CFields().BestClimbAng[k] = 2000;
  }
  return type;
}

class Battle {
 public:
  explicit Battle(int combatants) {
    ResetTLXValues();
    ActivateUIDTable();
    SetCurrentWorld(&world_);
    known_aircraft::Clear();
    for (int i = 0; i < kKnown; ++i) {
      // Every fourth aircraft of a medium type: the simple executor flies it.
      const ComplexPlaneInit* type = i % 4 == 3 ? medium_.get() : fighter_.get();
      auto& a = aircraft_.emplace_back(std::make_unique<AirStruc>());
      a->classtype = const_cast<ComplexPlaneInit*>(type);
      a->uniqueID.count = static_cast<UWord>(0x1300 + i);
      a->SetNationality(i % 2 == 0 ? 1 : 2);
      const SLong row = i / 16;
      const SLong column = i % 16;
      a->World = {column * 20000, kHeight + row * 1000, (i % 2) * 150000 + row * 5000};
      a->hdg = i % 2 == 0 ? ANGLES_0Deg : ANGLES(0x8000);
      a->vel_ = kSpeed;
      a->CalcVelXYZ();
      a->Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
      a->fly.pModel = new Model;
      a->fly.fuel_content = {100000000, 0, 0, 0};
      a->ai.combatskill = static_cast<UByte>((i * 37) % 256);
      a->ai.morale = 150;
      SetUIDEntry(a.get());
      known_aircraft::Add(a.get());
    }
    // Flights of four of one side: aircraft i, i + 2, i + 4, i + 6.
    for (int i = 0; i + 2 < kKnown; ++i) {
      if ((i / 2) % 4 == 3) continue;
      AirStruc& lead = *aircraft_[static_cast<size_t>(i)];
      AirStruc& next = *aircraft_[static_cast<size_t>(i + 2)];
      lead.follower = &next;
      next.leader = &lead;
      next.formation = 1;
    }
    for (int i = 0; i < combatants && i < kKnown; ++i) {
      AirStruc& a = *aircraft_[static_cast<size_t>(i)];
      AirStruc& foe = *aircraft_[static_cast<size_t>(i ^ 1)];
      a.SetMoveCode(AUTO_COMBAT);
      a.ai.unfriendly = &foe;
      foe.ai.attacker = &a;
      a.ai.manoeuvre = MANOEUVRE_SELECT;
      fighting_.push_back(&a);
    }
  }
  ~Battle() {
    for (auto& a : aircraft_) {
      ClearUIDEntry(a->UID());
      delete a->fly.pModel;
      a->fly.pModel = nullptr;
    }
    known_aircraft::Clear();
    SetCurrentWorld(nullptr);
    air_combat::ClearSessionState();
  }

  void Tick() {
    for (AirStruc* a : fighting_) air_combat::AirCombat(*a, world_);
  }
  size_t Fighting() const { return fighting_.size(); }

 private:
  std::unique_ptr<ComplexPlaneInit> fighter_ = MakeType(2);
  std::unique_ptr<ComplexPlaneInit> medium_ = MakeType(1);
  World world_;
  std::vector<std::unique_ptr<AirStruc>> aircraft_;
  std::vector<AirStruc*> fighting_;
};

void BM_AirCombatTick(benchmark::State& state) {
  Battle battle(static_cast<int>(state.range(0)));
  for (auto _ : state) battle.Tick();
  state.counters["per_combatant"] = benchmark::Counter(
      static_cast<double>(battle.Fighting()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AirCombatTick)->Arg(16)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace
