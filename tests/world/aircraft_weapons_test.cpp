// The weapons and stores queries of an aircraft over the launcher records of its block.

#include <gtest/gtest.h>

#include <vector>

#include "world/item_air_struc.h"
#include "world/launcher_types.h"

namespace {

namespace lr = launcher_record;

// One launcher record for Arm: type goes into its TYPE byte and rounds into its ROUNDS word.
// INITIAL is 100 whatever the rounds are.
struct Loaded {
  UByte type;
  SWord rounds;
};

class AircraftWeapons : public ::testing::Test {
 protected:
  // The block is released by hand, as Arm also does before each new allocation, so one test can
  // arm the aircraft several times.
  ~AircraftWeapons() override { aircraft.ReleaseAnim(); }

  // With count left at -1 the byte at the start of the block is the number of records. A smaller
  // count leaves the later records written in the block but outside the count.
  void Arm(const std::vector<Loaded>& records, int count = -1) {
    aircraft.ReleaseAnim();
    aircraft.Anim = AnimDataPtr::Allocate(159);
    for (size_t n = 0; n < records.size(); ++n) {
      UByte* r = lr::Record(aircraft, static_cast<int>(n));
      r[lr::TYPE] = records[n].type;
      lr::SetWord(r, lr::INITIAL, 100);
      lr::SetWord(r, lr::ROUNDS, records[n].rounds);
    }
    *aircraft.Anim.At(0) = static_cast<UByte>(count < 0 ? records.size() : count);
  }

  AirStruc aircraft;
};

TEST_F(AircraftWeapons, ALoadedLauncherOfTheKindsFamily) {
  Arm({{LT_BULLET_LUF, 100}, {LT_CANNON, 0}, {LT_BOMB1000, 1}});
  EXPECT_TRUE(aircraft.HasLoadedLauncher(LT_BULLET));
  EXPECT_FALSE(aircraft.HasLoadedLauncher(LT_CANNON));  // empty
  EXPECT_TRUE(aircraft.HasLoadedLauncher(LT_BOMB));     // 0x22 is of the bomb family
  EXPECT_FALSE(aircraft.HasLoadedLauncher(LT_ROCKET));
  // Records past the count do not count.
  Arm({{LT_CANNON, 0}, {LT_ROCKET, 3}}, 1);
  EXPECT_FALSE(aircraft.HasLoadedLauncher(LT_ROCKET));
}

TEST_F(AircraftWeapons, WithoutABlockNothingIsLoaded) {
  // numinsag is set before there is a block and stays set through Arm, so it is the block's
  // arrival that turns the bullet answer from false to true.
  aircraft.fly.numinsag = 3;
  EXPECT_FALSE(aircraft.HasLoadedLauncher(LT_BULLET));
  // A group record counts as armed with guns and as carrying its load.
  Arm({});
  EXPECT_TRUE(aircraft.HasLoadedLauncher(LT_BULLET));
  EXPECT_FALSE(aircraft.HasLoadedLauncher(LT_BOMB));
  EXPECT_TRUE(aircraft.HasBombLoad());
}

TEST_F(AircraftWeapons, ABombLoadIsGunsBombsOrRockets) {
  Arm({{LT_LUF_REARTOP, 900}, {LT_CANNON, 60}, {LT_FUEL, 0x7fff}});
  EXPECT_FALSE(aircraft.HasBombLoad());
  Arm({{LT_LUF_REARTOP, 900}, {LT_ROCKET6, 2}});
  EXPECT_TRUE(aircraft.HasBombLoad());
  Arm({{LT_BULLET_REAR, 10}});
  EXPECT_TRUE(aircraft.HasBombLoad());
}

TEST_F(AircraftWeapons, SelectBombKindPrefersBombsThenRocketsThenGuns) {
  Arm({{LT_BULLET, 100}, {LT_ROCKET, 2}, {LT_BOMB, 4}});
  EXPECT_TRUE(aircraft.SelectBombKind());
  EXPECT_EQ(aircraft.weap.selected, LT_BOMB);
  Arm({{LT_BULLET, 100}, {LT_ROCKET, 2}, {LT_BOMB, 0}});
  EXPECT_TRUE(aircraft.SelectBombKind());
  EXPECT_EQ(aircraft.weap.selected, LT_ROCKET);
  Arm({{LT_BULLET, 100}});
  EXPECT_TRUE(aircraft.SelectBombKind());
  EXPECT_EQ(aircraft.weap.selected, LT_BULLET);
  Arm({{LT_CANNON, 60}});
  // 255 is put in beforehand to show that a failed selection leaves the old value in place.
  aircraft.weap.selected = 255;
  EXPECT_FALSE(aircraft.SelectBombKind());
  EXPECT_EQ(aircraft.weap.selected, 255);
}

TEST_F(AircraftWeapons, NapalmInAnyOfTheFiveRecords) {
  Arm({{LT_BULLET, 100}, {LT_NAPALM, 0}});
  EXPECT_FALSE(aircraft.HasLauncherKind24());
  // The count byte says 2, yet the napalm in the fifth record is found: this query looks past the
  // count, which HasLoadedLauncher does not.
  Arm({{LT_BULLET, 100}, {LT_BOMB, 1}, {LT_BOMB, 1}, {LT_BOMB, 1}, {LT_NAPALM, 2}}, 2);
  EXPECT_TRUE(aircraft.HasLauncherKind24());
}

}  // namespace
