// Launcher records of guns and groups built from shape files: a movable gun's muzzle turned about
// its pivot by the record's aim and starting on the centre of its arcs, a group's launchers found
// among its members, and a record whose launcher the shape lacks.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "engine3d/animation_data.h"
#include "engine3d/engine3d_hooks_install.h"
#include "engine3d/launchers.h"
#include "engine3d/shape_opcodes.h"
#include "shape_stream_fixture.h"
#include "world/engine3d_hooks.h"
#include "world/launcher_types.h"

namespace {

namespace lr = launcher_record;
using shape_code::dogroupno;
using shape_code::dolauncherno;
using shape_code::doretno;

constexpr ShapeNum kWlGunPost = 2;  // type 7: one 40 mm gun, its muzzle 1 m ahead of its pivot
constexpr ShapeNum kWlPlain = 3;    // type 0: no launchers
constexpr ShapeNum kWlBattery = 4;  // a group: the plain shape, then the gun post 10 m to the right
constexpr ShapeNum kWlUnarmed = 5;  // the same group without its launcher bit
constexpr ShapeNum kWlTwoPosts = 6;  // a type-27 shape with two guns

struct WlGunEntry {
  UByte type;
  SWord x, y, z;
  SWord px, py, pz;
};

std::vector<UByte> WlSingle(SWord animType, const std::vector<WlGunEntry>& guns) {
  ShapeWriter w;
  w.HeaderWord(shape_header::kAnimType, static_cast<UWord>(animType));
  ShapeStreamTest::StartDrawing(w);
  w.Op(doretno);
  if (!guns.empty()) {
    const ShapeWriter::Label list = w.NewLabel();
    w.HeaderOffset(shape_header::kLauncherList, list);
    w.Bind(list);
    for (const WlGunEntry& g : guns) {
      w.Op(dolauncherno).U8(g.type).S16(g.x).S16(g.y).S16(g.z);
      w.U8(0).U8(0).U16(0).U8(0).U8(0).S16(g.px).S16(g.py).S16(g.pz);
    }
    w.Op(doretno);
  }
  return w.Finish();
}

std::vector<UByte> WlGroup(UByte kind, const std::vector<ShapeNum>& members) {
  ShapeWriter w;
  w.HeaderByte(shape_header::kKind, kind);
  ShapeStreamTest::StartDrawing(w);
  SLong x = 0;
  for (ShapeNum m : members) {
    w.Op(dogroupno).U8(0x80).U16(m).S32(x).S16(0).S32(0).U16(0).U16(0);
    w.U8(0).U8(0).U8(0).S32(0).S32(0x7fffffff);
    x += 1000;
  }
  w.Op(doretno);
  return w.Finish();
}

// The anti-aircraft table's arcs of the 40 mm gun (all round, pitch from 30 to 120 degrees) and
// the Luftwaffe's rear gun (aft, 90 degrees wide).
bool WlFakeArcs(SLong type, UWord& minhdg, UWord& hdgrange, UWord& minpitch, UWord& pitchrange) {
  minhdg = hdgrange = minpitch = pitchrange = 0;
  if (type == LT_BRIT_BOFORS) {
    hdgrange = 0xffff;
    minpitch = 0x1555;
    pitchrange = 0x4000;
    return true;
  }
  if (type == LT_LUF_REARTOP) {
    minhdg = 0x6000;
    hdgrange = 0x4000;
    minpitch = 0xf8e4;
    pitchrange = 0x4000;
    return true;
  }
  return false;
}

class WeaponLaunchers : public ShapeStreamTest {
 protected:
  void SetUp() override {
    ShapeStreamTest::SetUp();
    saved_ = GetEngine3dHooks();
    // The engine answers the block sizes the records are read through.
    Engine3dHooks hooks = saved_;
    engine3d::FillEngine3dHooks(hooks);
    SetEngine3dHooks(hooks);
    Install({{kWlGunPost, WlSingle(7, {{LT_BRIT_BOFORS, 100, 50, 300, 100, 50, 200}})},
             {kWlPlain, WlSingle(0, {})},
             {kWlBattery, WlGroup(0x61, {kWlPlain, kWlGunPost})},
             {kWlUnarmed, WlGroup(0x60, {kWlPlain, kWlGunPost})},
             {kWlTwoPosts, WlSingle(27, {{LT_BRIT_BOFORS, 0, 0, 100, 0, 0, 0},
                                         {LT_LUF_REARTOP, 0, 0, 100, 0, 0, 0}})}});
  }
  void TearDown() override {
    for (item* it : made_) it->ReleaseAnim();
    SetEngine3dHooks(saved_);
    ShapeStreamTest::TearDown();
  }
  item& Make(ShapeNum shape) {
    items_.emplace_back(std::make_unique<item>());
    item& it = *items_.back();
    it.shape = shape;
    it.World = Coords3D{50000, 1000, -70000};
    animation_data::AllocAnimData(&it);
    made_.push_back(&it);
    return it;
  }

  Engine3dHooks saved_;
  std::vector<std::unique_ptr<item>> items_;
  std::vector<item*> made_;
  WeaponLauncherInfo info;
};

TEST_F(WeaponLaunchers, AMovableGunsMuzzleTurnsAboutItsPivot) {
  item& post = Make(kWlGunPost);
  ASSERT_EQ(lr::Count(post), 1);
  UByte* gun = lr::Record(post, 0);
  ASSERT_EQ(gun[lr::TYPE], LT_BRIT_BOFORS);
  EXPECT_EQ(lr::Initial(gun), 900);
  struct Case {
    UWord hdg, pitch;
    Coords3D muzzle;  // in the item's frame
  };
  // Heading turns +z towards +x; pitch turns +z up.
  const Case cases[] = {
      {0, 0, {100, 50, 300}},
      {0x8000, 0, {100, 50, 100}},
      {0x4000, 0, {200, 50, 200}},
      {0, 0x4000, {100, 150, 200}},
  };
  for (const Case& c : cases) {
    lr::SetWord(gun, lr::HDG, c.hdg);
    lr::SetWord(gun, lr::PITCH, c.pitch);
    ASSERT_EQ(launchers::FindWeaponLauncher(&post, 0, LT_MOVEGUN, info), gun);
    EXPECT_NEAR(info.position.X, 50000 + c.muzzle.X, 1) << c.hdg << " " << c.pitch;
    EXPECT_NEAR(info.position.Y, 1000 + c.muzzle.Y, 1) << c.hdg << " " << c.pitch;
    EXPECT_NEAR(info.position.Z, -70000 + c.muzzle.Z, 1) << c.hdg << " " << c.pitch;
    // The aim is the gun's own.
    EXPECT_EQ(static_cast<UWord>(lr::GetWord(gun, lr::HDG)), c.hdg);
  }
}

TEST_F(WeaponLaunchers, AMovableGunStartsOnTheCentreOfItsArcs) {
  Engine3dHooks hooks = GetEngine3dHooks();
  hooks.getAAAAngles = &WlFakeArcs;
  SetEngine3dHooks(hooks);
  item& posts = Make(kWlTwoPosts);
  ASSERT_EQ(lr::Count(posts), 2);
  EXPECT_EQ(static_cast<UWord>(lr::GetWord(lr::Record(posts, 0), lr::HDG)), 0x7fff);
  EXPECT_EQ(static_cast<UWord>(lr::GetWord(lr::Record(posts, 0), lr::PITCH)), 0x3555);
  EXPECT_EQ(static_cast<UWord>(lr::GetWord(lr::Record(posts, 1), lr::HDG)), 0x8000);
  EXPECT_EQ(static_cast<UWord>(lr::GetWord(lr::Record(posts, 1), lr::PITCH)), 0x18e4);
}

TEST_F(WeaponLaunchers, AGroupsLauncherIsItsNthArmedMember) {
  item& battery = Make(kWlBattery);
  // Member 1 (the gun post) stands 10 m to the right; its pivot is at its muzzle's height.
  UByte* gun = launchers::FindWeaponLauncher(&battery, 0, LT_MOVEGUN, info);
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(gun[lr::TYPE], LT_BRIT_BOFORS);
  EXPECT_EQ(info.position.X, 50000 + 1000 + 100);
  EXPECT_EQ(info.position.Z, -70000 + 300);
  EXPECT_EQ(launchers::FindWeaponLauncher(&battery, 0, -1, info), gun);
  // No second armed member, no gun of another family.
  EXPECT_EQ(launchers::FindWeaponLauncher(&battery, 1, -1, info), nullptr);
  EXPECT_EQ(launchers::FindWeaponLauncher(&battery, 0, LT_BULLET, info), nullptr);
  // A damaged member no longer counts.
  gun[-1] = static_cast<UByte>(gun[-1] | 0x10);
  EXPECT_EQ(launchers::FindWeaponLauncher(&battery, 0, -1, info), nullptr);
  // Without the group's launcher bit its members are not searched.
  item& unarmed = Make(kWlUnarmed);
  EXPECT_EQ(launchers::FindWeaponLauncher(&unarmed, 0, -1, info), nullptr);
}

TEST_F(WeaponLaunchers, ARecordWhoseLauncherTheShapeLacksIsReported) {
  item& post = Make(kWlGunPost);
  UByte* gun = lr::Record(post, 0);
  gun[lr::INDEX] = 7;
  _Error.ResetForTests();
  EXPECT_EQ(launchers::FindWeaponLauncher(&post, 0, -1, info), nullptr);
  EXPECT_TRUE(Reported("Weapon launcher index out of range!")) << _Error.CollectedText();
  _Error.ResetForTests();
}

}  // namespace
