// Closed loops of the manual executor on the built-in flight models: the combat step (the
// routine, the model step, the gun step) runs every tick and the model alone moves the
// aircraft.
//
// A Spitfire in the turning fight closes on a Bf 109 held straight and level and fires within
// the pursuit's countdown. Every manoeuvre value, started from level flight at 152400 cm and 0.8
// of Maxvel with a target 500 m ahead, hands over to a manoeuvre its routine ends in, within its
// countdowns, and stays clear of the ground.

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>

#include "ai/ai_reset.h"
#include "ai/routines/control_requests.h"
#include "manual_loop_support.h"

namespace {

using manualloop::BailedOut;
using manualloop::kLuftwaffeSide;
using manualloop::kRafSide;
using manualloop::kTick;
using manualloop::ManualLoopTest;

constexpr double kPi = 3.14159265358979;

// ---- The Spitfire closes and fires ----

class ClosingLoopTest : public ManualLoopTest {};

// A Spitfire of skill 90 750 m from a Bf 109 on a line 30 degrees off its tail, both flying
// north level at 3,000 m: the Bf 109 flies its own model under a height hold, the Spitfire its
// turning fight. The pursuit's countdown against an aerobatic target at this skill is 1700 cs;
// within it the Spitfire comes inside the 450 m that a pilot of its skill fires from behind, and
// its gun step fires a burst (the re-fire countdown set) with the target inside the firing range.
TEST_F(ClosingLoopTest, ASpitfireOfSkill90ClosesOnABf109AndFiresWithinTheTurningFight) {
  SavedHooks saved;
  const float cruise = 0.6f * static_cast<float>(manualloop::MaxvelOf(PT_Bf109E4)) / 10000.0f;
  const float combat = 0.8f * static_cast<float>(manualloop::MaxvelOf(PT_Spitfire1A)) / 10000.0f;
  trials::TrialAircraft target(PT_Bf109E4, 3000.0f, cruise);
  trials::TrialAircraft spitfire(PT_Spitfire1A, 3000.0f, combat);
  ModelHooks();
  AirStruc& ac = spitfire.aircraft();
  AirStruc& enemy = target.aircraft();
  OnRoute(enemy, 0x2410, kLuftwaffeSide);
  InCombat(ac, 0x2401, kRafSide, 90, MANOEUVRE_TURNINGFIGHT);
  // 750 m back along a line 30 degrees to the left of the Bf 109's tail.
  const double off = 30.0 * kPi / 180.0;
  ac.World.X = enemy.World.X - static_cast<SLong>(75000.0 * std::sin(off));
  ac.World.Z = enemy.World.Z - static_cast<SLong>(75000.0 * std::cos(off));
  ASSERT_NEAR(Distance(ac, enemy), 75000.0, 2.0);
  ai::SetUnfriendly(&ac, &enemy);
  trials::TestAutopilot hold(target);
  hold.throttle = 40;  // holds about its cruise

  SLong t = 0;
  double closest = Distance(ac, enemy);
  SLong insideAt = -1;
  SLong firedAt = -1;
  double firedRange = 0.0;
  while (t < 1700 + kTick && ac.ai.manoeuvre == MANOEUVRE_TURNINGFIGHT) {
    const UWord before = ac.stores.countdown;
    CombatTick(ac);
    const bool fired = before == 0 && ac.stores.countdown > 0;
    hold.Step();
    t += kTick;
    const double range = Distance(ac, enemy);
    closest = std::min(closest, range);
    if (insideAt < 0 && range < 45000.0) insideAt = t;
    if (fired && firedAt < 0) {
      firedAt = t;
      firedRange = range;
    }
    ASSERT_GT(spitfire.HeightM(), 2000.0f) << "at " << t << " cs";
    ASSERT_NEAR(target.HeightM(), 3000.0f, 50.0f) << "the Bf 109 left its height at " << t;
  }
  // The pursuit ran its whole countdown (skill 90 does not keep fighting past it).
  EXPECT_EQ(ac.ai.manoeuvre, MANOEUVRE_TRANSITION);
  EXPECT_EQ(t, 1700);
  EXPECT_GT(insideAt, 0) << "closest " << closest / 100.0 << " m";
  EXPECT_LT(insideAt, 1700);
  EXPECT_GT(firedAt, 0) << "no burst; closest " << closest / 100.0 << " m";
  EXPECT_LT(firedAt, 1700);
  // Fired from within the firing range of its skill (450 m from behind, 650 m closing).
  EXPECT_LE(firedRange, 65000.0);
  ai::SetUnfriendly(&ac, nullptr);
}

// ---- The flight-path pitch hold on the model ----

class FlightPathHoldTest : public ManualLoopTest {};

// The routines that climb or dive along a flight path (MoveAway's 15 degrees down, the top
// cover's best climb, the multi-wave's 10 degrees up) ask for the flight path's pitch: the model
// brings its flight path there and holds it, the nose neither running on to the vertical nor
// the speed bleeding away.
TEST_F(FlightPathHoldTest, ASpitfireHoldsTheFlightPathPitchItIsAskedFor) {
  struct Case {
    SLong pitch;  // 16-bit angle
    const char* name;
  };
  for (const Case& c :
       {Case{0, "level"}, Case{1820, "10 degrees up"}, Case{62805, "15 degrees down"}}) {
    SCOPED_TRACE(c.name);
    SavedHooks saved;
    const float speed = 0.8f * static_cast<float>(manualloop::MaxvelOf(PT_Spitfire1A)) / 10000.0f;
    trials::TrialAircraft plane(PT_Spitfire1A, 1524.0f, speed);
    ModelHooks();
    AirStruc& ac = plane.aircraft();
    const SLong wanted = AngleSigned(ANGLES(c.pitch));
    for (SLong t = kTick; t <= 1000; t += kTick) {
      ai::RequestThrust(ac, 100);
      ai::RequestModFastRoll(ac, 0);
      ai::RequestModVelPitch(ac, c.pitch);
      ACMBase(plane.model(), ac);
      const double across = std::hypot(static_cast<double>(ac.vel_x), ac.vel_z);
      const SLong path =
          static_cast<SLong>(std::lround(std::atan2(ac.vel_y, across) * 32768 / kPi));
      // The nose stays within 20 degrees of the wanted flight path throughout.
      ASSERT_LT(std::abs(AngleSigned(ac.pitch) - wanted), 3641) << "at " << t << " cs";
      if (t >= 600) {
        EXPECT_LT(std::abs(path - wanted), 364) << "at " << t << " cs";
      }
    }
    EXPECT_GT(ac.vel_, 800000);
  }
}

// ---- Every manoeuvre through the combat step ----

enum class Ends {
  kInto,      // the manoeuvre changes into one of the set
  kLeaves,    // the aircraft leaves the fight (its movecode changes)
  kBailsOut,  // the pilot leaves the aircraft (the crew's bail-out)
};

struct Row {
  int manoeuvre;
  Ends ends;
  std::set<int> into;
  SLong bound;  // cs: the routine's countdowns added up (the margin is added to it)
};

Row Into(int m, SLong bound, std::initializer_list<int> into) {
  return {m, Ends::kInto, into, bound};
}

// What each value's manual routine hands over to, for a lone aircraft (no leader, no follower,
// formation place 0) of skill 120 with a home base, chasing a fighter 500 m ahead, and by when.
const Row kRows[] = {
    // Place 0 of an idle group: the top cover after the 3000 cs look.
    Into(MANOEUVRE_LOOKROUND, 3000, {MANOEUVRE_TOPCOVER}),
    Into(MANOEUVRE_WELDEDWINGMAN, 0, {MANOEUVRE_SELECT}),  // no leader
    // The pilot leaves after rolling inverted and the 100 cs hang.
    {MANOEUVRE_BAILOUT, Ends::kBailsOut, {}, 100},
    // Nobody else fights near: the group resumes its route after 3000 cs.
    {MANOEUVRE_TOPCOVER, Ends::kLeaves, {}, 3000},
    // Nobody of its group has a target to cover: the group takes its route at once.
    {MANOEUVRE_FORCETOPCOVER, Ends::kLeaves, {}, 0},
    Into(MANOEUVRE_LINEABREAST, 0, {MANOEUVRE_DIVEANDZOOM}),  // no leader
    Into(MANOEUVRE_PINCER, 2000, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_MULTIWAVE, 3000, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_DIVEANDZOOM, 2000, {MANOEUVRE_ZOOM, MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_INSIDELOOP, 0, {MANOEUVRE_SELECT}),  // needs 1.1 x Maxvel
    Into(MANOEUVRE_LAGPURSUIT, 3000, {MANOEUVRE_TRANSITION}),
    // The split's heading and pitch reached (or 800 cs): the choice by type names the next,
    // any manoeuvre.
    Into(MANOEUVRE_SPLITMANOEUVRE, 800, {}),
    Into(MANOEUVRE_HEADON, 2000,
         {MANOEUVRE_BREAKTURN, MANOEUVRE_SELECT, MANOEUVRE_TURNINGFIGHT, MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_LINEASTERN, 0, {MANOEUVRE_TURNINGFIGHT}),  // no leader
    // Never ends on its own here: place 0 waits no time and, the target within 500 m, starts
    // its last run at once. That run only banks toward the target (no pitch, no clock) and ends
    // on a pass within 50 m; the Spitfire drifts up, passes 150 m over the level Bf 109, turns
    // back in a descending spiral, and the combat step's low-height rule takes it over.
    Into(MANOEUVRE_VICATTACK, 4500, {MANOEUVRE_LOWALT}),
    Into(MANOEUVRE_BARRELROLLATTACK, 3500 + 700, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_SCISSORS, 800, {MANOEUVRE_BREAK90}),
    Into(MANOEUVRE_MILDSCISSORS, 800, {MANOEUVRE_BREAK90}),
    // Skill 120 does not keep fighting past the 1700 cs countdown.
    Into(MANOEUVRE_TURNINGFIGHT, 1700, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_SPLITS, 1000 + 500, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_ZOOMANDDROP, 600 + 256 + 800, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_STRAIGHTANDLEVEL, 2000, {MANOEUVRE_SELECT}),
    Into(MANOEUVRE_SPINOUT, 1250, {MANOEUVRE_SPINRECOVERY}),
    Into(MANOEUVRE_DIVEFORHOME, 1500, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_GOHOME, 2000, {MANOEUVRE_TRANSITION}),
    // The target dropped on entry: the combat step disengages the aircraft on its next step.
    Into(MANOEUVRE_MAKEFORFRIENDLY, 0, {MANOEUVRE_DISENGAGED}),
    Into(MANOEUVRE_MOVEAWAY, 1000, {MANOEUVRE_SELECT}),
    Into(MANOEUVRE_ACCIDENTALSPINOUT, 400 + 1200, {MANOEUVRE_BREAK90}),
    Into(MANOEUVRE_QUICKROLL, 475, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_IMMELMANNTURN, 600 + 256 + 800, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_IMMELMANN, 0, {MANOEUVRE_SELECT}),  // at (not above) 0.8 x Maxvel
    Into(MANOEUVRE_STAYWITHPREY, 1700, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_CLIMBFORHOME, 1500, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_STRAIGHTDIVE, 600, {MANOEUVRE_TRANSITION, MANOEUVRE_LOWALT}),
    Into(MANOEUVRE_OUTSIDELOOP, 0, {MANOEUVRE_SELECT}),  // at (not above) 0.8 x Maxvel
    Into(MANOEUVRE_SHOOTTOFRIGHTEN, 1000, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_SHOOTTOOEARLY, 1000, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_GAINHEIGHT, 1500, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_LAGROLL, 1700, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_EXTENSION, 700, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_DIVINGROLL, 200 + 800, {MANOEUVRE_TRANSITION, MANOEUVRE_LOWALT}),
    Into(MANOEUVRE_REVERSETURN, 500 + 500, {MANOEUVRE_TRANSITION}),
    // Faster than its target, it closes inside 499.99 m and turns on it at once.
    Into(MANOEUVRE_SELFASBAIT, 1500, {MANOEUVRE_TURNINGFIGHT}),
    Into(MANOEUVRE_JINK, 500 + 600, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_BREAKTURN, 700, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_LAZYTURN, 1000, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_BREAK180, 900, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_BREAKLOW, 630, {MANOEUVRE_TRANSITION, MANOEUVRE_LOWALT}),
    Into(MANOEUVRE_BREAKHIGH, 500, {MANOEUVRE_BREAK90}),
    Into(MANOEUVRE_BREAK90, 500, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_HIGBARRELROLL, 1000, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_PANICTURN, 800 + 800, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_TURNANDRUN, 1500, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_LOWALT, 1000, {MANOEUVRE_STAYONTAIL, MANOEUVRE_CLIMBTURN}),
    Into(MANOEUVRE_SNAPSHOT, 1700, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_STAYONTAIL, 1700, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_TURNTOHDGANDPITCH, 1700, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_ZOOM, 500, {MANOEUVRE_BREAK90}),
    Into(MANOEUVRE_INTERCEPTHIGH, 1700, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_INTERCEPTLOW, 1700, {MANOEUVRE_TRANSITION}),
    // With a target the executor flies it as the turning fight.
    Into(MANOEUVRE_GAINSPEED, 1700, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_HEADONATTACK, 6000, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_LUFBERRY, 0, {MANOEUVRE_SELECT}),  // neither leader nor follower
    Into(MANOEUVRE_STEEPDIVE, 600, {MANOEUVRE_TRANSITION, MANOEUVRE_LOWALT}),
    Into(MANOEUVRE_UPANDUNDER, 1700, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_STALLTURN, 1500 + 200 + 400, {MANOEUVRE_BREAK90}),
    Into(MANOEUVRE_SLASHINGATTACK, 2000 + 1000, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_CLIMBTURN, 1500, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_ROLL360, 1000, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_STRAFFE, 0, {MANOEUVRE_SELECT}),  // a flying target is no strafing target
    // First of its group: 100, then 100, then 500 cs.
    Into(MANOEUVRE_PEELOFF, 100 + 100 + 500, {MANOEUVRE_TRANSITION}),
    // The target dropped on entry: the combat step disengages the aircraft on its next step.
    Into(MANOEUVRE_FLYTHROUGHCLOUD, 0, {MANOEUVRE_DISENGAGED}),
    // The target dropped: after 1500 cs the group's work is searched among the world's
    // aircraft (the Bf 109 here is not one of them), and with none the aircraft disengages.
    Into(MANOEUVRE_REGROUP, 1500, {MANOEUVRE_DISENGAGED}),
    {MANOEUVRE_DISENGAGED, Ends::kLeaves, {}, 800 + 1000 + 30000},
    {MANOEUVRE_SCREWYOUGUYSIMGOINGHOME, Ends::kLeaves, {}, 1500 + 200 + 1000 + 30000},
    // Skill 120 waits the veteran's 150 cs, then recovers within 500.
    Into(MANOEUVRE_SPINRECOVERY, 150 + 500, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_COLLISIONAVOIDANCE, 400, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_COLLIDE, 500, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_TRANSITION, 1000, {MANOEUVRE_SELECT}),
};

// What a routine may take beyond its countdowns: rolls, pitch-ups and levelling that wait on
// the aircraft's attitude rather than on a clock.
constexpr SLong kMargin = 1500;
// The lowest an aircraft may come (cm): the figures that dive end at 60960 and pull out.
constexpr SLong kSafeHeight = 30480;

// One run of a row: the aircraft started in the manoeuvre and flown by the combat step until it
// hands over (or its bound and margin have passed).
class ManualSweepTest : public ManualLoopTest {
 protected:
  void Fly(const Row& row) {
    // Every row from the same start: the AI's state and the random draws as a test starts.
    ai::ResetForTests();
    ai::ResetEngagementForTests();
    Math_Lib.ResetForTests();
    BailedOut().clear();
    SavedHooks saved;
    const SLong maxvel = manualloop::MaxvelOf(PT_Spitfire1A);
    trials::TrialAircraft spitfire(PT_Spitfire1A, 1524.0f, 0.8f * maxvel / 10000.0f);
    trials::TrialAircraft bf109(PT_Bf109E4, 1524.0f, 0.6f * maxvel / 10000.0f);
    ModelHooks();
    AirStruc& ac = spitfire.aircraft();
    AirStruc& target = bf109.aircraft();
    ASSERT_EQ(ac.World.Y, 152400);
    // Exactly 0.8 of Maxvel (the speed guards compare with it).
    ac.vel_ = maxvel * 8 / 10;
    ac.CalcVelXYZ();
    InCombat(ac, 0x2501, kRafSide, 120, row.manoeuvre);
    OnRoute(target, 0x2510, kLuftwaffeSide);
    target.World.Z += 50000;
    target.CalcVelXYZ();
    ai::SetUnfriendly(&ac, &target);
    // Home lies 40 km south.
    item home;
    home.World = {ac.World.X, 0, ac.World.Z - 4000000};
    ac.ai.homebase = &home;

    const SLong limit = row.bound + kMargin;
    SLong t = 0;
    SLong lowest = ac.World.Y;
    int handedTo = row.manoeuvre;
    bool left = false;
    while (t <= limit) {
      CombatTick(ac);
      MoveStraight(target);
      t += kTick;
      lowest = std::min(lowest, ac.World.Y);
      ASSERT_GT(ac.World.Y, kSafeHeight) << "at " << t << " cs";
      if (!BailedOut().empty()) break;
      if (ac.MoveCode() != AUTO_COMBAT) {
        left = true;
        break;
      }
      if (ac.ai.manoeuvre != row.manoeuvre) {
        handedTo = ac.ai.manoeuvre;
        break;
      }
    }
    const std::string what = std::string(ManoeuvreName(row.manoeuvre)) + " -> " +
                             ManoeuvreName(handedTo) + " after " + std::to_string(t) + " cs" +
                             (left ? " (left the fight)" : "") + ", lowest " +
                             std::to_string(lowest) + " cm";
    EXPECT_LE(t, limit) << what;
    switch (row.ends) {
      case Ends::kInto:
        EXPECT_FALSE(left) << what;
        EXPECT_TRUE(BailedOut().empty()) << what;
        EXPECT_NE(handedTo, row.manoeuvre) << what;
        if (!row.into.empty()) {
          EXPECT_EQ(row.into.count(handedTo), 1u) << what;
        }
        break;
      case Ends::kLeaves:
        EXPECT_TRUE(left) << what;
        EXPECT_EQ(ac.MoveCode(), AUTO_FOLLOWWP) << what;
        break;
      case Ends::kBailsOut:
        ASSERT_EQ(BailedOut().size(), 1u) << what;
        EXPECT_EQ(BailedOut()[0], &ac);
        break;
    }
    ai::SetUnfriendly(&ac, nullptr);
    ac.ai.homebase = nullptr;
  }
};

// Every value of the table, one after the other in one test (each run starts the AI afresh).
TEST_F(ManualSweepTest, EveryValueHandsOverAsItsRowSaysAndStaysClearOfTheGround) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(ManoeuvreName(row.manoeuvre));
    Fly(row);
  }
}

TEST(ManualSweepTable, NamesEveryFlownValueOnce) {
  std::set<int> seen;
  for (const Row& row : kRows) EXPECT_TRUE(seen.insert(row.manoeuvre).second) << row.manoeuvre;
  for (int m = MANOEUVRE_FIRST_FLOWN; m <= MANOEUVRE_LAST_FLOWN; ++m) {
    EXPECT_EQ(seen.count(m), 1u) << ManoeuvreName(m);
  }
}

}  // namespace
