// What the bombing runs ask of the 3D engine: the sample target group and its damage, the bomb
// doors, and bombs released one per loaded bomb record at the release interval.

#include "engine3d/bomb_release.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine3d/builtin_shapes.h"
#include "engine3d/engine3d_hooks_install.h"
#include "engine3d/launchers.h"
#include "engine3d/weapons_table.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/flight_model_record.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"
#include "world/target_damage.h"
#include "world/unique_id.h"
#include "world/world_sectors.h"

namespace {

namespace lr = launcher_record;

class BombReleaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    transient_manager::ResetForTests();
    Engine3dHooks hooks;
    engine3d::FillEngine3dHooks(hooks);
    SetEngine3dHooks(hooks);
  }
  void TearDown() override { transient_manager::ResetForTests(); }
};

TEST_F(BombReleaseTest, TheSampleTargetIsAGroupOfFourWithAnEssentialWorks) {
  item target;
  target.uniqueID.count = 0x2a00;
  target.shape = builtin_shapes::TARGET_GROUP_SHAPE;
  // A state byte and a one-byte block for each of the four elements.
  EXPECT_EQ(GetEngine3dHooks().allocAnimData(&target), 8);
  DeadItemWalker w;
  w.Init(target.shape, target.Anim.Data());
  EXPECT_EQ(w.ElementCount(), 4);
  EXPECT_EQ(w.TotalWeight(), 260);
  int essential = 0;
  do {
    essential += w.IsEssential() ? 1 : 0;
  } while (w.Next());
  EXPECT_FALSE(w.Broken());
  EXPECT_EQ(essential, 1);

  ActivateUIDTable();
  ASSERT_TRUE(SetUIDEntry(&target));
  EXPECT_FALSE(TargetDamageLevel(&target));
  // The works hit: its one essential element is down, the target counts as destroyed, and the
  // bombers turn to the first shed.
  *target.Anim.At(0) = 0x30;
  EXPECT_TRUE(TargetDamageLevel(&target));
  EXPECT_EQ(ChooseAimElement(&target, 0), 1);
  ClearUIDEntry(0x2a00);
}

TEST_F(BombReleaseTest, RandomGroupDamageWorsensElementsUpToDestroyed) {
  item target;
  target.shape = builtin_shapes::TARGET_GROUP_SHAPE;
  GetEngine3dHooks().allocAnimData(&target);
  auto levels = [&target] {
    SLong sum = 0;
    DeadItemWalker w;
    w.Init(target.shape, target.Anim.Data());
    do {
      EXPECT_LE(w.Damage(), 3);
      sum += w.Damage();
    } while (w.Next());
    return sum;
  };
  GetEngine3dHooks().damageRandomGroupElement(&target, 1);
  EXPECT_EQ(levels(), 1);
  // Forty more steps over four elements of at most three levels each.
  GetEngine3dHooks().damageRandomGroupElement(&target, 40);
  EXPECT_GT(levels(), 1);
  EXPECT_LE(levels(), 12);
  // A single shape has no elements to damage.
  item single;
  single.shape = 513;
  GetEngine3dHooks().allocAnimData(&single);
  GetEngine3dHooks().damageRandomGroupElement(&single, 5);
  EXPECT_EQ(*single.Anim.At(0), 0);
}

// A hit on the target group falls on the element whose footprint lies nearest the hit point, by
// the hit's strength:
// gun rounds leave the buildings standing, a bomb's blast damages the one it falls by.
TEST_F(BombReleaseTest, AHitOnTheTargetGroupDamagesTheNearestElement) {
  item target;
  target.shape = builtin_shapes::TARGET_GROUP_SHAPE;
  target.World = {1000000, 0, 2000000};
  GetEngine3dHooks().allocAnimData(&target);
  auto levels = [&target] {
    std::vector<int> out;
    DeadItemWalker w;
    w.Init(target.shape, target.Anim.Data());
    do {
      out.push_back(w.Damage());
    } while (w.Next());
    return out;
  };
  const auto hit = [&target](SLong dx, SLong dz, SLong strength) {
    const Coords3D point{target.World.X + dx, 0, target.World.Z + dz};
    return GetEngine3dHooks().damageGroupAt(&target, nullptr, point, strength);
  };
  // The east shed stands at (4000, 2500): a round beside it does nothing.
  EXPECT_EQ(hit(3800, 2600, 40), 0);
  EXPECT_EQ(levels(), (std::vector<int>{0, 0, 0, 0}));
  // A blast of strength 130 there raises it by two levels, a second one destroys it (answer 2)
  // and a third changes nothing more.
  EXPECT_EQ(hit(3800, 2600, 130), 1);
  EXPECT_EQ(levels(), (std::vector<int>{0, 0, 2, 0}));
  EXPECT_EQ(hit(3800, 2600, 255), 2);
  EXPECT_EQ(hit(3800, 2600, 255), 0);
  EXPECT_EQ(levels(), (std::vector<int>{0, 0, 3, 0}));
  // The chimney (0, -3000) stands in the works' yard: a blast at its foot falls on it, one in the
  // yard away from it on the works, and one beyond the sheds on the nearer shed.
  EXPECT_EQ(hit(0, -2900, 64), 1);
  EXPECT_EQ(levels(), (std::vector<int>{0, 0, 3, 1}));
  EXPECT_EQ(hit(-1000, 500, 64), 1);
  EXPECT_EQ(levels(), (std::vector<int>{1, 0, 3, 1}));
  EXPECT_EQ(hit(-7000, 3000, 64), 1);
  EXPECT_EQ(levels(), (std::vector<int>{1, 1, 3, 1}));
  // A single shape is no group: the hit is left to its damage bytes.
  item single;
  single.shape = 513;
  GetEngine3dHooks().allocAnimData(&single);
  EXPECT_EQ(GetEngine3dHooks().damageGroupAt(&single, nullptr, single.World, 255), -1);
}

TEST_F(BombReleaseTest, BombDoorsOpenOnlyOnTheBombers) {
  struct Case {
    ShapeNum shape;
    UByte door;
  } cases[] = {{builtin_shapes::BOMBER_SHAPE, 255},
               {builtin_shapes::AIRCRAFT_SHAPE, 255},
               {builtin_shapes::FIGHTER_SHAPE, 0},
               {builtin_shapes::DIVE_BOMBER_SHAPE, 0}};
  for (const Case& c : cases) {
    AirStruc a;
    a.shape = c.shape;
    a.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
    GetEngine3dHooks().setBombDoors(&a, 255);
    EXPECT_EQ(aircraft_anim::Byte(a, builtin_shapes::BOMB_DOOR_BYTE), c.door) << c.shape;
    GetEngine3dHooks().setBombDoors(&a, 0);
    EXPECT_EQ(aircraft_anim::Byte(a, builtin_shapes::BOMB_DOOR_BYTE), 0);
  }
}

TEST_F(BombReleaseTest, OneBombPerLoadedRecordAtTheReleaseInterval) {
  World world;
  AirStruc a;
  a.shape = builtin_shapes::BOMBER_SHAPE;
  a.World = {0x120000, 300000, 0x130000};
  a.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
  *a.Anim.At(0) = 3;
  // Record 0 a gun, records 1 and 2 bombs (2 and 1 left), all at the bomb-bay station.
  const UByte types[] = {LT_BULLET, LT_BOMB, LT_BOMB};
  const SLong rounds[] = {100, 2, 1};
  for (int n = 0; n < 3; ++n) {
    UByte* r = lr::Record(a, n);
    r[lr::TYPE] = types[n];
    r[lr::INDEX] = 3;
    lr::SetWord(r, lr::WEAPONS, weapons_table::IndexOf(types[n]));
    lr::SetWord(r, lr::INITIAL, rounds[n]);
    lr::SetWord(r, lr::ROUNDS, rounds[n]);
  }
  const Engine3dHooks& engine = GetEngine3dHooks();
  // Both bomb records drop one; the answer is what the last one used keeps.
  EXPECT_EQ(engine.releaseBombs(&a, &world), 0);
  EXPECT_EQ(lr::Rounds(lr::Record(a, 0)), 100);
  EXPECT_EQ(lr::Rounds(lr::Record(a, 1)), 1);
  EXPECT_EQ(lr::Rounds(lr::Record(a, 2)), 0);
  EXPECT_EQ(Transient_Manager.LiveCount(), 2);
  EXPECT_NE(a.weap.flags & AirStrucWeap::kStoresReleased, 0);
  // The countdown restarts at the bombs' interval; nothing falls while it stays at 0 or above.
  const SLong interval = a.weap.refire;
  EXPECT_EQ(interval, weapons_table::Record(weapons_table::IndexOf(LT_BOMB), false).interval);
  SLong waits = 0;
  SLong answer = -1;
  while ((answer = engine.releaseBombs(&a, &world)) == -1) ++waits;
  EXPECT_EQ(waits, interval / FrameTime());
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(lr::Rounds(lr::Record(a, 1)), 0);
  EXPECT_EQ(Transient_Manager.LiveCount(), 3);
  // Empty: after the default interval the run answers 0 with nothing released.
  a.weap.refire = 0;
  EXPECT_EQ(engine.releaseBombs(&a, &world), 0);
  EXPECT_EQ(a.weap.refire, 15);
  EXPECT_EQ(Transient_Manager.LiveCount(), 3);
  EXPECT_EQ(engine.releaseBombs(nullptr, &world), 0);
  EXPECT_EQ(engine.releaseBombs(&a, nullptr), 0);
}

SLong g_emptyClicks = 0;

TEST_F(BombReleaseTest, AnEmptyStationClicksForThePlayerOnly) {
  World world;
  AirStruc a;
  a.shape = builtin_shapes::BOMBER_SHAPE;
  a.World = {0x120000, 300000, 0x130000};
  a.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
  *a.Anim.At(0) = 1;
  UByte* r = lr::Record(a, 0);
  r[lr::TYPE] = LT_BOMB;
  r[lr::INDEX] = 3;
  lr::SetWord(r, lr::WEAPONS, weapons_table::IndexOf(LT_BOMB));
  lr::SetWord(r, lr::INITIAL, 2);
  lr::SetWord(r, lr::ROUNDS, 0);
  SoundHooks sound;
  sound.playItemSample = [](SLong sample, item*, SLong) {
    if (sample == 29527) ++g_emptyClicks;
  };
  SetSoundHooks(sound);
  g_emptyClicks = 0;
  EXPECT_EQ(GetEngine3dHooks().releaseBombs(&a, &world), 0);
  EXPECT_EQ(g_emptyClicks, 0);
  Persons2::PlayerSeenAC = &a;
  a.weap.refire = 0;
  EXPECT_EQ(GetEngine3dHooks().releaseBombs(&a, &world), 0);
  Persons2::PlayerSeenAC = nullptr;
  SetSoundHooks(SoundHooks{});
  EXPECT_EQ(g_emptyClicks, 1);
  EXPECT_EQ(Transient_Manager.LiveCount(), 0);
}

TEST_F(BombReleaseTest, ASingleStationKindEndsTheRunAfterItsRelease) {
  World world;
  AirStruc a;
  a.shape = builtin_shapes::BOMBER_SHAPE;
  a.World = {0x120000, 300000, 0x130000};
  a.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
  *a.Anim.At(0) = 2;
  // Record 0 a heavy bomb (kind 0x25), record 1 rack bombs: only record 0 drops.
  const UByte types[] = {0x25, LT_BOMB};
  const SLong rounds[] = {3, 4};
  for (int n = 0; n < 2; ++n) {
    UByte* r = lr::Record(a, n);
    r[lr::TYPE] = types[n];
    r[lr::INDEX] = 3;
    lr::SetWord(r, lr::WEAPONS, weapons_table::IndexOf(types[n]));
    lr::SetWord(r, lr::INITIAL, rounds[n]);
    lr::SetWord(r, lr::ROUNDS, rounds[n]);
  }
  EXPECT_EQ(GetEngine3dHooks().releaseBombs(&a, &world), 2);
  EXPECT_EQ(lr::Rounds(lr::Record(a, 1)), 4);
  EXPECT_EQ(Transient_Manager.LiveCount(), 1);
}

}  // namespace

namespace {

bool TearingOn(int bit) {
  return bit == 7;
}

class TearOff : public BombReleaseTest {
 protected:
  void SetUp() override {
    BombReleaseTest::SetUp();
    a.shape = builtin_shapes::FIGHTER_SHAPE;
    a.World = {0x120000, 300000, 0x130000};
    a.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
    *a.Anim.At(0) = 1;
    // One drop tank under the wing; weapon flags bit 1 clear: tanks fitted.
    UByte* r = lr::Record(a, 0);
    r[lr::TYPE] = LT_FUEL;
    lr::SetWord(r, lr::STORE, 337);
    lr::SetWord(r, lr::INITIAL, 100);
    lr::SetWord(r, lr::ROUNDS, 100);
    a.weap.flags = 0;
    a.fly.pModel = &model;
    CampaignHooks campaign;
    campaign.settingsFlagBit = &TearingOn;
    SetCampaignHooks(campaign);
  }
  void TearDown() override {
    a.fly.pModel = nullptr;
    SetCampaignHooks(CampaignHooks{});
    BombReleaseTest::TearDown();
  }
  bool Tear(float g) {
    model.Inst.I_NormalAcc = g;
    return launchers::TearOffDropTanks(&a, &world);
  }

  World world;
  Model model;
  AirStruc a;
};

TEST_F(TearOff, TanksHoldAtFiveAndComeOffAtEight) {
  EXPECT_FALSE(Tear(5.0f));
  EXPECT_EQ(lr::Rounds(lr::Record(a, 0)), 100);
  ASSERT_TRUE(Tear(8.0f));
  EXPECT_EQ(lr::Rounds(lr::Record(a, 0)), 0);
  EXPECT_EQ(Transient_Manager.LiveCount(), 1);
  // Gone: bit 1 of the weapon flags is set and nothing tears again.
  EXPECT_NE(a.weap.flags & 0x02, 0);
  EXPECT_FALSE(Tear(9.0f));
  EXPECT_EQ(Transient_Manager.LiveCount(), 1);
}

TEST_F(TearOff, OnlyWithTheSettingAndAModel) {
  SetCampaignHooks(CampaignHooks{});
  EXPECT_FALSE(Tear(9.0f));
  SetCampaignHooks([] {
    CampaignHooks c;
    c.settingsFlagBit = &TearingOn;
    return c;
  }());
  a.fly.pModel = nullptr;
  EXPECT_FALSE(launchers::TearOffDropTanks(&a, &world));
  a.fly.pModel = &model;
  a.weap.flags = 0x02;  // no tanks fitted
  EXPECT_FALSE(Tear(9.0f));
  EXPECT_EQ(lr::Rounds(lr::Record(a, 0)), 100);
  EXPECT_EQ(Transient_Manager.LiveCount(), 0);
}

}  // namespace
