#pragma once
// Shared by the world tick, dispatch and movement tests: the start of a test,
// a log of the hook calls, two aircraft types (a fighter and a bomber) and aircraft made from
// them with their animation data and flight model.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/math_lib.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "input/key_state.h"
#include "sim/movement/formation_keeping.h"
#include "sim/host/frame_loop.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode_table.h"
#include "sim/host/world_tick.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/mobile_lists.h"
#include "world/player_aircraft.h"
#include "world/unique_id.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"
#include "world/world_hooks.h"
#include "world/world_sectors.h"

namespace movetest {

// The hook calls of a test, by name, in order.
inline std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
inline void Note(const std::string& name) {
  Calls().push_back(name);
}
inline int CountOf(const std::string& name) {
  return static_cast<int>(std::count(Calls().begin(), Calls().end(), name));
}
// Index of the first call of that name; -1 when none.
inline int IndexOf(const std::string& name) {
  auto it = std::find(Calls().begin(), Calls().end(), name);
  return it == Calls().end() ? -1 : static_cast<int>(it - Calls().begin());
}

// The start of a movement test. The folder's environment has put every library back to its
// start-up state; this loads the default settings values, as the program's start does, and clears
// the log of hook calls.
inline void StartMovementTest() {
  ResetTLXValues();
  Calls().clear();
}

// Speeds in 0.1 mm/s: the fighter cruises at 110 m/s, tops 150 m/s level, stalls below 40 m/s.
inline std::unique_ptr<ComplexPlaneInit> MakeType(SLong aerobaticFactor) {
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
  type->PFields().MaxRollRate = 20000;
  type->PFields().LandingSpeed = 350000;
  type->PFields().MaxRPM = 3000;
  type->PFields().MinRPM = 500;
  type->PFields().AbsCeiling = 1000000;
  for (int k = 0; k < kHeightSteps; ++k) {
    type->CFields().MaxVelsl[k] = 1500000;
    type->CFields().BestClimbSpeed[k] = 800000;
    type->CFields().BestClimbAng[k] = 2000;
  }
  type->CFields().MaxvelDive_0km = 2200000;
  type->CFields().MaxvelDive_11km = 2200000;
  type->CFields().MaxvelDive_20km = 2200000;
  return type;
}

// An aircraft of the type with a UID, its animation block and a flight model whose step
// counter starts at the UID. The tests own what they make.
class TestAircraft : public AirStruc {
 public:
  TestAircraft(const VehicleInit* type, UWord uid) {
    classtype = const_cast<VehicleInit*>(type);
    uniqueID.count = uid;
    Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
    fly.pModel = new Model;
    fly.pModel->StepCount = uid;
  }
  ~TestAircraft() {
    delete fly.pModel;
    fly.pModel = nullptr;
  }
  UByte AnimByte(int n) const { return *Anim.At(static_cast<size_t>(n)); }
  void SetAnimByte(int n, UByte v) { *Anim.At(static_cast<size_t>(n)) = v; }
};

class MovementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartMovementTest();
    fighter_ = MakeType(2);
    bomber_ = MakeType(0);
  }

  std::unique_ptr<ComplexPlaneInit> fighter_;
  std::unique_ptr<ComplexPlaneInit> bomber_;
};

// A lorry: 25 m/s at most, cruising at 10 m/s, 1 m/s² of acceleration, turning 1000 units a
// second (40 a frame).
inline std::unique_ptr<WheeledVehicleInit> MakeLorry() {
  auto type = std::make_unique<WheeledVehicleInit>(0);
  type->SetDefaults();
  type->WFields().Maxvel = 250000;
  type->WFields().Cruisevel = 100000;
  type->WFields().BestClimbVel = 150000;
  type->WFields().BestClimbPitch = 2000;
  type->WFields().MaxDiveVel = 350000;
  type->WFields().MaxAccel = 1000;
  type->WFields().TurnPercs = 1000;
  return type;
}

}  // namespace movetest
