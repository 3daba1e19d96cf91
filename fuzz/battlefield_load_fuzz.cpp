// Battlefields through the 3D loader: the input is read as two files of one mission into a
// world of two plane types, whose squadron 70 has the airfield 0x2A50 (which the input may bring
// before, after or never), then the load ends. No aircraft may keep a reference that waits for
// an item (home base, route, target, attacker) after the end; everything is freed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "support/bf_world_loader.h"
#include "input/input_reset.h"
#include "sim/load/persons3.h"
#include "sim/sim_reset.h"
#include "world/bf_cursor.h"
#include "world/campaign_hooks.h"
#include "world/global_vars.h"
#include "world/item_air_struc.h"
#include "world/mobile_lists.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"
#include "world/vehicle_types.h"
#include "world/world_reset.h"
#include "world/world_sectors.h"

namespace {

constexpr SLong kSquadron = 70;
std::array<SLong, GLOBAL_VAR_COUNT - 1> g_words;

bool Squadron70(SLong squadOrType, SquadronRecord& out) {
  if (squadOrType != kSquadron) return false;
  out.number = kSquadron;
  out.aircraftType = 1;
  out.airfield = 0x2A50;
  return true;
}

void ResetAll() {
  sim::ResetForTests();
  world::ResetForTests();
  input::ResetForTests();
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  ResetAll();
  testsupport::ResetBattlefieldWorld(g_words);
  // The special globals hold their own negative number until a waypoint takes them.
  for (SLong g = 13; g <= 39; ++g) g_words[static_cast<size_t>(g)] = -g;
  for (SLong t = 0; t < 2; ++t) Vehicle_Manager.AddType(std::make_unique<ComplexPlaneInit>(t));
  CampaignHooks hooks;
  hooks.squadronRecord = &Squadron70;
  // The first aircraft of the squadron is the player's.
  hooks.playerFlight = [] { return PlayerFlightValues{kSquadron, 0}; };
  SetCampaignHooks(hooks);
  const std::vector<UByte> bytes(data, data + size);
  {
    World world;
    SetCurrentWorld(&world);
    {
      Persons3 loader(&world, nullptr);
      loader.BeginLoad();
      for (int file = 0; file < 2; ++file) {
        BfCursor c(bytes);
        loader.LoadBattlefieldFromMemory(&world, c, file, 0);
        loader.FixUpFile();
      }
      loader.EndLoad();
      CheckAircraft(MobileItem::ACList);
      CheckAircraft(MobileItem::SAGList);
    }
    Persons3 closing(&world, nullptr);
    closing.WriteBackAndFinish();
    ClearUIDTable();
    delete Persons2::PlayerGhostAC;
    Persons2::PlayerGhostAC = nullptr;
    SetCurrentWorld(nullptr);
  }
  ResetAll();
  fuzz::ReportIfVerbose();
  return 0;
}
