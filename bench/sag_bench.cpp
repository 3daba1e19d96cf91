// Grouped aircraft in the world tick: 128 SAGs flying unexpanded (one move each and a layout now
// and then), 256 expanded aircraft following their 32 SAGs, and one expansion with its
// collapse. The release figures go beside the world tick's budget.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench_support.h"
#include "campaign/campaign_hooks_install.h"
#include "campaign/sag_expand.h"
#include "campaign/sag_group.h"
#include "campaign/sag_layout.h"
#include "sim/host/world_tick.h"
#include "sim/load/persons3.h"
#include "sim/movement/movecode.h"
#include "world/campaign_hooks.h"
#include "world/mobile_lists.h"
#include "world/persons2.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"
#include "world/waypoint.h"
#include "world/world_sectors.h"

namespace {

constexpr SLong kHeight = 400000;

// A route of waypoints 50 km apart heading north from (x, z), kept in the world's routes as the
// loader keeps a route it reads, so that the world's end frees it. Null when no UID is free.
WayPoint* MakeRoute(World& world, SLong x, SLong z) {
  constexpr int kPoints = 8;
  constexpr SLong kLeg = 5000000;
  WayPoint* first = nullptr;
  WayPoint* previous = nullptr;
  for (int n = 1; n <= kPoints; ++n) {
    auto* wp = new WayPoint;
    if (!AssignNewUID(*wp, WayPointBAND)) {
      delete wp;
      break;
    }
    wp->World = {x, kHeight, z + n * kLeg};
    wp->wprange = 100000;
    wp->prevwp = previous;
    if (previous != nullptr) previous->nextwp = wp;
    if (first == nullptr) first = wp;
    previous = wp;
  }
  if (first != nullptr) world.NoteRoute(first->UID());
  return first;
}

// A world of SAGs of eight fighters each, spread 20 km apart around the player, each on its own
// route, with a spare pool for every aircraft they stand for.
class SagTickWorld {
 public:
  SagTickWorld(int sags, bool expand) {
    ResetUIDBands();
    ActivateUIDTable();
    mobile_lists::ResetForTests();
    world_tick::ResetForTests();
    Persons3::ResetForTests();
    sag::ResetGroupsForTests();
    Vehicle_Manager.ResetForTests();
    Vehicle_Manager.AddType(benchsupport::MakeType(2, 2000, 1500000));
    CampaignHooks hooks;
    campaign::FillCampaignHooks(hooks);
    SetCampaignHooks(hooks);
    SetCurrentWorld(&world_);
    loader_ = std::make_unique<Persons3>(&world_, nullptr);
    ghost_.World = {0, kHeight, 0};
    Persons2::PlayerGhostAC = &ghost_;
    for (int n = 0; n < sags; ++n) {
      auto* g = new AirStruc;
      if (!AssignNewUID(*g, SagBAND)) {
        delete g;
        break;
      }
      g->classtype = Vehicle_Manager.TypeAt(0);
      // Expanded SAGs stand near the player, the others spread far and wide.
      const SLong spread = expand ? 50000 : 2000000;
      g->World = {(n % 16 - 8) * spread, kHeight, (n / 16 - 4) * spread};
      g->vel_ = 1000000;
      g->CalcVelXYZ();
      g->SetNationality(2);
      g->SetMoveCode(AUTO_FOLLOWWP);
      g->waypoint = MakeRoute(world_, g->World.X, g->World.Z);
      sag::SetSAGSize(*g, 1, 8);
      AddToMobileLists(*g);
      world_.AddToSector(g);
      groups_.push_back(g);
    }
    Persons3::SagExpansionCounter& c = Persons3::sagexpcounts.at(0);
    c.numspares = 0;
    for (int s = 0; s < 8 * sags; ++s) {
      const UniqueID uid = loader_->MakeSpareAircraft(0);
      if (uid == 0) break;
      if (s == 0) c.firstuid = uid;
      ++c.numspares;
      world_.AddToSector(ItemFromUID(uid));
    }
    if (expand) {
      for (AirStruc* g : groups_) sag::ExpandSAG(*g);
    }
  }
  ~SagTickWorld() {
    loader_.reset();
    Persons3 closing(&world_, nullptr);
    closing.WriteBackAndFinish();
    ClearUIDTable();
    Persons2::PlayerGhostAC = nullptr;
    mobile_lists::ResetForTests();
    SetCampaignHooks(CampaignHooks{});
    SetCurrentWorld(nullptr);
    Persons3::ResetForTests();
    sag::ResetGroupsForTests();
  }
  SagTickWorld(const SagTickWorld&) = delete;
  SagTickWorld& operator=(const SagTickWorld&) = delete;

  void Tick() {
    MoveFrame(clock_, &world_);
    clock_ += 4;
  }
  AirStruc& First() { return *groups_.front(); }
  AirStruc& Ghost() { return ghost_; }

 private:
  World world_;
  std::unique_ptr<Persons3> loader_;
  AirStruc ghost_;
  std::vector<AirStruc*> groups_;
  SLong clock_ = 3960000;
};

void BM_TickUnexpandedSags(benchmark::State& state) {
  SagTickWorld w(static_cast<int>(state.range(0)), false);
  for (auto _ : state) w.Tick();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TickUnexpandedSags)->Arg(128);

void BM_TickExpandedAircraft(benchmark::State& state) {
  // 32 SAGs of eight: 256 aircraft.
  SagTickWorld w(32, true);
  state.counters["expanded"] = static_cast<double>(Persons3::SagExpansionCounter::totalexpanded);
  for (auto _ : state) w.Tick();
}
BENCHMARK(BM_TickExpandedAircraft);

void BM_ExpandAndCollapse(benchmark::State& state) {
  SagTickWorld w(1, false);
  AirStruc& g = w.First();
  for (auto _ : state) {
    w.Ghost().World = {g.World.X, kHeight, g.World.Z + 100000};
    sag::ExpandSAG(g);
    w.Ghost().World = {g.World.X, kHeight, g.World.Z + 3000000};
    sag::CheckSAGCollapse(g);
  }
  state.counters["left expanded"] =
      static_cast<double>(Persons3::SagExpansionCounter::totalexpanded);
}
BENCHMARK(BM_ExpandAndCollapse);

}  // namespace
