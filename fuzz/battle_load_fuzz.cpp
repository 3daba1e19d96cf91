// Battlefields through the 3D loader in a world of the sample tree's types: the input is read as
// a mission's own battlefield after the sample's common battlefield, then as the common
// battlefield before the sample's quick mission 1, each a load of its own that ends as a
// session's does. While the loader sets up an aircraft's flight model, its home base is an
// airfield or none, never the mark of a reference still waiting; after the end no aircraft keeps
// such a mark; everything the load made is freed when the world is cleared (the leak checker
// sees what is not). The sample tree and its types are made once per process.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "input/input_reset.h"
#include "sample_missions.h"
#include "sample_tree.h"
#include "sim/weapons/collisions.h"
#include "sim/load/persons3.h"
#include "sim/sim_reset.h"
#include "support/bf_world_loader.h"
#include "world/aircraft_helpers.h"
#include "world/bf_cursor.h"
#include "world/campaign_hooks.h"
#include "world/flight_hooks.h"
#include "world/global_vars.h"
#include "world/ground_marks.h"
#include "world/item_air_struc.h"
#include "world/item_anim_data.h"
#include "world/mobile_lists.h"
#include "world/plane_type_flags.h"
#include "world/quick_missions.h"
#include "world/target_damage.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"
#include "world/world_sectors.h"

namespace {

std::array<SLong, GLOBAL_VAR_COUNT - 1> g_globals;

struct SampleBattles {
  std::vector<UByte> common;
  std::vector<UByte> mission;
};

// The battlefield's stream after its title (the loader reads from BFSAVE on).
std::vector<UByte> StreamOf(const std::vector<UByte>& file) {
  const auto zero = std::find(file.begin(), file.end(), UByte{0});
  return zero == file.end() ? std::vector<UByte>{} : std::vector<UByte>(zero + 1, file.end());
}

// The sample tree written once into the process's folder, its types loaded, its common
// battlefield and quick mission 1 kept.
const SampleBattles& Sample() {
  static const SampleBattles* const sample = [] {
    fuzz::ResetCommonState();
    const std::string tree = fuzz::TempDir() + "tree";
    if (!mkdata::WriteSampleTree(tree).ok) std::abort();
    Vehicle_Manager.LoadVehicleTypes(tree);
    std::vector<mkdata::SampleFile> files;
    if (!mkdata::SampleBattlefields(files)) std::abort();
    auto* s = new SampleBattles;
    for (const mkdata::SampleFile& f : files) {
      if (f.file == FIL_COMMON_BATTLEFIELD) s->common = StreamOf(f.bytes);
      if (f.file == mkdata::FIL_SAMPLE_QUICK_MISSION1) s->mission = StreamOf(f.bytes);
    }
    if (s->common.empty() || s->mission.empty()) std::abort();
    return s;
  }();
  return *sample;
}

bool Waits(const void* p) {
  return p == Persons2::PendingRef();
}

void CheckAircraft(const MobileItem* list) {
  for (const MobileItem* m = list; m != nullptr; m = m->nextmobile) {
    const auto* ac = static_cast<const AirStruc*>(m);
    if (Waits(ac->ai.homebase) || Waits(ac->waypoint) || Waits(ac->ai.unfriendly) ||
        Waits(ac->ai.attacker)) {
      __builtin_trap();
    }
  }
}

// Everything a load touches back to its start, the types kept.
void ResetLoadState() {
  sim::ResetForTests();
  input::ResetForTests();
  mobile_lists::ResetForTests();
  world_sectors::ResetForTests();
  aircraft_helpers::ResetForTests();
  AnimPool::ResetForTests();
  Persons2::ResetForTests();
  target_damage::ResetForTests();
  ground_marks::ResetForTests();
  testsupport::ResetBattlefieldWorld(g_globals);
  // The special globals hold their own negative number until a waypoint takes them.
  for (SLong g = 13; g <= 39; ++g) g_globals[static_cast<size_t>(g)] = -g;
  CampaignHooks campaign;
  // The RAF flight's first aircraft is the player's.
  campaign.playerFlight = [] { return PlayerFlightValues{PT_Spitfire1A, 0}; };
  SetCampaignHooks(campaign);
  FlightHooks flight;
  flight.initModel = [](AirStruc& aircraft, bool) {
    if (Waits(aircraft.ai.homebase)) __builtin_trap();
  };
  SetFlightHooks(flight);
}

void LoadPair(const std::vector<UByte>& first, const std::vector<UByte>& second) {
  ResetLoadState();
  World world;
  SetCurrentWorld(&world);
  {
    Persons3 loader(&world, nullptr);
    loader.BeginLoad();
    SLong index = 0;
    for (const std::vector<UByte>* file : {&first, &second}) {
      BfCursor c(*file);
      loader.LoadBattlefieldFromMemory(&world, c, index++, 0);
      loader.FixUpFile();
    }
    loader.EndLoad();
    CheckAircraft(MobileItem::ACList);
    CheckAircraft(MobileItem::SAGList);
  }
  // The end of the session: the routes, then the world's items, then the player's ghost.
  Persons3 closing(&world, nullptr);
  closing.WriteBackAndFinish();
  ClearWorld(world);
  delete Persons2::PlayerGhostAC;
  Persons2::PlayerGhostAC = nullptr;
  Persons2::PlayerSeenAC = nullptr;
  SetCurrentWorld(nullptr);
}

}  // namespace

// The sample tree is written before the first input, outside its time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Sample();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const SampleBattles& sample = Sample();
  fuzz::ResetCommonState(fuzz::FolderListings::kKeep, fuzz::SettingsTable::kKeep);
  const std::vector<UByte> bytes(data, data + size);
  LoadPair(sample.common, bytes);
  LoadPair(bytes, sample.mission);
  ResetLoadState();
  fuzz::ReportIfVerbose();
  return 0;
}
