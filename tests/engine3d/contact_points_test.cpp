// The aircraft shapes' contact points: where they sit on the shape (against its half extents and
// collision boxes), FindLauncher turning them by the item's heading, pitch and roll into the
// world, the contact-point answer in the item's frame, the death word, and the wreck's block
// filled from a dying aircraft.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine3d/animation_data.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/contact_points.h"
#include "engine3d/damage.h"
#include "engine3d/dead_aircraft_anim.h"
#include "engine3d/engine3d_hooks_install.h"
#include "sim/weapons/collisions.h"
#include "world/aircraft_anim.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "aircraft_shapes.h"

namespace {

using namespace aircraft_anim;

// The shape-unit position of the first launcher of a type, read straight off the header.
bool HeaderPoint(ShapeNum shape, SLong type, SLong& x, SLong& y, SLong& z) {
  for (const ShapeLauncher& l : builtin_shapes::GetShapeData(shape)->launchers) {
    if (l.LauncherType == type) {
      x = l.x;
      y = l.y;
      z = l.z;
      return true;
    }
  }
  return false;
}

Coords3D Local(ShapeNum shape, SLong type) {
  SLong x = 0, y = 0, z = 0;
  EXPECT_TRUE(HeaderPoint(shape, type, x, y, z)) << "shape " << shape << " point " << type;
  return {x, y, z};
}

TEST(ContactPointsTest, EveryAircraftShapeHasTheNinePointsInsideItsBox) {
  for (ShapeNum shape : kAircraftShapes) {
    const ShapeHeader& h = *builtin_shapes::GetShapeData(shape);
    const SLong hx = SLong{h.halfX} * 16, hy = SLong{h.halfY} * 16, hz = SLong{h.halfZ} * 16;
    for (SLong type = 208; type <= 216; ++type) {
      const Coords3D p = Local(shape, type);
      EXPECT_LE(std::abs(p.X), hx) << shape << " " << type;
      EXPECT_LE(std::abs(p.Y), hy) << shape << " " << type;
      EXPECT_LE(std::abs(p.Z), hz) << shape << " " << type;
    }
    // Right wheel and tip to the right (+X), left ones to the left; wheels under the wings;
    // nose ahead of the tail; the top point above and the belly point below the centre.
    EXPECT_GT(Local(shape, 208).X, 0);
    EXPECT_LT(Local(shape, 209).X, 0);
    EXPECT_LT(Local(shape, 208).Y, 0);
    EXPECT_LT(Local(shape, 210).Y, 0);
    EXPECT_LT(Local(shape, 211).Y, 0);
    EXPECT_GT(Local(shape, 212).Z, Local(shape, 210).Z);
    EXPECT_LT(Local(shape, 213).Z, 0);
    EXPECT_LT(Local(shape, 214).X, Local(shape, 209).X);
    EXPECT_GT(Local(shape, 215).X, Local(shape, 208).X);
    EXPECT_GT(Local(shape, 216).Y, 0);
    // A destroyed aircraft keeps a dead time, so a second death request finds it dead.
    EXPECT_GT(h.DeadTime(), 0) << shape;
  }
}

TEST(ContactPointsTest, WingTipsLieInTheOuterWingBoxes) {
  AirStruc aircraft;
  aircraft.shape = 25;
  CollisionBox boxes[16];
  const SLong n = damage::CollisionBoxes(&aircraft, boxes, 16);
  struct TipCase {
    SLong point;
    int part;
  };
  for (const TipCase& c : {TipCase{214, LEFTWINGOUT}, TipCase{215, RIGHTWINGOUT}}) {
    const Coords3D p = Local(25, c.point);
    bool inside = false;
    for (SLong i = 0; i < n; ++i) {
      const CollisionBox& b = boxes[i];
      if (b.damageByte != c.part) continue;
      inside = std::abs(p.X - b.centre.X) <= b.halfX && std::abs(p.Y - b.centre.Y) <= b.halfY &&
               std::abs(p.Z - b.centre.Z) <= b.halfZ;
    }
    EXPECT_TRUE(inside) << "point " << c.point;
  }
}

struct TurnCase {
  const char* name;
  SLong point;
  Angles hdg, pitch, roll;
  // The expected offset from the item: row i of the matrix (in thousandths) applied to the
  // local point (x, y, z).
  int m[9];
};

void PrintTo(const TurnCase& c, std::ostream* os) {
  *os << c.name;
}

class FindLauncherTurn : public ::testing::TestWithParam<TurnCase> {};

// The rotation the engine's frame convention gives: heading 0 looks along +Z and 0x4000 along +X;
// pitch up raises the nose; a positive roll drops the right (+X) wing.
TEST_P(FindLauncherTurn, TurnsTheShapePointByTheItemsAttitude) {
  const TurnCase& c = GetParam();
  AirStruc aircraft;
  aircraft.shape = 25;
  aircraft.World = {1000000, 50000, -2000000};
  aircraft.hdg = c.hdg;
  aircraft.pitch = c.pitch;
  aircraft.roll = c.roll;
  const Coords3D p = Local(25, c.point);
  const double v[3] = {static_cast<double>(p.X), static_cast<double>(p.Y),
                       static_cast<double>(p.Z)};
  double want[3];
  for (int i = 0; i < 3; ++i) {
    want[i] = (c.m[3 * i] * v[0] + c.m[3 * i + 1] * v[1] + c.m[3 * i + 2] * v[2]) / 1000.0;
  }
  Coords3D at;
  ASSERT_TRUE(contact_points::FindLauncher(&aircraft, c.point, at));
  EXPECT_NEAR(at.X - aircraft.World.X, want[0], 3);
  EXPECT_NEAR(at.Y - aircraft.World.Y, want[1], 3);
  EXPECT_NEAR(at.Z - aircraft.World.Z, want[2], 3);
}

INSTANTIATE_TEST_SUITE_P(
    Attitudes, FindLauncherTurn,
    ::testing::Values(
        TurnCase{"Level",
                 212,
                 ANGLES_0Deg,
                 ANGLES_0Deg,
                 ANGLES_0Deg,
                 {1000, 0, 0, 0, 1000, 0, 0, 0, 1000}},
        // Heading east: the nose points along +X, the right tip along -Z.
        TurnCase{"HeadingEastNose",
                 212,
                 ANGLES(0x4000),
                 ANGLES_0Deg,
                 ANGLES_0Deg,
                 {0, 0, 1000, 0, 1000, 0, -1000, 0, 0}},
        TurnCase{"HeadingEastRightTip",
                 215,
                 ANGLES(0x4000),
                 ANGLES_0Deg,
                 ANGLES_0Deg,
                 {0, 0, 1000, 0, 1000, 0, -1000, 0, 0}},
        TurnCase{"HeadingSouthWheel",
                 208,
                 ANGLES(0x8000),
                 ANGLES_0Deg,
                 ANGLES_0Deg,
                 {-1000, 0, 0, 0, 1000, 0, 0, 0, -1000}},
        // Nose straight up: the nose along +Y, the underside's points forward.
        TurnCase{"PitchUpNose",
                 212,
                 ANGLES_0Deg,
                 ANGLES(0x4000),
                 ANGLES_0Deg,
                 {1000, 0, 0, 0, 0, 1000, 0, -1000, 0}},
        TurnCase{"PitchUpBelly",
                 211,
                 ANGLES_0Deg,
                 ANGLES(0x4000),
                 ANGLES_0Deg,
                 {1000, 0, 0, 0, 0, 1000, 0, -1000, 0}},
        // Rolled 90 degrees right: the right tip straight down, the top point to the right.
        TurnCase{"RollRightTip",
                 215,
                 ANGLES_0Deg,
                 ANGLES_0Deg,
                 ANGLES(0x4000),
                 {0, 1000, 0, -1000, 0, 0, 0, 0, 1000}},
        TurnCase{"RollRightTop",
                 216,
                 ANGLES_0Deg,
                 ANGLES_0Deg,
                 ANGLES(0x4000),
                 {0, 1000, 0, -1000, 0, 0, 0, 0, 1000}},
        // On its back: the wheels above the wing, left and right swapped.
        TurnCase{"InvertedWheel",
                 209,
                 ANGLES_0Deg,
                 ANGLES_0Deg,
                 ANGLES(0x8000),
                 {-1000, 0, 0, 0, -1000, 0, 0, 0, 1000}},
        // Heading east, climbing 45 degrees: the nose ahead and up.
        TurnCase{"EastClimbNose",
                 212,
                 ANGLES(0x4000),
                 ANGLES(0x2000),
                 ANGLES_0Deg,
                 {0, -707, 707, 0, 707, 707, -1000, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContactPointsTest, FindLauncherScalesByTheShapeTypeAndFailsWithoutThePoint) {
  AirStruc aircraft;
  aircraft.shape = 25;
  aircraft.World = {10, 20, 30};
  Coords3D at{7, 7, 7};
  // A launcher type the shape lacks: no answer, the item's own position.
  EXPECT_FALSE(contact_points::FindLauncher(&aircraft, 218, at));
  EXPECT_EQ(at.X, 10);
  EXPECT_EQ(at.Y, 20);
  EXPECT_EQ(at.Z, 30);
  EXPECT_FALSE(contact_points::FindLauncher(nullptr, 212, at));
  // An aircraft record whose shape the table lacks has the aircraft layout's points.
  aircraft.shape = 600;
  ASSERT_TRUE(contact_points::FindLauncher(&aircraft, 212, at));
  const Coords3D nose = Local(builtin_shapes::AIRCRAFT_SHAPE, 212);
  EXPECT_EQ(at.Z, 30 + nose.Z);
  EXPECT_EQ(at.X, 10 + nose.X);
}

// The flight model's question: a wheel's two ends (the point that touches, then the leg's upper
// end), the pilot's head as one point, nothing for a launcher the shape lacks.
TEST(ContactPointsTest, ModelLauncherGivesAWheelsTwoEndsAndTheHeadOnce) {
  AirStruc aircraft;
  aircraft.shape = 25;
  aircraft.World = {10, 20, 30};
  aircraft.hdg = ANGLES(0x4000);  // the item frame, whatever the attitude
  for (SLong wheel = 208; wheel <= 211; ++wheel) {
    Coords3D ground, attach;
    ASSERT_TRUE(contact_points::ModelLauncher(&aircraft, wheel, ground, attach)) << wheel;
    const Coords3D want = Local(25, wheel);
    EXPECT_EQ(ground.X, want.X) << wheel;
    EXPECT_EQ(ground.Y, want.Y) << wheel;
    EXPECT_EQ(ground.Z, want.Z) << wheel;
    EXPECT_EQ(attach.X, ground.X) << wheel;
    EXPECT_GT(attach.Y, ground.Y) << wheel;  // the leg stands above its wheel
  }
  Coords3D head, other;
  ASSERT_TRUE(contact_points::ModelLauncher(&aircraft, 217, head, other));
  EXPECT_GT(head.Y, 0);
  EXPECT_EQ(other.Y, head.Y);
  Coords3D keep{7, 7, 7}, keep2{8, 8, 8};
  EXPECT_FALSE(contact_points::ModelLauncher(&aircraft, 218, keep, keep2));
  EXPECT_EQ(keep.X, 7);
  EXPECT_EQ(keep2.X, 8);
  EXPECT_FALSE(contact_points::ModelLauncher(nullptr, 208, keep, keep2));
  // The port wheel lies on the other side from the starboard one.
  Coords3D port, stbd, unused;
  contact_points::ModelLauncher(&aircraft, 208, port, unused);
  contact_points::ModelLauncher(&aircraft, 209, stbd, unused);
  EXPECT_EQ(port.X, -stbd.X);
  EXPECT_NE(port.X, 0);
}

TEST(ContactPointsTest, ContactPointAnswersTheItemFramePointOrTheOrigin) {
  Engine3dHooks hooks;
  engine3d::FillEngine3dHooks(hooks);
  SetEngine3dHooks(hooks);
  AirStruc aircraft;
  aircraft.shape = 24;
  aircraft.World = {5000, 6000, 7000};
  aircraft.hdg = ANGLES(0x1234);
  aircraft.roll = ANGLES(0x0800);
  for (SLong type = 208; type <= 216; ++type) {
    Coords3D p{1, 1, 1};
    GetEngine3dHooks().contactPoint(&aircraft, type, p);
    const Coords3D want = Local(24, type);
    EXPECT_EQ(p.X, want.X) << type;
    EXPECT_EQ(p.Y, want.Y) << type;
    EXPECT_EQ(p.Z, want.Z) << type;
  }
  // The centre of gravity point (219) is not on the shape: the item's origin.
  Coords3D cg{1, 1, 1};
  GetEngine3dHooks().contactPoint(&aircraft, 219, cg);
  EXPECT_EQ(cg.X, 0);
  EXPECT_EQ(cg.Y, 0);
  EXPECT_EQ(cg.Z, 0);
  // The installed FindLauncher agrees with the item-frame point turned into the world.
  Coords3D world;
  ASSERT_TRUE(GetEngine3dHooks().findLauncher(&aircraft, 214, world));
  Coords3D direct;
  ASSERT_TRUE(contact_points::FindLauncher(&aircraft, 214, direct));
  EXPECT_EQ(world.X, direct.X);
  EXPECT_EQ(world.Y, direct.Y);
  EXPECT_EQ(world.Z, direct.Z);
}

// The collision code finds the contact point nearest a world point from the item-frame answer;
// with the shape's points it must name the point FindLauncher puts there, at any attitude.
TEST(ContactPointsTest, NearestContactPointNamesThePointAtItsWorldPosition) {
  Engine3dHooks hooks;
  engine3d::FillEngine3dHooks(hooks);
  SetEngine3dHooks(hooks);
  struct Attitude {
    Angles hdg, pitch, roll;
  };
  for (const Attitude& at : {Attitude{ANGLES_0Deg, ANGLES_0Deg, ANGLES_0Deg},
                             Attitude{ANGLES(0x5555), ANGLES(0x0e00), ANGLES(0xc000)},
                             Attitude{ANGLES(0x9000), ANGLES(0xf000), ANGLES(0x7000)}}) {
    for (ShapeNum shape : {ShapeNum{25}, ShapeNum{24}}) {
      AirStruc aircraft;
      aircraft.shape = shape;
      aircraft.World = {300000, 40000, -700000};
      aircraft.hdg = at.hdg;
      aircraft.pitch = at.pitch;
      aircraft.roll = at.roll;
      for (SLong type = 208; type <= 215; ++type) {
        Coords3D point;
        ASSERT_TRUE(GetEngine3dHooks().findLauncher(&aircraft, type, point));
        EXPECT_EQ(NearestContactPoint(&aircraft, point), type) << shape << " " << at.hdg;
      }
    }
  }
}

// ---- The wreck's block ----

class DeadAircraftAnimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    aircraft_.shape = 25;
    ASSERT_EQ(animation_data::AllocAnimData(&aircraft_), AIRCRAFT_ANIM_SIZE);
  }
  void TearDown() override { aircraft_.ReleaseAnim(); }
  UByte& A(int n) { return *aircraft_.Anim.At(static_cast<size_t>(n)); }
  UByte* Rec(int n) { return launcher_record::Record(aircraft_, n); }
  AirStruc aircraft_;
};

TEST_F(DeadAircraftAnimTest, WreckLayoutTakesStateTrailPartsAndFlags) {
  A(ANIM_HEAD) = static_cast<UByte>(A(ANIM_HEAD) | 0x20);  // shot down
  // Record 4 is the trail launcher; give it a live handle and a distinctive body.
  UByte* trail = Rec(4);
  ASSERT_NE(trail, nullptr);
  for (int i = 0; i < 20; ++i) trail[i] = static_cast<UByte>(0x40 + i);
  trail[launcher_record::TYPE] = 0x80;
  trail[launcher_record::INDEX] = 0x3f;  // index 31, counter 1
  // Record 1 a running trail, record 2 an empty bomb station.
  UByte* second = Rec(1);
  second[launcher_record::TYPE] = 0x81;
  second[0] = 5;
  UByte* bombs = Rec(2);
  bombs[launcher_record::TYPE] = LT_BOMB;
  launcher_record::SetWord(bombs, launcher_record::INITIAL, 2);
  launcher_record::SetWord(bombs, launcher_record::ROUNDS, 0);
  A(123) = 200;   // the two-state part open
  A(141) = 0x02;  // bit 1
  A(127) = 0x34;  // propeller word
  A(128) = 0x12;
  for (int i = 0; i < 6; ++i) A(LEFTWINGOUT + i) = static_cast<UByte>(10 + i);
  A(Other) = 77;

  UByte wreck[dead_aircraft_anim::WRECK_ANIM_SIZE] = {};
  wreck[5] = 0x03;  // the wreck shape's own launcher index
  dead_aircraft_anim::FillWreckBlock(wreck, sizeof wreck, 2, aircraft_);
  EXPECT_EQ(wreck[0] & 0x30, 0x20);
  for (int i = 0; i < 20; ++i) {
    if (i == launcher_record::INDEX) continue;
    EXPECT_EQ(wreck[1 + i], trail[i]) << i;
  }
  // The index byte keeps the wreck's launcher (low 5 bits) and the aircraft's counter.
  EXPECT_EQ(wreck[5], 0x23);
  EXPECT_EQ(wreck[21], 0x34);
  EXPECT_EQ(wreck[22], 0x12);
  const int flags = dead_aircraft_anim::FLAG_PART_OPEN | dead_aircraft_anim::FLAG_141 |
                    dead_aircraft_anim::FLAG_BOMBS_GONE |
                    (dead_aircraft_anim::FLAG_TRAIL_FIRST << 1);
  EXPECT_EQ(wreck[23], flags);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(wreck[24 + i], 10 + i);
  EXPECT_EQ(wreck[30], 77);
}

TEST_F(DeadAircraftAnimTest, ShortBlocksTakeOnlyTheState) {
  A(ANIM_HEAD) = static_cast<UByte>(A(ANIM_HEAD) | 0x30);
  std::vector<UByte> wreck(21, 0xaa);
  dead_aircraft_anim::FillWreckBlock(wreck.data(), 21, 7, aircraft_);
  EXPECT_EQ(wreck[0], 0xaa | 0x30);
  for (size_t i = 1; i < wreck.size(); ++i) EXPECT_EQ(wreck[i], 0xaa) << i;
}

TEST_F(DeadAircraftAnimTest, AircraftShapedWreckCopiesTheBlockAndTheTrailMovesOver) {
  AirStruc wreck;  // a record drawn with an aircraft shape
  wreck.shape = 25;
  ASSERT_EQ(animation_data::AllocAnimData(&wreck), AIRCRAFT_ANIM_SIZE);
  A(LEFTWINGIN) = 200;
  A(142) = 0x40 | 0x05;
  UByte* trail = Rec(4);
  trail[0] = 9;
  trail[3] = 9;
  // A smoke trail on record 0 that the aircraft still feeds.
  UByte* smoke = Rec(0);
  const UByte smokeType = smoke[5];
  smoke[5] = 0x80;
  smoke[0] = 3;
  dead_aircraft_anim::InitDeadAircraftAnim(&wreck, &aircraft_);
  EXPECT_EQ(*wreck.Anim.At(LEFTWINGIN), 200);
  EXPECT_EQ(*wreck.Anim.At(81), 9);
  EXPECT_EQ(*wreck.Anim.At(84), 9);
  // The aircraft no longer holds the trail, its trails are released and it is no longer sliding.
  for (int i = 81; i <= 84; ++i) EXPECT_EQ(A(i), 0) << i;
  EXPECT_EQ(smoke[0], 0);
  EXPECT_EQ(smoke[1], 0);
  smoke[5] = smokeType;
  EXPECT_EQ(A(142), 0x05);
  wreck.ReleaseAnim();
}

}  // namespace
