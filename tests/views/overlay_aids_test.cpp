// The pilot aids' geometry: the target diamond's size and the padlock-centre box.

#include <gtest/gtest.h>

#include "overlay_recording_lib.h"
#include "views/overlay.h"
#include "views/overlay_aids.h"
#include "views/overlay_state.h"

namespace {

TEST(TargetDiamond, RadiusIsSizeTimes3000AtLeast10) {
  const auto small = overlay_aids::Diamond(100, 200, 0.001f);
  EXPECT_EQ(small[0].x0, 90);
  EXPECT_EQ(small[0].y1, 190);
  const auto large = overlay_aids::Diamond(100, 200, 0.01f);
  // (x - r, y)-(x, y - r), (x - r, y)-(x, y + r), (x + r, y)-(x, y - r), (x + r, y)-(x, y + r).
  EXPECT_EQ(large[0].x0, 70);
  EXPECT_EQ(large[1].y1, 230);
  EXPECT_EQ(large[2].x0, 130);
  EXPECT_EQ(large[3].y1, 230);
  EXPECT_EQ(large[3].x1, 100);
}

TEST(PadlockCentreBox, FollowsTheViewAngle) {
  // 60 degrees across 800 x 600; Av = 10923 x 600 / 800 = 8192.
  const auto r = overlay_aids::PadlockBox(800, 600, 10923, 1820, 1820);
  EXPECT_EQ(r.left, 400 - 133);
  EXPECT_EQ(r.right, 400 + 133);
  EXPECT_EQ(r.top, 300 - 133);
  EXPECT_EQ(r.bottom, 300 + 133);
}

TEST(PadlockCentreBox, IsClampedToTheScreen) {
  const auto r = overlay_aids::PadlockBox(800, 600, 10923, 20000, 20000);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 800);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, 600);
  // No view angle: nothing to divide by, an empty box.
  const auto none = overlay_aids::PadlockBox(800, 600, 0, 1820, 1820);
  EXPECT_EQ(none.right - none.left, 0);
}

TEST(TargetAids, DiamondDrawnOnlyForATargetInFront) {
  OverlayRecordingLib lib(800, 600);
  OverLay::SetScreen(&lib, nullptr);
  auto& t = overlay_state::S().target;
  t = overlay_state::TargetPoint{true, 400.0f, 300.0f, 0.5f, 0.01f};
  OverLay::DrawTargetAids();
  EXPECT_TRUE(lib.lines.empty());
  t.depth = 50.0f;
  OverLay::DrawTargetAids();
  ASSERT_EQ(lib.lines.size(), 4u);
  EXPECT_NEAR(lib.lines[0].x0, 370.0f, 0.01f);
  OverLay::SetScreen(nullptr, nullptr);
}

}  // namespace
