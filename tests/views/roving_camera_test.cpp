// The roving camera over flat ground: it starts on the viewed aircraft with its range at the
// middle of the limits (standing still), flies along its heading when zoomed out, records keys
// into the camera path and coords.txt, and flies a recorded path back.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/error_reporter.h"
#include "core/tlx_values.h"
#include "engine3d/view_point.h"
#include "platform/os/install_root.h"
#include "support/temp_folder.h"
#include "views/camera_path.h"
#include "views/roving_camera.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/player_aircraft.h"

namespace roving_camera_test {
namespace {

constexpr SLong kGround = 3000;
ULong g_now = 0;

class RovingCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings_ = TLX_Values;
    LandscapeHooks landscape = GetLandscapeHooks();
    landscape.groundLevelAt = [](const Coords3D&) { return kGround; };
    SetLandscapeHooks(landscape);
    player_.World = {0x2000000, 100000, 0x2000000};
    Persons2::PlayerSeenAC = &player_;
    platform::os::SetInstallRoot(folder_.path() + "/");
    g_now = 0;
    roving_camera::SetClock([] { return g_now; });
  }
  void TearDown() override {
    Persons2::PlayerSeenAC = nullptr;
    TLX_Values = savedSettings_;
    _Error.ResetForTests();
  }

  void Start(ViewPoint& view) {
    view.SetViewedItem(&player_, false);
    view.SetViewState(VIEWTARG_NONE, VIEWMODE_ROVING, 0, 50, 1);
    for (int i = 0; i < 8; ++i) view.SetFrameTime(40);
  }

  AirStruc player_;
  TLXValues savedSettings_;
  testsupport::TempFolder folder_{"zv_roving"};
};

TEST(RovingSpeed, TheSpeedDoublesEveryTenPerCentOffTheMiddle) {
  struct Case {
    SLong range;
    SLong speed;
  };
  // Middle 10000: s per cent = (range - 10000) / 100.
  const Case cases[] = {
      {10000, 0},    {10050, 0},   {9950, 0},    // below 0.6 per cent: still
      {10100, 1},    {11000, 2},   {15000, 32},  // 2^int(s x 0.1 + 0.51)
      {5000, -32},   {18000, 256},               // backwards below the middle
      {20000, 1280},                             // above 80: + (s - 80) x speed / 80
  };
  for (const Case& c : cases) {
    EXPECT_EQ(roving_camera::SpeedFromRange(c.range, 10000), c.speed) << c.range;
  }
  EXPECT_EQ(roving_camera::SpeedFromRange(5, 0), 0);
}

TEST(RovingSpeed, TheSpeedTestStatisticsTakeSamples40To255) {
  SLong ring[roving_camera::kRingFrames];
  for (int i = 0; i < roving_camera::kRingFrames; ++i) ring[i] = i < 40 ? 1000 : (i % 2 ? 30 : 10);
  double mean = 0, deviation = 0;
  roving_camera::RingStatistics(ring, mean, deviation);
  EXPECT_DOUBLE_EQ(mean, 20.0);
  // 216 values of +-10 round their mean: sqrt(216 x 100 / 215).
  EXPECT_NEAR(deviation, std::sqrt(21600.0 / 215.0), 1e-9);
}

TEST_F(RovingCameraTest, ItStartsOnTheAircraftStandingStillAndFliesWhenZoomedOut) {
  ViewPoint view(nullptr, nullptr);
  player_.World.Y = kGround + 20;  // below the camera's clearance
  Start(view);
  EXPECT_EQ(view.cameraRoutine, &ViewPoint::RovingCamera);
  EXPECT_EQ(view.rovingX, player_.World.X);
  EXPECT_EQ(view.rovingZ, player_.World.Z);
  EXPECT_EQ(view.rovingY, kGround + roving_camera::kGroundClearance);
  EXPECT_EQ(view.inCockpit, 0);
  view.CameraStep();
  const SLong middle = (view.minRange + view.maxRange) / 2;
  EXPECT_EQ(view.current->range, std::min(middle, SLong{500000}));
  EXPECT_EQ(view.viewer.World.X, player_.World.X);
  EXPECT_EQ(view.viewer.World.Z, player_.World.Z);

  // Zoomed out to the far limit: along the heading (north) at the speed of its share.
  ASSERT_LE(view.maxRange, 500000);
  const SLong speed = roving_camera::SpeedFromRange(view.maxRange, middle);
  ASSERT_GT(speed, 1);
  view.current->range = view.maxRange;
  const SLong z = view.rovingZ;
  view.CameraStep();
  EXPECT_EQ(view.rovingZ, z + speed);
  EXPECT_EQ(view.viewer.World.Z, z + speed);
  EXPECT_EQ(view.viewer.World.X, player_.World.X);
  // Zoomed in: backwards.
  view.current->range = view.minRange;
  view.CameraStep();
  EXPECT_LT(view.rovingZ, z + speed);
}

TEST_F(RovingCameraTest, TrackingTurnsTheCameraToLookAtTheViewedItem) {
  ViewPoint view(nullptr, nullptr);
  Start(view);
  view.CameraStep();
  roving_camera::TrackPlaneRovingCam = true;
  // The item east of the camera and 10000 above: looking east (a quarter turn), up 45 degrees.
  view.rovingX = player_.World.X - 10000;
  view.rovingY = player_.World.Y - 10000;
  view.rovingZ = player_.World.Z;
  view.CameraStep();
  EXPECT_NEAR(static_cast<UWord>(view.viewer.hdg), 0x4000, 2);
  EXPECT_NEAR(static_cast<UWord>(view.viewer.pitch), 0x2000, 2);
  // North of it: looking south.
  view.rovingX = player_.World.X;
  view.rovingY = player_.World.Y;
  view.rovingZ = player_.World.Z + 10000;
  view.CameraStep();
  EXPECT_NEAR(static_cast<UWord>(view.viewer.hdg), 0x8000, 2);
  EXPECT_NEAR(static_cast<UWord>(view.viewer.pitch), 0, 2);
}

TEST_F(RovingCameraTest, ARecordedKeyGoesToThePathAndToCoordsTxt) {
  ViewPoint view(nullptr, nullptr);
  Start(view);
  view.rovingX = 1000;
  view.rovingY = 2000;
  view.rovingZ = 3000;
  view.rovingHeading = static_cast<UWord>(-183 * 90);
  view.rovingPitch = 183 * 10;
  ASSERT_TRUE(roving_camera::RecordKey(view));
  ASSERT_TRUE(roving_camera::RecordKey(view));
  const CameraPath& path = camera_path::ThePath();
  ASSERT_EQ(path.Count(), 2);
  EXPECT_FLOAT_EQ(path.keys[0]->x, 1000.0f);
  EXPECT_FLOAT_EQ(path.keys[0]->heading, -90.0f);
  EXPECT_FLOAT_EQ(path.keys[0]->pitch, 10.0f);
  EXPECT_EQ(view.rovingKeys, 2);
  EXPECT_EQ(folder_.Read("coords.txt"),
            "(0)\nX\t1000,\nZ\t3000\nadditionally: y=2000, heading (degrees) = -90.000000, pitch "
            "(degrees) = 10.000000\n(1)\nX\t1000,\nZ\t3000\nadditionally: y=2000, heading "
            "(degrees) = -90.000000, pitch (degrees) = 10.000000\n");
  // Saved at exit, loaded at start.
  roving_camera::SaveCameraPath();
  camera_path::ResetForTests();
  EXPECT_EQ(roving_camera::LoadCameraPath(), "");
  EXPECT_EQ(camera_path::ThePath().Count(), 2);
}

TEST_F(RovingCameraTest, ThePathIsFlownBackAndPlaybackEndsAfterThreePathTimes) {
  ViewPoint view(nullptr, nullptr);
  Start(view);
  CameraPath& path = camera_path::ThePath();
  path.time = 1.0f;
  constexpr float kX = 0x2000000;
  CameraKey a{kX + 1000, 5000, kX, 90, 10, 0};
  CameraKey b{kX + 3000, 5000, kX, 90, 10, 0};
  path.Append(a);
  path.Append(b);
  roving_camera::StartPlayback(100);
  g_now = 600;  // waiting at the first key
  view.CameraStep();
  EXPECT_EQ(view.viewer.World.X, 0x2000000 + 1000);
  EXPECT_EQ(view.viewer.World.Y, 5000);
  EXPECT_EQ(view.viewer.hdg, static_cast<Angles>(90 * 183));
  EXPECT_EQ(view.viewer.pitch, static_cast<Angles>(10 * 183));
  g_now = 1600;  // half way
  view.CameraStep();
  EXPECT_NEAR(view.viewer.World.X, 0x2000000 + 2000, 2);
  EXPECT_TRUE(CameraPathPlaying);
  g_now = 3200;  // past three path times: back to the roving camera
  view.CameraStep();
  EXPECT_FALSE(CameraPathPlaying);
  EXPECT_EQ(view.viewer.World.X, view.rovingX);
  EXPECT_EQ(view.viewer.roll, 0);
}

TEST_F(RovingCameraTest, APathWithoutTimeNeverMovesTheCamera) {
  ViewPoint view(nullptr, nullptr);
  Start(view);
  CameraPath& path = camera_path::ThePath();
  path.time = 0.0f;
  path.Append(CameraKey{0x2000000 + 1000, 5000, 0x2000000, 0, 0, 0});
  path.Append(CameraKey{0x2000000 + 3000, 5000, 0x2000000, 0, 0, 0});
  roving_camera::StartPlayback(0);
  g_now = 10;
  view.CameraStep();
  EXPECT_EQ(view.viewer.World.X, view.rovingX);
  EXPECT_FALSE(CameraPathPlaying);
}

}  // namespace
}  // namespace roving_camera_test
