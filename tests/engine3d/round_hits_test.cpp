// A round striking the engine's own shapes: each shape's hit sample plays and its hit effect is
// offered, as the collision search queues them.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine3d/builtin_shapes.h"
#include "engine3d/engine3d_hooks_install.h"
#include "sim/weapons/collisions.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"
#include "world/world_sectors.h"

namespace {

// The particle numbers of the hit effects start here (the effect of ANIM_ code n is base + n).
constexpr SLong kHitParticleBase = 91;
constexpr SLong kAnimGroundRicochet = 6;
constexpr SLong kAnimAircraftRicochet = 50;
constexpr SLong kAnimSmallCollapse = 11;
// The built-in round, and a bomb (strength 255: three damage levels of a building at once).
constexpr ShapeNum kBulletShape = 257;
constexpr ShapeNum kBombShape = 271;
// A round's path per step is 3/4096 of its velocity: 2,457,600 covers 1800 cm.
constexpr SLong kRoundSpeed = 2457600;
constexpr SLong kBase = 30000000;

struct Heard {
  std::vector<SLong> samples;
  std::vector<SLong> effects;
  Coords3D viewer;
};
Heard* g_heard = nullptr;

class RoundHitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_heard = &heard_;
    transient_manager::ResetForTests();
    SetCurrentWorld(&world_);
    Engine3dHooks engine;
    engine3d::FillEngine3dHooks(engine);
    SetEngine3dHooks(engine);
    SoundHooks sound;
    sound.playItemSample = [](SLong sample, item*, SLong) { g_heard->samples.push_back(sample); };
    SetSoundHooks(sound);
    ViewsHooks views;
    // The particle system shows nothing: the hit's own launchers run after the offer.
    views.startPointEffect = [](SLong effect, item*, const Coords3D&) {
      g_heard->effects.push_back(effect);
      return SLong{0};
    };
    views.viewerPosition = []() -> const Coords3D* { return &g_heard->viewer; };
    SetViewsHooks(views);
  }
  void TearDown() override {
    transient_manager::ResetForTests();
    for (auto& a : aircraft_) {
      delete a->fly.pModel;
      a->fly.pModel = nullptr;
    }
    SetCurrentWorld(nullptr);
    SetSoundHooks(SoundHooks{});
    SetViewsHooks(ViewsHooks{});
    SetEngine3dHooks(Engine3dHooks{});
    g_heard = nullptr;
  }
  // An item of the shape at the point, its block allocated as the engine sizes it.
  template <class T>
  T* Place(std::vector<std::unique_ptr<T>>& into, UWord uid, ShapeNum shape, Coords3D at) {
    auto& it = into.emplace_back(std::make_unique<T>());
    it->uniqueID.count = uid;
    it->shape = shape;
    it->World = at;
    GetEngine3dHooks().allocAnimData(it.get());
    world_.AddToSector(it.get());
    return it.get();
  }
  // One round (or store) of the shooter flying north into whatever lies 1080 cm ahead of it.
  item* Fire(item* shooter, Coords3D at, ShapeNum shape = kBulletShape) {
    auto& r = rounds_.emplace_back(std::make_unique<TransientItem>());
    r->shape = shape;
    r->World = at;
    r->vel_z = kRoundSpeed;
    r->launcher = shooter;
    r->transflags = TRANS_LOCAL;
    GetEngine3dHooks().allocAnimData(r.get());
    return FindHitItem(r.get());
  }

  Heard heard_;
  World world_;
  std::vector<std::unique_ptr<AirStruc>> aircraft_;
  std::vector<std::unique_ptr<item>> ground_;
  std::vector<std::unique_ptr<TransientItem>> rounds_;
};

TEST_F(RoundHitsTest, EachShapeStruckPlaysItsOwnSampleAndShowsItsOwnEffect) {
  struct Case {
    const char* what;
    ShapeNum shape;
    bool aircraft;
    SLong firstSample, spread, anim;
  } cases[] = {
      {"a fighter", builtin_shapes::FIGHTER_SHAPE, true, 29623, 4, kAnimAircraftRicochet},
      {"a bomber", builtin_shapes::BOMBER_SHAPE, true, 29623, 4, kAnimAircraftRicochet},
      {"the works", builtin_shapes::TARGET_GROUP_SHAPE, false, 29484, 5, kAnimGroundRicochet},
  };
  UWord uid = 0x1300;
  SLong east = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    heard_ = Heard{};
    east += 1000000;
    const SLong height = c.aircraft ? 300000 : 0;
    const Coords3D at{kBase + east, height, kBase};
    heard_.viewer = {at.X + 3000, height, at.Z};
    AirStruc* shooter =
        Place(aircraft_, uid++, builtin_shapes::FIGHTER_SHAPE, {at.X, height, at.Z - 50000});
    shooter->fly.pModel = new Model;
    item* target = nullptr;
    if (c.aircraft) {
      AirStruc* a = Place(aircraft_, uid++, c.shape, at);
      a->fly.pModel = new Model;
      target = a;
    } else {
      target = Place(ground_, uid++, c.shape, at);
    }
    for (int shot = 0; shot < 6; ++shot) {
      ASSERT_EQ(Fire(shooter, {at.X, height, at.Z - 1080}), target) << shot;
    }
    ASSERT_EQ(heard_.samples.size(), 6u);
    for (SLong sample : heard_.samples) {
      EXPECT_GE(sample, c.firstSample);
      EXPECT_LT(sample, c.firstSample + c.spread);
    }
    EXPECT_EQ(heard_.effects, std::vector<SLong>(6, kHitParticleBase + c.anim));
  }
}

// A store striking the works destroys the building it falls on, which gives way (the collapse's
// effect); the next one there finds it down already and shows the strike's own ricochet, as a
// round does.
TEST_F(RoundHitsTest, AnElementTheHitDestroysShowsItsCollapse) {
  const Coords3D at{kBase, 0, kBase};
  heard_.viewer = {at.X + 3000, 0, at.Z};
  AirStruc* shooter =
      Place(aircraft_, 0x1300, builtin_shapes::FIGHTER_SHAPE, {at.X, 0, at.Z - 50000});
  shooter->fly.pModel = new Model;
  item* works = Place(ground_, 0x1301, builtin_shapes::TARGET_GROUP_SHAPE, at);

  ASSERT_EQ(Fire(shooter, {at.X, 0, at.Z - 1080}, kBombShape), works);
  ASSERT_EQ(Fire(shooter, {at.X, 0, at.Z - 1080}, kBombShape), works);
  ASSERT_EQ(Fire(shooter, {at.X, 0, at.Z - 1080}), works);
  EXPECT_EQ(heard_.effects, (std::vector<SLong>{kHitParticleBase + kAnimSmallCollapse,
                                                kHitParticleBase + kAnimGroundRicochet,
                                                kHitParticleBase + kAnimGroundRicochet}));
}

}  // namespace
