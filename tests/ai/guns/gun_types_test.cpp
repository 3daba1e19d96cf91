// The gun step with the fighter types as the loader builds them (the built-in records): each
// side's fighters, of every skill band, fire on an enemy fighter held in their sights from
// behind, and hold their fire when it is off the nose. A type value that kept one side's guns
// silent (its muzzle velocity, its guns, its class, a flag read against the wrong code) shows
// here.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gun_test_fixture.h"
#include "world/builtin_types.h"
#include "world/plane_type_flags.h"
#include "world/vehicle_types.h"

namespace {

using namespace guntest;

struct TypeCase {
  const char* name;
  int shooter;  // reference type of the shooter
  int side;
  int target;  // reference type of its target, of the other side
  int skill;
};

void PrintTo(const TypeCase& c, std::ostream* os) {
  *os << c.name;
}

class GunTypeTest : public GunTest, public ::testing::WithParamInterface<TypeCase> {
 protected:
  void SetUp() override {
    GunTest::SetUp();
    const TypeCase& c = GetParam();
    shooterType_ = CreateBuiltInVehicleType(c.shooter, c.shooter, "");
    targetType_ = CreateBuiltInVehicleType(c.target, c.target, "");
    ASSERT_NE(shooterType_, nullptr);
    ASSERT_NE(targetType_, nullptr);
    const int other = c.side == guntest::kRaf ? guntest::kLuftwaffe : guntest::kRaf;
    shooter_ = Make(shooterType_.get(), 0x1400, c.side, {0, kHeight, 0});
    enemy_ = Make(targetType_.get(), 0x1410, other, {0, kHeight, 25000});
    shooter_->ai.combatskill = static_cast<UByte>(c.skill);
    SetLaunchers(*shooter_, {{kGunType, 300}, {kGunType, 300}, {kCannonType, 60}});
    // Both at the cruise of a fight, the enemy 250 m dead ahead on the same heading.
    for (TestAircraft* ac : {shooter_, enemy_}) {
      ac->hdg = ANGLES_0Deg;
      ac->pitch = ANGLES_0Deg;
      ac->vel_ = static_cast<SLong>(ac->classtype->Maxvel() * 0.8);
      ac->CalcVelXYZ();
    }
    Engage(*shooter_, enemy_, MANOEUVRE_STAYONTAIL);
  }

  std::unique_ptr<VehicleInit> shooterType_;
  std::unique_ptr<VehicleInit> targetType_;
  TestAircraft* shooter_ = nullptr;
  TestAircraft* enemy_ = nullptr;
};

TEST_P(GunTypeTest, FiresOnAnEnemyInItsSightsFromBehind) {
  // The type carries what the burst and its lead need.
  EXPECT_EQ(shooter_->classtype->AerobaticClass(), 2);
  EXPECT_GT(shooter_->classtype->MuzzleVelocity(), 0);
  EXPECT_GT(shooter_->classtype->NoGuns(), 0);

  ai::AutoShoot(*shooter_, 1);
  ASSERT_EQ(Log().shots.size(), 1u);
  EXPECT_EQ(Log().shots[0].uid, shooter_->UID());
  EXPECT_GT(shooter_->stores.countdown, 0);
}

TEST_P(GunTypeTest, HoldsItsFireWithTheEnemyOffTheNose) {
  // Four degrees off: outside every skill's cone, well inside the ahead test.
  shooter_->hdg = ANGLES(728);
  shooter_->CalcVelXYZ();
  ai::AutoShoot(*shooter_, 1);
  EXPECT_TRUE(Log().shots.empty());
  EXPECT_EQ(shooter_->stores.countdown, 0);
}

INSTANTIATE_TEST_SUITE_P(
    BothSides, GunTypeTest,
    ::testing::Values(
        TypeCase{"spitfire_novice", PT_Spitfire1A, guntest::kRaf, PT_Bf109E4, 45},
        TypeCase{"spitfire_mid_skill", PT_Spitfire1A, guntest::kRaf, PT_Bf109E4, 135},
        TypeCase{"spitfire_ace", PT_Spitfire1A, guntest::kRaf, PT_Bf109E4, 180},
        TypeCase{"spitfire_ib_cannon", PT_Spitfire1B, guntest::kRaf, PT_Bf109E4, 135},
        TypeCase{"hurricane_mid_skill", PT_Hurricane1A, guntest::kRaf, PT_Bf109E4, 135},
        TypeCase{"hurricane_rotol_ace", PT_Hurricane1B, guntest::kRaf, PT_Bf109E4, 180},
        TypeCase{"bf109_novice", PT_Bf109E4, guntest::kLuftwaffe, PT_Spitfire1A, 45},
        TypeCase{"bf109_mid_skill", PT_Bf109E4, guntest::kLuftwaffe, PT_Spitfire1A, 135},
        TypeCase{"bf109_ace", PT_Bf109E4, guntest::kLuftwaffe, PT_Hurricane1A, 180}),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.name); });

}  // namespace
