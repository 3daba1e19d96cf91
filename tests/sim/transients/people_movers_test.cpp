// The movers of men and wrecks: when each ends, the man's fall (head down, opening, too low to
// open, a failed chute), his landing on land and water, the chute over him and collapsed, the
// running man, the falling wreck and the active test.

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/math_lib.h"
#include "sim/transients/bail_out.h"
#include "sim/transients/people_movers.h"
#include "sim/transients/people_test_support.h"
#include "sim/transients/transient_launch.h"
#include "world/aircraft_anim.h"
#include "world/net_hooks.h"

namespace {

using namespace people_movers;
using peopletest::Count;
using peopletest::LastSequence;
using peopletest::S;

class PeopleMoversTest : public ::testing::Test, protected peopletest::PeopleScene {
 protected:
  PeopleMoversTest() { aircraft_anim::SetByte(plane, aircraft_anim::CANOPY, 255); }

  // A man just out of the aircraft at the point, with the fate given.
  TransientItem* Man(Coords3D at, UByte fate) {
    TransientItem* man = LaunchParachutist(plane, at, 0, world, false);
    EXPECT_NE(man, nullptr);
    man->phase = static_cast<UWord>(bail_out::LEAVING_STAGE | (fate << 8));
    man->timer = 6000;
    return man;
  }
  static UByte StageOf(const TransientItem* t) { return static_cast<UByte>(t->phase & 0xff); }
  static UByte FateOf(const TransientItem* t) { return static_cast<UByte>(t->phase >> 8); }
  // Ticks until the man reaches the stage (at most n).
  int TickUntilStage(TransientItem* man, UByte stage, int n = 2000) {
    int ticks = 0;
    while (StageOf(man) != stage && ticks < n && !man->IsDead()) {
      Tick();
      ++ticks;
    }
    return ticks;
  }
};

// ---- Ends: each mover lives its life plus one tick ----

struct EndCase {
  const char* name;
  UByte code;
  ShapeNum shape;
  UWord phase;
};
void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

class MoverEndTest : public PeopleMoversTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(MoverEndTest, LivesItsLifePlusOneTick) {
  const EndCase c = GetParam();
  TransientItem* t = LaunchTransient(&plane, c.shape, 40, c.code);
  ASSERT_NE(t, nullptr);
  t->phase = c.phase;
  t->World = plane.World;
  Transient_Manager.AddTransientToWorld(t, &world);
  int ticks = 0;
  while (!t->IsDead() && ticks < 100) {
    Tick();
    ++ticks;
  }
  // 40 cs at 4 cs a tick, then the tick that finds it at 0.
  EXPECT_EQ(ticks, 11);
}

INSTANTIATE_TEST_SUITE_P(
    Movers, MoverEndTest,
    ::testing::Values(EndCase{"troop", MOBILE_TROOP, bail_out::BLOKE, 50},
                      EndCase{"man", MOBILE_PARACHUTE, bail_out::BLOKE, 0xF27F},
                      EndCase{"loose_chute", MOBILE_PARACHUTE, bail_out::PCHUT1, CHUTE_LOOSE},
                      EndCase{"empty_canopy", MOBILE_CANOPY, launchtest::kAircraftShape, 0},
                      EndCase{"dead_aircraft", MOBILE_DEADAC, launchtest::kAircraftShape, 0}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(PeopleMoversTest, GroundIsAskedOnAlternateTicksOnly) {
  Coords3D at = plane.World;
  at.Y = 50000;
  Man(at, bail_out::FATE_LIVES);
  S().groundQueries = 0;
  for (int i = 0; i < 10; ++i) Tick();
  EXPECT_EQ(S().groundQueries, 5);
}

// ---- The man's fall ----

TEST_F(PeopleMoversTest, FreeFallTurnsHeadDownAndOpensAboveFourHundredFeet) {
  TransientItem* man = Man(plane.World, bail_out::FATE_LIVES);
  man->pitch = ANGLES_0Deg;
  man->roll = ANGLES(1000);
  Tick();
  EXPECT_EQ(AngleSigned(man->pitch), -256);
  EXPECT_EQ(AngleSigned(man->roll), 1000 - 256);
  // He pulls the ripcord once falling faster than 20 m/s.
  TickUntilStage(man, STAGE_OPENING);
  ASSERT_EQ(StageOf(man), STAGE_OPENING);
  EXPECT_LT(man->vel_y, -OPENING_SPEED);
  EXPECT_EQ(LastSequence(man), SEQ_OPENING);
  EXPECT_EQ(man->roll, ANGLES_0Deg);
  // While the opening plays he falls on; when it has played the chute opens over him.
  S().sequenceRunning = true;
  Tick();
  EXPECT_EQ(StageOf(man), STAGE_OPENING);
  EXPECT_TRUE(Chutes().empty());
  S().sequenceRunning = false;
  Tick();
  EXPECT_EQ(StageOf(man), STAGE_DESCENT);
  ASSERT_EQ(Chutes().size(), 1u);
  TransientItem* chute = Chutes()[0];
  EXPECT_EQ(chute->shape, bail_out::PCHUT1);
  EXPECT_EQ(man->partner, chute);
  EXPECT_EQ(chute->partner, man);
  EXPECT_TRUE(chute->IsHeld());
  EXPECT_TRUE(man->IsHeld());
  EXPECT_EQ(LastSequence(man), SEQ_HANGING);
  EXPECT_EQ(Count(S().samples, 29600), 1);
  // The chute hangs where he was at the start of the tick (it moves first), shown from then on.
  const Coords3D was = man->World;
  Tick();
  EXPECT_EQ(chute->World.X, was.X);
  EXPECT_EQ(chute->World.Y, was.Y);
  EXPECT_EQ(*chute->Anim.At(0) & 0x40, 0);
  EXPECT_GT(Count(S().looped, 29584), 0);
  // Under the chute's drag (2000) he falls at no more than about 22 m/s.
  for (int i = 0; i < 200; ++i) Tick();
  EXPECT_NEAR(man->vel_y, -223607, 2000);
}

TEST_F(PeopleMoversTest, ManLeavingTooLowOpensNoChuteAndIsBookedKilled) {
  Coords3D low = plane.World;
  low.Y = NO_OPENING_HEIGHT;
  S().ground = 0;
  TransientItem* man = Man(low, bail_out::FATE_LIVES);
  const SLong killedBefore = S().killed;
  TickUntilStage(man, STAGE_DESCENT, 4);
  ASSERT_EQ(StageOf(man), STAGE_DESCENT);
  EXPECT_EQ(S().killed, killedBefore + 1);
  EXPECT_EQ(LastSequence(man), SEQ_NO_CHUTE);
  EXPECT_EQ(Count(S().samples, 29618), 1);
  EXPECT_EQ(FateOf(man) & bail_out::FATE_LIVES, 0);
  // He comes down without a chute.
  TickUntilStage(man, STAGE_LANDED);
  ASSERT_EQ(StageOf(man), STAGE_LANDED);
  EXPECT_TRUE(Chutes().empty());
  EXPECT_EQ(LastSequence(man), SEQ_LANDED_NO_CHUTE);
  EXPECT_EQ(Count(S().samples, 29610), 1);
}

TEST_F(PeopleMoversTest, ManOnTheOtherSidesGroundIsNotBookedTwice) {
  Coords3D low = plane.World;
  low.Y = 5000;
  TransientItem* man = Man(low, bail_out::FATE_ENEMY_GROUND | bail_out::FATE_LIVES);
  const SLong killedBefore = S().killed;
  TickUntilStage(man, STAGE_DESCENT, 4);
  EXPECT_EQ(S().killed, killedBefore);
  EXPECT_EQ(LastSequence(man), SEQ_NO_CHUTE);
}

TEST_F(PeopleMoversTest, FailedChuteSpinsAndLandsWithTheNoChuteSamples) {
  TransientItem* man = Man(plane.World, bail_out::FATE_CHUTE_FAILS);
  man->vel_y = -300000;
  TickUntilStage(man, STAGE_OPENING, 4);
  ASSERT_EQ(StageOf(man), STAGE_OPENING);
  Tick();
  ASSERT_EQ(StageOf(man), STAGE_DESCENT);
  EXPECT_EQ(LastSequence(man), SEQ_NO_CHUTE);
  EXPECT_EQ(Count(S().samples, 29618), 1);
  EXPECT_EQ(man->partner, nullptr);
  // The chute streams away loose.
  ASSERT_EQ(Chutes().size(), 1u);
  EXPECT_EQ(StageOf(Chutes()[0]), CHUTE_LOOSE);
  EXPECT_EQ(Chutes()[0]->partner, nullptr);
  // He spins down.
  const Angles pitch = man->pitch;
  const Angles roll = man->roll;
  Tick();
  EXPECT_EQ(man->pitch, ANGLES(pitch + 909));
  EXPECT_EQ(man->roll, ANGLES(roll + 183));
  // And lands as a man without a chute.
  man->World.Y = 50000;
  S().ground = man->World.Y + 1000;
  TickUntilStage(man, STAGE_LANDED, 4);
  ASSERT_EQ(StageOf(man), STAGE_LANDED);
  EXPECT_EQ(LastSequence(man), SEQ_LANDED_NO_CHUTE);
  EXPECT_EQ(Count(S().samples, 29610), 1);
  EXPECT_EQ(Count(S().stopped, 29618), 1);
  EXPECT_EQ(man->World.Y, S().ground);
  EXPECT_EQ(man->vel_y, 0);
}

TEST_F(PeopleMoversTest, NoChuteFateNeverPullsTheRipcord) {
  TransientItem* man = Man(plane.World, bail_out::FATE_NO_CHUTE);
  for (int i = 0; i < 100; ++i) {
    Tick();
    ASSERT_NE(StageOf(man), STAGE_OPENING);
  }
}

// ---- Landing, the chute on the ground, the man's end ----

TEST_F(PeopleMoversTest, LandingUnderAChuteOnLandCollapsesTheChuteAndEndsBoth) {
  plane.uniqueID.count = 0x1301;
  TransientItem* man = Man(plane.World, bail_out::FATE_LIVES);
  man->vel_y = -300000;
  TickUntilStage(man, STAGE_OPENING, 4);
  Tick();
  ASSERT_EQ(Chutes().size(), 1u);
  TransientItem* chute = Chutes()[0];
  man->World.Y = 50000;
  S().ground = man->World.Y + 10;
  TickUntilStage(man, STAGE_LANDED, 4);
  ASSERT_EQ(StageOf(man), STAGE_LANDED);
  EXPECT_EQ(LastSequence(man), SEQ_LANDED);
  EXPECT_EQ(Count(S().samples, 29603) + Count(S().samples, 29604), 1);
  EXPECT_EQ(Count(S().samples, 29602), 1);
  EXPECT_EQ(Count(S().stopped, 29584), 1);
  EXPECT_EQ(man->timer, 500);
  ASSERT_EQ(EventsOf("parachute").size(), 1u);
  // The event names the aircraft he left, his fate and that he came down under his chute.
  EXPECT_EQ(EventsOf("parachute")[0]->uid, 0x1301);
  EXPECT_EQ(EventsOf("parachute")[0]->a, bail_out::FATE_LIVES);
  EXPECT_EQ(EventsOf("parachute")[0]->b, 1);
  // The chute collapses beside him and lets go of him.
  Tick();
  EXPECT_EQ(S().shapeChanges, (std::vector<ShapeNum>{bail_out::CHUTE2}));
  EXPECT_EQ(StageOf(chute), CHUTE_COLLAPSED);
  EXPECT_EQ(chute->partner, nullptr);
  EXPECT_EQ(man->partner, nullptr);
  EXPECT_EQ(chute->vel_y, 0);
  // Both end: the chute after 300 cs, he after 500 cs; neither is spared as held.
  for (int i = 0; i < 130 && !man->IsDead(); ++i) Tick();
  EXPECT_TRUE(chute->IsDead());
  EXPECT_TRUE(man->IsDead());
}

TEST_F(PeopleMoversTest, LandingInTheWaterUnderAChuteNearTheViewerPutsOutADinghy) {
  TransientItem* man = Man(plane.World, bail_out::FATE_LIVES);
  man->vel_y = -300000;
  TickUntilStage(man, STAGE_OPENING, 4);
  Tick();
  man->World.Y = 50000;
  S().surface = 20;
  S().ground = man->World.Y + 10;
  TickUntilStage(man, STAGE_LANDED, 4);
  ASSERT_EQ(StageOf(man), STAGE_LANDED);
  EXPECT_EQ(man->timer, 0);
  EXPECT_EQ(Count(S().samples, 29496), 2);  // his splash, and the small splash's own
  Tick();
  EXPECT_TRUE(man->IsDead());
}

TEST_F(PeopleMoversTest, ManWithoutAChuteSinksInTheWater) {
  Coords3D at = plane.World;
  at.Y = 50000;
  TransientItem* man = Man(at, bail_out::FATE_NO_CHUTE);
  S().surface = 21;
  S().ground = man->World.Y + 10;
  TickUntilStage(man, STAGE_LANDED, 4);
  ASSERT_EQ(StageOf(man), STAGE_LANDED);
  EXPECT_EQ(man->timer, 500);
  const SLong y = man->World.Y;
  Tick();
  EXPECT_EQ(man->World.Y, y - 4);
}

// ---- Running men ----

TEST_F(PeopleMoversTest, RunningManWithAGoalTurnsToItAndEndsThere) {
  TransientItem* man = LaunchTransient(&truck, bail_out::BLOKE, 6000, MOBILE_TROOP);
  ASSERT_NE(man, nullptr);
  man->World = truck.World;
  man->vel_ = 60000;
  man->hdg = ANGLES_0Deg;
  // The goal 50 m east: byte 16 bit 0, the point from byte 2.
  const Coords3D goal{man->World.X + 5000, man->World.Y, man->World.Z};
  UByte* b = man->Anim.Data();
  for (int i = 0; i < 4; ++i) {
    b[2 + i] = static_cast<UByte>(goal.X >> (8 * i));
    b[6 + i] = static_cast<UByte>(goal.Y >> (8 * i));
    b[10 + i] = static_cast<UByte>(goal.Z >> (8 * i));
  }
  b[16] = 1;
  UWord countdown = 0;
  S().ground = 777;
  RunBloke(*man, countdown);
  // Half way round to the goal in one turn, then 50 cs to the next.
  EXPECT_EQ(AngleSigned(man->hdg), 0x2000);
  EXPECT_EQ(countdown, 50);
  EXPECT_EQ(man->vel_y, 0);
  EXPECT_GT(man->vel_x, 0);
  int steps = 0;
  while (man->timer != 0 && steps < 2000) {
    RunBloke(*man, countdown);
    ++steps;
  }
  EXPECT_EQ(man->timer, 0);
  EXPECT_LT(std::abs(man->World.X - goal.X), 1000);
  EXPECT_EQ(man->World.Y, 777);
}

TEST_F(PeopleMoversTest, WanderingManTurnsLittleAtATime) {
  TransientItem* man = LaunchTransient(&truck, bail_out::BLOKE, 6000, MOBILE_TROOP);
  ASSERT_NE(man, nullptr);
  man->vel_ = 60000;
  for (int i = 0; i < 50; ++i) {
    const Angles before = man->hdg;
    UWord countdown = 0;
    RunBloke(*man, countdown);
    EXPECT_LE(std::abs(AngleSigned(ANGLES(man->hdg - before))), 910);
    EXPECT_GE(countdown, 50);
    EXPECT_LT(countdown, 100);
  }
}

TEST_F(PeopleMoversTest, WanderingTurnRunsFromMinus909ToPlus910) {
  TransientItem* man = LaunchTransient(&truck, bail_out::BLOKE, 6000, MOBILE_TROOP);
  ASSERT_NE(man, nullptr);
  // Wind the shared generator on to where its next r(1820) is the smallest, then the largest.
  for (const SLong draw : {SLong{0}, SLong{1819}}) {
    bool found = false;
    for (int i = 0; i < 1000000 && !found; ++i) {
      UByte state[MathLib::RND_STATE_BYTES];
      Math_Lib.StoreRndState(state);
      const UWord drawCount = Math_Lib.drawCount;
      if (Math_Lib.rnd(1820) == draw) {
        ASSERT_TRUE(Math_Lib.LoadRndState(state));
        Math_Lib.drawCount = drawCount;
        found = true;
      }
    }
    ASSERT_TRUE(found) << draw;
    man->hdg = ANGLES_0Deg;
    UWord countdown = 0;
    RunBloke(*man, countdown);
    EXPECT_EQ(AngleSigned(man->hdg), draw - 909) << draw;
  }
}

TEST_F(PeopleMoversTest, TroopLeavesHisGroupOnHisFirstTick) {
  truck.Anim = AnimDataPtr::Allocate(4);
  TransientItem* man = LaunchTransient(&truck, bail_out::BLOKE, 6000, MOBILE_TROOP);
  ASSERT_NE(man, nullptr);
  man->partner = &truck;
  man->phase = 50;
  Tick();
  EXPECT_EQ(man->partner, nullptr);
  EXPECT_EQ(*truck.Anim.At(0) & 0x40, 0x40);
  truck.Anim.Release();
}

// ---- Falling wrecks ----

TEST_F(PeopleMoversTest, IntactWreckNosesDownAndGathersSpeed) {
  TransientItem* wreck = LaunchTransientFrom(&plane, plane.shape, 3000, MOBILE_DEADAC);
  ASSERT_NE(wreck, nullptr);
  wreck->launcher = nullptr;
  wreck->pitch = ANGLES_0Deg;
  wreck->roll = ANGLES_0Deg;
  wreck->vel_ = 1000000;
  const Coords3D from = wreck->World;
  FallingWreckStep(*wreck);
  // dt 4: pitch by 80 towards -2731, speed by 800 towards 1500000, no roll and no turn.
  EXPECT_EQ(AngleSigned(wreck->pitch), -80);
  EXPECT_EQ(wreck->roll, ANGLES_0Deg);
  EXPECT_EQ(wreck->vel_, 1000800);
  EXPECT_LT(wreck->vel_y, 0);
  EXPECT_NE(wreck->World.Z, from.Z);
  for (int i = 0; i < 100; ++i) FallingWreckStep(*wreck);
  EXPECT_EQ(AngleSigned(wreck->pitch), -2731);
}

TEST_F(PeopleMoversTest, WreckWithoutItsLeftWingRollsLeftAndTurns) {
  TransientItem* wreck = LaunchTransientFrom(&plane, plane.shape, 3000, MOBILE_DEADAC);
  ASSERT_NE(wreck, nullptr);
  wreck->launcher = nullptr;
  *wreck->Anim.At(aircraft_anim::LEFTWINGOUT) = 255;
  wreck->pitch = ANGLES(-8000);
  wreck->roll = ANGLES_0Deg;
  wreck->hdg = ANGLES_0Deg;
  FallingWreckStep(*wreck);
  // Towards (c - d) x 60 = -15300 by 50 x dt.
  EXPECT_EQ(AngleSigned(wreck->roll), -200);
  for (int i = 0; i < 200; ++i) FallingWreckStep(*wreck);
  // Target roll (c - d) x 60 with d 255: a steep bank, wrapped.
  EXPECT_EQ(wreck->roll, ANGLES(-255 * 60));
  EXPECT_NE(wreck->hdg, ANGLES_0Deg);
}

TEST_F(PeopleMoversTest, DeadAircraftTakesOverItsAircraftAndExplodesOnTheGround) {
  plane.SetMoveCode(10);
  TransientItem* wreck = LaunchTransientFrom(&plane, plane.shape, 3000, MOBILE_DEADAC);
  ASSERT_NE(wreck, nullptr);
  Transient_Manager.AddTransientToWorld(wreck, &world);
  Tick();
  EXPECT_EQ(plane.MoveCode(), 1);
  EXPECT_EQ(aircraft_anim::Byte(plane, aircraft_anim::ANIM_HEAD) & 0x70, 0x70);
  EXPECT_EQ(wreck->launcher, nullptr);
  // Near the ground it strikes on the next ground test.
  wreck->World.Y = 50000;
  S().ground = wreck->World.Y - 100;
  S().effects.clear();
  for (int i = 0; i < 2 && wreck->timer != 0; ++i) Tick();
  EXPECT_EQ(wreck->timer, 0);
  EXPECT_EQ(wreck->Status.deadtime, 1);
  EXPECT_EQ(Count(S().effects, 18), 1);  // the big explosion
  Tick();
  EXPECT_TRUE(wreck->IsDead());
  // Spent: no second explosion at its end.
  EXPECT_EQ(Count(S().effects, 18), 1);
}

TEST_F(PeopleMoversTest, HeldWreckLetsGoAndIsKilledAtItsEnd) {
  TransientItem* wreck = LaunchTransientFrom(&plane, plane.shape, 0, MOBILE_DEADAC);
  ASSERT_NE(wreck, nullptr);
  wreck->SetFlag(TRANS_HELD, true);
  Tick();
  EXPECT_TRUE(wreck->IsDead());
  EXPECT_FALSE(wreck->IsHeld());
}

// ---- The active test ----

TEST_F(PeopleMoversTest, ActiveItemIsAMobileItemNotStoppedByMovecode9) {
  EXPECT_FALSE(IsActiveItem(nullptr));
  item plain;
  EXPECT_FALSE(IsActiveItem(&plain));
  EXPECT_TRUE(IsActiveItem(&plane));
  plane.SetMoveCode(9);
  EXPECT_FALSE(IsActiveItem(&plane));
  plane.SetMoveCode(0);
  EXPECT_TRUE(IsActiveItem(&plane));
  NetHooks net;
  net.isMultiplayer = [] { return true; };
  SetNetHooks(net);
  EXPECT_FALSE(IsActiveItem(&plane));
  plane.SetMoveCode(3);
  EXPECT_TRUE(IsActiveItem(&plane));
}

TEST_F(PeopleMoversTest, KilledTransientIsNotActive) {
  TransientItem* t = LaunchTransient(&plane, bail_out::BLOKE, 100, MOBILE_TROOP);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(IsActiveItem(t));
  Transient_Manager.KillTransient(t, false);
  ASSERT_TRUE(t->IsDead());
  EXPECT_FALSE(IsActiveItem(t));
}

}  // namespace
