// One world tick with 100, 500 and 1,000 aircraft in flights of four on their routes: the
// flight leaders steer for their waypoints and the others keep formation on them, through the
// movement primitives alone (the flight model and the AI are not part of this step). Budget:
// 1,000 aircraft under 0.5 ms on one core, the cost linear in the count.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/math_lib.h"
#include "route_flying.h"
#include "sim/movement/formation_keeping.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_table.h"
#include "sim/movement/movement_primitives.h"
#include "sim/host/world_tick.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/mobile_lists.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"
#include "world/world_sectors.h"

namespace {

constexpr int kFlightSize = 4;
constexpr int kRoutePoints = 4;
constexpr SLong kRouteSide = 3000000;  // 30 km squares
constexpr SLong kHeight = 400000;

using benchsupport::FlyRoute;

std::unique_ptr<ComplexPlaneInit> MakeFighter() {
  auto type = std::make_unique<ComplexPlaneInit>(0);
  type->SetDefaults();
  type->VehicleInitFields::WeightEmpty = 2000;
  type->VehicleInitFields::FuelConsumption = 1;
  type->WFields().FuelAboff = 1;
  type->WFields().Maxvel = 1500000;
  type->WFields().Minvel = 400000;
  type->WFields().Cruisevel = 1100000;
  type->WFields().BestClimbVel = 800000;
  type->WFields().BestClimbPitch = 2000;
  type->WFields().MaxAccel = 3000;
  type->PFields().AerobaticFactor = 2;
  type->PFields().MaxPitchRate = 10000;
  type->PFields().MaxRollRate = 20000;
  type->PFields().LandingSpeed = 350000;
  type->PFields().MaxRPM = 3000;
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

// The world of the benchmark: flights spread over the map, each on its own square route.
class Formations {
 public:
  explicit Formations(int count) : type_(MakeFighter()) {
    movecode_table::ResetForTests();
    mobile_lists::ResetForTests();
    world_tick::ResetForTests();
    SetMoveCodeHandler(AUTO_FOLLOWWP, FlyRoute);
    SetCurrentWorld(&world_);
    const int flights = (count + kFlightSize - 1) / kFlightSize;
    for (int f = 0; f < flights; ++f) {
      // A grid of flights 20 km apart, each on a square route from where it starts.
      const SLong x = (f % 32) * 2000000;
      const SLong z = (f / 32) * 2000000;
      WayPoint* route[kRoutePoints];
      const SLong corners[kRoutePoints][2] = {
          {0, kRouteSide}, {kRouteSide, kRouteSide}, {kRouteSide, 0}, {0, 0}};
      for (int p = 0; p < kRoutePoints; ++p) {
        auto& wp = waypoints_.emplace_back(std::make_unique<WayPoint>());
        wp->World = {x + corners[p][0], kHeight, z + corners[p][1]};
        wp->wpspeed = 1100000;
        route[p] = wp.get();
      }
      for (int p = 0; p < kRoutePoints; ++p) route[p]->nextwp = route[(p + 1) % kRoutePoints];
      AirStruc* leader = nullptr;
      for (int m = 0; m < kFlightSize && static_cast<int>(aircraft_.size()) < count; ++m) {
        auto& a = aircraft_.emplace_back(std::make_unique<AirStruc>());
        a->classtype = type_.get();
        a->uniqueID.count = static_cast<UWord>(0x1300 + aircraft_.size());
        a->Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
        a->fly.pModel = new Model;
        a->fly.pModel->StepCount = a->uniqueID.count;
        a->fly.fuel_content = {300000, 0, 0, 0};
        a->fly.use_this_tank = {1, 0, 0, 0};
        a->waypoint = route[0];
        a->World = {x - 5000 * m, kHeight, z - 5000 * m};
        a->vel_ = 1000000;
        a->CalcVelXYZ();
        a->SetMoveCode(AUTO_FOLLOWWP);
        if (leader != nullptr) {
          a->leader = leader;
          a->fly.leadflight = leader;
          a->formation = static_cast<UByte>(m << 4);
        }
        leader = leader != nullptr ? leader : a.get();
        world_.AddToSector(a.get());
        a->nextmobile = MobileItem::ACList;
        MobileItem::ACList = a.get();
      }
    }
    // Let the flights form up before the measured ticks.
    for (int t = 0; t < 2000; ++t) Tick();
  }
  ~Formations() {
    mobile_lists::ResetForTests();
    movecode_table::ResetForTests();
    SetCurrentWorld(nullptr);
  }

  void Tick() {
    MoveFrame(clock_, &world_);
    clock_ += 4;
  }

  // Followers locked in their slots, for the report.
  int Locked() const {
    int n = 0;
    for (const auto& a : aircraft_) {
      if (a->leader != nullptr && (a->formationword & FORMATION_REACHED_BITS) == FORMATION_LOCKED) {
        ++n;
      }
    }
    return n;
  }

 private:
  std::unique_ptr<ComplexPlaneInit> type_;
  World world_;
  std::vector<std::unique_ptr<WayPoint>> waypoints_;
  std::vector<std::unique_ptr<AirStruc>> aircraft_;
  SLong clock_ = 3960000;
};

void BM_WorldTickFormations(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Formations formations(count);
  for (auto _ : state) formations.Tick();
  state.SetComplexityN(count);
  state.counters["aircraft"] = count;
  state.counters["locked"] = formations.Locked();
  state.counters["per_aircraft_ns"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_WorldTickFormations)
    ->Arg(100)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace
