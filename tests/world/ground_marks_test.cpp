// The ground-mark table: marks near one another merge (moving to the middle while light, kept
// once heavy, a kept mark's intensity capped), a new mark takes the last free slot or, with the
// table full, the oldest mark past its short life, and nothing is stored when none is.

#include "world/ground_marks.h"

#include <gtest/gtest.h>

#include "world_test_support.h"

namespace {

class GroundMarksTest : public WorldTestBase {
 protected:
  GroundMarkTable table_;
};

constexpr SLong kTick = 4;  // the merge threshold is then 500 / 4 = 125

TEST_F(GroundMarksTest, NearbyMarksMergeToTheMiddleUntilHeavyThenAreKeptAndCapped) {
  EXPECT_EQ(table_.AddMarkPoint({1000, 10, 2000}, 50, kTick), 50);
  EXPECT_EQ(table_.At(GroundMarkTable::SLOTS - 1).intensity, 50);  // the last free slot
  // Within 1 m horizontally (the height does not count): one mark, moved half-way.
  EXPECT_EQ(table_.AddMarkPoint({1060, 5000, 2080}, 50, kTick), 100);
  const GroundMark& mark = table_.At(GroundMarkTable::SLOTS - 1);
  EXPECT_EQ(mark.point.X, 1030);
  EXPECT_EQ(mark.point.Y, 2505);
  EXPECT_EQ(mark.point.Z, 2040);
  EXPECT_EQ(mark.kept, 0);
  EXPECT_EQ(table_.InUse(), 1);
  // Reaching the threshold keeps it where it is.
  EXPECT_EQ(table_.AddMarkPoint({1030, 0, 2040}, 25, kTick), 125);
  EXPECT_EQ(mark.kept, 1);
  EXPECT_EQ(mark.point.X, 1030);
  // A kept mark's intensity stops at 0x4000.
  EXPECT_EQ(table_.AddMarkPoint({1030, 0, 2040}, 0x5000, kTick), 0x4000);
  // Just over 1 m away: a mark of its own.
  table_.AddMarkPoint({1030 + 101, 0, 2040}, 10, kTick);
  EXPECT_EQ(table_.InUse(), 2);
  EXPECT_EQ(table_.At(GroundMarkTable::SLOTS - 2).intensity, 10);
}

TEST_F(GroundMarksTest, AFullTableReusesTheOldestMarkPastItsShortLifeOrStoresNothing) {
  for (int i = 0; i < GroundMarkTable::SLOTS; ++i) {
    table_.AddMarkPoint({i * 1000, 0, 0}, 200, kTick);  // heavy enough to be kept at once
    table_.AddMarkPoint({i * 1000, 0, 0}, 0, kTick);
    table_.Age(100);
  }
  ASSERT_EQ(table_.InUse(), GroundMarkTable::SLOTS);
  // The first mark is 4800 cs old, the last 100: every slot in use, the oldest taken.
  table_.AddMarkPoint({-5000, 0, 0}, 7, kTick);
  EXPECT_EQ(table_.InUse(), GroundMarkTable::SLOTS);
  const GroundMark& reused = table_.At(GroundMarkTable::SLOTS - 1);
  EXPECT_EQ(reused.point.X, -5000);
  EXPECT_EQ(reused.intensity, 7);
  EXPECT_EQ(reused.age, 0);
  EXPECT_EQ(reused.kept, 0);
  EXPECT_EQ(reused.fade, 0);

  // With every mark 600 cs old or younger there is no room.
  GroundMarkTable young;
  for (int i = 0; i < GroundMarkTable::SLOTS; ++i) young.AddMarkPoint({i * 1000, 0, 0}, 1, kTick);
  young.Age(600);
  EXPECT_EQ(young.AddMarkPoint({-5000, 0, 0}, 9, kTick), 9);
  for (int i = 0; i < GroundMarkTable::SLOTS; ++i) EXPECT_NE(young.At(i).point.X, -5000);
}

}  // namespace
