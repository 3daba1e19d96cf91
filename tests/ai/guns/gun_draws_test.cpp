// The gun step's draws from the shared generator: a replay or another machine repeats the
// sequence only when each step draws exactly as often as here.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "gun_test_fixture.h"
#include "world/plane_type_flags.h"

namespace {

using namespace guntest;

using RndState = UByte[MathLib::RND_STATE_BYTES];

// The number of draws that lead from one state of the generator to another (-1 for none up to
// 8); the generator is left in the second state.
int DrawsBetween(const RndState& from, const RndState& to) {
  int draws = -1;
  Math_Lib.LoadRndState(from);
  for (int n = 0; n <= 8; ++n) {
    RndState now;
    Math_Lib.StoreRndState(now);
    if (std::memcmp(now, to, sizeof now) == 0) {
      draws = n;
      break;
    }
    Math_Lib.Rnd();
  }
  Math_Lib.LoadRndState(to);
  return draws;
}

struct DrawCase {
  const char* name;
  int cannonRule;  // the plane type whose cannon rule the shooter's type has
  int skill;
  bool autoShoot;  // AutoShoot, else FireGuns on its own
  bool inCone;
  bool follower;
  bool countdownRuns;
  bool doNotShoot;
  bool fires;
  int draws;
};

void PrintTo(const DrawCase& c, std::ostream* os) {
  *os << c.name;
}

class GunDrawTest : public GunTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(GunDrawTest, EachStepDrawsAsOftenAsItsRulesAsk) {
  const DrawCase& c = GetParam();
  TLX_Values.Testing_Do_Not_Shoot = c.doNotShoot;
  fighter_->SetQavetFlag(QAVET_HasCANNON, c.cannonRule);
  attacker_->ai.combatskill = static_cast<UByte>(c.skill);
  SetLaunchers(*attacker_, {{kGunType, 300}, {kCannonType, 100}});
  if (c.follower) {
    TestAircraft* wingman =
        Make(fighter_.get(), 0x1321, combattest::kLuftwaffe, {2000, kHeight, -2000});
    Flight(*attacker_, {wingman});
  }
  Engage(*attacker_, target_);
  PlaceAhead(15000, ANGLES_0Deg);
  attacker_->hdg = ANGLES(c.inCone ? 0 : 1500);
  attacker_->CalcVelXYZ();
  attacker_->stores.countdown = c.countdownRuns ? 50 : 0;

  RndState before, after;
  Math_Lib.StoreRndState(before);
  if (c.autoShoot) {
    ai::AutoShoot(*attacker_, 1);
  } else {
    ai::FireGuns(*attacker_, ai::kRoutineRefire, 1);
  }
  Math_Lib.StoreRndState(after);
  EXPECT_EQ(Log().shots.size(), c.fires ? 1u : 0u);
  // The burst's bullet draws twice more: a number it does not use and its life.
  constexpr int kBulletDraws = 2;
  EXPECT_EQ(DrawsBetween(before, after), c.draws + (c.fires ? kBulletDraws : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Draws, GunDrawTest,
    ::testing::Values(
        //       name, cannon rule, skill, AutoShoot, in cone, follower, countdown, no-shoot,
        //       fires, draws
        DrawCase{"burst_without_a_cannon_rule", PT_Spitfire1A, 100, false, true, false, false,
                 false, true, 0},
        DrawCase{"bf109_burst", PT_Bf109E4, 100, false, true, false, false, false, true, 1},
        DrawCase{"bf109_ace_close_in", PT_Bf109E4, 200, false, true, false, false, false, true, 1},
        DrawCase{"bf109_while_the_countdown_runs", PT_Bf109E4, 100, false, true, false, true, false,
                 false, 0},
        DrawCase{"aim_true_with_a_follower", PT_Spitfire1A, 100, true, true, true, false, false,
                 true, 0},
        DrawCase{"aim_off_with_a_follower", PT_Spitfire1A, 100, true, false, true, false, false,
                 false, 1},
        DrawCase{"aim_off_alone", PT_Bf109E4, 100, true, false, false, false, false, false, 0},
        DrawCase{"bf109_aim_true", PT_Bf109E4, 100, true, true, false, false, false, true, 1},
        DrawCase{"bf109_testing_switch", PT_Bf109E4, 100, true, true, false, false, true, false,
                 0}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

}  // namespace
