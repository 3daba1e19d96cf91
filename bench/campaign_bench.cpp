// The planner's unit searches over the sample tables, the repair of a full route whose
// special waypoints hang on one another, and a package's reschedule among packages in use.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "campaign/battle_globals.h"
#include "campaign/node_data.h"
#include "campaign/package_build.h"
#include "campaign/package_timing.h"
#include "campaign/packages.h"
#include "campaign/persons4.h"
#include "campaign/routes.h"
#include "campaign/unit_search.h"
#include "sample_tables.h"
#include "support/temp_folder.h"
#include "world/expr.h"
#include "world/global_vars.h"
#include "world/info_records.h"
#include "world/item.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"
#include "world/world_sectors.h"

namespace {

constexpr UWord kTarget = 0x3001;

// The sample tables with the airfields spread over the map and every unit free.
void SetUpUnits() {
  static testsupport::TempFolder types{"zv_campaign_bench"};
  static bool done = false;
  if (done) return;
  done = true;
  Vehicle_Manager.BuildDefaultVehicleTypes(types.path());
  mkdata::FillSampleTables(Node_Data);
  SLong k = 0;
  for (ItemInfoRecord& r : Node_Data.items) {
    r.x = (k * 7919 % 400) * 100000;
    r.z = (k * 104729 % 300) * 100000;
    ++k;
  }
}

void BM_FindNearestGruppen(benchmark::State& state) {
  SetUpUnits();
  const auto strength = static_cast<SLong>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        NodeDataSearch::FindNearestGruppen(kTarget, WADER_BY_TYPE, strength, 0xF430));
  }
}
BENCHMARK(BM_FindNearestGruppen)->Arg(5)->Arg(20)->Arg(60)->Arg(100);

void BM_FindNearestSquadron(benchmark::State& state) {
  SetUpUnits();
  const auto strength = static_cast<SLong>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(NodeDataSearch::FindNearestSquadron(kTarget, strength, 0x7, 0));
  }
}
// One squadron, a wing of three squadrons.
BENCHMARK(BM_FindNearestSquadron)->Arg(12)->Arg(-3);

void BM_FindUnitForPackage(benchmark::State& state) {
  SetUpUnits();
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindUnitForPackage(12, kTarget, kTarget, 100, 0x2000, 0));
  }
}
BENCHMARK(BM_FindUnitForPackage);

// A route of 180 waypoints: the ten special ones first in the chain, each placed on the next
// special kind's global, so that every pass resolves only one of them.
void BM_FixRecursiveWaypoints(benchmark::State& state) {
  InitGlobalVarTable();
  ActivateUIDTable();
  std::vector<std::unique_ptr<InfoWaypoint>> route;
  for (int i = 0; i < PACKAGE_MAX_WAYPOINTS; ++i) {
    auto w = std::make_unique<InfoWaypoint>(0);
    w->uniqueID.count = static_cast<UWord>(0x2000 + i);
    const SLong kind = -13 - i;
    if (i < 10) {
      w->uid.SetValue(kind);
      if (i < 9) {
        w->position.MakeGlobRefPosition(static_cast<ULong>(-(kind - 1)), 1000);
      } else {
        w->position.MakeXyzPosition(1000);
      }
    } else {
      w->uid.SetValue(0x2000 + i);
      w->position.MakeXyzPosition(2000);
    }
    w->previous = i == 0 ? 0 : 0x2000 + i - 1;
    w->next = i + 1 < PACKAGE_MAX_WAYPOINTS ? 0x2000 + i + 1 : 0;
    SetUIDEntry(w.get());
    route.push_back(std::move(w));
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(FixRecursiveWaypoints(0x2000));
  }
  for (auto& w : route) ClearUIDEntry(w->uniqueID.count);
}
BENCHMARK(BM_FixRecursiveWaypoints);

// One raid rescheduled while n other packages of 30 squads each fill the slots of its
// airfield: the take-off slot search scans every squad of every package per 5-second step.
void BM_Reschedule(benchmark::State& state) {
  SetUpUnits();
  ResetUIDBands();
  InitGlobalVarTable();
  ActivateUIDTable();
  // The route's waypoints and the squad's leader go back to the heap through the UID table.
  ItemDeleterHooks deleter = GetItemDeleterHooks();
  deleter.deleteInfoRecord = &persons4::DeleteInfoRecord;
  SetItemDeleterHooks(deleter);
  static HeadingPitchItem target;
  target.uniqueID.count = kTarget;
  target.World = Coords3D{0, 0, 0};
  SetUIDEntry(&target);
  static HeadingPitchItem field;
  Squadron& unit = *Node_Data[181];
  unit.notArrived = 0;
  unit.serviceable = 30;
  field.uniqueID.count = unit.airfield;
  field.World = Coords3D{5000000, 0, 0};
  SetUIDEntry(&field);

  Campaign_Packages.ClearAll();
  const auto others = static_cast<int>(state.range(0));
  for (int n = 1; n <= others; ++n) {
    Package& p = Campaign_Packages.pack[static_cast<std::size_t>(n)];
    p.status = 8;
    p.duty = 12;
    for (int k = 0; k < 30; ++k) {
      PackageSquad* e = p.squads.Add(1);
      e->squadNum = 181;
      e->takeOffTime = 11 * 3600 + (n * 30 + k) * 5;
    }
  }
  Package& p = Campaign_Packages.pack[0];
  p.duty = 12;
  p.status = 8;
  p.targets[0].Set(kTarget);
  p.dogleg = kTarget;
  p.route = p.BuildStandardRoute(PACKAGE_DEFAULT_ALTITUDE);
  p.AddSquad(30, 12, 0, 181);
  p.takeOff = unit.airfield;
  if (p.route == 0 || p.squads.Empty()) {
    state.SkipWithError(p.route == 0 ? "no route" : "no squad");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(p.Reschedule(0, 0, true));
  }
  for (int n = 0; n <= others; ++n)
    Campaign_Packages.pack[static_cast<std::size_t>(n)].squads.Free();
  ClearUIDEntry(target.uniqueID.count);
  ClearUIDEntry(field.uniqueID.count);
  ClearUIDTable();
}
BENCHMARK(BM_Reschedule)->Arg(0)->Arg(100)->Arg(400);

}  // namespace
