// The round of an AI fighter's burst stands for the volley of all its guns of the kind fired:
// armed as the launcher walk arms the built-in shapes, a Spitfire's eight Brownings strike four
// times as hard as a Bf 109's two MG 17s, and a round of its own (the player's, a gunner's)
// strikes with its shape's strength.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/guns/gun_step.h"
#include "ai/combat/combat_tests.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/engine3d_hooks_install.h"
#include "sim/weapons/collisions.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "sim/weapons/weapon_release.h"
#include "world/engine3d_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/world_sectors.h"

namespace volley_hits {
namespace {

namespace lr = launcher_record;

constexpr SLong kBase = 30000000;
constexpr SLong kHeight = 300000;
// The rifle-calibre round's strength: a pair of guns' volley.
constexpr SLong kBulletStrength = 40;
constexpr SLong kCannonStrength = 120;

class VolleyHitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    transient_manager::ResetForTests();
    SetCurrentWorld(&world_);
    Engine3dHooks engine;
    engine3d::FillEngine3dHooks(engine);
    SetEngine3dHooks(engine);
  }
  void TearDown() override {
    transient_manager::ResetForTests();
    for (auto& a : aircraft_) {
      delete a->fly.pModel;
      a->fly.pModel = nullptr;
      a->ReleaseAnim();
    }
    SetCurrentWorld(nullptr);
    SetEngine3dHooks(Engine3dHooks{});
  }
  // An aircraft of the shape flying north at the point, armed as its shape and variant say.
  AirStruc* Place(UWord uid, ShapeNum shape, SLong east) {
    auto& a = aircraft_.emplace_back(std::make_unique<AirStruc>());
    a->uniqueID.count = uid;
    a->shape = shape;
    a->World = {kBase + east, kHeight, kBase};
    a->fly.pModel = new Model;
    GetEngine3dHooks().allocAnimData(a.get());
    world_.AddToSector(a.get());
    return a.get();
  }
  // The round the shooter's record slot fired last.
  static TransientItem* LastRound(AirStruc& shooter, SLong slot) {
    item* round = shooter.weap.lastround[slot];
    return round != nullptr && round->Status.size == TRANSIENTSIZE
               ? static_cast<TransientItem*>(round)
               : nullptr;
  }
  // Sets the round 10 m short of a fresh target in its line of flight and lets it strike: the
  // rise of the one damage byte the hit raised.
  SLong StrikeWith(TransientItem& round, SLong east) {
    AirStruc* target = Place(uid_++, builtin_shapes::BF109_SHAPE, east);
    round.World = {target->World.X + (round.World.X - shooterX_), kHeight, kBase - 1000};
    round.vel_x = 0;
    round.vel_y = 0;
    round.vel_z = 2457600;  // 18 m a step
    std::vector<UByte> before(target->Anim.Size());
    for (size_t n = 0; n < before.size(); ++n) before[n] = *target->Anim.At(n);
    EXPECT_EQ(FindHitItem(&round), target);
    SLong rise = 0;
    int raised = 0;
    for (size_t n = 1; n < before.size(); ++n) {
      const SLong d = SLong{*target->Anim.At(n)} - before[n];
      if (d != 0) {
        rise = d;
        ++raised;
      }
    }
    EXPECT_EQ(raised, 1);
    last_target_ = target;
    return rise;
  }
  World world_;
  std::vector<std::unique_ptr<AirStruc>> aircraft_;
  UWord uid_ = 0x1400;
  SLong shooterX_ = 0;
  AirStruc* last_target_ = nullptr;
};

TEST_F(VolleyHitsTest, EachLauncherRecordCountsItsStationAndBarrels) {
  struct Case {
    ShapeNum shape;
    std::vector<SLong> guns;  // per gun record
  } cases[] = {
      {builtin_shapes::FIGHTER_SHAPE, {4, 4}},   // four Brownings in each wing
      {builtin_shapes::BF109_SHAPE, {2, 1, 1}},  // the cowling pair, a cannon in each wing
      {builtin_shapes::BF110_SHAPE, {1, 4, 2}},  // the rear gun, four nose guns, two cannon
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    AirStruc* a = Place(uid_++, c.shape, 0);
    for (size_t n = 0; n < c.guns.size(); ++n) {
      WeaponLauncherInfo info;
      ASSERT_NE(GetEngine3dHooks().findWeaponLauncher(a, static_cast<SLong>(n), -1, info), nullptr);
      EXPECT_EQ(info.guns, c.guns[n]) << n;
    }
  }
}

TEST_F(VolleyHitsTest, AnAIBurstStrikesWithAllTheGunsOfItsKind) {
  struct Case {
    const char* what;
    ShapeNum shape;
    std::vector<int> loaded;
    SLong guns;
    SLong rise;
  } cases[] = {
      {"Spitfire's eight Brownings", builtin_shapes::FIGHTER_SHAPE, {0, 1}, 8, 4 * kBulletStrength},
      {"one wing's guns loaded still fire as one volley",
       builtin_shapes::FIGHTER_SHAPE,
       {1},
       8,
       4 * kBulletStrength},
      {"Bf 109's two MG 17s", builtin_shapes::BF109_SHAPE, {0}, 2, kBulletStrength},
      {"Bf 109's two cannon", builtin_shapes::BF109_SHAPE, {1, 2}, 2, kCannonStrength},
  };
  SLong east = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    east += 1000000;
    AirStruc* shooter = Place(uid_++, c.shape, east);
    // Load only the records named; the others keep their place but hold no rounds.
    for (int n = 0; n < lr::Count(*shooter); ++n) {
      bool wanted = false;
      for (int l : c.loaded) wanted = wanted || l == n;
      if (!wanted) lr::SetWord(lr::Record(*shooter, n), lr::ROUNDS, 0);
    }
    shooterX_ = shooter->World.X;
    ai::FireGuns(*shooter, ai::kRoutineRefire, 1);
    TransientItem* round = nullptr;
    for (int slot : c.loaded) {
      if (round == nullptr) round = LastRound(*shooter, slot);
    }
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(round->volleyguns, c.guns);
    EXPECT_EQ(StrikeWith(*round, east + 500000), c.rise);
  }
}

TEST_F(VolleyHitsTest, ASpitfiresHitSendsABf109HomeWhereTwoGunsNeedThree) {
  // Both the first hit on a part: the eight-gun volley damages it past what sends the pilot
  // home; the two-gun volley does not.
  AirStruc* spitfire = Place(uid_++, builtin_shapes::FIGHTER_SHAPE, 0);
  shooterX_ = spitfire->World.X;
  ai::FireGuns(*spitfire, ai::kRoutineRefire, 1);
  TransientItem* volley =
      LastRound(*spitfire, 0) != nullptr ? LastRound(*spitfire, 0) : LastRound(*spitfire, 1);
  ASSERT_NE(volley, nullptr);
  StrikeWith(*volley, 500000);
  EXPECT_TRUE(ai::AircraftDamaged(*last_target_));

  AirStruc* bf109 = Place(uid_++, builtin_shapes::BF109_SHAPE, 2000000);
  lr::SetWord(lr::Record(*bf109, 1), lr::ROUNDS, 0);
  lr::SetWord(lr::Record(*bf109, 2), lr::ROUNDS, 0);
  shooterX_ = bf109->World.X;
  ai::FireGuns(*bf109, ai::kRoutineRefire, 1);
  TransientItem* pair = LastRound(*bf109, 0);
  ASSERT_NE(pair, nullptr);
  StrikeWith(*pair, 2500000);
  EXPECT_FALSE(ai::AircraftDamaged(*last_target_));
}

TEST_F(VolleyHitsTest, ARoundOfItsOwnStrikesWithItsShapesStrength) {
  // A shot fired as the player's fire key fires it: no volley.
  AirStruc* spitfire = Place(uid_++, builtin_shapes::FIGHTER_SHAPE, 0);
  WeaponLauncherInfo info;
  UByte* record = GetEngine3dHooks().findWeaponLauncher(spitfire, 0, LT_BULLET, info);
  ASSERT_NE(record, nullptr);
  shooterX_ = spitfire->World.X;
  ASSERT_GT(FireLauncher(*spitfire, record, 0, info, world_, false, false), 0);
  TransientItem* round = LastRound(*spitfire, 0);
  ASSERT_NE(round, nullptr);
  EXPECT_EQ(round->volleyguns, 0);
  EXPECT_EQ(StrikeWith(*round, 500000), kBulletStrength);
}

}  // namespace
}  // namespace volley_hits
