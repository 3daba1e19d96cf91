// The pilot's flying skill: the combat skill, with the Luftwaffe's 60 on top, never past 255.

#include "world/flying_factor.h"

#include <gtest/gtest.h>

#include "world/item_air_struc.h"

namespace {

TEST(FlyingFactorTest, TheLuftwaffeFliesSixtyBetterUpTo255) {
  struct Case {
    int side;
    UByte skill;
    SLong expected;
  };
  const Case cases[] = {
      {2, 200, 255}, {0, 200, 200}, {2, 100, 160}, {2, 195, 255}, {2, 194, 254},
      {2, 0, 60},    {1, 0, 0},     {1, 255, 255}, {3, 30, 30},
  };
  for (const Case& c : cases) {
    AirStruc aircraft;
    aircraft.SetNationality(c.side);
    aircraft.ai.combatskill = c.skill;
    EXPECT_EQ(FlyingFactor(aircraft), c.expected) << "side " << c.side << " skill " << int(c.skill);
  }
}

}  // namespace
