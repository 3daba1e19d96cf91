// The gun step's decision to fire: the target ahead along the flight path, within the firing
// range of the pilot's skill and the geometry, and within the aiming cone of the skill; the
// testing switch and the wingman's rare remark. And the engagement that gives an aircraft its
// target.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/tlx_values.h"
#include "gun_test_fixture.h"
#include "ai/support/temp_dir.h"
#include "world/manoeuvre.h"

namespace {

using namespace guntest;

TEST_F(GunTest, SetEngageGivesTheTargetAndAutoCombat) {
  attacker_->SetMoveCode(AUTO_PRECOMBAT);
  attacker_->SetTimer(300);
  attacker_->formationword = 0x1C;
  ai::SetEngage(attacker_, target_, MANOEUVRE_SELECT, 0, 0);
  EXPECT_EQ(attacker_->MoveCode(), AUTO_COMBAT);
  EXPECT_EQ(attacker_->ai.unfriendly, target_);
  EXPECT_EQ(target_->ai.attacker, attacker_);
  EXPECT_EQ(attacker_->manoeuvretime, 0);
  EXPECT_EQ(attacker_->formationword & 0xFC, 0);
}

// ---- Firing range: skill x geometry x range ----

enum class Geometry {
  Behind,  // the target flies away at the attacker's speed: no closing
  HeadOn,  // the target flies at the attacker
  Strafe,  // behind, in MANOEUVRE_STRAFFE
};

struct RangeCase {
  const char* name;
  int skill;
  Geometry geometry;
  SLong range;
  bool terminator;
  bool fires;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << c.name;
}

class FiringRangeTest : public GunTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(FiringRangeTest, FiresOnlyWithinTheRangeOfSkillAndGeometry) {
  const RangeCase& c = GetParam();
  TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI = c.terminator;
  attacker_->ai.combatskill = static_cast<UByte>(c.skill);
  PlaceAhead(c.range, c.geometry == Geometry::HeadOn ? ANGLES(0x8000) : ANGLES_0Deg);
  Engage(*attacker_, target_,
         c.geometry == Geometry::Strafe ? MANOEUVRE_STRAFFE : MANOEUVRE_TURNINGFIGHT);
  ai::AutoShoot(*attacker_, 1);
  EXPECT_EQ(Log().shots.size(), c.fires ? 1u : 0u);
  EXPECT_EQ(attacker_->stores.countdown > 0, c.fires);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, FiringRangeTest,
    ::testing::Values(
        RangeCase{"ace_behind_390m", 180, Geometry::Behind, 39000, false, true},
        RangeCase{"ace_behind_410m", 180, Geometry::Behind, 41000, false, false},
        RangeCase{"ace_behind_450m", 180, Geometry::Behind, 45000, false, false},
        RangeCase{"skill255_is_no_ace_450m", 255, Geometry::Behind, 45000, false, true},
        RangeCase{"novice_behind_490m", 50, Geometry::Behind, 49000, false, true},
        RangeCase{"novice_behind_510m", 50, Geometry::Behind, 51000, false, false},
        RangeCase{"mid_behind_440m", 120, Geometry::Behind, 44000, false, true},
        RangeCase{"mid_behind_460m", 120, Geometry::Behind, 46000, false, false},
        RangeCase{"skill170_behind_490m", 170, Geometry::Behind, 49000, false, true},
        RangeCase{"terminator_mid_behind_410m", 120, Geometry::Behind, 41000, true, false},
        RangeCase{"terminator_mid_behind_390m", 120, Geometry::Behind, 39000, true, true},
        RangeCase{"ace_head_on_640m", 180, Geometry::HeadOn, 64000, false, true},
        RangeCase{"novice_head_on_640m", 50, Geometry::HeadOn, 64000, false, true},
        RangeCase{"anyone_head_on_660m", 120, Geometry::HeadOn, 66000, false, false},
        RangeCase{"ace_strafing_590m", 180, Geometry::Strafe, 59000, false, true},
        RangeCase{"ace_strafing_610m", 180, Geometry::Strafe, 61000, false, false}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

// ---- The flight path, not the nose ----

struct PathCase {
  const char* name;
  double degreesOff;
  bool fires;
};

class FlightPathTest : public GunTest, public ::testing::WithParamInterface<PathCase> {};

// The nose points at the target, the aircraft slips along a path off to one side: only the path
// counts.
TEST_P(FlightPathTest, TargetFarOffTheFlightPathIsNeverFiredAt) {
  const PathCase& c = GetParam();
  PlaceAhead(30000, ANGLES_0Deg);
  Engage(*attacker_, target_);
  const double off = c.degreesOff * M_PI / 180.0;
  attacker_->vel_x = static_cast<SLong>(kSpeed * std::sin(off));
  attacker_->vel_y = 0;
  attacker_->vel_z = static_cast<SLong>(kSpeed * std::cos(off));
  ai::AutoShoot(*attacker_, 1);
  EXPECT_EQ(Log().shots.size(), c.fires ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Paths, FlightPathTest,
                         ::testing::Values(PathCase{"on_the_path", 0.0, true},
                                           PathCase{"25_degrees_off", 25.0, true},
                                           PathCase{"26_degrees_off", 26.0, false},
                                           PathCase{"behind_the_path", 120.0, false}),
                         [](const ::testing::TestParamInfo<PathCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- The aiming cone by skill ----

struct ConeCase {
  const char* name;
  int skill;
  bool atBomber;
  SLong cone;
};

void PrintTo(const ConeCase& c, std::ostream* os) {
  *os << c.name;
}

class AimingConeTest : public GunTest, public ::testing::WithParamInterface<ConeCase> {
 protected:
  // One shot with the nose turned off the target (heading, or pitch), the countdown cleared.
  bool FiresWithError(SLong hdgError, SLong pitchError) {
    Log().shots.clear();
    PlaceAhead(30000, ANGLES_0Deg);
    attacker_->hdg = ANGLES(hdgError);
    attacker_->pitch = ANGLES(pitchError);
    attacker_->CalcVelXYZ();
    ShootOnce();
    return !Log().shots.empty();
  }
};

TEST_P(AimingConeTest, FiresWithinTheConeOfTheSkillOnly) {
  const ConeCase& c = GetParam();
  TestAircraft* target = target_;
  if (c.atBomber) {
    target = Make(bomber_.get(), 0x1311, combattest::kRaf, target_->World);
    target_ = target;
  }
  attacker_->ai.combatskill = static_cast<UByte>(c.skill);
  Engage(*attacker_, target);
  // The lead and the round's drop move the aim a few units: margins of 8.
  EXPECT_TRUE(FiresWithError(c.cone - 8, 0));
  EXPECT_TRUE(FiresWithError(-(c.cone - 8), 0));
  EXPECT_FALSE(FiresWithError(c.cone + 8, 0));
  EXPECT_FALSE(FiresWithError(-(c.cone + 8), 0));
  // Pitch: the drop puts the aim point below the target, so the nose may sit above it.
  EXPECT_FALSE(FiresWithError(0, -(c.cone + 8)));
  EXPECT_FALSE(FiresWithError(0, c.cone + 40));
}

INSTANTIATE_TEST_SUITE_P(
    Cones, AimingConeTest,
    ::testing::Values(ConeCase{"default_skill_80", 80, false, 91},
                      ConeCase{"novice", 50, false, 144}, ConeCase{"mid_skill", 120, false, 137},
                      ConeCase{"ace", 200, false, 122}, ConeCase{"skill_255", 255, false, 91},
                      ConeCase{"ace_at_a_bomber", 200, true, 144}),
    [](const ::testing::TestParamInfo<ConeCase>& info) { return std::string(info.param.name); });

// ---- What stops the guns ----

TEST_F(GunTest, NothingWithoutAHostileTarget) {
  PlaceAhead(30000, ANGLES_0Deg);
  Engage(*attacker_, nullptr);
  ai::AutoShoot(*attacker_, 1);
  EXPECT_TRUE(Log().shots.empty());

  target_->SetNationality(combattest::kLuftwaffe);
  Engage(*attacker_, target_);
  ai::AutoShoot(*attacker_, 1);
  EXPECT_TRUE(Log().shots.empty());
  EXPECT_EQ(attacker_->stores.countdown, 0);
}

TEST_F(GunTest, TestingSwitchStopsAutoShootButNotTheRoutinesBursts) {
  TLX_Values.Testing_Do_Not_Shoot = true;
  PlaceAhead(30000, ANGLES_0Deg);
  Engage(*attacker_, target_);
  ai::AutoShoot(*attacker_, 1);
  EXPECT_TRUE(Log().shots.empty());
  EXPECT_EQ(attacker_->stores.countdown, 0);
  ai::FireGuns(*attacker_, ai::kRoutineRefire, 1);
  EXPECT_EQ(Log().shots.size(), 1u);
}

TEST_F(GunTest, FiringSetsTheAutoShootCountdownAndWaitsForIt) {
  PlaceAhead(30000, ANGLES_0Deg);
  Engage(*attacker_, target_);
  ai::AutoShoot(*attacker_, 1);
  ASSERT_EQ(Log().shots.size(), 1u);
  EXPECT_EQ(Log().shots[0].uid, attacker_->UID());
  // 128 beats the burst time of 15 x 8.
  EXPECT_EQ(attacker_->stores.countdown, ai::kAutoShootRefire);
  ai::AutoShoot(*attacker_, 1);
  EXPECT_EQ(Log().shots.size(), 1u);
}

// ---- The wingman's remark ----

struct ChatterCase {
  const char* name;
  bool follower;
  bool permitted;
  bool inCone;
  bool speaks;
};

class ChatterTest : public GunTest, public ::testing::WithParamInterface<ChatterCase> {};

// Over 3000 steps, one in 100 draws speaks when the target is outside the cone, the leader has
// a follower and the setting permits it.
TEST_P(ChatterTest, TheFollowerRemarksOnAMissedAimAboutOnceInAHundred) {
  const ChatterCase& c = GetParam();
  TLX_Values.Permit_Annoying_Radio_chatter = c.permitted;
  TestAircraft* wingman =
      Make(fighter_.get(), 0x1321, combattest::kLuftwaffe, {2000, kHeight, -2000});
  if (c.follower) Flight(*attacker_, {wingman});
  Engage(*attacker_, target_);
  constexpr int kSteps = 3000;
  for (int i = 0; i < kSteps; ++i) {
    PlaceAhead(30000, ANGLES_0Deg);
    attacker_->hdg = ANGLES(c.inCone ? 0 : 1500);
    attacker_->CalcVelXYZ();
    ShootOnce();
  }
  int remarks = 0;
  for (const routetest::Call& call : routetest::Radios()) {
    if (call.script != 67109934) continue;
    ++remarks;
    EXPECT_EQ(call.kind, 79);
    EXPECT_EQ(call.caller, wingman);
    EXPECT_EQ(call.callee, attacker_);
  }
  if (c.speaks) {
    EXPECT_GT(remarks, kSteps / 100 / 3);
    EXPECT_LT(remarks, kSteps / 100 * 3);
  } else {
    EXPECT_EQ(remarks, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Remarks, ChatterTest,
                         ::testing::Values(ChatterCase{"missed_aim", true, true, false, true},
                                           ChatterCase{"not_permitted", true, false, false, false},
                                           ChatterCase{"no_follower", false, true, false, false},
                                           ChatterCase{"aim_true", true, true, true, false}),
                         [](const ::testing::TestParamInfo<ChatterCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- The aim trace ----

TEST_F(GunTest, ChannelFortyTwoTracesTheAimWithinTheCone) {
  InTempDir dir;
  ASSERT_TRUE(dir.ok());
  TLX_Values.Maneuvre_Testing = 42;
  Engage(*attacker_, target_);
  PlaceAhead(30000, ANGLES_0Deg);
  attacker_->hdg = ANGLES(1000);
  attacker_->CalcVelXYZ();
  ai::AutoShoot(*attacker_, 1);
  EXPECT_FALSE(dir.Exists("test42.txt"));

  PlaceAhead(30000, ANGLES_0Deg);
  attacker_->hdg = ANGLES(40);
  attacker_->CalcVelXYZ();
  ai::AutoShoot(*attacker_, 1);
  // A fighter with fixed guns: only the aim line, the lead straight ahead of the target.
  const std::string text = dir.Read("test42.txt");
  EXPECT_EQ(text.rfind("AutoShoot2  dx= 0 dy= ", 0), 0u) << text;
  EXPECT_NE(text.find(" herror= 40 perror1= "), std::string::npos) << text;
  EXPECT_EQ(text.find("AutoShoot1"), std::string::npos) << text;
  EXPECT_EQ(text.back(), '\n');
}

}  // namespace
