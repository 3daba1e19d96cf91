// The simple executor's pursuit of a fighter and of a bomber, close formation, the transition,
// the default figure and ramming: each routine's steps, countdowns, exits and successors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "ai/engagement/engagement.h"
#include "ai/routines/flight_path.h"
#include "ai/routines/simple_routines.h"
#include "ai/support/combat_step_fixture.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/host/world_tick.h"
#include "ai/support/temp_dir.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/flight_model_record.h"
#include "world/manoeuvre.h"
#include "world/shape_header.h"

namespace {

using combattest::CombatStepTest;
using combattest::kHeight;
using combattest::kLuftwaffe;
using combattest::kRaf;
using combattest::kSpeed;
using movetest::TestAircraft;

constexpr UWord kOnTargetBit = 0x0004;

// Every aircraft's shape has the full damage animation.
const ShapeHeader* FullShape(ShapeNum) {
  static const ShapeHeader full = [] {
    ShapeHeader h;
    h.AnimType = 1;
    return h;
  }();
  return &full;
}

class SimplePursuitTest : public CombatStepTest {
 protected:
  void SetUp() override {
    CombatStepTest::SetUp();
    Engine3dHooks engine = GetEngine3dHooks();
    engine.getShapeData = &FullShape;
    SetEngine3dHooks(engine);
    SetFrameTime(4);
    World_Tick.frameRandom[0] = 0;
    // Guns of 744 m/s (the gun lead reads it).
    medium_->PFields().MuzzleVelocity = 7440000;
    fighter_->PFields().MuzzleVelocity = 7440000;
    ac_ = Make(medium_.get(), 0x1320, kRaf, {0, kHeight, 0});
    ac_->ai.simpleacm = 1;
    // The air of the model's start (the combat pitch rate reads it).
    ac_->fly.pModel->AmbDensity = 0.0001225f;
    target_ = Make(fighter_.get(), 0x1310, kLuftwaffe, {0, kHeight, 40000});
    // Both fly with the skill that never draws the scissors (FlyingFactor 255).
    ac_->ai.combatskill = 255;
  }
  // The aircraft in the manoeuvre from its first step, on the target, with the intercept to it
  // as the combat step leaves it.
  void Start(int manoeuvre, TestAircraft* target) {
    InCombat(*ac_, target, manoeuvre);
    ac_->ai.ManStep = 0;
    Aim();
  }
  void Aim() {
    if (ac_->ai.unfriendly != nullptr) ac_->CalcRangeHdgPitch(ac_->ai.unfriendly->World);
  }
  // Places the target at a range and a bearing off the aircraft's heading, level, flying the
  // aircraft's heading.
  void PlaceTarget(SLong range, SLong bearing) {
    double s = 0, c = 0;
    Math_Lib.SinCos(ANGLES(ac_->hdg + bearing), s, c);
    target_->World = {ac_->World.X + static_cast<SLong>(range * s), ac_->World.Y,
                      ac_->World.Z + static_cast<SLong>(range * c)};
    target_->hdg = ac_->hdg;
    target_->CalcVelXYZ();
  }
  // Runs the routine for n ticks, the intercept to the target renewed before each.
  void Run(void (*routine)(AirStruc&), int n) {
    for (int i = 0; i < n; ++i) {
      Aim();
      routine(*ac_);
    }
  }

  TestAircraft* ac_ = nullptr;
  TestAircraft* target_ = nullptr;
};

// ---- The pursuit of a fighter ----

TEST_F(SimplePursuitTest, PursuitStartsItsCountdownAndWithoutATargetDoesNothingMore) {
  Start(MANOEUVRE_TURNINGFIGHT, nullptr);
  ac_->roll = ANGLES(3000);
  ai::SimpleTurningFight(*ac_);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_EQ(ac_->manoeuvretime, 1500);
  EXPECT_EQ(AngleSigned(ac_->roll), 3000);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TURNINGFIGHT);
}

struct BankCase {
  SLong bearing;  // of the target off the nose
  SLong range;
  SLong bank;  // that the far pursuit settles on
};

TEST_F(SimplePursuitTest, FarPursuitBanksByTheHeadingError) {
  const BankCase cases[] = {
      {3000, 60000, 13744},                            // beyond 1375 to the right: full bank
      {1000, 60000, 10000},                            // ten times the error
      {-1000, 60000, -10000}, {-3000, 60000, -13744},  // full bank to the left
      {9000, 30000, 13744},                            // close, but more than 45 degrees off
  };
  for (const BankCase& c : cases) {
    ac_->roll = ANGLES_0Deg;
    ac_->hdg = ANGLES_0Deg;
    PlaceTarget(c.range, c.bearing);
    Start(MANOEUVRE_TURNINGFIGHT, target_);
    Run(ai::SimpleTurningFight, 40);
    // The placing rounds the bearing by a unit or two.
    EXPECT_NEAR(AngleSigned(ac_->roll), c.bank, 20) << c.bearing;
    // The far pursuit leaves the heading to the executor.
    EXPECT_EQ(ac_->hdg, ANGLES_0Deg) << c.bearing;
  }
}

TEST_F(SimplePursuitTest, ClosePursuitTurnsTheFlightPathDirectly) {
  PlaceTarget(30000, 6000);
  target_->World.Y += 5000;
  Start(MANOEUVRE_TURNINGFIGHT, target_);
  ai::SimpleTurningFight(*ac_);
  // The lift-vector turn moves heading and pitch itself and cancels the executor's turn to come.
  const SLong turn = ac_->CalcRollTurnRate();
  EXPECT_GT(AngleSigned(ANGLES(ac_->hdg + turn)), 0);
  EXPECT_GT(AngleSigned(ac_->pitch), 0);
  EXPECT_EQ(ac_->fly.cpitch, UWord{ac_->pitch});
}

TEST_F(SimplePursuitTest, OnTargetRaisesTheFlagAndRenewsTheCountdown) {
  PlaceTarget(30000, 0);
  Start(MANOEUVRE_TURNINGFIGHT, target_);
  ai::SimpleTurningFight(*ac_);
  EXPECT_NE(ac_->formationword & kOnTargetBit, 0);
  EXPECT_EQ(ac_->manoeuvretime, 1000);
  // Off target the flag is left as it is and the countdown runs on.
  ac_->formationword = 0;
  PlaceTarget(60000, 5000);
  Run(ai::SimpleTurningFight, 1);
  EXPECT_EQ(ac_->formationword & kOnTargetBit, 0);
  EXPECT_EQ(ac_->manoeuvretime, 1000 - FrameTime());
}

// The on-target test reads the heading error to the target itself, not to the led aim point:
// with a fast crossing target close in the two lie far apart.
TEST_F(SimplePursuitTest, OnTargetReadsTheHeadingErrorToTheTargetNotToTheLead) {
  // The heading of the led aim point, from the aircraft as it stands.
  auto leadHeading = [this] {
    ac_->CalcVelXYZ();
    ac_->CalcRangeHdgPitch(target_->World);
    const Coords3D lead = ai::LeadOffset(*ac_, *target_);
    const Coords3D at{target_->World.X + lead.X, target_->World.Y + lead.Y,
                      target_->World.Z + lead.Z};
    ac_->CalcRangeHdgPitch(at);
    return AngleSigned(Intercept().hdg);
  };
  struct Case {
    bool noseOnLead;  // else the nose on the target
    bool raised;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    ac_->hdg = ANGLES_0Deg;
    ac_->roll = ANGLES_0Deg;
    ac_->pitch = ANGLES_0Deg;
    ac_->formationword = 0;
    PlaceTarget(30000, 0);
    // Crossing from left to right at 250 m/s.
    target_->hdg = ANGLES(16384);
    target_->vel_ = 2500000;
    target_->CalcVelXYZ();
    if (c.noseOnLead) {
      for (int i = 0; i < 3; ++i) ac_->hdg = ANGLES(leadHeading());
    }
    // The premise: the lead and the target lie more than the on-target error apart.
    ASSERT_GT(std::abs(ai::AngleDiff(ANGLES(leadHeading()), ANGLES_0Deg)), 1820 + 900);
    Start(MANOEUVRE_TURNINGFIGHT, target_);
    ai::SimpleTurningFight(*ac_);
    EXPECT_EQ((ac_->formationword & kOnTargetBit) != 0, c.raised) << c.noseOnLead;
    EXPECT_EQ(ac_->manoeuvretime == 1000, c.raised) << c.noseOnLead;
  }
}

TEST_F(SimplePursuitTest, PursuitEndsIntoTheTransition) {
  struct ExitCase {
    const char* name;
    SLong range;
    SLong pitch;
    UWord countdown;
    bool topCoverLead;
    bool ends;
  };
  const ExitCase cases[] = {
      {"in reach", 60000, 0, 1500, false, false},
      {"lost", 151000, 0, 1500, false, true},
      // Pitched up 6000 and steering back by 400 a tick: still beyond 5461.
      {"steep", 60000, 6000, 1500, false, true},
      {"time up", 60000, 0, 1, false, true},
      {"lead flight covers", 60000, 0, 1500, true, true},
  };
  TestAircraft* lead = Make(fighter_.get(), 0x1330, kRaf, {0, kHeight, -50000});
  lead->ai.manoeuvre = MANOEUVRE_TOPCOVER;
  for (const ExitCase& c : cases) {
    ac_->pitch = ANGLES(c.pitch);
    ac_->roll = ANGLES_0Deg;
    PlaceTarget(c.range, 3000);
    Start(MANOEUVRE_TURNINGFIGHT, target_);
    ai::SimpleTurningFight(*ac_);  // the first step
    ac_->ai.manoeuvre = MANOEUVRE_TURNINGFIGHT;
    ac_->ai.ManStep = 1;
    ac_->pitch = ANGLES(c.pitch);
    ac_->SetTimer(c.countdown);
    ac_->fly.leadflight = c.topCoverLead ? lead : nullptr;
    const Angles roll = ac_->roll;
    Run(ai::SimpleTurningFight, 1);
    EXPECT_EQ(ac_->ai.manoeuvre, c.ends ? MANOEUVRE_TRANSITION : MANOEUVRE_TURNINGFIGHT) << c.name;
    if (c.ends) {
      EXPECT_EQ(ac_->ai.ManStep, 0) << c.name;
    }
    // The step that ends still steers.
    EXPECT_NE(ac_->roll, roll) << c.name;
    ac_->fly.leadflight = nullptr;
  }
}

TEST_F(SimplePursuitTest, ScissorsComeOnlyAtTheSkillsRareChance) {
  PlaceTarget(60000, 3000);
  auto count = [&](UByte skill, int side) {
    ac_->ai.combatskill = skill;
    ac_->SetNationality(side);
    int scissors = 0;
    for (int i = 0; i < 40960; ++i) {
      Math_Lib.SyncRandomDraws();  // as the world tick does
      Start(MANOEUVRE_TURNINGFIGHT, target_);
      ac_->ai.ManStep = 1;
      ac_->SetTimer(1500);
      ai::SimpleTurningFight(*ac_);
      scissors += ac_->ai.manoeuvre == MANOEUVRE_SCISSORS ? 1 : 0;
    }
    return scissors;
  };
  // Flying skill 0: 16 in 65536 a step, about 10 in 40960.
  const int novice = count(0, kRaf);
  EXPECT_GE(novice, 2);
  EXPECT_LE(novice, 25);
  // A Luftwaffe pilot of skill 195 flies at 255: never.
  EXPECT_EQ(count(195, kLuftwaffe), 0);
}

TEST_F(SimplePursuitTest, SnapShotAndStayOnTailFlyThePursuit) {
  for (auto routine : {ai::SimpleSnapShot, ai::SimpleStayOnTail}) {
    ac_->roll = ANGLES_0Deg;
    PlaceTarget(60000, 3000);
    Start(MANOEUVRE_SNAPSHOT, target_);
    Run(routine, 40);
    EXPECT_EQ(ac_->ai.ManStep, 1);
    EXPECT_EQ(AngleSigned(ac_->roll), 13744);
  }
}

// ---- The bomber attack ----

class SimpleBomberAttackTest : public SimplePursuitTest {
 protected:
  void SetUp() override {
    SimplePursuitTest::SetUp();
    target_->classtype = bomber_.get();
  }
};

TEST_F(SimpleBomberAttackTest, ABomberIsAttackedAtFullThrottleWhateverTheNoviceRule) {
  TLX_Values.Novice_AI = true;
  TLX_Values.Novice_AI_Airspeed_Fraction = 0.5f;
  PlaceTarget(60000, 3000);
  Start(MANOEUVRE_TURNINGFIGHT, target_);
  ai::SimpleTurningFight(*ac_);
  EXPECT_EQ(ac_->fly.thrustpercent, 100);
  // Against a fighter the novice's throttle: 50 % squared.
  target_->classtype = fighter_.get();
  Start(MANOEUVRE_TURNINGFIGHT, target_);
  ai::SimpleTurningFight(*ac_);
  EXPECT_EQ(ac_->fly.thrustpercent, 25);
}

TEST_F(SimpleBomberAttackTest, OnePassEndsIntoTheTransitionWhenItsTimeRunsOut) {
  PlaceTarget(60000, 0);
  Start(MANOEUVRE_TURNINGFIGHT, target_);
  Run(ai::SimpleTurningFight, 1);
  EXPECT_EQ(ac_->manoeuvretime, 1500 - FrameTime());
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TURNINGFIGHT);
  int ticks = 1;
  while (ac_->ai.manoeuvre == MANOEUVRE_TURNINGFIGHT && ticks < 1000) {
    Run(ai::SimpleTurningFight, 1);
    ++ticks;
  }
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(ticks * FrameTime(), 1500);
}

TEST_F(SimpleBomberAttackTest, FarOutTheAimLeadsAlongTheBombersTrack) {
  // 1 km ahead, 200 m to the right, flying north at half the aircraft's speed.
  target_->World = {20000, kHeight, 100000};
  target_->hdg = ANGLES_0Deg;
  target_->vel_ = kSpeed / 2;
  target_->CalcVelXYZ();
  Start(MANOEUVRE_TURNINGFIGHT, target_);
  // t = 1.25 x 100000 / 500000 = 0.25: the aim is 500000 x 0.25 ahead of the bomber.
  ac_->CalcRangeHdgPitch({20000, kHeight, 225000});
  const SWord expected = static_cast<SWord>(Intercept().hdg);
  ac_->CalcRangeHdgPitch(target_->World);
  ASSERT_GT(AngleSigned(Intercept().hdg), expected + 500);
  ai::SimpleBomberAttack(*ac_);
  EXPECT_NEAR(AngleSigned(Intercept().hdg), expected, 2);
  // A bomber that pulls away is aimed at as it is.
  target_->vel_ = kSpeed * 2;
  target_->CalcVelXYZ();
  ai::SimpleBomberAttack(*ac_);
  const SWord direct = static_cast<SWord>(Intercept().hdg);
  ac_->CalcRangeHdgPitch(target_->World);
  EXPECT_EQ(direct, static_cast<SWord>(Intercept().hdg));
}

TEST_F(SimpleBomberAttackTest, BanksFiveTimesTheErrorUpToFullBank) {
  struct Case {
    SLong bearing;
    SLong bank;
  };
  const Case cases[] = {{2000, 10000}, {-2000, -10000}, {2749, 13744}, {-6000, -13744}};
  for (const Case& c : cases) {
    ac_->roll = ANGLES_0Deg;
    PlaceTarget(60000, c.bearing);
    Start(MANOEUVRE_TURNINGFIGHT, target_);
    for (int i = 0; i < 40; ++i) {
      PlaceTarget(60000, c.bearing);
      Run(ai::SimpleTurningFight, 1);
    }
    EXPECT_NEAR(AngleSigned(ac_->roll), c.bank, 20) << c.bearing;
  }
}

// The largest heading and pitch wobble over every value of the tick's random byte.
struct Wobble {
  SLong hdg = 0;
  SLong pitch = 0;
};

TEST_F(SimpleBomberAttackTest, InsideThreeHundredMetresTheAimWobblesLessForBetterPilots) {
  auto wobble = [&](UByte skill, SLong range) {
    ac_->ai.combatskill = skill;
    PlaceTarget(range, 0);
    target_->vel_ = 0;
    target_->CalcVelXYZ();
    Start(MANOEUVRE_TURNINGFIGHT, target_);
    World_Tick.frameRandom[0] = 0;
    ai::SimpleBomberAttack(*ac_);
    const Angles hdg0 = Intercept().hdg, pitch0 = Intercept().pitch;
    Wobble w;
    for (int r = -128; r < 128; ++r) {
      World_Tick.frameRandom[0] = static_cast<UWord>(r & 0xFF);
      ac_->hdg = ANGLES_0Deg;
      ac_->pitch = ANGLES_0Deg;
      ai::SimpleBomberAttack(*ac_);
      w.hdg = std::max<SLong>(w.hdg, std::abs(AngleSigned(ANGLES(Intercept().hdg - hdg0))));
      w.pitch = std::max<SLong>(w.pitch, std::abs(AngleSigned(ANGLES(Intercept().pitch - pitch0))));
    }
    return w;
  };
  const Wobble novice = wobble(0, 20000);
  EXPECT_EQ(novice.hdg, 448);  // 448 x -128 / 128
  EXPECT_EQ(novice.pitch, 896);
  const Wobble ace = wobble(255, 20000);
  EXPECT_LT(ace.hdg * 2, novice.hdg);
  EXPECT_LT(ace.pitch * 2, novice.pitch);
  const Wobble far = wobble(0, 40000);
  EXPECT_EQ(far.hdg, 0);
  EXPECT_EQ(far.pitch, 0);
}

// ---- Close formation ----

class SimpleWingmanTest : public SimplePursuitTest {
 protected:
  void SetUp() override {
    SimplePursuitTest::SetUp();
    leader_ = Make(fighter_.get(), 0x1340, kRaf, {0, kHeight, 60000});
    JoinFlight(*leader_, *ac_);
    ac_->ai.morale = 150;
  }
  TestAircraft* leader_ = nullptr;
};

TEST_F(SimpleWingmanTest, StartsAtThrottle100WithItsCountdown) {
  Start(MANOEUVRE_WELDEDWINGMAN, nullptr);
  ac_->fly.thrustpercent = 7;
  ai::SimpleWeldedWingMan(*ac_);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  // The threat watch in the same step looks at the countdown, which counts it down once.
  EXPECT_EQ(ac_->manoeuvretime, 3000 - FrameTime());
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_WELDEDWINGMAN);
}

TEST_F(SimpleWingmanTest, WithoutALeaderOrBehindTopCoverItEnds) {
  ac_->leader = nullptr;
  leader_->follower = nullptr;
  Start(MANOEUVRE_WELDEDWINGMAN, nullptr);
  ai::SimpleWeldedWingMan(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);

  JoinFlight(*leader_, *ac_);
  TestAircraft* lead = Make(fighter_.get(), 0x1350, kRaf, {0, kHeight, 90000});
  lead->ai.manoeuvre = MANOEUVRE_TOPCOVER;
  ac_->fly.leadflight = lead;
  Start(MANOEUVRE_WELDEDWINGMAN, nullptr);
  ai::SimpleWeldedWingMan(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
}

TEST_F(SimpleWingmanTest, ThrottleAndSpeedCloseTheSpacing) {
  struct Case {
    const char* name;
    SLong range;  // to the leader, straight ahead
    UByte morale;
    SLong vel;  // the wingman's
    SWord thrust;
    SLong velAfter;
  };
  // Spacing 50000 (morale up to 195), else morale x 256; o = 25 x (range - spacing),
  // within +-200000; the leader at kSpeed.
  const Case cases[] = {
      {"far behind, slow: raised", 80000, 150, kSpeed - 300000, 200, kSpeed - 200000},
      {"far behind, fast enough", 80000, 150, kSpeed + 100000, 200, kSpeed + 100000},
      {"too close, fast: cut", 20000, 150, kSpeed + 300000, 0, kSpeed + 200000},
      {"too close, a little fast", 40000, 150, kSpeed - 100000, 0, kSpeed - 100000},
      // With high morale the spacing is 200 x 256 = 51200: at 51000 it is too close.
      {"high morale spacing", 51000, 200, kSpeed - 1000, 0, kSpeed - 1000},
      {"low morale spacing", 51000, 150, kSpeed + 20000, 200, kSpeed + 20000},
  };
  for (const Case& c : cases) {
    ac_->ai.morale = c.morale;
    ac_->vel_ = c.vel;
    ac_->hdg = ac_->pitch = ac_->roll = ANGLES_0Deg;
    leader_->World = {0, kHeight - c.morale * 60, c.range};
    Start(MANOEUVRE_WELDEDWINGMAN, nullptr);
    ai::SimpleWeldedWingMan(*ac_);
    EXPECT_EQ(ac_->fly.thrustpercent, c.thrust) << c.name;
    EXPECT_EQ(ac_->vel_, c.velAfter) << c.name;
  }
}

TEST_F(SimpleWingmanTest, NearTheSlotItTakesTheLeadersBank) {
  leader_->roll = ANGLES(4000);
  leader_->World = {0, kHeight - 150 * 60, 60000};
  Start(MANOEUVRE_WELDEDWINGMAN, nullptr);
  for (int i = 0; i < 20; ++i) ai::SimpleWeldedWingMan(*ac_);
  EXPECT_EQ(AngleSigned(ac_->roll), 4000);
  EXPECT_EQ(ac_->hdg, ANGLES_0Deg);
  // Far off to the right it turns its flight path (the gated lift-vector turn) instead, and
  // cancels the executor's turn from the bank.
  leader_->roll = ANGLES_0Deg;
  leader_->World = {60000, kHeight - 150 * 60, 60000};
  ac_->roll = ANGLES_0Deg;
  SLong turned = 0;
  for (int i = 0; i < 20; ++i) {
    const Angles before = ac_->hdg;
    ai::SimpleWeldedWingMan(*ac_);
    const SLong bank = ac_->CalcRollTurnRate();
    ac_->hdg = ANGLES(ac_->hdg + bank);  // the executor's heading turn
    turned += AngleSigned(ANGLES(ac_->hdg - before));
  }
  EXPECT_GT(AngleSigned(ac_->roll), 8192);
  EXPECT_GT(turned, 0);
  EXPECT_EQ(AngleSigned(ac_->hdg), turned);
}

// ---- The transition ----

TEST_F(SimplePursuitTest, TransitionLevelsThenSettlesThenAsksForANewChoice) {
  ac_->roll = ANGLES(5000);
  Start(MANOEUVRE_TRANSITION, nullptr);
  ai::SimpleTransition(*ac_);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_LT(AngleSigned(ac_->roll), 5000);
  int ticks = 1;
  while (ac_->ai.ManStep == 1 && ticks < 500) {
    ai::SimpleTransition(*ac_);
    ++ticks;
  }
  ASSERT_EQ(ac_->ai.ManStep, 2);
  EXPECT_LT(std::abs(AngleSigned(ac_->roll)), 728);
  EXPECT_EQ(ac_->manoeuvretime, 50);
  ticks = 0;
  while (ac_->ai.manoeuvre == MANOEUVRE_TRANSITION && ticks < 500) {
    ai::SimpleTransition(*ac_);
    ++ticks;
  }
  EXPECT_EQ(ticks, (50 + FrameTime() - 1) / FrameTime());
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
  EXPECT_EQ(ac_->ai.ManStep, 0);
}

TEST_F(SimplePursuitTest, TransitionThrottleFollowsTheNoviceRule) {
  TLX_Values.Novice_AI = true;
  TLX_Values.Novice_AI_Airspeed_Fraction = 0.9f;
  Start(MANOEUVRE_TRANSITION, nullptr);
  ai::SimpleTransition(*ac_);
  EXPECT_EQ(ac_->fly.thrustpercent, 81);
}

TEST_F(SimplePursuitTest, TransitionWaitsLongerForWorsePilotsAndFartherTargets) {
  struct Case {
    UByte skill;
    bool terminator;
    SLong range;
    UWord countdown;
  };
  const Case cases[] = {
      {0, false, 20000, 100},   {0, false, 40000, 175},   {74, false, 60000, 200},
      {80, false, 20000, 50},   {90, false, 20000, 75},   {164, false, 40000, 125},
      {120, false, 60000, 150}, {170, false, 60000, 50},  {180, false, 20000, 50},
      {254, false, 40000, 75},  {200, false, 60000, 100}, {255, false, 60000, 50},
      {255, true, 20000, 25},   {0, true, 40000, 50},     {120, true, 60000, 75},
  };
  for (const Case& c : cases) {
    TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI = c.terminator;
    ac_->ai.combatskill = c.skill;
    ac_->roll = ac_->pitch = ANGLES_0Deg;
    PlaceTarget(c.range, 0);
    Start(MANOEUVRE_TRANSITION, target_);
    ai::SimpleTransition(*ac_);
    EXPECT_EQ(ac_->ai.ManStep, 2);
    EXPECT_EQ(ac_->manoeuvretime, c.countdown)
        << int{c.skill} << " " << c.terminator << " " << c.range;
  }
}

TEST_F(SimplePursuitTest, APendingEngagementChoosesTheNextManoeuvre) {
  Model& model = *ac_->fly.pModel;
  model.EngageAircraft = ac_;
  model.EngageEnemy = target_;
  ac_->ai.engagestarted = 1;
  PlaceTarget(40000, 0);
  Start(MANOEUVRE_TRANSITION, target_);
  ai::SimpleTransition(*ac_);
  ASSERT_EQ(ac_->ai.ManStep, 2);
  ac_->SetTimer(1);
  // What the chooser gives for the aircraft and its enemy, from the same random state.
  // (The generator starts afresh for both: its stored state leaves out the draw counter.)
  Math_Lib.ResetForTests();
  const SLong chosen = ai::EngagedManoeuvre(*ac_, *target_);
  Math_Lib.ResetForTests();
  ai::SimpleTransition(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, chosen);
  // Not another transition: the chooser's keeping rule would give one, and the engagement that
  // waited for it would be lost.
  EXPECT_NE(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(ac_->ai.ManStep, 0);
  EXPECT_EQ(model.EngageAircraft, nullptr);
  EXPECT_EQ(model.EngageEnemy, nullptr);
  EXPECT_EQ(ac_->ai.engagestarted, 0);
  // A record kept for another aircraft is not this one's.
  model.EngageAircraft = target_;
  model.EngageEnemy = ac_;
  ac_->ai.engagestarted = 1;
  Start(MANOEUVRE_TRANSITION, target_);
  ai::SimpleTransition(*ac_);
  ac_->SetTimer(1);
  ai::SimpleTransition(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
  EXPECT_EQ(model.EngageAircraft, target_);
}

TEST_F(SimplePursuitTest, TransitionWritesItsLevellingTraceOnChannel17) {
  InTempDir dir;
  ASSERT_TRUE(dir.ok());
  TLX_Values.Maneuvre_Testing = 17;
  ac_->roll = ANGLES(2000);
  Start(MANOEUVRE_TRANSITION, nullptr);
  ai::SimpleTransition(*ac_);
  const std::string text = dir.Read("test7.txt");
  EXPECT_NE(text.find("Simple Transition PHASE1  ManoeuvreTimeLeft ()= 996 pitch= 0 roll= "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("ANGLES_4= 728\n"), std::string::npos);
}

// ---- The default figure ----

TEST_F(SimplePursuitTest, DefaultBanksNinetyDegreesTowardTheTargetsSideForFiveSeconds) {
  struct Case {
    SLong bearing;
    SWord roll;
  };
  const Case cases[] = {{-3000, -16384}, {0, -16384}, {3000, 16384}};
  for (const Case& c : cases) {
    ac_->roll = ac_->pitch = ANGLES_0Deg;
    ac_->hdg = ANGLES_0Deg;
    PlaceTarget(60000, c.bearing);
    Start(MANOEUVRE_BREAKTURN, target_);
    ai::SimpleDefault(*ac_);
    EXPECT_EQ(ac_->ai.desiredroll, c.roll) << c.bearing;
    EXPECT_EQ(ac_->manoeuvretime, 500 - FrameTime());
    int ticks = 1;
    while (ac_->ai.manoeuvre == MANOEUVRE_BREAKTURN && ticks < 1000) {
      ai::SimpleDefault(*ac_);
      ++ticks;
    }
    EXPECT_EQ(ticks * FrameTime(), 500);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
    EXPECT_EQ(AngleSigned(ac_->roll), c.roll);
    EXPECT_EQ(AngleSigned(ac_->pitch), 0);
  }
}

// ---- Ramming ----

struct DamageCall {
  UWord uid;
  UWord hitter;
  int part;
  SLong level;
  SLong flags;
};
std::vector<DamageCall>& DamageCalls() {
  static std::vector<DamageCall> calls;
  return calls;
}

class SimpleCollideTest : public SimplePursuitTest {
 protected:
  void SetUp() override {
    SimplePursuitTest::SetUp();
    DamageCalls().clear();
    Engine3dHooks engine = GetEngine3dHooks();
    engine.updateDamageState = [](item* it, item* hitter, UByte* byte, SLong level, SLong flags,
                                  SLong) {
      DamageCalls().push_back(
          {it->UID(), hitter->UID(), static_cast<int>(it->Anim.OffsetOf(byte)), level, flags});
      return true;
    };
    SetEngine3dHooks(engine);
  }
  std::vector<int> PartsOf(UWord uid) const {
    std::vector<int> parts;
    for (const DamageCall& c : DamageCalls()) {
      if (c.uid == uid) parts.push_back(c.part);
    }
    return parts;
  }
};

TEST_F(SimpleCollideTest, ClosesInAndStepsToTheImpactInsideTenMetres) {
  PlaceTarget(60000, 2000);
  Start(MANOEUVRE_COLLIDE, target_);
  ai::SimpleCollide(*ac_);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_EQ(ac_->roll, ANGLES_0Deg);  // the first step only advances
  Run(ai::SimpleCollide, 1);
  EXPECT_EQ(ac_->fly.thrustpercent, 100);
  EXPECT_GT(AngleSigned(ac_->roll), 0);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  PlaceTarget(900, 0);
  Run(ai::SimpleCollide, 1);
  EXPECT_EQ(ac_->ai.ManStep, 2);
  EXPECT_TRUE(DamageCalls().empty());
}

TEST_F(SimpleCollideTest, AHeadOnImpactTakesBothInnerWingsAndTheTargetsLeft) {
  PlaceTarget(800, 0);
  target_->hdg = ANGLES_180Deg;
  target_->CalcVelXYZ();
  Start(MANOEUVRE_COLLIDE, target_);
  ac_->ai.ManStep = 2;
  ai::SimpleCollide(*ac_);
  using namespace aircraft_anim;
  EXPECT_EQ(PartsOf(ac_->UID()), (std::vector<int>{LEFTWINGIN, RIGHTWINGIN}));
  EXPECT_EQ(PartsOf(target_->UID()), (std::vector<int>{LEFTWINGIN}));
  ASSERT_FALSE(DamageCalls().empty());
  EXPECT_EQ(DamageCalls().back().uid, target_->UID());
  for (const DamageCall& c : DamageCalls()) {
    EXPECT_EQ(c.level, 255);
    EXPECT_EQ(c.flags, 4);
    EXPECT_NE(c.uid, c.hitter);
  }
}

TEST_F(SimpleCollideTest, ASlowImpactHitsThePartsFacingEachOther) {
  using namespace aircraft_anim;
  struct Case {
    const char* name;
    SLong bearing;  // of the target off the aircraft's nose
    Angles targetHdg;
    std::vector<int> own;
    std::vector<int> target;
  };
  const Case cases[] = {
      // From behind: the aircraft's nose and engines into the target's tail.
      {"from behind", 0, ANGLES_0Deg, {FRONT, ENGINELEFT, ENGINERIGHT}, {TAIL, FINLEFT, FINRIGHT}},
      // The target abeam to the right, flying the same way: right wing into its left wing.
      {"abeam", 16384, ANGLES_0Deg, {RIGHTWINGIN}, {LEFTWINGIN}},
      {"abeam left", -16384, ANGLES_0Deg, {LEFTWINGIN}, {RIGHTWINGIN}},
  };
  for (const Case& c : cases) {
    DamageCalls().clear();
    ac_->vel_ = kSpeed;
    ac_->CalcVelXYZ();
    PlaceTarget(800, c.bearing);
    target_->hdg = c.targetHdg;
    target_->vel_ = kSpeed - 50000;
    target_->CalcVelXYZ();
    Start(MANOEUVRE_COLLIDE, target_);
    ac_->ai.ManStep = 2;
    ai::SimpleCollide(*ac_);
    EXPECT_EQ(PartsOf(ac_->UID()), c.own) << c.name;
    EXPECT_EQ(PartsOf(target_->UID()), c.target) << c.name;
  }
}

TEST_F(SimpleCollideTest, WithoutATargetItGivesUp) {
  Start(MANOEUVRE_COLLIDE, nullptr);
  ac_->ai.ManStep = 1;
  ai::SimpleCollide(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
  EXPECT_TRUE(DamageCalls().empty());
}

}  // namespace
