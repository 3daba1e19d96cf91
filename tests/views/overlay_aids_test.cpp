// The pilot aids' geometry: the target diamond's size and the padlock-centre box.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine3d/view_point.h"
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

// The reticle of view mode 9 on 640 x 480: w 320, h 240.
TEST(Reticle, StrokesEllipseAndCross) {
  const auto segs = overlay_aids::Reticle(640, 480);
  ASSERT_EQ(segs.size(), 4u + 32u + 2u);
  auto same = [](const overlay_aids::Segment& a, const overlay_aids::Segment& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
  };
  EXPECT_TRUE(same(segs[0], {272, 240, 304, 240}));
  EXPECT_TRUE(same(segs[1], {368, 240, 336, 240}));
  EXPECT_TRUE(same(segs[2], {320, 192, 320, 223}));
  EXPECT_TRUE(same(segs[3], {320, 288, 320, 256}));
  EXPECT_TRUE(same(segs[36], {319, 240, 322, 240}));
  EXPECT_TRUE(same(segs[37], {320, 239, 320, 242}));
  // Each quarter is a joined polyline from the vertical line to the horizontal one, inside the
  // ellipse's box, and the four quarters are mirror images.
  for (int q = 0; q < 4; ++q) {
    const auto* quarter = &segs[4 + q * 8];
    EXPECT_EQ(quarter[0].x0, 320);
    // cos(8 x 3.14159 / 16) is a little above 0: the upper quarters end at 239.
    EXPECT_EQ(quarter[7].y1, q % 2 == 0 ? 240 : 239);
    for (int k = 0; k < 8; ++k) {
      if (k > 0) {
        EXPECT_TRUE(quarter[k].x0 == quarter[k - 1].x1 && quarter[k].y0 == quarter[k - 1].y1);
      }
      EXPECT_LE(std::abs(quarter[k].x1 - 320), 32);
      EXPECT_LE(std::abs(quarter[k].y1 - 240), 32);
    }
  }
  // Quarters: below right, above right, below left, above left.
  EXPECT_EQ(segs[4].y0, 271);      // 1.13 h
  EXPECT_EQ(segs[4 + 8].y0, 208);  // 0.87 h
  EXPECT_EQ(segs[4 + 16].y0, 271);
  EXPECT_EQ(segs[4 + 7].x1, 352);   // 1.1 w
  EXPECT_EQ(segs[4 + 23].x1, 288);  // 0.9 w
}

TEST(Reticle, DrawnOnlyInViewMode9) {
  OverlayRecordingLib lib(640, 480);
  ViewPoint view(nullptr, nullptr);
  OverLay::SetScreen(&lib, &view);
  view.state.mode = 9;
  OverLay::DrawTargetAids();
  EXPECT_EQ(lib.lines.size(), 38u);
  for (const auto& l : lib.lines) EXPECT_EQ(l.colour, 127u);
  lib.lines.clear();
  view.state.mode = 8;
  OverLay::DrawTargetAids();
  EXPECT_TRUE(lib.lines.empty());
  OverLay::SetScreen(nullptr, nullptr);
}

}  // namespace
