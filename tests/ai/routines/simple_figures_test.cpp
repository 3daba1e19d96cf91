// The simple executor's aerobatic and evasive figures as phase machines: the speed guards, the
// countdowns, throttles and held attitudes, and the figures with steps of their own (the
// scissors' weave, the Immelmann over the top, the stall turn's direct step, the high-g barrel
// roll, the split-S, the 360-degree roll).

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ai/routines/flight_path.h"
#include "simple_figure_fixture.h"

namespace {

using simpletest::kFrame;
using simpletest::SimpleFigureTest;

// ---- Speed guards ----

struct GuardCase {
  int manoeuvre;
  double fraction;
};

class SpeedGuardTest : public SimpleFigureTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(SpeedGuardTest, BelowTheFractionOfMaxvelTheFigureReturnsToSelectUnflown) {
  const GuardCase c = GetParam();
  Flyer(c.manoeuvre);
  // The lowest speed not below the fraction of Maxvel, in whole numbers (no rounding).
  const SQuad percent = std::llround(c.fraction * 100.0);
  const SLong guard = static_cast<SLong>((percent * Maxvel() + 99) / 100);
  ac_->vel_ = guard - 1;
  const Angles roll = ac_->roll, pitch = ac_->pitch;
  Routine();
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
  EXPECT_EQ(ac_->ai.ManStep, 0);
  EXPECT_EQ(ac_->roll, roll);
  EXPECT_EQ(ac_->pitch, pitch);

  Flyer(c.manoeuvre);
  ac_->vel_ = guard;
  Routine();
  EXPECT_EQ(ac_->ai.manoeuvre, c.manoeuvre);
  EXPECT_GE(ac_->ai.ManStep, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Figures, SpeedGuardTest,
    ::testing::Values(GuardCase{MANOEUVRE_SCISSORS, 0.6}, GuardCase{MANOEUVRE_JINK, 0.6},
                      GuardCase{MANOEUVRE_MILDSCISSORS, 0.45}, GuardCase{MANOEUVRE_LAZYTURN, 0.45},
                      GuardCase{MANOEUVRE_IMMELMANNTURN, 0.7}, GuardCase{MANOEUVRE_STALLTURN, 0.7},
                      GuardCase{MANOEUVRE_ZOOM, 0.55}));

// The strict guards are exact at their bound, also for a Maxvel whose share is no exact binary
// fraction (0.55 x 1310800 in floating point lies just above 720940): flown at the bound, the
// figure starts; one below it, it does not.
TEST_F(SimpleFigureTest, StrictSpeedGuardsAreExactAtTheirBound) {
  medium_->WFields().Maxvel = 1310800;
  const struct {
    int manoeuvre;
    SLong bound;
  } cases[] = {{MANOEUVRE_ZOOM, 720940},
               {MANOEUVRE_SCISSORS, 786480},
               {MANOEUVRE_LAZYTURN, 589860},
               {MANOEUVRE_STALLTURN, 917560}};
  for (const auto& c : cases) {
    for (const SLong delta : {SLong{-1}, SLong{0}}) {
      SCOPED_TRACE(std::string(ManoeuvreName(c.manoeuvre)) + " at bound " + std::to_string(delta));
      Flyer(c.manoeuvre);
      ac_->vel_ = c.bound + delta;
      Routine();
      EXPECT_EQ(ac_->ai.manoeuvre, delta < 0 ? MANOEUVRE_SELECT : c.manoeuvre);
      if (delta < 0) {
        EXPECT_EQ(ac_->ai.ManStep, 0);
      } else {
        EXPECT_GE(ac_->ai.ManStep, 1);
      }
    }
  }
}

// ---- Countdown, throttle, held attitude and the end ----

constexpr SLong kAny = 99999;  // no attitude held by the figure

struct HoldCase {
  int manoeuvre;
  SLong countdown;  // set at the first step
  SWord thrust;     // fly.thrustpercent
  SLong pitch;      // the pitch held (signed), or kAny
  SLong roll;       // the roll held with the target to the left, or kAny
  int successor;    // when the countdown runs out
};

class HoldTest : public SimpleFigureTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(HoldTest, CountdownThrottleAttitudeAndEnd) {
  const HoldCase c = GetParam();
  Flyer(c.manoeuvre);
  // The target ahead and to the left, level; the aircraft is not its attacker.
  target_->ai.attacker = nullptr;
  PlaceTarget(-20000, 0, 40000);
  Routine();
  ASSERT_EQ(ac_->ai.manoeuvre, c.manoeuvre);
  EXPECT_GE(ac_->ai.ManStep, 1);
  EXPECT_LE(SLong{ac_->manoeuvretime}, c.countdown);
  EXPECT_GE(SLong{ac_->manoeuvretime}, c.countdown - kFrame);
  EXPECT_EQ(ac_->fly.thrustpercent, c.thrust);
  // Long enough for any attitude to be taken; the countdown kept from running out.
  for (int i = 0; i < 100; ++i) {
    ac_->SetTimer(1000);
    PlaceTarget(-20000, 0, 40000);
    Routine();
    ASSERT_EQ(ac_->ai.manoeuvre, c.manoeuvre) << "tick " << i;
  }
  if (c.pitch != kAny) {
    EXPECT_EQ(Signed(ac_->pitch), c.pitch);
  }
  if (c.roll != kAny) {
    EXPECT_EQ(Signed(ac_->roll), c.roll);
  }
  ac_->SetTimer(1);
  Routine();
  EXPECT_EQ(ac_->ai.manoeuvre, c.successor);
  EXPECT_EQ(ac_->ai.ManStep, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Figures, HoldTest,
    ::testing::Values(
        HoldCase{MANOEUVRE_SCISSORS, 1500, 100, 364, kAny, MANOEUVRE_TRANSITION},
        HoldCase{MANOEUVRE_MILDSCISSORS, 1500, 100, 0, kAny, MANOEUVRE_TRANSITION},
        HoldCase{MANOEUVRE_STRAIGHTANDLEVEL, 3000, 100, 0, 0, MANOEUVRE_TRANSITION},
        HoldCase{MANOEUVRE_STRAIGHTDIVE, 2000, 81, 56434 - 65536, 0, MANOEUVRE_TRANSITION},
        HoldCase{MANOEUVRE_GAINHEIGHT, 1500, 100, 1820, -5461, MANOEUVRE_TRANSITION},
        HoldCase{MANOEUVRE_DIVINGROLL, 1000, 100, -2731, kAny, MANOEUVRE_TRANSITION},
        HoldCase{MANOEUVRE_BREAKLOW, 500, 100, -8192, 40960 - 65536, MANOEUVRE_TRANSITION},
        HoldCase{MANOEUVRE_BREAKHIGH, 500, 100, 8192, 57344 - 65536, MANOEUVRE_TRANSITION},
        HoldCase{MANOEUVRE_TURNANDRUN, 1500, 100, kAny, kAny, MANOEUVRE_TRANSITION},
        HoldCase{MANOEUVRE_LOWALT, 1000, 100, kAny, kAny, MANOEUVRE_TRANSITION},
        HoldCase{MANOEUVRE_TURNTOHDGANDPITCH, 2000, 100, kAny, kAny, MANOEUVRE_TRANSITION},
        HoldCase{MANOEUVRE_INTERCEPTHIGH, 1500, 100, kAny, kAny, MANOEUVRE_TRANSITION},
        HoldCase{MANOEUVRE_INTERCEPTLOW, 1500, 100, kAny, kAny, MANOEUVRE_TRANSITION},
        HoldCase{MANOEUVRE_GAINSPEED, 500, 100, 63716 - 65536, 0, MANOEUVRE_TRANSITION},
        HoldCase{MANOEUVRE_STEEPDIVE, 1000, 100, 52793 - 65536, 0, MANOEUVRE_TRANSITION},
        HoldCase{MANOEUVRE_CLIMBTURN, 2000, 100, 5461, 8192, MANOEUVRE_TRANSITION},
        HoldCase{MANOEUVRE_DIVEFORHOME, 1500, 100, -2731, kAny, MANOEUVRE_TRANSITION},
        HoldCase{MANOEUVRE_CLIMBFORHOME, 1500, 100, 1820, kAny, MANOEUVRE_TRANSITION},
        HoldCase{MANOEUVRE_MOVEAWAY, 500, 100, -2731, kAny, MANOEUVRE_TRANSITION},
        HoldCase{MANOEUVRE_EXTENSION, 500, 100, -2731, kAny, MANOEUVRE_TRANSITION}));

TEST_F(SimpleFigureTest, TheBreaksAndTheGainHeightRollTowardTheTargetsSide) {
  struct Case {
    int manoeuvre;
    SLong left;
    SLong right;
  };
  for (const Case c :
       {Case{MANOEUVRE_BREAKLOW, 40960 - 65536, 24576},
        Case{MANOEUVRE_BREAKHIGH, 57344 - 65536, 8192}, Case{MANOEUVRE_GAINHEIGHT, -5461, 5461}}) {
    for (const SLong side : {-1, 1}) {
      Flyer(c.manoeuvre);
      target_->ai.attacker = nullptr;
      for (int i = 0; i < 100; ++i) {
        PlaceTarget(side * 20000, 0, 40000);
        ac_->hdg = ANGLES_0Deg;
        Routine();
      }
      EXPECT_EQ(Signed(ac_->roll), side < 0 ? c.left : c.right)
          << ManoeuvreName(c.manoeuvre) << " side " << side;
    }
  }
}

TEST_F(SimpleFigureTest, InterceptFiguresClimbOrDiveByAQuarterOfTheHeadingError) {
  // The target 45 degrees to the right, level: the intercept pitch is 0 and the error 8192.
  for (const int m : {MANOEUVRE_INTERCEPTHIGH, MANOEUVRE_TURNANDRUN, MANOEUVRE_INTERCEPTLOW}) {
    Flyer(m);
    PlaceTarget(30000, 0, 30000);
    for (int i = 0; i < 12; ++i) Routine();
    const SLong expected = m == MANOEUVRE_INTERCEPTLOW ? -2048 : 2048;
    EXPECT_EQ(Signed(ac_->pitch), expected) << ManoeuvreName(m);
    EXPECT_GT(Signed(ac_->roll), 0) << ManoeuvreName(m);
  }
}

TEST_F(SimpleFigureTest, FiguresThatNeedATargetReturnToSelectWithoutOne) {
  for (const int m : {MANOEUVRE_INTERCEPTHIGH, MANOEUVRE_INTERCEPTLOW, MANOEUVRE_TURNANDRUN,
                      MANOEUVRE_TURNTOHDGANDPITCH}) {
    Flyer(m);
    ai::SetUnfriendly(ac_, nullptr);
    ai::SimpleRoutine(m)(*ac_);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT) << ManoeuvreName(m);
  }
}

TEST_F(SimpleFigureTest, StraightAndLevelThrottlesByItsSpeedAndClimbsWhenLow) {
  struct Case {
    SLong height;
    SLong vel;
    SWord thrust;
    SLong pitch;
  };
  for (const Case c :
       {Case{simpletest::kStartHeight, 1117600, 0, 0},
        Case{simpletest::kStartHeight, 1117599, 64, 0}, Case{30479, 1000000, 64, 1820}}) {
    Flyer(MANOEUVRE_STRAIGHTANDLEVEL);
    ac_->World.Y = c.height;
    ac_->vel_ = c.vel;
    ac_->roll = ANGLES(3000);
    for (int i = 0; i < 40; ++i) Routine();
    EXPECT_EQ(ac_->ai.ManStep, 2);
    EXPECT_EQ(ac_->fly.thrustpercent, c.thrust) << c.vel;
    EXPECT_EQ(Signed(ac_->pitch), c.pitch) << c.height;
    EXPECT_EQ(Signed(ac_->roll), 0);
  }
}

TEST_F(SimpleFigureTest, LowAltClimbsByItsSpeedAndBanksInAsTheCountdownRuns) {
  Flyer(MANOEUVRE_LOWALT);
  PlaceTarget(40000, 0, 0);  // 90 degrees right: the gentle table's full bank
  const SLong climb = AngleSigned(CalcBestClimbPitch(*ac_));
  const SLong expectedPitch = static_cast<SLong>(SQuad{climb} * ac_->vel_ / ac_->BestClimbSpeed());
  Routine();
  EXPECT_LE(Signed(ac_->roll), 10923 * 2 * kFrame / 1000 + 1);
  for (int i = 0; i < 124; ++i) Routine();
  // Half the countdown gone: half the bank.
  EXPECT_EQ(Signed(ac_->roll), 10923 * (1000 - (SLong{ac_->manoeuvretime} + kFrame)) / 1000);
  EXPECT_NEAR(Signed(ac_->roll), 10923 / 2, 10923 * kFrame / 1000 + 1);
  EXPECT_EQ(Signed(ac_->pitch), expectedPitch);
}

// ---- The scissors' weave ----

TEST_F(SimpleFigureTest, ScissorsWeaveReversesAfterAboutTwentyDegreesOfTurn) {
  Flyer(MANOEUVRE_SCISSORS);
  const SLong start = Signed(ac_->hdg);
  Routine();
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_EQ(ac_->ai.desiredhdg, static_cast<SWord>(start + 21845));
  std::vector<int> steps;
  SLong legStart = start;
  int lastStep = ac_->ai.ManStep;
  for (int i = 0; i < 300; ++i) {
    ac_->hdg = ANGLES(ac_->hdg + ac_->CalcRollTurnRate());
    ac_->SetTimer(1000);
    const SWord wanted = ac_->ai.desiredhdg;
    Routine();
    if (ac_->ai.ManStep == lastStep) continue;
    steps.push_back(ac_->ai.ManStep);
    // Reached within 100 degrees: about 20 degrees turned toward the 120-degree heading.
    EXPECT_LT(std::abs(ai::AngleDiff(Signed(ac_->hdg), wanted)), 18204);
    EXPECT_GE(std::abs(ai::AngleDiff(Signed(ac_->hdg), legStart)), 21845 - 18204 - 200);
    // The new heading lies 120 degrees the other way from the present heading.
    const SLong side = ac_->ai.ManStep == 1 ? 21845 : -21845;
    EXPECT_EQ(ac_->ai.desiredhdg, static_cast<SWord>(ANGLES(ac_->hdg + side)));
    legStart = Signed(ac_->hdg);
    lastStep = ac_->ai.ManStep;
  }
  ASSERT_GE(steps.size(), 3u);
  for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i], i % 2 == 0 ? 2 : 1);
  EXPECT_EQ(Signed(ac_->pitch), 364);
}

TEST_F(SimpleFigureTest, MildScissorsAlternatesThirtyDegreesEitherSide) {
  Flyer(MANOEUVRE_MILDSCISSORS);
  const SLong start = Signed(ac_->hdg);
  Routine();
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_EQ(ac_->ai.desiredhdg, static_cast<SWord>(start - 2731));
  std::vector<SLong> offsets;
  SWord wanted = ac_->ai.desiredhdg;
  for (int i = 0; i < 2000 && offsets.size() < 4; ++i) {
    ac_->hdg = ANGLES(ac_->hdg + ac_->CalcRollTurnRate());
    ac_->SetTimer(1000);
    Routine();
    if (ac_->ai.desiredhdg != wanted) {
      offsets.push_back(ai::AngleDiff(ac_->ai.desiredhdg, Signed(ac_->hdg)));
      wanted = ac_->ai.desiredhdg;
    }
  }
  EXPECT_EQ(offsets, (std::vector<SLong>{5461, -5461, 5461, -5461}));
  EXPECT_EQ(ac_->pitch, ANGLES_0Deg);
}

// ---- The Immelmann turn ----

TEST_F(SimpleFigureTest, ImmelmannGoesOverTheTopTurnsToTheTargetAndHandsOverToTheFight) {
  Flyer(MANOEUVRE_IMMELMANNTURN);
  // The target behind and a little to the right.
  PlaceTarget(20000, 0, -60000);
  int ticks = 0;
  while (ac_->ai.ManStep <= 1 && ticks++ < 100) {
    RoutineAndTurn();
    PlaceTarget(20000, 0, -60000);
  }
  ASSERT_EQ(ac_->ai.ManStep, 2);
  // Over the top in one tick: pitch vertical, inverted, heading reversed.
  EXPECT_EQ(Signed(ac_->pitch), 16384);
  EXPECT_EQ(Signed(ac_->roll), -32768);
  EXPECT_EQ(Signed(ac_->hdg), -32768);
  EXPECT_EQ(ac_->fly.thrustpercent, 100);
  // Step 2 swings the heading straight at the target by the roll rate per tick.
  const SLong rate = medium_->MaxRollRate() * kFrame / 100;
  SLong before = Signed(ac_->hdg);
  RoutineAndTurn();
  EXPECT_EQ(std::abs(ai::AngleDiff(Signed(ac_->hdg), before)), rate);
  while (ac_->ai.ManStep == 2 && ticks++ < 200) RoutineAndTurn();
  ASSERT_EQ(ac_->ai.ManStep, 3);
  AimAtTarget();
  EXPECT_EQ(Signed(ac_->hdg), Signed(Intercept().hdg));
  while (ac_->ai.manoeuvre == MANOEUVRE_IMMELMANNTURN && ticks++ < 300) RoutineAndTurn();
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TURNINGFIGHT);
  EXPECT_EQ(ac_->ai.ManStep, 0);
  EXPECT_LE(Signed(ac_->pitch), 8191);
  EXPECT_GT(Signed(ac_->pitch), 8191 - 500);
}

// ---- The stall turn ----

TEST_F(SimpleFigureTest, StallTurnClimbsThenFallsThroughDirectlyAndPursues) {
  Flyer(MANOEUVRE_STALLTURN);
  PlaceTarget(-30000, 0, 30000);  // left
  Routine();
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_EQ(ac_->fly.thrustpercent, 0);
  EXPECT_EQ(ac_->manoeuvretime, 1300);
  for (int i = 0; i < 40; ++i) Routine();
  EXPECT_EQ(Signed(ac_->pitch), 10923);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  // Slow: the wing drops toward the target's side.
  ac_->vel_ = 3 * Minvel() / 2 - 1;
  Routine();
  ASSERT_EQ(ac_->ai.ManStep, 2);
  EXPECT_EQ(ac_->ai.desiredroll, -8192);
  AimAtTarget();
  EXPECT_EQ(ac_->ai.desiredhdg, static_cast<SWord>(Intercept().hdg));

  // Direct: pitch falls by dt x 5461 / 100, roll moves by dt x 8192 / 200 toward the side
  // while the nose is up and back toward level once it is not, the heading swings by the roll.
  const SLong pitchStep = kFrame * 5461 / 100;
  const SLong rollStep = kFrame * 8192 / 200;
  int ticks = 0;
  while (ac_->ai.ManStep == 2 && ticks++ < 200) {
    const SLong pitch = Signed(ac_->pitch);
    const SLong roll = Signed(ac_->roll);
    const SLong hdg = Signed(ac_->hdg);
    Routine();
    EXPECT_EQ(Signed(ac_->pitch), pitch - pitchStep);
    const SLong wanted = pitch > 0 ? -8192 : 0;
    const SLong move = std::clamp<SLong>(wanted - roll, -rollStep, rollStep);
    EXPECT_EQ(Signed(ac_->roll), roll + move);
    EXPECT_EQ(ai::AngleDiff(Signed(ac_->hdg), hdg), Signed(ac_->roll) * kFrame * 2 / 100);
  }
  ASSERT_EQ(ac_->ai.ManStep, 3);
  EXPECT_LT(Signed(ac_->pitch), -8192);
  EXPECT_GE(Signed(ac_->pitch), -8192 - pitchStep);
  EXPECT_EQ(ac_->fly.thrustpercent, 100);
  // Step 3 alone counts the countdown down: 1300 cs of pursuit, then the transition.
  for (int i = 0; i < 1300 / kFrame - 1; ++i) {
    Routine();
    ASSERT_EQ(ac_->ai.manoeuvre, MANOEUVRE_STALLTURN) << i;
  }
  Routine();
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
}

// ---- The high-g barrel roll ----

TEST_F(SimpleFigureTest, HighGBarrelRollFliesItsFiveStepsAroundAFullRoll) {
  Flyer(MANOEUVRE_HIGBARRELROLL);
  struct End {
    SLong pitch;
    SLong roll;
  };
  // The attitude at which each step is complete.
  const End ends[] = {{0, -8192}, {8192, 16384}, {0, -32768}, {-8192, -16384}, {0, 0}};
  int step = 1;
  int ticks = 0;
  while (ac_->ai.manoeuvre == MANOEUVRE_HIGBARRELROLL && ticks++ < 1000) {
    RoutineAndTurn();
    if (ac_->ai.manoeuvre != MANOEUVRE_HIGBARRELROLL || ac_->ai.ManStep != step) {
      ASSERT_LE(step, 5);
      EXPECT_EQ(Signed(ac_->pitch), ends[step - 1].pitch) << "step " << step;
      EXPECT_EQ(Signed(ac_->roll), ends[step - 1].roll) << "step " << step;
      if (ac_->ai.manoeuvre == MANOEUVRE_HIGBARRELROLL) {
        EXPECT_EQ(ac_->ai.ManStep, step + 1);
      }
      ++step;
    } else {
      EXPECT_EQ(ac_->fly.thrustpercent, 0);
    }
  }
  EXPECT_EQ(step, 6);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(ac_->fly.thrustpercent, 100);
}

// ---- The split-S ----

TEST_F(SimpleFigureTest, SplitsRollsInvertedThenPullsThroughAndEndsNearVertical) {
  Flyer(MANOEUVRE_SPLITS);
  ac_->fly.elevator = 5000;
  Routine();
  EXPECT_EQ(ac_->ai.desiredroll, -32768);
  EXPECT_EQ(ac_->fly.thrustpercent, 100);
  EXPECT_EQ(ac_->fly.elevator, 0);
  int ticks = 0;
  while (ac_->ai.ManStep == 1 && ticks++ < 100) Routine();
  ASSERT_EQ(ac_->ai.ManStep, 2);
  EXPECT_LT(std::abs(ai::AngleDiff(Signed(ac_->roll), -32768)), 1819);
  EXPECT_EQ(ac_->fly.thrustpercent, 0);
  while (ac_->ai.manoeuvre == MANOEUVRE_SPLITS && ticks++ < 200) Routine();
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_LT(std::abs(ai::AngleDiff(ac_->fly.cpitch, -16384)), 3641);
  EXPECT_EQ(ac_->fly.thrustpercent, 100);
  // The countdown of 15 s also ends it.
  Flyer(MANOEUVRE_SPLITS);
  ac_->ai.ManStep = 2;
  ac_->SetTimer(1);
  Routine();
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
}

TEST_F(SimpleFigureTest, SplitsTooNearTheGroundBreaksInstead) {
  Flyer(MANOEUVRE_SPLITS);
  LandscapeHooks land = GetLandscapeHooks();
  // 149999 above the ground.
  land.groundLevelAt = [](const Coords3D&) { return simpletest::kStartHeight - 149999; };
  SetLandscapeHooks(land);
  ac_->SetTimer(700);
  Routine();
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_BREAKTURN);
  EXPECT_EQ(ac_->ai.ManStep, 0);
  EXPECT_EQ(ac_->manoeuvretime, 0);
}

// ---- Zoom, gain height, the 360-degree roll, collision avoidance ----

TEST_F(SimpleFigureTest, ZoomEndsHighAboveTheTargetOrSlow) {
  Flyer(MANOEUVRE_ZOOM);
  Routine();
  ASSERT_EQ(ac_->ai.manoeuvre, MANOEUVRE_ZOOM);
  ac_->World.Y = target_->World.Y + 30479;
  Routine();
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_ZOOM);
  ac_->World.Y = target_->World.Y + 30480;
  Routine();
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);

  Flyer(MANOEUVRE_ZOOM);
  Routine();
  ac_->vel_ = 3 * Minvel() / 2;
  Routine();
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_ZOOM);
  ac_->vel_ = 3 * Minvel() / 2 - 1;
  Routine();
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
}

TEST_F(SimpleFigureTest, GainHeightTurnsIntoTheFightWhenAttackingOrAboveTheFightCeiling) {
  Flyer(MANOEUVRE_GAINHEIGHT);
  ASSERT_EQ(target_->ai.attacker, ac_);
  Routine();
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TURNINGFIGHT);

  Flyer(MANOEUVRE_GAINHEIGHT);
  target_->ai.attacker = nullptr;
  medium_->PFields().FightCeiling = simpletest::kStartHeight - 1;
  Routine();
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TURNINGFIGHT);

  Flyer(MANOEUVRE_GAINHEIGHT);
  target_->ai.attacker = nullptr;
  medium_->PFields().FightCeiling = simpletest::kStartHeight;
  Routine();
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_GAINHEIGHT);
}

TEST_F(SimpleFigureTest, Roll360LevelsInAClimbThenRollsOnceWithoutTurning) {
  Flyer(MANOEUVRE_ROLL360);
  ac_->roll = ANGLES(4000);
  const Angles hdg = ac_->hdg;
  int ticks = 0;
  while (ac_->ai.ManStep <= 1 && ticks++ < 100) {
    RoutineAndTurn();
    EXPECT_EQ(ac_->hdg, hdg);
  }
  ASSERT_EQ(ac_->ai.ManStep, 2);
  EXPECT_GE(Signed(ac_->pitch), 4552);
  EXPECT_LE(Signed(ac_->pitch), 6371);
  std::vector<SLong> rolls;
  while (ac_->ai.manoeuvre == MANOEUVRE_ROLL360 && ticks++ < 400) {
    RoutineAndTurn();
    rolls.push_back(static_cast<UWord>(ac_->roll));
    EXPECT_EQ(ac_->hdg, hdg);
  }
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  ASSERT_EQ(rolls.size(), 1000u / kFrame);
  // roll = countdown x 65.536: from nearly a full turn down to 0.
  for (size_t i = 0; i < rolls.size(); ++i) {
    const SLong left = 1000 - kFrame * static_cast<SLong>(i + 1);
    EXPECT_EQ(rolls[i], static_cast<SLong>(left * 65.536) & 0xFFFF) << i;
  }
}

TEST_F(SimpleFigureTest, CollisionAvoidanceBanksLessWhileMuchPitchIsToGoAndNotLow) {
  Flyer(MANOEUVRE_COLLISIONAVOIDANCE);
  ac_->ai.desiredpitch = 8192;
  ac_->ai.desiredhdg = 16384;  // hard right
  for (int i = 0; i < 40; ++i) {
    Routine();
    const SLong limit = 16384 - 2 * std::abs(8192 - Signed(ac_->pitch));
    EXPECT_LE(Signed(ac_->roll), std::max<SLong>(limit, 0)) << i;
  }
  EXPECT_EQ(Signed(ac_->pitch), 8192);
  EXPECT_EQ(Signed(ac_->roll), ai::BankTable(-16384));

  Flyer(MANOEUVRE_COLLISIONAVOIDANCE);
  ac_->World.Y = 6095;
  ac_->SetTimer(400);
  Routine();
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(ac_->pitch, ANGLES_0Deg);
}

TEST_F(SimpleFigureTest, AccidentalSpinOutDoesNothing) {
  Flyer(MANOEUVRE_ACCIDENTALSPINOUT);
  ac_->roll = ANGLES(1000);
  ac_->SetTimer(0);
  for (int i = 0; i < 10; ++i) Routine();
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_ACCIDENTALSPINOUT);
  EXPECT_EQ(ac_->ai.ManStep, 0);
  EXPECT_EQ(Signed(ac_->roll), 1000);
}

}  // namespace
