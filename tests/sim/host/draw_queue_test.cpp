// The frame drawer's queue: hidden items and items without a block are never queued (and get no
// block on the draw thread), visible ones fill nodes up to 32767 and the rest count as overflow,
// every item meets the ambient sound check and the out-of-view ones their off-screen step.

#include "sim/host/draw_queue.h"

#include <gtest/gtest.h>

#include <vector>

#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/sound_hooks.h"

namespace {

// The hook lambdas below capture nothing, so what they record goes into these file-scope
// variables. SetUp empties them before each test.
std::vector<DrawNode> g_nodes;
std::vector<item*> g_offscreen;
std::vector<SLong> g_offscreen_clocks;
std::vector<item*> g_ambient;
int g_allocs = 0;
int g_ground_queries = 0;
SLong g_pushes = 0;

class DrawQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nodes.clear();
    g_offscreen.clear();
    g_offscreen_clocks.clear();
    g_ambient.clear();
    g_allocs = 0;
    g_ground_queries = 0;
    g_pushes = 0;
    // Starts from the hooks in force and replaces four of them; the rest stay as they were.
    Engine3dHooks engine = GetEngine3dHooks();
    // In view: ahead of the viewer (positive Z); the size is the distance's thousands.
    engine.viewTest = [](const Coords3D& r, SLong& distance, SLong& size) {
      // Z alone decides both answers here. The distance is its absolute value, and the size is a
      // whole-number division, so 10003 gives 10.
      distance = r.Z < 0 ? -r.Z : r.Z;
      size = distance / 1000;
      return r.Z > 0;
    };
    engine.pushDrawNode = [](const DrawNode& node) {
      // Keeps only the first eight nodes for inspection, while g_pushes counts every push, so the
      // overflow test need not store 32767 of them.
      if (g_nodes.size() < 8) g_nodes.push_back(node);
      ++g_pushes;
    };
    engine.offScreenStep = [](item* it, ShapeNum, SLong clock) {
      g_offscreen.push_back(it);
      g_offscreen_clocks.push_back(clock);
    };
    engine.allocAnimData = [](item* it) {
      // The tests expect this count to stay 0: queueing must refuse an item without a block, not
      // make one for it.
      ++g_allocs;
      it->Anim = AnimDataPtr::Allocate(2);
      return SLong{2};
    };
    SetEngine3dHooks(engine);
    SoundHooks sound = GetSoundHooks();
    sound.ambientSound = [](item* it, const Coords3D&, SLong) { g_ambient.push_back(it); };
    SetSoundHooks(sound);
    LandscapeHooks land = GetLandscapeHooks();
    land.cachedGroundLevel = [](const Coords3D&) {
      ++g_ground_queries;
      return SLong{1234};
    };
    SetLandscapeHooks(land);
    // An item's relative place is its world place less the first triple plus the second: X 1100
    // gives 1100 - 1000 + 1 = 101. The last argument is the clock handed to the off-screen step.
    queue.BeginFrame({1000, 2000, 3000}, {1, 2, 3}, 4567);
  }

  // Puts the item in the world with a block whose first byte is head. The block is not freed here,
  // so each test releases it.
  static void Place(item& it, Coords3D at, UByte head = 0) {
    it.World = at;
    it.shape = 25;
    // A block the item already has is kept, so placing it twice does not leak one.
    if (it.Anim.IsNull()) it.Anim = AnimDataPtr::Allocate(2);
    *it.Anim.At(0) = head;
  }

  DrawQueue queue;
};

TEST_F(DrawQueueTest, AVisibleItemFillsANodeWithItsPlaceAndKind) {
  HeadingItem house;
  Place(house, {1100, 2000, 13000});
  item marker;
  marker.Status.size = WAYPOINTSIZE;
  Place(marker, {1000, 2000, 8000});
  EXPECT_TRUE(queue.QueueItemForDraw(&house));
  EXPECT_TRUE(queue.QueueItemForDraw(&marker));
  ASSERT_EQ(g_nodes.size(), 2u);
  const DrawNode& n = g_nodes[0];
  EXPECT_EQ(n.it, &house);
  EXPECT_EQ(n.shape, 25);
  // The node points at the item's own block, not at a copy, so the block must outlive the node.
  EXPECT_EQ(n.data, house.Anim.Data());
  EXPECT_EQ(n.kind, 2);
  EXPECT_EQ(n.relative.X, 101);
  EXPECT_EQ(n.relative.Y, 2);
  EXPECT_EQ(n.relative.Z, 10003);
  EXPECT_EQ(n.distance, 10003);
  EXPECT_EQ(n.size, 10);
  EXPECT_EQ(g_nodes[1].kind, 1);
  EXPECT_EQ(queue.Nodes(), 2);
  // Both were offered to the ambient sound check; neither is off screen.
  EXPECT_EQ(g_ambient, (std::vector<item*>{&house, &marker}));
  EXPECT_TRUE(g_offscreen.empty());
  house.ReleaseAnim();
  marker.ReleaseAnim();
  // A marker (below the item size class) does not own its block: the test frees it.
  marker.Anim.Release();
}

TEST_F(DrawQueueTest, AHiddenItemOrOneWithoutABlockIsNeverQueuedNorGivenABlock) {
  HeadingItem hidden;
  // Relative Z is 9000 - 3000 + 3 = 6003, which is in view, so only the 0x40 in the head byte
  // keeps this item out.
  Place(hidden, {1000, 2000, 9000}, 0x40);
  HeadingItem bare;
  // Set by hand because Place would give the item a block.
  bare.World = {1000, 2000, 9000};
  EXPECT_FALSE(queue.QueueItemForDraw(&hidden));
  EXPECT_FALSE(queue.QueueItemForDraw(&bare));
  EXPECT_TRUE(bare.Anim.IsNull());
  EXPECT_EQ(g_allocs, 0);
  EXPECT_EQ(g_pushes, 0);
  EXPECT_EQ(queue.Nodes(), 0);
  // Both items are turned away before the ambient check and the off-screen step, so neither hook
  // hears of them.
  EXPECT_TRUE(g_ambient.empty());
  EXPECT_TRUE(g_offscreen.empty());
  hidden.ReleaseAnim();
}

TEST_F(DrawQueueTest, AnItemOutOfViewGetsItsOffScreenStepAndNoNode) {
  HeadingItem behind;
  // Relative Z is -5000 - 3000 + 3 = -7997, so the view test fails.
  Place(behind, {1000, 2000, -5000});
  EXPECT_FALSE(queue.QueueItemForDraw(&behind));
  EXPECT_EQ(g_pushes, 0);
  EXPECT_EQ(g_offscreen, std::vector<item*>{&behind});
  EXPECT_EQ(g_offscreen_clocks, std::vector<SLong>{4567});
  EXPECT_EQ(g_ambient, std::vector<item*>{&behind});
  behind.ReleaseAnim();
}

TEST_F(DrawQueueTest, The32768thVisibleItemCountsAsOverflow) {
  HeadingItem house;
  Place(house, {1000, 2000, 9000});
  // The same item may be queued again and again in a frame: the queue does not look for
  // duplicates, and each call takes a node.
  for (SLong i = 0; i < DrawQueue::MAX_NODES; ++i) ASSERT_TRUE(queue.QueueItemForDraw(&house));
  EXPECT_EQ(queue.Overflow(), 0);
  // The item is still in view, yet a full queue answers false and does not push.
  EXPECT_FALSE(queue.QueueItemForDraw(&house));
  EXPECT_EQ(queue.Nodes(), 32767);
  EXPECT_EQ(queue.Overflow(), 1);
  EXPECT_EQ(g_pushes, 32767);
  // A new frame starts empty.
  queue.BeginFrame({}, {}, 0);
  EXPECT_EQ(queue.Nodes(), 0);
  EXPECT_EQ(queue.Overflow(), 0);
  EXPECT_TRUE(queue.QueueItemForDraw(&house));
  house.ReleaseAnim();
}

TEST_F(DrawQueueTest, AttachedDataTakesTheGroundOnceAndSkipsItemsWithoutABlock) {
  HeadingItem tower;
  Place(tower, {4000, 2000, 7000});
  // The entry carries the ground level from one attachment to the next: the first call stores it
  // and sets groundTaken, the second reuses it.
  DrawEntry entry{&tower};
  UByte extra[4] = {};
  EXPECT_TRUE(queue.AttachItemDrawData(entry, 3, extra));
  EXPECT_TRUE(queue.AttachItemDrawData(entry, 3, extra));
  EXPECT_EQ(g_ground_queries, 1);
  EXPECT_TRUE(entry.groundTaken);
  EXPECT_EQ(entry.ground, 1234);
  ASSERT_EQ(g_nodes.size(), 2u);
  // The node takes the caller's data and kind, not the item's own block.
  EXPECT_EQ(g_nodes[0].data, extra);
  EXPECT_EQ(g_nodes[0].kind, 3);
  EXPECT_EQ(g_nodes[0].relative.X, 3001);
  EXPECT_EQ(g_nodes[0].relative.Z, 4003);
  // This is the straight-line length, not the view hook's distance, which would be the Z of 4003.
  EXPECT_EQ(g_nodes[0].distance, 5003);  // (3001, 2, 4003): 5003.0

  HeadingItem bare;
  DrawEntry noBlock{&bare};
  EXPECT_FALSE(queue.AttachItemDrawData(noBlock, 3, extra));
  EXPECT_TRUE(bare.Anim.IsNull());
  EXPECT_EQ(g_allocs, 0);
  // Kind 9 draws no item block.
  EXPECT_TRUE(queue.AttachItemDrawData(noBlock, DrawQueue::KIND_NO_BLOCK, nullptr));
  EXPECT_TRUE(bare.Anim.IsNull());
  tower.ReleaseAnim();
}

}  // namespace
