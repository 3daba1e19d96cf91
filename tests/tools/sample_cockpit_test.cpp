// The sample cockpits: both gauge files read without a message, and the cockpit shape's hot spots
// found by the hot-spot walk at their centres, for the throttle, the undercarriage and the
// starter.

#include <gtest/gtest.h>

#include <vector>

#include "engine3d/common3d_frame.h"
#include "engine3d/instrument_instructions.h"
#include "render/null_lib3d.h"
#include "sample_cockpit.h"
#include "views/gauges.h"
#include "world/views_hooks.h"

namespace {

// A flat projection: screen x and y are the point's x and y, at depth factor 1.
class FlatLib : public NullLib3D {
 public:
  SLong ProjectPoint(const float* p, float* sx, float* sy, float* sz, float* scale) override {
    *sx = p[0];
    *sy = p[1];
    *sz = p[2];
    *scale = 1.0f;
    return 0;
  }
};

std::vector<SLong> g_hits;

TEST(SampleCockpitTest, GaugeFilesReadWithoutMessages) {
  for (bool spitfire : {true, false}) {
    SCOPED_TRACE(spitfire);
    gauges::ResetForTests();
    gauges::ReadGaugeText(mkdata::SampleGaugeText(spitfire), 1);
    EXPECT_TRUE(gauges::Messages().empty());
    const gauges::GaugeSet& set = gauges::Set(1);
    std::vector<SLong> kinds;
    for (int i = 0; i < set.count; ++i) kinds.push_back(set.records[static_cast<size_t>(i)].kind);
    EXPECT_EQ(kinds, (std::vector<SLong>{4, 2, 12, 3, 31, 32, 28, 30}));
    std::vector<SLong> types;
    for (int i = 0; i < set.count; ++i) {
      types.push_back(set.records[static_cast<size_t>(i)].GaugeType);
    }
    EXPECT_EQ(types, (std::vector<SLong>{1, 1, 2, 3, 4, 10, 5, 9}));
  }
  gauges::ResetForTests();
}

TEST(SampleCockpitTest, HotSpotsOfTheThrottleUndercarriageAndStarter) {
  std::vector<uint8_t> file = mkdata::SampleCockpitShape();
  ASSERT_GT(file.size(), 4u);
  ShapeData shape;
  shape.file = file.data();
  shape.fileSize = file.size();
  shape.header = file.data() + 2;
  shape.codeSize = static_cast<size_t>(file[0] | (file[1] << 8)) - 2;
  ViewsHooks hooks;
  hooks.cockpitHoverOrClick = [](SLong control, bool) { g_hits.push_back(control); };
  SetViewsHooks(hooks);
  FlatLib lib;
  std::vector<UByte> anim(256, 0);
  const struct {
    SLong x, y, control;
  } spots[] = {{-60, 40, 3}, {0, -40, 13}, {60, 40, 24}, {0, 0, -1}};
  for (const auto& s : spots) {
    SCOPED_TRACE(s.control);
    g_hits.clear();
    common3d_frame::SetCockpitMouse(s.x, s.y, 640, 480);
    instrument_instructions::HotSpotWalk walk;
    walk.lib = &lib;
    walk.shape = shape;
    walk.animData = anim.data();
    walk.animSize = static_cast<SLong>(anim.size());
    walk.interactive = true;
    walk.pilotCheck = true;
    walk.mouseLook = true;  // no edge panning: the spots lie about the origin
    walk.mouseX = s.x;
    walk.mouseY = s.y;
    walk.width = 640;
    walk.height = 480;
    const auto result = instrument_instructions::RunHotSpotWalk(walk);
    if (s.control < 0) {
      EXPECT_FALSE(result.hit);
      EXPECT_TRUE(g_hits.empty());
    } else {
      EXPECT_TRUE(result.hit);
      EXPECT_EQ(g_hits, std::vector<SLong>{s.control});
    }
  }
  SetViewsHooks(ViewsHooks{});
  common3d_frame::ResetForTests();
}

}  // namespace
