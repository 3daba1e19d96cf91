// The anti-aircraft parameter table and the test that makes an item a gun.

#include <gtest/gtest.h>

#include "ai/support/aa_test_support.h"
#include "core/error_reporter.h"

namespace aatest {
namespace {

TEST(AaParams, RowsExistForTypes112To121Only) {
  for (SLong type = 0; type < 256; ++type) {
    EXPECT_EQ(AAAParamsOf(type) != nullptr, type >= 112 && type <= 121) << type;
  }
  // Spot values from both ends and the special rows.
  EXPECT_EQ(AAAParamsOf(112)->reloadtime, 10);
  EXPECT_EQ(AAAParamsOf(114)->minalt, 150000);
  EXPECT_EQ(AAAParamsOf(114)->shelltime, AAA_NO_SHELLTIME);
  EXPECT_EQ(AAAParamsOf(117)->shellkind, 4);
  EXPECT_EQ(AAAParamsOf(119)->minhdg, 0x6000);
  EXPECT_EQ(AAAParamsOf(121)->muzzlevel, 8110000u);
  EXPECT_EQ(AAAParamsOf(121)->side, 1);
}

TEST(AaParams, GetAAAAnglesGivesTheArcOfARow) {
  UWord a = 1, b = 1, c = 1, d = 1;
  ASSERT_TRUE(GetAAAAngles(120, a, b, c, d));
  EXPECT_EQ(a, 0x6000);
  EXPECT_EQ(b, 0x4000);
  EXPECT_EQ(c, 0xC71C);
  EXPECT_EQ(d, 0x4000);
  EXPECT_FALSE(GetAAAAngles(122, a, b, c, d));
  EXPECT_EQ(a | b | c | d, 0);
  // Until the AI answers, the engine's hook knows no arc.
  a = 1;
  EXPECT_FALSE(Engine3dHooks{}.getAAAAngles(114, a, b, c, d));
  EXPECT_EQ(a, 0);
}

class AaGunItems : public AaTest {};

TEST_F(AaGunItems, TurretTypesWithoutARowAreNoGunsAndWarnOncePerType) {
  Gun* turret = AddGun(0x2A01, {LT_RAF_TURRET}, {0, 0, 0});
  Gun* other = AddGun(0x2A02, {0x7F}, {0, 0, 0});
  Gun* bofors = AddGun(0x2A03, {LT_BRIT_BOFORS}, {0, 0, 0});
  EXPECT_FALSE(IsGunItem(turret));
  EXPECT_FALSE(IsGunItem(turret));
  EXPECT_FALSE(IsGunItem(other));
  EXPECT_TRUE(IsGunItem(bofors));
  const std::string log = _Error.CollectedText();
  EXPECT_EQ(log.find("type 122"), log.rfind("type 122")) << log;
  EXPECT_NE(log.find("type 122"), std::string::npos) << log;
  EXPECT_NE(log.find("type 127"), std::string::npos) << log;
  // The list never holds them, and never visits beyond the table.
  LiveList& list = MakeList();
  EXPECT_FALSE(list.sleep.list.Contains(turret));
  EXPECT_TRUE(list.sleep.list.Contains(bofors));
}

TEST_F(AaGunItems, GunsAreFoundByTheShapeEntryOrAWeaponEntryWithAGunRecord) {
  struct Case {
    ShapeNum shape;
    UByte record;
    bool gun;
  };
  const Case cases[] = {
      {kGunShapeBase + 114, 114, true},    // gun entry, gun record
      {kWeaponShape, 113, true},           // weapon entry, gun record
      {kWeaponShape, LT_BULLET, false},    // weapon entry, machine gun record
      {kGunShapeBase + 0x10, 114, false},  // cannon entry
      {kNoLauncherShape, 114, false},      // a shape without launchers
  };
  UWord uid = 0x2A10;
  for (const Case& c : cases) {
    Gun* g = AddGun(uid++, {c.record}, {0, 0, 0}, c.shape);
    EXPECT_EQ(IsGunItem(g), c.gun) << "shape " << c.shape << " record " << int(c.record);
  }
}

}  // namespace
}  // namespace aatest
