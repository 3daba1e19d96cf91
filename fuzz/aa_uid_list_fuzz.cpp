// The anti-aircraft live ring as a replay or another machine sends it: the input is a claimed
// value count (16 bits, little-endian) and then the array's 16-bit values. In a small world of
// guns (one launcher, two launchers, an aircraft's gunner), an item that is no gun and two
// aircraft, the lists are reset as the replay code resets them and the array is read. A refused
// array must leave the lists as the reset left them; an accepted one must put every gun in
// exactly one list, survive a few visits of the live ring, and write out an array that reads
// back into the same guns. Reading the same array again must refuse any gun it placed.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "ai/aa/aa_live_list.h"
#include "ai/ai_reset.h"
#include "fuzz_support.h"
#include "sim/sim_reset.h"
#include "support/aa_gun_items.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/shape_header.h"
#include "world/unique_id.h"
#include "world/vehicle_types.h"
#include "world/world_hooks.h"
#include "world/world_reset.h"
#include "world/world_sectors.h"

namespace {

constexpr size_t kMaxValues = 160;
constexpr int kVisits = 24;

using aatest::Aircraft;
using aatest::Gun;
using aatest::kGunShapeBase;

// The slots of the live ring and the members of the sleep ring, as a comparable picture.
struct Picture {
  std::vector<item*> live;
  std::vector<item*> sleep;
  SLong slot = 0;
  bool operator==(const Picture&) const = default;
};
std::vector<item*> Slots(const ItemBlockList& ring) {
  std::vector<item*> out;
  if (ring.current == nullptr) return out;
  const ItemBlock* b = ring.current;
  do {
    out.insert(out.end(), b->slots.begin(), b->slots.end());
    b = b->next;
  } while (b != ring.current);
  return out;
}
Picture Take(const LiveList& list) {
  return Picture{Slots(list.live), Slots(list.sleep.list), list.live.slot};
}

std::set<item*> LiveGuns(const LiveList& list) {
  std::set<item*> out;
  for (SLong n = 0; list.live.ItemAt(n) != nullptr; ++n) {
    if (!out.insert(list.live.ItemAt(n)).second) __builtin_trap();  // a gun in two slots
  }
  return out;
}

std::vector<UWord> WriteAll(const LiveList& list) {
  UWord probe[40];
  SLong total = 0;
  SLong r = list.WriteUIDList(probe, 40, 0);
  for (int guard = 0; r < 0 && guard < 100000; ++guard) {
    if (r == 0) break;
    total += -r;
    r = list.WriteUIDList(probe, 40, total);
  }
  if (r < 0) __builtin_trap();
  total += r;
  std::vector<UWord> all(static_cast<size_t>(total));
  if (list.WriteUIDList(all.data(), total, 0) != total) __builtin_trap();
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  ai::ResetForTests();
  sim::ResetForTests();
  world::ResetForTests();
  Engine3dHooks engine;
  engine.getShapeData = &aatest::FakeShape;
  engine.shapeAnimSize = &aatest::GunAnimSize;
  engine.findWeaponLauncher = &aatest::FakeLauncher;
  SetEngine3dHooks(engine);

  ::World world;
  ActivateUIDTable();
  SetCurrentWorld(&world);
  auto type = std::make_unique<ComplexPlaneInit>(0);
  type->SetDefaults();
  Gun single(0x2A01, {LT_BRIT_BOFORS}, {0, 0, 0});
  Gun pair(0x2A02, {LT_BRIT_3IN, LT_BRIT_CANNON}, {20000, 0, 0});
  Gun far(0x2A03, {LT_BRIT_4_5IN}, {9000000, 0, 0});
  Gun turret(0x2A05, {LT_RAF_TURRET}, {0, 0, 0});
  item plain;
  plain.uniqueID.count = 0x2A04;
  Aircraft bomber(type.get(), 0x1310, 2, {0, 300000, 100000});
  Aircraft gunner(type.get(), 0x1320, 2, {0, 300000, 60000});
  Aircraft fighter(type.get(), 0x1311, 1, {0, 290000, 30000});
  gunner.shape = static_cast<ShapeNum>(kGunShapeBase + LT_LUF_REARTOP);
  Gun::SetTypes(gunner, {LT_LUF_REARTOP});
  std::vector<item*> all = {&single, &pair, &far, &turret, &plain, &bomber, &gunner, &fighter};
  for (item* it : all) SetUIDEntry(it);
  for (Gun* g : {&single, &pair, &far, &turret}) world.AddToSector(g);
  fighter.nextmobile = nullptr;
  bomber.nextmobile = &fighter;
  gunner.nextmobile = &bomber;
  MobileItem::ACList = &gunner;

  {
    LiveList list(&world);
    // The gunner's aircraft sleeps with the ground guns.
    list.sleep.list.Add(&gunner);
    list.SaveSleepList();
    // Something awake first, as in a running session.
    list.sleep.list.Remove(&single);
    list.live.Add(&single);

    UWord claimed = 0;
    if (size >= 2) claimed = static_cast<UWord>(data[0] | (data[1] << 8));
    std::vector<UWord> values;
    for (size_t i = 2; i + 1 < size && values.size() < kMaxValues; i += 2) {
      values.push_back(static_cast<UWord>(data[i] | (data[i + 1] << 8)));
    }
    // Counts past the buffer come as they are: the reader must refuse them.
    const SLong n = static_cast<SLong>(claimed);

    list.CopyBlockList();
    const Picture reset = Take(list);
    if (!list.ReadUIDList(values, n)) {
      if (!(Take(list) == reset)) __builtin_trap();
    } else {
      const std::set<item*> guns = LiveGuns(list);
      for (item* g : guns) {
        if (list.sleep.list.Contains(g)) __builtin_trap();
      }
      // Reading it again must refuse every gun already placed, changing nothing.
      if (!guns.empty()) {
        const Picture placed = Take(list);
        if (list.ReadUIDList(values, n)) __builtin_trap();
        if (!(Take(list) == placed)) __builtin_trap();
      }
      for (int i = 0; i < kVisits; ++i) list.Event();
      for (item* g : LiveGuns(list)) {
        if (list.sleep.list.Contains(g)) __builtin_trap();
      }
      // What the ring writes reads back into the same guns.
      const std::set<item*> before = LiveGuns(list);
      const std::vector<UWord> written = WriteAll(list);
      list.CopyBlockList();
      if (!list.ReadUIDList(written, static_cast<SLong>(written.size()))) __builtin_trap();
      if (LiveGuns(list) != before) __builtin_trap();
    }
  }

  MobileItem::ACList = nullptr;
  for (item* it : all) ClearUIDEntry(it->UID());
  SetCurrentWorld(nullptr);
  sim::ResetForTests();
  world_hooks::ResetForTests();
  fuzz::ReportIfVerbose();
  return 0;
}
