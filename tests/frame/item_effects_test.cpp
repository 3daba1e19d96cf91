// The aircraft's shadow offset, the fly-by and ambient samples, and the map marks.
#include <gtest/gtest.h>

#include <vector>

#include "core/math_lib.h"
#include "engine3d/draw3d.h"
#include "frame/item_pass.h"
#include "landscape/landscape.h"
#include "support/recording_lib3d.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/waypoint.h"
#include "world/sound_hooks.h"
#include "world/world_sectors.h"

namespace {

struct FlyByRow {
  const char* name;
  SLong velocity, speed, playerVelocity, playerSpeed, distance;
  bool plane;
  SLong side;
  SLong sample;
};

// Velocities along z; a head-on pass at 1000000 each way closes at r = 2000.
TEST(FlyBySample, SamplesBySideTypeAndTime) {
  const FlyByRow rows[] = {
      {"head-on, side 0", -1000000, 1000000, 1000000, 1000000, 20000, true, 0, 29598},
      {"head-on, side 1", -1000000, 1000000, 1000000, 1000000, 20000, true, 1, 29597},
      {"not a plane", -1000000, 1000000, 1000000, 1000000, 20000, false, 0, 29599},
      {"t = 20, side 0", -1000000, 1000000, 1000000, 1000000, 40000, true, 0, 29595},
      {"t = 20, side 1", -1000000, 1000000, 1000000, 1000000, 40000, true, 1, 29594},
      {"t = 20, not a plane", -1000000, 1000000, 1000000, 1000000, 40000, false, 1, 29596},
      {"t = 64 still heard", -1000000, 1000000, 1000000, 1000000, 129999, true, 0, 29595},
      {"t = 65 too far in time", -1000000, 1000000, 1000000, 1000000, 130000, true, 0, 0},
      {"closing too slowly", -700000, 700000, 700000, 700000, 20000, true, 0, 0},
      {"overtaken in the same direction", 3000000, 3000000, 1000000, 1000000, 20000, true, 0, 0},
      {"standing player", -2000000, 2000000, 0, 0, 20000, true, 0, 29598},
      {"no speed of its own", -1000000, 999, 1000000, 1000000, 20000, true, 0, 0},
  };
  for (const FlyByRow& r : rows) {
    SCOPED_TRACE(r.name);
    item_pass::FlyByCase c;
    c.velocity[2] = r.velocity;
    c.speed = r.speed;
    c.playerVelocity[2] = r.playerVelocity;
    c.playerSpeed = r.playerSpeed;
    c.distance = r.distance;
    c.plane = r.plane;
    c.side = r.side;
    EXPECT_EQ(item_pass::FlyBySample(c), r.sample);
  }
}

TEST(FlyBySample, ProductsPastThirtyTwoBitsStillGiveTheSound) {
  // c = 65536 and D = -65536000: c x D is 2^32 times 1000, which a 32-bit product loses whole.
  item_pass::FlyByCase c;
  c.velocity[2] = -1000000;
  c.speed = 1000000;
  c.playerVelocity[2] = 1000000;
  c.playerSpeed = 1000000;
  c.distance = 20000;
  EXPECT_EQ(item_pass::FlyBySample(c), 29598);
  // And a crossing pass at an angle, with every component in play.
  c.velocity[0] = -600000;
  c.velocity[1] = 100000;
  c.velocity[2] = -800000;
  c.speed = 1005000;
  EXPECT_EQ(item_pass::FlyBySample(c), 29598);
}

struct AmbientRow {
  const char* name;
  SWord type;
  UWord subtype;
  bool damaged;
  SLong hour;
  SLong sample;
};

TEST(AmbientSample, SamplesByAnimationType) {
  const AmbientRow rows[] = {
      {"type 9", 9, 0, false, 12, 29579},
      {"type 9 damaged", 9, 0, true, 12, 0},
      {"type 10", 10, 0, false, 12, 29581},
      {"type 10 damaged", 10, 0, true, 12, 0},
      {"type 11", 11, 0, false, 12, 29580},
      {"type 11 damaged", 11, 0, true, 12, 29573},
      {"type 22/388 by day", 22, 388, false, 5, 29587},
      {"type 22/389", 22, 389, false, 12, 29643},
      {"type 22/391", 22, 391, false, 2, 29643},
      {"type 22/390", 22, 390, false, 12, 29588},
      {"type 22/other", 22, 400, false, 12, 0},
      {"type 3", 3, 0, false, 12, 0},
  };
  for (const AmbientRow& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(item_pass::AmbientSample(r.type, r.subtype, r.damaged, r.hour), r.sample);
  }
}

TEST(AmbientSample, NightSoundsComeFromTheDrawThreadsOwnGenerator) {
  Math_Lib.ResetForTests();
  std::vector<SLong> samples;
  for (int i = 0; i < 400; ++i) samples.push_back(item_pass::AmbientSample(22, 388, false, 2));
  int heard = 0;
  for (SLong s : samples) {
    if (s == 0) continue;
    ++heard;
    EXPECT_GE(s, 29639);
    EXPECT_LE(s, 29641);
  }
  // About one draw in eight is above 60000.
  EXPECT_GT(heard, 10);
  EXPECT_LT(heard, 120);
  // The shared generator did not move: its next draw is the first of a fresh start.
  const UWord next = Math_Lib.Rnd();
  Math_Lib.ResetForTests();
  EXPECT_EQ(next, Math_Lib.Rnd());
  // And the draw thread's sequence starts again the same way.
  item_pass::ResetDrawRandom();
  std::vector<SLong> again;
  for (int i = 0; i < 400; ++i) again.push_back(item_pass::AmbientSample(22, 388, false, 2));
  EXPECT_EQ(samples, again);
}

TEST(ShadowOffset, FallsAwayFromTheSunAndFadesNearTheGround) {
  const SLong sun[3] = {100000, 200000, 0};
  SLong dx = 0, dz = 0;
  // 10000 up: f = 0.05, the shadow 5000 away from the sun.
  ASSERT_TRUE(item_pass::ShadowOffset(10000, 0, sun, dx, dz));
  EXPECT_EQ(dx, -5000);
  EXPECT_EQ(dz, 0);
  // 600 up: f = 600 / 200000 x 400 / 800.
  ASSERT_TRUE(item_pass::ShadowOffset(1600, 1000, sun, dx, dz));
  EXPECT_EQ(dx, -150);
  // Below 200 up the shadow lies right under the aircraft.
  ASSERT_TRUE(item_pass::ShadowOffset(1100, 1000, sun, dx, dz));
  EXPECT_EQ(dx, 0);
  // Too high for the sun, or a shadow 150000 or more away: none.
  EXPECT_FALSE(item_pass::ShadowOffset(195000, 0, sun, dx, dz));
  const SLong lowSun[3] = {1000000, 200000, 0};
  EXPECT_FALSE(item_pass::ShadowOffset(30000, 0, lowSun, dx, dz));
}

// Map marks, through the pool (AddMapMark places them).
class MapMarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Draw_3d.pool) Draw_3d.ConstructDraw3d();
    Draw_3d.cameraPosition[0] = 0;
    Draw_3d.cameraPosition[1] = 100000;
    Draw_3d.cameraPosition[2] = 0;
    aircraft_.World = Coords3D{0, 20000, 0};
    aircraft_.SetNationality(1);
    MobileItem::ACList = &aircraft_;
  }
  void TearDown() override {
    MobileItem::ACList = nullptr;
    Draw_3d.ClearPool();
  }
  const ThreeDObject* MarkOf(const item* it) const {
    for (SLong i = 0; i < Draw_3d.objectCount; ++i)
      if (Draw_3d.pool[i].it == it) return &Draw_3d.pool[i];
    return nullptr;
  }
  AirStruc aircraft_;
};

TEST_F(MapMarksTest, AMarkJustInsideTheEdgeLiesAtTheEdge) {
  // b = 80000: u = x / 80321.
  aircraft_.World.X = 80321;
  Draw_3d.CollectMapMarks(true);
  const ThreeDObject* mark = MarkOf(&aircraft_);
  ASSERT_NE(mark, nullptr);
  EXPECT_FLOAT_EQ(mark->position[0], 320.0f);
  EXPECT_FLOAT_EQ(mark->position[1], -321.0f);
  EXPECT_EQ(mark->shape, 179);
  aircraft_.World.X = 80400;
  Draw_3d.CollectMapMarks(true);
  EXPECT_EQ(MarkOf(&aircraft_), nullptr);
}

TEST_F(MapMarksTest, NoMarkForAnItemAboveTheCameraOrInItsDeathSequence) {
  aircraft_.World.Y = 100000;
  Draw_3d.CollectMapMarks(true);
  EXPECT_EQ(MarkOf(&aircraft_), nullptr);
  aircraft_.World.Y = 20000;
  aircraft_.SetDeadTime(3);
  Draw_3d.CollectMapMarks(true);
  EXPECT_EQ(MarkOf(&aircraft_), nullptr);
}

TEST_F(MapMarksTest, SidesGiveTheirShapes) {
  aircraft_.SetNationality(2);
  Draw_3d.CollectMapMarks(true);
  const ThreeDObject* mark = MarkOf(&aircraft_);
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->shape, 167);
}

// The route over the map: the current waypoint's marker (kind 2), each later waypoint's (kind 0)
// with a line from the one before, then the aircraft's own marker (kind 1) and the line to its
// next waypoint. Each marker is a ground square centred under its item, camera-relative.
TEST_F(MapMarksTest, TheRouteGetsGroundMarkersJoinedByLines) {
  RecordingLib3D lib;
  Draw_3d.renderer = &lib;
  LandScape::SetUpVisibleCones(&lib, nullptr, Draw_3d.cameraPosition, 0, false);
  WayPoint first, second;
  first.World = Coords3D{10000, 0, 20000};
  second.World = Coords3D{-30000, 0, 40000};
  first.nextwp = &second;
  aircraft_.waypoint = &first;
  Persons2::PlayerSeenAC = &aircraft_;
  lib.calls.clear();
  Draw_3d.DrawRouteMarks();
  Persons2::PlayerSeenAC = nullptr;
  aircraft_.waypoint = nullptr;
  Draw_3d.renderer = nullptr;
  using Kind = RecordingLib3D::Kind;
  std::vector<Kind> kinds;
  std::vector<std::vector<float>> centres;
  for (const RecordingLib3D::Call& c : lib.calls) {
    if (c.kind == Kind::kMaterial) continue;
    kinds.push_back(c.kind);
    if (c.kind != Kind::kPoly) continue;
    ASSERT_EQ(c.count, 4);
    std::vector<float> centre(3, 0.0f);
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 3; ++k) centre[static_cast<size_t>(k)] += c.points[i * 3 + k] / 4.0f;
    centres.push_back(centre);
  }
  EXPECT_EQ(kinds,
            (std::vector<Kind>{Kind::kPoly, Kind::kPoly, Kind::kLine, Kind::kPoly, Kind::kLine}));
  // The camera is 100000 up at the origin: every square lies 100000 below it.
  const std::vector<std::vector<float>> expected = {
      {10000, -100000, 20000}, {-30000, -100000, 40000}, {0, -100000, 0}};
  EXPECT_EQ(centres, expected);
}

}  // namespace
