// Battlefield levels through a loader that makes world records (tests/support): the input is
// loaded as two files into one world, each followed by the walk of its forward references, then
// the load ends. The fix-up tree must stay consistent, no field may be left pending after the
// end, and everything made is freed (routes through FreeRoutes) without a double free.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/math_lib.h"
#include "error_files_off.h"
#include "fuzz_support.h"
#include "support/bf_world_loader.h"
#include "world/bf_cursor.h"
#include "world/global_vars.h"
#include "world/world_hooks.h"

namespace {

std::array<SLong, GLOBAL_VAR_COUNT - 1> g_words;
// An airfield with two runway start markers, for take-off and landing waypoints.
HeadingPitchItem g_fixed[3];

void ResetWorld() {
  testsupport::ResetBattlefieldWorld(g_words);
  // The special globals hold their own negative number until a waypoint takes them.
  for (SLong g = 13; g <= 39; ++g) g_words[static_cast<size_t>(g)] = -g;
  g_words[GLOBAL_ROUTE_START] = 0;
  const UWord uids[] = {0x3970, 14976, 14977};
  for (int i = 0; i < 3; ++i) {
    g_fixed[i] = HeadingPitchItem{};
    g_fixed[i].uniqueID.count = uids[i];
    g_fixed[i].World = Coords3D{100000 * i, 0, 50000};
    g_fixed[i].SGT = i == 0 ? 0 : 0x3970;
    SetUIDEntry(&g_fixed[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  fuzz::ErrorFilesOff();
  ResetWorld();
  const std::vector<UByte> bytes(data, data + size);
  {
    World world;
    testsupport::WorldLoader loader(&world);
    for (int file = 0; file < 2; ++file) {
      BfCursor c(bytes);
      loader.LoadBattlefieldFromMemory(&world, c, file, 0);
      if (c.Offset() > size) __builtin_trap();
      loader.FixUpFile();
      if (loader.FixUps() != nullptr && !loader.FixUps()->CheckConsistency()) __builtin_trap();
    }
    loader.EndLoad();
    if (loader.FixUps() != nullptr && !loader.FixUps()->Empty()) __builtin_trap();
    for (const item* it : loader.Made()) {
      if (it->Status.size >= MOBILESIZE &&
          static_cast<const MobileItem*>(it)->waypoint == Persons2::PendingRef()) {
        __builtin_trap();
      }
    }
    for (const WayPoint* wp : loader.Waypoints()) {
      if (wp->target == Persons2::PendingRef()) __builtin_trap();
    }
    loader.Release();
  }
  for (const auto& it : g_fixed) ClearUIDEntry(it.uniqueID.count);
  fuzz::ReportIfVerbose();
  return 0;
}
