// Drawing the list: the ShowMask filter of the first pass and the split of the nodes by the
// cloud layer between the two passes.
#include <gtest/gtest.h>

#include "engine3d/draw3d.h"
#include "frame/item_pass.h"
#include "landscape/landscape_frame.h"

namespace {

// A node whose virtual tests answer fixed values and count how often they were asked.
class CountingNode : public DrawableObject {
 public:
  void Draw() override { ++draws; }
  bool IsEnabled() const override {
    ++asked;
    return enabled;
  }
  bool IsViewedBy(const ViewPoint*) const override {
    ++asked;
    return viewed;
  }
  bool IsPlayer() const override {
    ++asked;
    return player;
  }
  bool enabled = true, viewed = false, player = false;
  mutable int asked = 0;
  int draws = 0;
};

struct MaskCase {
  const char* name;
  UByte mask;
  bool enabled, viewed, player, cockpit;
  bool passes;
};

TEST(ShowMaskFilter, EachBitLetsItsNodesThrough) {
  const MaskCase cases[] = {
      {"0x01 other nodes", 0x01, true, false, false, false, true},
      {"0x01 not the player", 0x01, true, false, true, false, false},
      {"0x04 the player, in the cockpit too", 0x04, true, false, true, true, true},
      {"0x04 not the others", 0x04, true, false, false, false, false},
      {"0x08 the player outside the cockpit", 0x08, true, false, true, false, true},
      {"0x08 not the player in the cockpit", 0x08, true, false, true, true, false},
      {"0x20 disabled nodes", 0x20, false, false, false, false, true},
      {"0x01 never disabled nodes", 0x01, false, false, false, false, false},
      {"0x80 the viewed node", 0x80, false, true, false, false, true},
      {"0x80 not the others", 0x80, true, false, false, false, false},
      {"0x40 draws no node", 0x40, true, false, false, false, false},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    CountingNode node;
    node.enabled = c.enabled;
    node.viewed = c.viewed;
    node.player = c.player;
    EXPECT_EQ(item_pass::PassesShowMask(node, c.mask, nullptr, c.cockpit), c.passes);
  }
}

TEST(ShowMaskFilter, AllFiveBitsPassEveryNodeWithoutAskingIt) {
  for (UByte mask : {UByte{0xAD}, UByte{0xFF}}) {
    CountingNode node;
    node.enabled = false;
    EXPECT_TRUE(item_pass::PassesShowMask(node, mask, nullptr, true));
    EXPECT_EQ(node.asked, 0);
  }
  // One bit short of them, the node is asked.
  CountingNode node;
  item_pass::PassesShowMask(node, 0xA9, nullptr, false);
  EXPECT_GT(node.asked, 0);
}

TEST(CloudLayerSide, ACameraExactlyAtTheLayerIsBelowIt) {
  EXPECT_FALSE(item_pass::CameraAboveClouds(500000, 500000));
  EXPECT_TRUE(item_pass::CameraAboveClouds(500000, 500001));
  EXPECT_FALSE(item_pass::CameraAboveClouds(500000, 499999));
  // Heights read as unsigned: a camera far up is above the highest layer.
  EXPECT_TRUE(item_pass::CameraAboveClouds(0x7FFFFFFF, 0x80000000u));
}

TEST(CloudLayerSide, NodesSplitByTheLayerAltitude) {
  // Camera below a layer at 100000: nodes at or above the layer are the far side.
  EXPECT_TRUE(item_pass::OnFarSide(false, 100000, 40000, 60000.0f));
  EXPECT_TRUE(item_pass::OnFarSide(false, 100000, 40000, 70000.0f));
  EXPECT_FALSE(item_pass::OnFarSide(false, 100000, 40000, 59999.0f));
  // Camera above it: nodes below the layer are the far side.
  EXPECT_TRUE(item_pass::OnFarSide(true, 100000, 150000, -50001.0f));
  EXPECT_FALSE(item_pass::OnFarSide(true, 100000, 150000, -50000.0f));
}

class DrawListPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Draw_3d.drawList.Clear();
    Draw_3d.objectsVisible = true;
    // Below the fixed layer, just under it: nodes 1000 up are beyond it.
    Draw_3d.cameraPosition[1] = static_cast<ULong>(WeatherClass::CloudAltitude()) - 500;
    far_.centre[1] = 1000.0f;
    near_.centre[1] = -1000.0f;
    Draw_3d.drawList.Push(&far_);
    Draw_3d.drawList.Push(&near_);
  }
  void TearDown() override {
    Draw_3d.drawList.Clear();
    ShowMask = 0xFF;
  }
  CountingNode far_, near_;
};

TEST_F(DrawListPassTest, TheFarSideIsFilteredAndTheNearSideIsNot) {
  ShowMask = 0x00;
  Draw_3d.DrawDrawList(false);
  EXPECT_EQ(far_.draws, 0);
  EXPECT_EQ(near_.draws, 1);
  EXPECT_EQ(near_.asked, 0);
}

TEST_F(DrawListPassTest, EveryNodeDrawnOnceUnderTheFullMask) {
  ShowMask = 0xAD;
  Draw_3d.DrawDrawList(true);
  EXPECT_EQ(far_.draws, 1);
  EXPECT_EQ(near_.draws, 1);
  EXPECT_EQ(far_.asked + near_.asked, 0);
}

TEST_F(DrawListPassTest, NothingDrawnWhileNoObjectIsVisible) {
  Draw_3d.objectsVisible = false;
  Draw_3d.DrawDrawList(false);
  EXPECT_EQ(far_.draws + near_.draws, 0);
}

}  // namespace
