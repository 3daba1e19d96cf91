#pragma once
// Shared by the anti-aircraft tests: a small world with guns and aircraft. A gun's shape is
// kGunShapeBase + its launcher type (the shape's first launcher entry is of that type, or of
// the weapon family for kWeaponShape) and its block holds one launcher record per type given;
// the launcher query answers the records with the muzzle at the item. The aircraft go on the
// aircraft list. The gun sounds (one per shot) are recorded, and the shells are the transient
// list's items.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "ai/aa/aa_gun_visit.h"
#include "ai/aa/aa_live_list.h"
#include "ai/aa/aa_params.h"
#include "ai/engagement/known_aircraft.h"
#include "core/math_lib.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "sim/host/world_tick.h"
#include "support/aa_gun_items.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/persons2.h"
#include "world/shape_header.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/vehicle_types.h"
#include "world/world_hooks.h"
#include "world/world_sectors.h"

namespace aatest {

constexpr int kRaf = 1;
constexpr int kLuftwaffe = 2;

struct Sound {
  SLong sample;
  item* it;
};
inline std::vector<Sound>& Sounds() {
  static std::vector<Sound> sounds;
  return sounds;
}

inline std::unique_ptr<ComplexPlaneInit> MakeType(SLong aerobaticFactor) {
  auto type = std::make_unique<ComplexPlaneInit>(0);
  type->SetDefaults();
  type->PFields().AerobaticFactor = aerobaticFactor;
  return type;
}

class AaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTLXValues();
    Sounds().clear();
    ActivateUIDTable();
    SetCurrentWorld(&world_);
    SetFrameTime(4);
    Engine3dHooks engine;
    engine.getShapeData = &FakeShape;
    engine.shapeAnimSize = &GunAnimSize;
    engine.findWeaponLauncher = &FakeLauncher;
    SetEngine3dHooks(engine);
    SoundHooks sound;
    sound.playOnce3 = [](SLong sample, item* it, SLong) { Sounds().push_back({sample, it}); };
    SetSoundHooks(sound);
    bomberType_ = MakeType(0);
    fighterType_ = MakeType(2);
  }
  void TearDown() override {
    list_.reset();
    MobileItem::ACList = nullptr;
    MobileItem::SAGList = nullptr;
    Persons2::PlayerSeenAC = nullptr;
    Persons2::PlayerGhostAC = nullptr;
    known_aircraft::ResetForTests();
    for (auto& g : guns_) ClearUIDEntry(g->UID());
    for (auto& a : aircraft_) ClearUIDEntry(a->UID());
    SetCurrentWorld(nullptr);
  }

  Gun* AddGun(UWord uid, std::initializer_list<UByte> types, Coords3D at, ShapeNum shape = 0) {
    guns_.push_back(std::make_unique<Gun>(uid, types, at, shape));
    Gun* g = guns_.back().get();
    EXPECT_TRUE(SetUIDEntry(g));
    world_.AddToSector(g);
    return g;
  }
  // An aircraft on the front of the aircraft list (the list runs newest first).
  Aircraft* AddAircraft(UWord uid, int side, Coords3D at, bool bomber = true) {
    aircraft_.push_back(
        std::make_unique<Aircraft>(bomber ? bomberType_.get() : fighterType_.get(), uid, side, at));
    Aircraft* a = aircraft_.back().get();
    EXPECT_TRUE(SetUIDEntry(a));
    a->nextmobile = MobileItem::ACList;
    MobileItem::ACList = a;
    return a;
  }
  LiveList& MakeList() {
    list_ = std::make_unique<LiveList>(&world_);
    list_->SaveSleepList();
    return *list_;
  }
  // The gun woken straight into the live ring (as the sleep list would).
  void Wake(item* g) {
    list_->sleep.list.Remove(g);
    list_->live.Add(g);
  }
  // A visit of the gun's slot: the ring turned to it first.
  void VisitGun(item* g) {
    ItemBlockList& live = list_->live;
    for (SLong guard = 0; guard < 64; ++guard) {
      live.Advance();
      if (live.SlotItem() == g) break;
    }
    ASSERT_EQ(live.SlotItem(), g);
    live.slot = live.slot == 0 ? ITEM_BLOCK_SLOTS - 1 : live.slot - 1;
    if (live.slot == ITEM_BLOCK_SLOTS - 1) {
      // Back onto the previous block's last slot, so the visit's advance lands on the gun
      // without moving to another block.
      for (ItemBlock* b = live.current->next;; b = b->next) {
        if (b->next == live.current) {
          live.current = b;
          break;
        }
      }
    }
    list_->Event();
  }
  static SLong ShellCount() {
    SLong n = 0;
    for (TransientItem* t = Transient_Manager.Head(); t != nullptr; t = t->nexttrans) ++n;
    return n;
  }

  ::World world_;
  std::unique_ptr<ComplexPlaneInit> bomberType_;
  std::unique_ptr<ComplexPlaneInit> fighterType_;
  std::vector<std::unique_ptr<Gun>> guns_;
  std::vector<std::unique_ptr<Aircraft>> aircraft_;
  std::unique_ptr<LiveList> list_;
};

}  // namespace aatest
