// The world services beside the transient code: the alert list's release of expired groups, the
// animation data of every world item, the player's ground-proximity gates, the impact sound, the
// shape model table, the recentre after the map, the dice and the idle man.

#include "render/chain_records.h"
#include "sim/transients/world_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "core/math_lib.h"
#include "sim/weapons/collisions.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/transients/session_steps.h"
#include "sim/transients/tick_steps.h"
#include "sim/transients/transient_manager.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/player_aircraft.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"
#include "world/world_sectors.h"

namespace {

// Each entry packs a sample and its volume as sample * 1000 + volume, so sample 29457 at volume
// 128 is stored as 29457128.
std::vector<SLong> g_samples;
std::vector<SLong> g_sequences;
// A forced recentre adds 1 and an unforced one adds 100, so a total of 1 proves a single forced
// call.
int g_recentres = 0;
int g_model_frees = 0;
bool g_option7 = false;
SLong g_view_mode = 0;

class WorldServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_samples.clear();
    g_sequences.clear();
    g_recentres = 0;
    g_model_frees = 0;
    g_option7 = false;
    g_view_mode = 0;
    // The hooks are read, changed in one member and written back, so that the others stay as they
    // were. The tests below do the same.
    SoundHooks sound = GetSoundHooks();
    sound.playItemSample = [](SLong sample, item*, SLong volume) {
      g_samples.push_back(sample * 1000 + volume);
    };
    SetSoundHooks(sound);
    LandscapeHooks land = GetLandscapeHooks();
    // Ground that rises with X, so a height can be predicted: X = 500000 gives 5000.
    land.groundLevelAt = [](const Coords3D& p) { return p.X / 100; };
    land.recentreTiles = [](bool forced) { g_recentres += forced ? 1 : 100; };
    SetLandscapeHooks(land);
    // AlertListTick takes no world argument, so the manager has to be told which one holds the
    // items.
    Transient_Manager.SetWalkWorld(&world);
  }
  void TearDown() override {
    // The manager is global and outlives the fixture, so it must let go of this world before the
    // world is destroyed.
    Transient_Manager.SetWalkWorld(nullptr);
    for (auto& m : mobiles) m->ReleaseAnim();
  }

  // Makes a halted item with two bytes of animation data and links it into the world. The fixture
  // keeps ownership; the returned pointer is good until the test ends. The position is set before
  // AddToSector, which picks the sector from it.
  FormationItem* Add(UWord uid, UWord group, Coords3D at = {}) {
    mobiles.push_back(std::make_unique<FormationItem>());
    FormationItem* it = mobiles.back().get();
    it->uniqueID.count = uid;
    it->SGT = group;
    it->World = at;
    it->SetMoveCode(GROUND_HALTTRUCK);
    it->Anim = AnimDataPtr::Allocate(2);
    world.AddToSector(it);
    return it;
  }

  World world;
  std::vector<std::unique_ptr<FormationItem>> mobiles;
};

TEST_F(WorldServicesTest, AnExpiredAlertReleasesItsGroupOnceAndLeavesTheListThatTick) {
  constexpr UWord kGroup = 40;
  constexpr UWord kOther = 41;
  // With 4 taken off at each tick, an alert of 8 runs out on the second one, while the alert of
  // 100 for the other group is still waiting.
  SetFrameTime(4);
  // The band that the unique ID falls in decides how an item is released, so each one here is a
  // band's base plus a small offset.
  FormationItem* truck = Add(world_services::ALERT_TRUCK_BAND + 1, kGroup);
  FormationItem* lorry = Add(world_services::ALERT_TRUCK_BAND_2 + 1, kGroup);
  FormationItem* tank = Add(world_services::ALERT_VEHICLE_BAND + 1, kGroup);
  // Starts at height 9999, well away from the ground level of 5000 at this X, so the release has
  // to move him down.
  FormationItem* man = Add(world_services::ALERT_MEN_BAND + 1, kGroup, {500000, 9999, 7});
  // Same group and band as the truck. Only the value put in its first animation byte keeps it from
  // being released.
  FormationItem* wreck = Add(world_services::ALERT_TRUCK_BAND + 2, kGroup);
  *wreck->Anim.At(0) = 0x30;
  FormationItem* stranger = Add(world_services::ALERT_TRUCK_BAND + 3, kOther);
  // A known starting time, below the ranges expected later for the trucks and the man, so an
  // untouched value would show up.
  for (FormationItem* it : {truck, lorry, tank, man, wreck, stranger}) it->manoeuvretime = 7;
  *man->Anim.At(0) = 0x40;  // hidden in his shelter

  Transient_Manager.AlertGroup(kGroup, 8);
  Transient_Manager.AlertGroup(kOther, 100);
  for (FormationItem* it : {truck, lorry, tank, man, wreck, stranger}) {
    // Puts every item back to halted after the alerts are raised, so that a changed code further
    // down can come only from the ticks.
    it->SetMoveCode(GROUND_HALTTRUCK);
  }
  AlertListTick();  // 8 -> 4: still waiting
  EXPECT_EQ(Transient_Manager.AlertCount(), 2);
  EXPECT_EQ(truck->MoveCode(), GROUND_HALTTRUCK);

  AlertListTick();  // 4 -> 0: released
  ASSERT_EQ(Transient_Manager.AlertCount(), 1);
  // The expired entry has left the list, and the remaining alert is now found at index 0.
  EXPECT_EQ(Transient_Manager.AlertAt(0).group, kOther);
  for (FormationItem* it : {truck, lorry}) {
    EXPECT_EQ(it->MoveCode(), GROUND_TAXI);
    // The two truck bands get a long random time, 30000 up to 59999; the tank gets less than 500
    // and the man 500 to 999.
    EXPECT_GE(it->manoeuvretime, 30000);
    EXPECT_LT(it->manoeuvretime, 60000);
  }
  EXPECT_EQ(tank->MoveCode(), GROUND_TAXI);
  EXPECT_LT(tank->manoeuvretime, 500);
  EXPECT_EQ(man->MoveCode(), GROUND_BLOKE);
  EXPECT_GE(man->manoeuvretime, 500);
  EXPECT_LT(man->manoeuvretime, 1000);
  // Clearing the bit brings him out of hiding.
  EXPECT_EQ(*man->Anim.At(0) & 0x40, 0);
  EXPECT_EQ(man->World.Y, 5000);  // on the ground under him
  EXPECT_EQ(wreck->MoveCode(), GROUND_HALTTRUCK);
  // His alert has not run out, so the release of one group does not reach another.
  EXPECT_EQ(stranger->MoveCode(), GROUND_HALTTRUCK);

  // Released once: later ticks leave the group alone.
  truck->SetMoveCode(GROUND_HALTTRUCK);
  man->SetMoveCode(GROUND_HALTTRUCK);
  AlertListTick();
  EXPECT_EQ(truck->MoveCode(), GROUND_HALTTRUCK);
  EXPECT_EQ(man->MoveCode(), GROUND_HALTTRUCK);
  EXPECT_EQ(Transient_Manager.AlertCount(), 1);
}

TEST_F(WorldServicesTest, ClearAlertCountEmptiesTheListAndEndsAnyRunningSearch) {
  Transient_Manager.AlertGroup(3, 100);
  ClearAlertCount();
  EXPECT_EQ(Transient_Manager.AlertCount(), 0);
  // Besides the list, the call also has to leave no collision search running.
  EXPECT_FALSE(collisions::SearchRunning());
}

TEST_F(WorldServicesTest, EveryWorldItemWithoutDataGetsItAndTheOthersKeepTheirs) {
  // Static so that the captureless hook can reach it; cleared by hand because it would keep its
  // contents if the test were repeated.
  static std::vector<item*> g_given;
  g_given.clear();
  Engine3dHooks engine = GetEngine3dHooks();
  engine.allocAnimData = [](item* it) {
    g_given.push_back(it);
    it->Anim = AnimDataPtr::Allocate(4);
    return SLong{4};
  };
  SetEngine3dHooks(engine);
  FormationItem* kept = Add(100, 0, {0, 0, 0});
  // The address is noted so that the check at the end can tell data left alone from data allocated
  // afresh.
  UByte* keptData = kept->Anim.Data();
  // The two bare items lie in sectors far from each other and from the first, so finding both
  // means the search covers more than one sector.
  FormationItem* bare = Add(101, 0, {5 << 20, 0, 9 << 20});
  bare->ReleaseAnim();
  FormationItem* bare2 = Add(102, 0, {31 << 20, 0, 31 << 20});
  bare2->ReleaseAnim();
  AllocAllAnimData(world);
  EXPECT_EQ(kept->Anim.Data(), keptData);
  // Compared as sets, since the order in which the sectors are visited does not matter.
  EXPECT_EQ(std::set<item*>(g_given.begin(), g_given.end()), (std::set<item*>{bare, bare2}));
  EXPECT_FALSE(bare->Anim.IsNull());
  EXPECT_FALSE(bare2->Anim.IsNull());
}

TEST_F(WorldServicesTest, ThePlayersProximityTestRunsOnlyWhenEveryGateIsOpen) {
  CampaignHooks campaign = GetCampaignHooks();
  campaign.optionBit = [](int bit) { return bit == 7 && g_option7; };
  SetCampaignHooks(campaign);
  ViewsHooks views = GetViewsHooks();
  views.playerViewMode = [] { return g_view_mode; };
  SetViewsHooks(views);
  AirStruc player;
  // Placed inside sector (3, 3), though not linked into it.
  player.World = {3 << 20, 100000, 3 << 20};
  player.SetMoveCode(AUTO_FOLLOWWP);
  Persons2::PlayerSeenAC = &player;
  Manual_Pilot.ControlledAC2 = &player;

  // Resets the collision state before each try, so a hitter equal to the player can only come from
  // this call and not from an earlier one.
  auto ran = [&] {
    collisions::ResetForTests();
    PlayerGroundProximity(world);
    return collisions::State().hitter == &player;
  };
  EXPECT_FALSE(ran());  // option bit 7 clear
  g_option7 = true;
  EXPECT_TRUE(ran());
  EXPECT_FALSE(world_services::ProximityLatched());  // nothing near: no latch
  // From here each gate is closed alone and opened again before the next, so every refusal has one
  // cause: view mode, move code, death, then another aircraft under control.
  g_view_mode = 2;
  EXPECT_FALSE(ran());
  g_view_mode = 0;
  player.SetMoveCode(AUTO_RESURRECT);
  EXPECT_FALSE(ran());
  player.SetMoveCode(AUTO_FOLLOWWP);
  player.Status.deaded = 1;
  EXPECT_FALSE(ran());
  player.Status.deaded = 0;
  AirStruc other;
  Manual_Pilot.ControlledAC2 = &other;
  EXPECT_FALSE(ran());
  // Both globals point at aircraft on this test's stack and must be cleared before it returns.
  Manual_Pilot.ControlledAC2 = nullptr;
  Persons2::PlayerSeenAC = nullptr;
}

TEST_F(WorldServicesTest, TheImpactSoundSpareFastItemsUnlessForcedAndGroups) {
  Engine3dHooks engine = GetEngine3dHooks();
  engine.getShapeData = [](ShapeNum shape) -> const ShapeHeader* {
    static ShapeHeader single;
    static ShapeHeader group = [] {
      ShapeHeader h;
      // The shape's kind sits in the upper bits of the byte, so kind 3 is stored as 3 << 5, or 96.
      // Shape 720 gets this group header and every other shape the single one.
      h.kind = 3 << 5;
      return h;
    }();
    return shape == 720 ? &group : &single;
  };
  SetEngine3dHooks(engine);
  struct Case {
    SLong speed;
    ShapeNum shape;
    bool forced;
    bool sounds;
  };
  // The speed limit lies between 44703, which sounds, and 44704, which does not. Forcing overrides
  // the speed but not the group shape, which stays silent either way.
  const Case cases[] = {
      {0, 25, false, true},    {44703, 25, false, true}, {44704, 25, false, false},
      {44704, 25, true, true}, {0, 720, false, false},   {0, 720, true, false},
  };
  for (const Case& c : cases) {
    g_samples.clear();
    MovingItem it;
    it.vel_ = c.speed;
    it.shape = c.shape;
    PlayItemImpactSound(&it, &world, c.forced);
    EXPECT_EQ(g_samples, c.sounds ? std::vector<SLong>{29457 * 1000 + 128} : std::vector<SLong>{})
        << c.speed << " " << c.shape << " " << c.forced;
  }
}

TEST_F(WorldServicesTest, ResetShapeModelsFreesTheModelsAndClearsEveryEntry) {
  Engine3dHooks engine = GetEngine3dHooks();
  engine.freeShapeModels = [] { ++g_model_frees; };
  SetEngine3dHooks(engine);
  // The table does not exist until the first reset creates it.
  EXPECT_EQ(ShapeModelTable(), nullptr);
  ResetShapeModels();
  ASSERT_NE(ShapeModelTable(), nullptr);
  // The last entry is used because it shows that the clearing reaches the end of the table.
  StaticShapeRecord& e = ShapeModelTable()[SHAPE_MODEL_ENTRIES - 1];
  EXPECT_EQ(e.chainRecording, 1);
  // Every field checked below is first given a value that differs from its reset state, including
  // a chain record.
  e.blockCount = 5;
  e.reload = 9;
  e.chainRecording = 0;
  FindOrAddChainRecord(&e, 7);
  ResetShapeModels();
  // One free for each reset, the first included, although there was no table yet.
  EXPECT_EQ(g_model_frees, 2);
  const StaticShapeRecord& again = ShapeModelTable()[SHAPE_MODEL_ENTRIES - 1];
  EXPECT_EQ(again.blockCount, 0);
  EXPECT_EQ(again.meshList, nullptr);
  EXPECT_EQ(again.reload, 0);
  // This flag is the exception: it goes back to 1, not 0.
  EXPECT_EQ(again.chainRecording, 1);
  EXPECT_EQ(again.chainCount, 0);
  EXPECT_TRUE(again.chains.empty());
}

TEST_F(WorldServicesTest, TheRecentreRunsOnceForcedWhenAskedFor) {
  RecentreAfterMap();
  EXPECT_EQ(g_recentres, 0);
  RequestRecentreAfterMap();
  EXPECT_TRUE(RecentreAfterMapRequested());
  RecentreAfterMap();
  // The first call used up the request, so this one does nothing and the count stays at 1.
  RecentreAfterMap();
  EXPECT_EQ(g_recentres, 1);
  EXPECT_FALSE(RecentreAfterMapRequested());
}

TEST_F(WorldServicesTest, TheDiceThrowOneToSixFromTheSharedGenerator) {
  std::set<SLong> seen;
  // With 600 throws the chance that a face never turns up is negligible, so the full set can be
  // expected.
  for (int i = 0; i < 600; ++i) seen.insert(RandomDice());
  EXPECT_EQ(seen, (std::set<SLong>{1, 2, 3, 4, 5, 6}));
  Math_Lib.ResetForTests();
  const SLong first = RandomDice();
  Math_Lib.ResetForTests();
  // From the same generator state a throw equals 1 + rnd(6), so the dice use the shared generator
  // and no other source.
  EXPECT_EQ(1 + Math_Lib.rnd(6), first);
  // 9 + 16 + 144 = 169; the sign of a component drops out in the square.
  EXPECT_FLOAT_EQ(LengthSquared(3, -4, 12), 169.0f);
  EXPECT_FLOAT_EQ(LengthSquared(0, 0, 0), 0.0f);
}

TEST_F(WorldServicesTest, AnIdleManTalksStandsOrKeepsWhatHeDoes) {
  static bool g_running_now = false;
  Engine3dHooks engine = GetEngine3dHooks();
  engine.shapeAnimSize = [](ShapeNum) { return SLong{28}; };
  engine.setBlokeAnimation = [](item*, SLong n) {
    g_sequences.push_back(n);
    return true;
  };
  engine.blokeAnimationRunning = [](item*, SLong) { return g_running_now; };
  SetEngine3dHooks(engine);
  MobileItem man;
  // Matches the 28 that the size hook reports, and leaves room for the flag byte at offset 16.
  man.Anim = AnimDataPtr::Allocate(28);
  struct Case {
    UByte flags;
    bool running;
    std::set<SLong> sequences;
  };
  // Flag 0x20 leads to sequence 13, while 0x40 and no flags both lead to sequence 1. With an
  // animation already running no new one is started, whatever the flag says.
  const Case cases[] = {
      {0x20, false, {13}},
      {0x40, false, {1}},
      {0x00, false, {1}},
      {0x20, true, {}},
  };
  for (const Case& c : cases) {
    g_sequences.clear();
    g_running_now = c.running;
    *man.Anim.At(16) = c.flags;
    constexpr int kTries = 2000;
    for (int i = 0; i < kTries; ++i) RandomBlokeIdle(&man);
    const std::set<SLong> got(g_sequences.begin(), g_sequences.end());
    EXPECT_EQ(got, c.sequences) << int{c.flags};
    // Nothing was started in this case, so there is no rate to check.
    if (c.running) continue;
    // About a quarter of the draws are 49153 or more; without flags, 0xfc00 and above do nothing.
    const int expected = c.flags == 0 ? kTries * (0xfc00 - 49153) / 65536 : kTries / 4;
    // The expected count is 500 with a flag and 468 without, from 2000 * 15359 / 65536. The
    // tolerance of 125 absorbs the random spread but still catches a threshold that is far off.
    EXPECT_NEAR(static_cast<int>(g_sequences.size()), expected, kTries / 16) << int{c.flags};
  }
  man.ReleaseAnim();
}

}  // namespace
