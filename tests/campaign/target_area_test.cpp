// The campaign's target area of a point: the area grid's answer, the campaign's damage records
// and the area's cover sites.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "campaign/target_area.h"
#include "world/item.h"
#include "world/map_grid.h"

namespace {

constexpr UWord kArea = 13412;  // cell value 5
constexpr UWord kCover0 = 13433;
constexpr UWord kCover1 = 13427;

std::vector<int> coverCalls;

// Slot 0 and 1 of kArea hold kCover0 and kCover1, both covering every point.
UWord TwoCovers(const Coords3D&, UWord area, int slot) {
  coverCalls.push_back(slot);
  if (area != kArea) return 0;
  return slot == 0 ? kCover0 : kCover1;
}

class TargetAreaTest : public ::testing::Test {
 protected:
  void SetUp() override { coverCalls.clear(); }
  void TearDown() override { FreeGrids(); }

  static void AreaGrid(UByte value) {
    Grid_Byte area;
    area.Set(64, 64, value);
    const std::vector<UByte> image = area.CompressedImage();
    LoadGrids([image](UWord n) -> std::optional<std::vector<UByte>> {
      if (n != 0x8F04) return std::nullopt;
      return image;
    });
  }

  static void Damage(UWord uid, UByte damage) {
    ItemInfoRecord r;
    r.uid = uid;
    r.damage = damage;
    Node_Data.items.push_back(r);
  }
};

TEST_F(TargetAreaTest, DestroyedAreasHandOverToTheirFirstStandingCover) {
  struct Case {
    UByte areaDamage;
    UByte cover0Damage;
    UByte cover1Damage;
    UWord result;
  };
  const Case cases[] = {
      {89, 0, 0, kArea},      // the area stands
      {90, 10, 0, kCover0},   // destroyed: the first cover
      {100, 90, 0, kCover1},  // and the second when the first is destroyed too
      {90, 95, 90, 0},        // none stands
  };
  AreaGrid(5);
  const Coords3D point{0, 1000, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.areaDamage));
    Node_Data.items.clear();
    Damage(kArea, c.areaDamage);
    Damage(kCover0, c.cover0Damage);
    Damage(kCover1, c.cover1Damage);
    UWord index = 0;
    EXPECT_EQ(FindTargetArea(point, index, &TwoCovers), c.result);
    EXPECT_EQ(index, kArea);
  }
  // Until the AI keeps cover sites, a destroyed area has none.
  UWord index = 0;
  EXPECT_EQ(FindTargetArea(point, index), 0);
}

TEST_F(TargetAreaTest, NoAreaOrTheUnsetAreaAsksNoCover) {
  const Coords3D point{0, 1000, 0};
  for (UByte cell : {UByte{1}, UByte{0}}) {
    SCOPED_TRACE(int(cell));
    AreaGrid(cell);
    UWord index = 77;
    const UWord site = FindTargetArea(point, index, &TwoCovers);
    // Outside the station cells the point is seen by chance: the unset area, never a cover.
    if (cell == 1) {
      EXPECT_EQ(site, 0);
    } else {
      EXPECT_TRUE(site == 0 || site == 0x3FFF) << site;
    }
    EXPECT_EQ(index, cell == 1 ? 0 : 0x3FFF);
  }
  EXPECT_TRUE(coverCalls.empty());
}

TEST(SquadHasFlagTest, TestsTheMaskAgainstTheFlagWord) {
  Squadron s;
  s.flags = 0x12;
  EXPECT_TRUE(SquadHasFlag(&s, 0x02));
  EXPECT_TRUE(SquadHasFlag(&s, 0x11));
  EXPECT_FALSE(SquadHasFlag(&s, 0x01));
  EXPECT_FALSE(SquadHasFlag(nullptr, 0xFFFFFFFF));
}

}  // namespace
