// One burst of the AI's guns: the re-fire countdown, the launcher with the most rounds, the
// cannon of the Bf 109 and Bf 110 by chance and skill, the gun sound near the player and the
// multiplayer event of the player's own aircraft.

#include <gtest/gtest.h>

#include <string>

#include "core/tlx_values.h"
#include "gun_test_fixture.h"
#include "world/plane_type_flags.h"

namespace {

using namespace guntest;

// ---- The re-fire countdown ----

struct CountdownCase {
  const char* name;
  // Burst time is interval x second, both handed to the gun step by the fake launcher query in
  // place of its defaults of 15 and 8.
  SLong interval;
  SLong second;
  SLong delay;
  // Expected value after the burst: the larger of delay and interval x second, capped at 0xFFFF.
  SLong countdown;
};

class CountdownTest : public GunTest, public ::testing::WithParamInterface<CountdownCase> {};

TEST_P(CountdownTest, TheLongerOfDelayAndBurstAndASecondCallFiresNothing) {
  const CountdownCase& c = GetParam();
  Log().interval = c.interval;
  Log().second = c.second;
  Engage(*attacker_, target_);
  ai::FireGuns(*attacker_, c.delay, 1);
  ASSERT_EQ(Log().shots.size(), 1u);
  EXPECT_EQ(attacker_->stores.countdown, c.countdown);
  // The same step again: the countdown is running.
  ai::FireGuns(*attacker_, c.delay, 1);
  // Neither a second shot nor a changed countdown: a call that finds the countdown running must
  // not restart it, or repeated calls would postpone the next burst for ever.
  EXPECT_EQ(Log().shots.size(), 1u);
  EXPECT_EQ(attacker_->stores.countdown, c.countdown);
}

// Worked through: 15 x 8 = 120 beats a delay of 100 but loses to 128; 20 x 10 = 200 beats 100;
// 1000 x 1000 = 1000000 exceeds 16 bits and must saturate at 65535 instead of wrapping to a small
// number.
INSTANTIATE_TEST_SUITE_P(
    Countdowns, CountdownTest,
    ::testing::Values(CountdownCase{"routine_delay_under_the_burst", 15, 8, 100, 120},
                      CountdownCase{"autoshoot_delay_over_the_burst", 15, 8, 128, 128},
                      CountdownCase{"long_burst", 20, 10, 100, 200},
                      CountdownCase{"burst_beyond_16_bits", 1000, 1000, 100, 0xFFFF}),
    [](const ::testing::TestParamInfo<CountdownCase>& info) {
      // GoogleTest accepts only letters, digits and underscores here, and each name must be unique
      // in the suite.
      return std::string(info.param.name);
    });

TEST_F(GunTest, NoLoadedLauncherOnlySetsTheCountdown) {
  SetLaunchers(*attacker_, {{kGunType, 0}, {kCannonType, 0}});
  ai::FireGuns(*attacker_, ai::kRoutineRefire, 1);
  EXPECT_TRUE(Log().shots.empty());
  // With no launcher to fire there is no burst time to compare, so the bare delay is stored.
  EXPECT_EQ(attacker_->stores.countdown, ai::kRoutineRefire);

  attacker_->stores.countdown = 0;
  // An empty list sets the launcher count to 0, so this covers having no launchers at all, as
  // opposed to empty ones.
  SetLaunchers(*attacker_, {});
  ai::FireGuns(*attacker_, ai::kAutoShootRefire, 1);
  EXPECT_TRUE(Log().shots.empty());
  EXPECT_EQ(attacker_->stores.countdown, ai::kAutoShootRefire);
}

// ---- The launcher ----

TEST_F(GunTest, TheLauncherWithTheMostRoundsFiresAndLosesTheTypesGuns) {
  // The fullest launcher sits in the middle, so picking simply the first or the last would fail.
  SetLaunchers(*attacker_, {{kGunType, 100}, {kGunType, 300}, {kGunType, 200}});
  ai::FireGuns(*attacker_, ai::kRoutineRefire, 1);
  ASSERT_EQ(Log().shots.size(), 1u);
  EXPECT_EQ(Log().shots[0].slot, 1);
  EXPECT_EQ(RoundsIn(*attacker_, 0), 100);
  // One burst costs the 4 rounds of the fixture's NoGuns; the other launchers keep theirs.
  EXPECT_EQ(RoundsIn(*attacker_, 1), 300 - 4);
  EXPECT_EQ(RoundsIn(*attacker_, 2), 200);
}

// A burst is the fixed guns' and cannon's: with those empty, neither a store nor a gunner's
// movable gun goes off however many rounds it holds.
TEST_F(GunTest, ABurstNeverFiresAStoreOrAMovableGun) {
  SetLaunchers(*attacker_, {{kGunType, 0}, {LT_BOMB500, 1}, {LT_LUF_REARTOP, 900}});
  ai::FireGuns(*attacker_, ai::kRoutineRefire, 1);
  EXPECT_TRUE(Log().shots.empty());
  EXPECT_EQ(RoundsIn(*attacker_, 1), 1);
  EXPECT_EQ(RoundsIn(*attacker_, 2), 900);

  attacker_->stores.countdown = 0;
  SetLaunchers(*attacker_, {{LT_BOMB500, 1}, {kGunType, 20}});
  ai::FireGuns(*attacker_, ai::kRoutineRefire, 1);
  ASSERT_EQ(Log().shots.size(), 1u);
  // Slots number all records, so the bomb ahead of the gun still takes slot 0.
  EXPECT_EQ(Log().shots[0].slot, 1);
}

TEST_F(GunTest, ThePlayersSeenAircraftTellsTheOtherMachinesOfItsBurst) {
  SetLaunchers(*attacker_, {{kGunType, 100}, {kGunType, 0}, {kGunType, 300}});
  ai::FireGuns(*attacker_, ai::kRoutineRefire, 1);
  // The same burst from an aircraft that is not PlayerSeenAC queues no event.
  EXPECT_TRUE(Log().bursts.empty());

  attacker_->stores.countdown = 0;
  Persons2::PlayerSeenAC = attacker_;
  ai::FireGuns(*attacker_, ai::kRoutineRefire, 1);
  ASSERT_EQ(Log().bursts.size(), 1u);
  const guntest::Burst& b = Log().bursts[0];
  EXPECT_EQ(b.aircraft, attacker_);
  // One bit per launcher found, bit n for slot n; the empty launcher in slot 1 is included.
  EXPECT_EQ(b.found, 0b111);
  EXPECT_EQ(b.fired, 2);
  EXPECT_EQ(b.paired, 0);

  // The only launcher pairs with itself.
  attacker_->stores.countdown = 0;
  SetLaunchers(*attacker_, {{kGunType, 50}});
  ai::FireGuns(*attacker_, ai::kRoutineRefire, 1);
  ASSERT_EQ(Log().bursts.size(), 2u);
  EXPECT_EQ(Log().bursts[1].found, 0b1);
  EXPECT_EQ(Log().bursts[1].fired, 0);
  EXPECT_EQ(Log().bursts[1].paired, 0);
}

// ---- The gun sound ----

TEST_F(GunTest, TheBurstIsHeardOnlyWithin100mOfThePlayer) {
  // Distances are in centimetres: 9000 is 90 m from the attacker at the origin, and 11000 below is
  // 110 m.
  TestAircraft* ghost = Make(fighter_.get(), 0x1330, combattest::kRaf, {0, kHeight, 9000});
  Persons2::PlayerGhostAC = ghost;
  ai::FireGuns(*attacker_, ai::kRoutineRefire, 1);
  ASSERT_EQ(Log().shots.size(), 1u);
  ASSERT_EQ(Log().gunSounds.size(), 1u);
  EXPECT_EQ(Log().gunSounds[0], attacker_);

  ghost->World = {0, kHeight, 11000};
  attacker_->stores.countdown = 0;
  ai::FireGuns(*attacker_, ai::kRoutineRefire, 1);
  // The second burst does go off, so the unchanged sound count comes from distance alone.
  EXPECT_EQ(Log().shots.size(), 2u);
  EXPECT_EQ(Log().gunSounds.size(), 1u);
}

// ---- The cannon ----

struct CannonCase {
  const char* name;
  int referenceType;  // whose cannon rule the type borrows
  int skill;
  SLong range;
  bool terminator;
  int lowestPercent;  // of the bursts fired from the cannon
  int highestPercent;
};

void PrintTo(const CannonCase& c, std::ostream* os) {
  *os << c.name;
}

class CannonTest : public GunTest, public ::testing::WithParamInterface<CannonCase> {};

// The cannon holds fewer rounds than the guns: only the cannon rule fires it.
TEST_P(CannonTest, TheCannonFiresByTypeSkillAndRange) {
  const CannonCase& c = GetParam();
  TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI = c.terminator;
  fighter_->SetQavetFlag(QAVET_HasCANNON, c.referenceType);
  attacker_->ai.combatskill = static_cast<UByte>(c.skill);
  target_->World = {0, kHeight, c.range};
  Engage(*attacker_, target_);
  // Even if the guns fired all 400 bursts at 4 rounds each, they would keep 30000 - 1600 = 28400,
  // still more than the cannon, so the choice by rounds never turns to the cannon midway.
  SetLaunchers(*attacker_, {{kGunType, 30000}, {kCannonType, 10000}});
  constexpr int kBursts = 400;
  int cannon = 0;
  for (int i = 0; i < kBursts; ++i) {
    // Without this reset only the first pass of the loop would fire.
    attacker_->stores.countdown = 0;
    ai::FireGuns(*attacker_, ai::kRoutineRefire, 1);
  }
  ASSERT_EQ(Log().shots.size(), static_cast<size_t>(kBursts));
  for (const guntest::Shot& s : Log().shots) cannon += s.slot == 1 ? 1 : 0;
  // Cross-multiplied to avoid rounding: a lowest share of 30 percent needs at least 120 of the 400
  // bursts.
  EXPECT_GE(cannon * 100, c.lowestPercent * kBursts);
  EXPECT_LE(cannon * 100, c.highestPercent * kBursts);
}

// The bands leave room for chance: two in five expects 160 of 400 and accepts 120 to 200, one in
// four expects 100 and accepts 68 to 132. Skill 255 shares the novice's band, not the ace's.
INSTANTIATE_TEST_SUITE_P(
    Cannon, CannonTest,
    ::testing::Values(
        CannonCase{"bf109_ace_inside_200m_always", PT_Bf109E4, 180, 19000, false, 100, 100},
        CannonCase{"bf110_terminator_inside_200m_always", PT_Bf110C4, 100, 19000, true, 100, 100},
        CannonCase{"bf109_ace_at_300m_two_in_five", PT_Bf109E4, 180, 30000, false, 30, 50},
        CannonCase{"bf109_skill_255_inside_200m_one_in_four", PT_Bf109E4, 255, 19000, false, 17,
                   33},
        CannonCase{"bf109_novice_one_in_four", PT_Bf109E4, 50, 19000, false, 17, 33},
        CannonCase{"spitfire_ace_never", PT_Spitfire1A, 180, 19000, false, 0, 0}),
    [](const ::testing::TestParamInfo<CannonCase>& info) { return std::string(info.param.name); });

TEST_F(GunTest, AnEmptyCannonLeavesTheGunsToFire) {
  fighter_->SetQavetFlag(QAVET_HasCANNON, PT_Bf109E4);
  attacker_->ai.combatskill = 180;
  target_->World = {0, kHeight, 10000};
  Engage(*attacker_, target_);
  // Type, skill and range are those that otherwise always choose the cannon. Here the cannon is
  // slot 0 and the guns slot 1, the reverse of the test above.
  SetLaunchers(*attacker_, {{kCannonType, 0}, {kGunType, 200}});
  ai::FireGuns(*attacker_, ai::kRoutineRefire, 1);
  ASSERT_EQ(Log().shots.size(), 1u);
  EXPECT_EQ(Log().shots[0].slot, 1);
  EXPECT_EQ(RoundsIn(*attacker_, 1), 200 - 4);
}

}  // namespace
