// The engine's per-frame state: the counters, the projection's scale, the camera record, the view
// record, the cockpit mouse and the nearest item in view.

#include "engine3d/common3d_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "render/null_lib3d.h"

namespace common3d_frame_test {

using namespace common3d_frame;

// The tests call the free functions of common3d_frame and read the outcome back through State(),
// one record that keeps its values between calls. The nearest-item tests therefore place the
// camera and clear the best candidate before offering items. The projection tests set a known
// projection first, so that a refused one can be seen to change nothing. Camera, view and mouse
// values go in through their setters and are compared field by field.
TEST(Common3dFrameTest, FrameStepClearsBothCounters) {
  State().frameAllocations = 17;
  State().frameCounter = 0xbeef;
  State().nearestDistance = 500;
  FrameStep();
  EXPECT_EQ(State().frameAllocations, 0u);
  EXPECT_EQ(State().frameCounter, 0);
  EXPECT_EQ(State().nearestDistance, 500);
}

TEST(Common3dFrameTest, ProjectionScaleFollowsDetailWidthAndZoom) {
  struct Case {
    UWord zoom;
    SLong detail, width, height;
  };
  // Second row: 0x2aab is about 30 degrees, so t is 0.577 and the scale 6/6 * 640/1280 * 0.577 =
  // 0.289.
  const Case cases[] = {
      {0x4000, 0, 640, 480},  // 90 degrees: t = 1, pixel scale 2
      {0x2aab, 3, 1280, 1024},
      {0x1000, 5, 800, 600},
  };
  for (const Case& c : cases) {
    SetProjection(c.zoom, c.detail, c.width, c.height);
    // A full turn is 65536 units, so multiplying by pi rather than 2 pi gives the tangent of half
    // the zoom angle: 0x4000 is 90 degrees, its half 45, t = 1.
    const double t = std::tan(c.zoom * std::numbers::pi / 65536.0);
    SCOPED_TRACE(c.zoom);
    EXPECT_NEAR(State().viewTan, t, 1e-12);
    EXPECT_NEAR(State().pixelScale, 6.0 / (c.detail + 3) * 640.0 / c.width * t, 1e-12);
    EXPECT_NEAR(State().inverseTan, 1.0 / t, 1e-9);
    EXPECT_NEAR(State().inverseAspectTan, 1.0 / (double(c.height) / c.width * t), 1e-9);
  }
  SetProjection(0x4000, 0, 640, 480);
  EXPECT_NEAR(State().pixelScale, 2.0, 1e-12);
}

TEST(Common3dFrameTest, ProjectionWithoutAScreenKeepsTheLastOne) {
  SetProjection(0x4000, 0, 640, 480);
  // Each refused call has one value that would break the arithmetic: width 0 and detail -3 both
  // make a divisor zero, and zoom 0 makes t zero, which has no inverse. The first two also carry
  // another zoom, so accepting them would move the scale away from 2.
  SetProjection(0x2000, 0, 0, 480);
  SetProjection(0x2000, -3, 640, 480);
  SetProjection(0, 0, 640, 480);
  EXPECT_NEAR(State().pixelScale, 2.0, 1e-12);
}

TEST(Common3dFrameTest, ProjectionTakesTheLibrarysScreen) {
  NullLib3D lib;
  ScreenSize size;
  lib.GetScreenSize(&size);
  ASSERT_GT(size.width, 0);
  SetProjection(&lib, 0x4000, 1);
  EXPECT_NEAR(State().pixelScale, 6.0 / 4.0 * 640.0 / size.width, 1e-12);
  // With t = 1 the inverse reduces to width over height.
  EXPECT_NEAR(State().inverseAspectTan, double(size.width) / size.height, 1e-9);
}

TEST(Common3dFrameTest, SessionCameraStartsAtTheOriginUnrotated) {
  OrientedItem plane;
  plane.hdg = static_cast<Angles>(0x2000);
  plane.pitch = static_cast<Angles>(0x0800);
  // The camera is moved, turned and given a subject first; otherwise the reset could pass by
  // finding values that were already there.
  SetCamera(&plane, 10, 20, 30);
  State().camera.subject = &plane;
  State().camera.clear = 5;
  EXPECT_NE(State().camera.rotation[0], 1.0);
  StartSessionCamera();
  const FrameCamera& c = State().camera;
  EXPECT_EQ(c.subject, nullptr);
  EXPECT_EQ(c.x, 0);
  EXPECT_EQ(c.y, 0);
  EXPECT_EQ(c.z, 0);
  EXPECT_EQ(c.clear, 0);
  EXPECT_EQ(c.far, 1280000);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(c.rotation[i], identity[i], 1e-12) << i;
  EXPECT_EQ(State().sessionCountdown, -1);
}

TEST(Common3dFrameTest, ViewRecordIsCopied) {
  SetViewRecord(ViewRecord{1, 2, 3, -4, 5, 70000000});
  EXPECT_EQ(State().view.roll, 3);
  EXPECT_EQ(State().view.x, -4);
  EXPECT_EQ(State().view.z, 70000000);
}

// At namespace scope because the sink lambda captures nothing and can write only to static
// storage.
SLong sunk[4];
TEST(Common3dFrameTest, CockpitMouseKeepsThePositionAndPassesAllFour) {
  // The position has to be stored before this test has installed a sink.
  SetCockpitMouse(3, 4, 640, 480);
  EXPECT_EQ(State().mouseX, 3);
  SetCockpitMouseSink([](SLong x, SLong y, SLong w, SLong h) {
    sunk[0] = x, sunk[1] = y, sunk[2] = w, sunk[3] = h;
  });
  SetCockpitMouse(100, 200, 1024, 768);
  EXPECT_EQ(State().mouseX, 100);
  EXPECT_EQ(State().mouseY, 200);
  EXPECT_EQ(sunk[0], 100);
  EXPECT_EQ(sunk[1], 200);
  EXPECT_EQ(sunk[2], 1024);
  EXPECT_EQ(sunk[3], 768);
}

item At(SLong x, SLong y, SLong z) {
  item it;
  it.World = Coords3D{x, y, z};
  return it;
}

TEST(Common3dFrameTest, NearestInViewTakesNearerItemsInsideTheCone) {
  // A null item gives an unrotated camera, so depth is simply z - 1000: 5000 for ahead, 3000 for
  // edge and outside, 2000 for above.
  SetCamera(nullptr, 1000, 0, 1000);
  ClearNearestInView();
  item ahead = At(1000, 0, 6000);
  item edge = At(1000 + 3000, -3000, 4000);  // on the cone: |x| = |y| = depth
  item outside = At(1000 + 3001, 0, 4000);
  item behind = At(1000, 0, -100);
  item above = At(1000, 2001, 3000);
  EXPECT_TRUE(NoteNearestInView(&ahead, 5000));
  // The refused items are offered at distances below the best of 5000, so only their place outside
  // the cone can rule them out.
  EXPECT_FALSE(NoteNearestInView(&outside, 4000));
  EXPECT_FALSE(NoteNearestInView(&behind, 1100));
  EXPECT_FALSE(NoteNearestInView(&above, 3000));
  EXPECT_EQ(State().nearestInView, &ahead);
  // The distance is the caller's figure, not worked out from the positions: edge really lies about
  // 5196 away but competes as 4500.
  EXPECT_TRUE(NoteNearestInView(&edge, 4500));
  EXPECT_EQ(State().nearestInView, &edge);
  // Not nearer than the best: kept.
  EXPECT_FALSE(NoteNearestInView(&ahead, 4500));
  EXPECT_EQ(State().nearestDistance, 4500);
}

TEST(Common3dFrameTest, NearestInViewIgnoresItemsWithin100) {
  SetCamera(nullptr, 0, 0, 0);
  ClearNearestInView();
  item close = At(0, 0, 100);
  EXPECT_FALSE(NoteNearestInView(&close, 100));
  EXPECT_EQ(State().nearestInView, nullptr);
  // The same item at the same place is now accepted, since the limit applies to the distance
  // passed in: 100 is refused, 101 is enough.
  EXPECT_TRUE(NoteNearestInView(&close, 101));
}

TEST(Common3dFrameTest, NearestInViewTurnsByTheCameraRotation) {
  // Turned half round, what lies behind the aircraft is in front of the camera.
  OrientedItem plane;
  plane.hdg = static_cast<Angles>(0x8000);
  SetCamera(&plane, 0, 0, 0);
  ClearNearestInView();
  item north = At(0, 0, 5000);
  item south = At(0, 0, -5000);
  // The refusal must leave the best distance cleared, or south, offered at the same 5000, would
  // lose the tie.
  EXPECT_FALSE(NoteNearestInView(&north, 5000));
  EXPECT_TRUE(NoteNearestInView(&south, 5000));
}

TEST(Common3dFrameTest, NearestInViewCopesWithFarApartCoordinates) {
  // The depth is 4000000000, beyond a signed 32-bit value; wrapped it would be -294967296 and the
  // item would seem to lie behind the camera.
  SetCamera(nullptr, -2000000000, 0, -2000000000);
  ClearNearestInView();
  item far = At(-2000000000, 0, 2000000000);
  EXPECT_TRUE(NoteNearestInView(&far, 2000000000));
}

TEST(Common3dFrameTest, GunnerEyeOffsetIsTheOneSet) {
  SetGunnerEyeOffset(Coords3D{12, -7, 300});
  const Coords3D eye = GunnerEyeOffset();
  EXPECT_EQ(eye.X, 12);
  EXPECT_EQ(eye.Y, -7);
  EXPECT_EQ(eye.Z, 300);
}

}  // namespace common3d_frame_test
