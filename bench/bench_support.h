#pragma once
// Shared by the air-combat benches: a fighter type of chosen weight and top speed, the world the
// fighting aircraft live in (the default settings values, the UID table, the current world and
// the AI's table of known aircraft) with the aircraft made, numbered and entered into it, and
// the counter that turns a tick's time into the time per combatant.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "ai/combat/air_combat.h"
#include "ai/engagement/known_aircraft.h"
#include "core/settings_file.h"
#include "world/aircraft_anim.h"
#include "world/flight_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/unique_id.h"
#include "world/vehicle_types.h"
#include "world/world_sectors.h"

namespace benchsupport {

// A fighter type of the aerobatic class (speeds in 0.1 mm/s): it cruises at 110 m/s, stalls
// below 40 m/s and tops maxvel level at every height.
inline std::unique_ptr<ComplexPlaneInit> MakeType(SLong aerobaticFactor, SLong weightEmpty,
                                                  SLong maxvel) {
  auto type = std::make_unique<ComplexPlaneInit>(0);
  type->SetDefaults();
  type->VehicleInitFields::WeightEmpty = weightEmpty;
  type->VehicleInitFields::FuelConsumption = 100;
  type->WFields().FuelAboff = 1;
  type->WFields().Maxvel = maxvel;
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
    type->CFields().MaxVelsl[k] = maxvel;
    type->CFields().BestClimbSpeed[k] = 800000;
    type->CFields().BestClimbAng[k] = 2000;
  }
  return type;
}

// The first UID of a bench's aircraft; aircraft n has kFirstUid + n.
constexpr UWord kFirstUid = 0x1300;

// The world of a bench: made current with the settings at their defaults, the UID table active
// and no aircraft known. It owns the aircraft made in it; on its end they leave the UID table,
// their models are freed, the known table is cleared and the combat traces' state forgotten.
class CombatWorld {
 public:
  CombatWorld() {
    ResetTLXValues();
    ActivateUIDTable();
    SetCurrentWorld(&world_);
    known_aircraft::Clear();
  }
  ~CombatWorld() {
    for (auto& a : aircraft_) {
      ClearUIDEntry(a->UID());
      GetFlightHooks().deleteModel(*a);
    }
    known_aircraft::Clear();
    SetCurrentWorld(nullptr);
    air_combat::ClearSessionState();
  }
  CombatWorld(const CombatWorld&) = delete;
  CombatWorld& operator=(const CombatWorld&) = delete;

  // Aircraft n of the type and side: its UID, its animation block and fuel in its first tank,
  // entered in the UID table and, when known, in the known aircraft (the table holds 128; the
  // rest stay out of it). Placing it is the caller's.
  AirStruc& AddAircraft(const VehicleInit* type, int n, int side, bool known = true) {
    auto& a = aircraft_.emplace_back(std::make_unique<AirStruc>());
    a->classtype = const_cast<VehicleInit*>(type);
    a->uniqueID.count = static_cast<UWord>(kFirstUid + n);
    a->SetNationality(side);
    a->Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
    a->fly.fuel_content = {100000000, 0, 0, 0};
    SetUIDEntry(a.get());
    if (known) known_aircraft::Add(a.get());
    return *a;
  }
  // The same with a model (a bare record unless the flight hooks give a real one) and a
  // fighting pilot: skills spread over the whole range by n, morale 150.
  AirStruc& AddCombatant(const VehicleInit* type, int n, int side) {
    AirStruc& a = AddAircraft(type, n, side);
    if (a.fly.pModel == nullptr) a.fly.pModel = new Model;
    a.ai.combatskill = static_cast<UByte>((n * 37) % 256);
    a.ai.morale = 150;
    return a;
  }

  World& world() { return world_; }
  size_t Count() const { return aircraft_.size(); }
  AirStruc& At(size_t n) { return *aircraft_[n]; }

 private:
  World world_;
  std::vector<std::unique_ptr<AirStruc>> aircraft_;
};

// The counter of a tick's time divided among the combatants.
inline benchmark::Counter PerCombatant(size_t combatants) {
  return benchmark::Counter(
      static_cast<double>(combatants),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace benchsupport
