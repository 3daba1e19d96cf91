// The combat step's debug traces (file and text per channel), the jump detector, the simple
// executor's speed rules, the RAF fighter's close break (which a ground target never
// triggers), the angle-off test with a vast gun lead, and the routine tables.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "ai/routines/acm_routines.h"
#include "ai/combat/combat_tests.h"
#include "ai/support/combat_step_fixture.h"
#include "core/tlx_values.h"
#include "flight/engine_part.h"
#include "world/item.h"
#include "ai/support/temp_dir.h"

namespace {

using combattest::CombatStepTest;
using combattest::kHeight;
using combattest::kLuftwaffe;
using combattest::kRaf;
using movetest::TestAircraft;

constexpr const char* kTraceFiles[] = {"test7.txt", "test8.txt", "test9.txt", "test21.txt",
                                       "test28.txt"};

class TraceTest : public CombatStepTest {
 protected:
  void SetUp() override {
    CombatStepTest::SetUp();
    ac_ = Make(fighter_.get(), 0x1320, kLuftwaffe, {0, kHeight, 0});
    target_ = Make(fighter_.get(), 0x1310, kRaf, {0, kHeight, 30000});
    InCombat(*ac_, target_, MANOEUVRE_TURNINGFIGHT);
  }
  void TearDown() override {
    TLX_Values.Maneuvre_Testing = 0;
    TLX_Values.Jump_Test_Tool_Percent_X = 0.0f;
    TLX_Values.Jump_Test_Tool_Percent_Y = 0.0f;
    TLX_Values.Jump_Test_Tool_Percent_Z = 0.0f;
    CombatStepTest::TearDown();
  }
  TestAircraft* ac_ = nullptr;
  TestAircraft* target_ = nullptr;
};

struct TraceCase {
  const char* name;
  SLong channel;
  void (*arrange)(TraceTest& t, TestAircraft& ac, TestAircraft& target);
  const char* file;
  const char* text;  // expected in the file
};

void PrintTo(const TraceCase& c, std::ostream* os) {
  *os << c.name;
}

class TraceCaseTest : public TraceTest, public ::testing::WithParamInterface<TraceCase> {
 public:
  ComplexPlaneInit& Medium() { return *medium_; }
};

TEST_P(TraceCaseTest, TheChannelWritesItsTextToItsFile) {
  const TraceCase& c = GetParam();
  InTempDir dir;
  ASSERT_TRUE(dir.ok());
  c.arrange(*this, *ac_, *target_);
  TLX_Values.Maneuvre_Testing = c.channel;
  Step(*ac_);
  const std::string text = dir.Read(c.file);
  EXPECT_NE(text.find(c.text), std::string::npos) << text;
  // Every other trace file stays untouched.
  for (const char* f : kTraceFiles) {
    if (std::string(f) != c.file) {
      EXPECT_EQ(dir.Read(f), "") << f;
    }
  }
}

const TraceCase kTraceCases[] = {
    {"dead_target", 44,
     [](TraceTest&, TestAircraft&, TestAircraft& target) { target.Status.deaded = 1; },
     "test21.txt", "AirCombat()A/C is Dead this= 1320\n"},
    {"no_target", 45,
     [](TraceTest&, TestAircraft& ac, TestAircraft& target) {
       ac.ai.unfriendly = nullptr;
       target.ai.attacker = nullptr;
     },
     "test21.txt",
     " AirCombat ai.unfriendly bug  this= 1320  Persons2::PlayerGhostAC= 0 "
     "Manual_Pilot.ControlledAC2= 0 Persons2::PlayerSeenAC= 0\n"},
    {"start_of_disengage", 5,
     [](TraceTest&, TestAircraft&, TestAircraft& target) { target.Status.deaded = 1; }, "test9.txt",
     "AirCombat SPIT  AirCombat() MANOEUVRE_DISENGAGED ai.ManStep= 0\n"},
    {"manual_every_tick", 7, [](TraceTest&, TestAircraft&, TestAircraft&) {}, "test7.txt",
     "ManualACM SPIT  MANOEUVRE_TURNINGFIGHT ManoeuvreTimeLeft() = 5000 ai.ManStep= 3 World.X= 0 "
     "World.Y= 300000 World.Z= 0\n"},
    {"simple_every_tick", 6,
     [](TraceTest& t, TestAircraft& ac, TestAircraft&) {
       ac.classtype = &static_cast<TraceCaseTest&>(t).Medium();
     },
     "test8.txt", "SimpleACM () MANOEUVRE_TURNINGFIGHT ManoeuvreTimeLeft() = 5000 ai.ManStep= 3\n"},
    {"damage_bytes", 26,
     [](TraceTest&, TestAircraft& ac, TestAircraft&) {
       ac.SetAnimByte(aircraft_anim::TAIL, 10);
       ac.SetAnimByte(aircraft_anim::FRONT, 5);
       ac.SetAnimByte(aircraft_anim::RIGHTWHEEL, 7);
     },
     "test7.txt",
     "AircraftDamaged ENGINERIGHT= 0 ENGINELEFT= 0 TAIL= 10 FRONT= 5\n"
     "AircraftDamaged FINLEFT= 0 FINRIGHT= 0 FUELTANK= 0 CANOPY= 0\n"
     "AircraftDamaged Other= 0 LEFTWHEEL= 0 RIGHTWHEEL= 7 Total= 22\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TraceCaseTest, ::testing::ValuesIn(kTraceCases),
                         [](const ::testing::TestParamInfo<TraceCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(TraceTest, ChannelOffWritesNothing) {
  InTempDir dir;
  ASSERT_TRUE(dir.ok());
  TLX_Values.Maneuvre_Testing = 3;
  target_->Status.deaded = 1;
  Step(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_DISENGAGED);
  for (const char* f : kTraceFiles) EXPECT_EQ(dir.Read(f), "") << f;
}

TEST_F(TraceTest, StartTraceOncePerManoeuvreStarted) {
  InTempDir dir;
  ASSERT_TRUE(dir.ok());
  TLX_Values.Maneuvre_Testing = 5;
  target_->Status.deaded = 1;
  Step(*ac_);
  ac_->ai.ManStep = 0;  // the same manoeuvre again at its first step: not logged twice
  Step(*ac_);
  const std::string text = dir.Read("test9.txt");
  EXPECT_EQ(text.find("MANOEUVRE_DISENGAGED"), text.rfind("MANOEUVRE_DISENGAGED")) << text;
  EXPECT_NE(text.find("MANOEUVRE_DISENGAGED"), std::string::npos) << text;
}

// The jump detector: a teleport between two manual steps is written when all three settings
// are non-zero, never when one of them is zero.
TEST_F(TraceTest, JumpDetectorWritesATeleportOnlyWhenEnabled) {
  for (const bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    InTempDir dir;
    ASSERT_TRUE(dir.ok());
    air_combat::ResetForTests();
    TLX_Values.Jump_Test_Tool_Percent_X = 100.0f;  // 10 m
    TLX_Values.Jump_Test_Tool_Percent_Y = 100.0f;
    TLX_Values.Jump_Test_Tool_Percent_Z = enabled ? 100.0f : 0.0f;
    air_combat::ManualACM(*ac_);
    ac_->World.X += 500000;  // 5 km sideways
    air_combat::ManualACM(*ac_);
    const std::string text = dir.Read("test7.txt");
    EXPECT_EQ(text.find("ManualACM You had a possible jump/warp\n") != std::string::npos, enabled)
        << text;
  }
}

// The simple executor's speed rules after the movement (an engine of no power: the speed law
// leaves vel_ about where the case puts it).
struct SpeedCase {
  const char* name;
  SLong vel;
  int before;
  UByte stepBefore;
  int after;
  UByte stepAfter;
};

class SimpleSpeedTest : public TraceTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SimpleSpeedTest, SlowAircraftGainSpeedOrDive) {
  const SpeedCase& c = GetParam();
  ac_->classtype = medium_.get();  // Minvel 400000
  ac_->ai.manoeuvre = static_cast<UByte>(c.before);
  ac_->ai.ManStep = c.stepBefore;
  ac_->vel_ = c.vel;
  new Engine(*ac_->fly.pModel, Engine::PISTON);
  air_combat::SimpleACM(*ac_);
  EXPECT_EQ(std::string(ManoeuvreName(ac_->ai.manoeuvre)), ManoeuvreName(c.after));
  EXPECT_EQ(ac_->ai.ManStep, c.stepAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimpleSpeedTest,
    ::testing::Values(SpeedCase{"below_minvel_gains_speed", 300000, MANOEUVRE_TURNINGFIGHT, 3,
                                MANOEUVRE_GAINSPEED, 0},
                      SpeedCase{"already_gaining_speed_keeps_its_step", 300000, MANOEUVRE_GAINSPEED,
                                3, MANOEUVRE_GAINSPEED, 3},
                      SpeedCase{"stall_turn_left_alone", 300000, MANOEUVRE_STALLTURN, 3,
                                MANOEUVRE_STALLTURN, 3},
                      SpeedCase{"very_slow_dives_even_in_spin_recovery", 50000,
                                MANOEUVRE_SPINRECOVERY, 3, MANOEUVRE_STEEPDIVE, 0},
                      SpeedCase{"fast_enough_left_alone", 500000, MANOEUVRE_TURNINGFIGHT, 3,
                                MANOEUVRE_TURNINGFIGHT, 3}),
    [](const ::testing::TestParamInfo<SpeedCase>& info) { return std::string(info.param.name); });

// An RAF fighter 30 m behind a ground vehicle it strafes: a ground item has no aerobatic class,
// so the close break meant for bombers does not apply.
TEST_F(TraceTest, RafFighterDoesNotBreakAwayFromAGroundTarget) {
  ac_->SetNationality(kRaf);
  MobileItem lorry;
  lorry.World = {0, kHeight, 3000};
  lorry.hdg = ANGLES_0Deg;
  target_->ai.attacker = nullptr;
  ac_->ai.unfriendly = &lorry;
  Step(*ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TURNINGFIGHT);
  EXPECT_EQ(ac_->ai.unfriendly, &lorry);
  ac_->ai.unfriendly = nullptr;
}

// A target straight ahead that the aircraft barely closes on (a closing speed of 1 with no
// muzzle velocity): the gun lead is as large as the coordinates hold, and the angle-off test
// must still aim at a point in range (straight ahead here) without overflowing.
TEST_F(TraceTest, AngleOffWithAVastLeadStaysInRange) {
  target_->vel_ = combattest::kSpeed - 1;
  target_->CalcVelXYZ();
  const SLong off = ai::AngleOff(*ac_, *target_);
  EXPECT_EQ(off, 0);
}

// The routine tables: the values whose routine is another manoeuvre's, and the fallbacks.
struct TableCase {
  int manoeuvre;
  const char* manual;
  const char* simple;
};

TEST(AcmTables, SharedRoutinesAndFallbacks) {
  const TableCase cases[] = {
      {MANOEUVRE_LOOKROUND, "LookRound", "SimpleLookRound"},
      {MANOEUVRE_BAILOUT, "ManualBailOut", "SimpleBailOut"},
      {MANOEUVRE_INSIDELOOP, "InsideLoop", "SimpleDefault"},
      {MANOEUVRE_LAGPURSUIT, "LagPursuit", "SimpleTurningFight"},
      {MANOEUVRE_MAKEFORFRIENDLY, "Regroup", "SimpleRegroup"},
      {MANOEUVRE_EXTENSION, "Extension", "SimpleMoveAway"},
      {MANOEUVRE_JINK, "Jink", "SimpleScissors"},
      {MANOEUVRE_LAZYTURN, "LazyTurn", "SimpleMildScissors"},
      {MANOEUVRE_GAINSPEED, "GainSpeed", "SimpleGainSpeed"},
      {MANOEUVRE_ROLL360, "HiGBarrelRoll", "SimpleRoll360"},
      {MANOEUVRE_SPINRECOVERY, "SpinRecovery", "SimpleDefault"},
      {MANOEUVRE_COLLIDE, "Break90", "SimpleCollide"},
      {MANOEUVRE_TRANSITION, "Transition", "SimpleTransition"},
      // Outside 1..79 no routine runs; the entries fall back.
      {MANOEUVRE_SELECT, "Regroup", "SimpleDefault"},
      {MANOEUVRE_LAST, "Regroup", "SimpleDefault"},
      {120, "Regroup", "SimpleDefault"},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.manoeuvre);
    EXPECT_STREQ(ai::ManualEntry(c.manoeuvre).name, c.manual);
    EXPECT_STREQ(ai::SimpleEntry(c.manoeuvre).name, c.simple);
    const bool runs = c.manoeuvre > MANOEUVRE_SELECT && c.manoeuvre < MANOEUVRE_LAST;
    EXPECT_EQ(ai::ManualRoutine(c.manoeuvre) != nullptr, runs);
    EXPECT_EQ(ai::SimpleRoutine(c.manoeuvre) != nullptr, runs);
  }
}

}  // namespace
