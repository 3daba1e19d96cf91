// The rings of item blocks: where an added item lands, what a removal releases, and the copies.

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "ai/aa/aa_rings.h"
#include "core/fixed_point.h"
#include "core/math_lib.h"
#include "world/item.h"

namespace {

std::array<item, 40> g_items;

SLong SlotOf(const ItemBlock& block, const item* it) {
  for (SLong i = 0; i < ITEM_BLOCK_SLOTS; ++i) {
    if (block.slots[static_cast<size_t>(i)] == it) return i;
  }
  return -1;
}

TEST(AaRings, AddLandsAtOrBelowARandomSlotButNotBelowTheFirstFree) {
  ItemBlockList ring;
  ASSERT_TRUE(ring.Init());
  // Slots 0-4 taken and 9 taken: the first free slot is 5.
  for (int i = 0; i < 5; ++i) ring.current->slots[static_cast<size_t>(i)] = &g_items[size_t(i)];
  ring.current->slots[9] = &g_items[9];
  std::array<int, ITEM_BLOCK_SLOTS> landed{};
  for (int trial = 0; trial < 400; ++trial) {
    item* it = &g_items[20];
    ASSERT_TRUE(ring.Add(it));
    const SLong s = SlotOf(*ring.current, it);
    ASSERT_GE(s, 5);
    ASSERT_NE(s, 9);
    ++landed[static_cast<size_t>(s)];
    ring.Remove(it);
  }
  // Every free slot is reachable; slot 8 also takes the draws of the taken slot 9 above it.
  for (SLong s = 5; s < ITEM_BLOCK_SLOTS; ++s) {
    if (s != 9) {
      EXPECT_GT(landed[static_cast<size_t>(s)], 0) << s;
    }
  }
  EXPECT_GT(landed[8], landed[7]);
}

TEST(AaRings, AFullRingGrowsByABlockAfterTheCurrentOne) {
  ItemBlockList ring;
  ASSERT_TRUE(ring.Init());
  ItemBlock* first = ring.current;
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(ring.Add(&g_items[size_t(i)]));
  EXPECT_EQ(ring.BlockCount(), 1);
  ASSERT_TRUE(ring.Add(&g_items[16]));
  EXPECT_EQ(ring.BlockCount(), 2);
  EXPECT_NE(ring.current, first);
  EXPECT_EQ(first->next, ring.current);
  EXPECT_GE(SlotOf(*ring.current, &g_items[16]), 0);
  // A gun added while the current block is full goes on into the block with room.
  ring.current = first;
  ASSERT_TRUE(ring.Add(&g_items[17]));
  EXPECT_EQ(ring.BlockCount(), 2);
  EXPECT_NE(ring.current, first);
}

TEST(AaRings, RemovingTheLastItemOfABlockReleasesItAndKeepsTheSlotPosition) {
  ItemBlockList ring;
  ASSERT_TRUE(ring.Init());
  ItemBlock* first = ring.current;
  for (int i = 0; i < 17; ++i) ASSERT_TRUE(ring.Add(&g_items[size_t(i)]));
  // The new block holds the seventeenth item alone.
  item* lone = nullptr;
  for (item* s : ring.current->slots) {
    if (s != nullptr) lone = s;
  }
  ring.slot = 7;
  EXPECT_TRUE(ring.Remove(lone));
  EXPECT_EQ(ring.BlockCount(), 1);
  EXPECT_EQ(ring.current, first);
  EXPECT_EQ(ring.slot, 7);
  // The last block of a ring stays, empty.
  for (int i = 0; i < 16; ++i) EXPECT_FALSE(ring.Remove(&g_items[size_t(i)]));
  EXPECT_TRUE(ring.IsSingleEmptyBlock());
  // An item in no slot changes nothing.
  EXPECT_FALSE(ring.Remove(&g_items[30]));
  EXPECT_EQ(ring.BlockCount(), 1);
}

TEST(AaRings, RemoveMakesTheHoldingBlockCurrent) {
  ItemBlockList ring;
  ASSERT_TRUE(ring.Init());
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(ring.Add(&g_items[size_t(i)]));
  ItemBlock* other = ring.current->next;
  item* inOther = nullptr;
  for (item* s : other->slots) {
    if (s != nullptr) inOther = s;
  }
  ASSERT_NE(inOther, nullptr);
  EXPECT_FALSE(ring.Remove(inOther));
  EXPECT_EQ(ring.current, other);
}

TEST(AaRings, CopyKeepsBlocksOrderSlotsAndPosition) {
  ItemBlockList ring;
  ASSERT_TRUE(ring.Init());
  for (int i = 0; i < 35; ++i) ASSERT_TRUE(ring.Add(&g_items[size_t(i)]));
  ring.slot = 11;
  ItemBlockList copy;
  ASSERT_TRUE(copy.CopyFrom(ring));
  EXPECT_EQ(copy.slot, 11);
  ASSERT_EQ(copy.BlockCount(), ring.BlockCount());
  const ItemBlock* a = ring.current;
  const ItemBlock* b = copy.current;
  for (SLong n = 0; n < ring.BlockCount(); ++n) {
    EXPECT_NE(a, b);
    EXPECT_EQ(a->slots, b->slots);
    a = a->next;
    b = b->next;
  }
  EXPECT_EQ(b, copy.current);
  // The walk of the ring meets every item once.
  std::set<item*> seen;
  for (SLong n = 0; copy.ItemAt(n) != nullptr; ++n) seen.insert(copy.ItemAt(n));
  EXPECT_EQ(seen.size(), 35u);
}

TEST(AaRings, AdvanceMovesToTheNextBlockAfterSlot15) {
  ItemBlockList ring;
  ASSERT_TRUE(ring.Init());
  ASSERT_TRUE(ring.InsertBlockAfterCurrent());
  ItemBlock* second = ring.current;
  ring.slot = 14;
  EXPECT_FALSE(ring.Advance());
  EXPECT_EQ(ring.slot, 15);
  EXPECT_TRUE(ring.Advance());
  EXPECT_EQ(ring.slot, 0);
  EXPECT_EQ(ring.current, second->next);
}

}  // namespace
