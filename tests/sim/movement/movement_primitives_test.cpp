// The movement primitives: pitch, roll and turn toward the intercept cells, speed keeping, the
// advance with its ground decisions, the automatic throttle and the fuel.

#include "sim/movement/movement_primitives.h"

#include "sim/support/movement_test_support.h"
#include "sim/movement/movecode.h"
#include "world/ai_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_hooks.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/sound_hooks.h"
#include "world/shape_header.h"
#include "world/views_hooks.h"

namespace {

using movetest::Calls;
using movetest::CountOf;
using movetest::MovementTest;
using movetest::Note;
using movetest::TestAircraft;

class PrimitivesTest : public MovementTest {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    aircraft_ = std::make_unique<TestAircraft>(fighter_.get(), 0x1300);
    // A follower: it steers at the type's full rates.
    aircraft_->fly.leadflight = &lead_;
  }
  // The aircraft was built with the base fixture's fighter_, so it is released before the base
  // tears down.
  void TearDown() override {
    aircraft_.reset();
    MovementTest::TearDown();
  }
  // A leader flying its route steers at a quarter of the rates.
  void MakeLeader() { aircraft_->fly.leadflight = nullptr; }

  // Its address makes leadflight non-null, which is what turns the aircraft into a follower. The
  // tests here do not move it.
  AirStruc lead_;
  std::unique_ptr<TestAircraft> aircraft_;
};

// ---- Pitch ----

struct PitchCase {
  const char* name;
  bool leader;
  UByte movecode;
  SLong pitch;
  SLong wanted;
  SLong roll;
  SLong pitchAfter;
  SLong elevatorAfter;  // 77: untouched
  bool reached;
};
void PrintTo(const PitchCase& c, std::ostream* os) {
  *os << c.name;
}

class PitchTest : public PrimitivesTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(PitchTest, StepsTowardPitchIntercept) {
  const PitchCase& c = GetParam();
  if (c.leader) MakeLeader();
  aircraft_->SetMoveCode(c.movecode);
  aircraft_->pitch = ANGLES(c.pitch);
  aircraft_->roll = ANGLES(c.roll);
  // 77 is a value no expected step produces, so finding it again proves that the elevator was not
  // written.
  aircraft_->fly.elevator = 77;
  // PitchToReqStep takes no target argument. The wanted pitch has to be in the shared intercept
  // cell before the call.
  Intercept().pitch = ANGLES(c.wanted);
  // True means the wanted pitch was reached in this step. A full step of 400 shows as an elevator
  // of 0x4000 and the leader's 100 as a quarter of that, negative for pitching up; upside down the
  // sign flips while the pitch still rises. Within one step the elevator goes to 0, and within 35
  // units it is left as it was. Across zero, -256 + 400 gives 144.
  EXPECT_EQ(PitchToReqStep(*aircraft_), c.reached);
  EXPECT_EQ(AngleSigned(aircraft_->pitch), c.pitchAfter);
  EXPECT_EQ(aircraft_->fly.elevator, c.elevatorAfter);
}

// MaxPitchRate 10000 a second: 400 a frame, 100 for a leader on its route.
INSTANTIATE_TEST_SUITE_P(
    Cases, PitchTest,
    ::testing::Values(
        PitchCase{"leader_gently", true, AUTO_FOLLOWWP, 0, 1000, 0, 100, -0x1000, false},
        PitchCase{"leader_bombing", true, AUTO_BOMB, 0, 1000, 0, 400, -0x4000, false},
        PitchCase{"leader_landing", true, AUTO_LANDING, 0, 1000, 0, 400, -0x4000, false},
        PitchCase{"leader_fighting", true, AUTO_COMBAT, 0, 1000, 0, 400, -0x4000, false},
        PitchCase{"follower", false, AUTO_FOLLOWWP, 0, 1000, 0, 400, -0x4000, false},
        PitchCase{"down", false, AUTO_FOLLOWWP, 0, -1000, 0, -400, 0x4000, false},
        PitchCase{"upside_down", false, AUTO_FOLLOWWP, 0, 1000, 0x6000, 400, 0x4000, false},
        PitchCase{"across_zero", false, AUTO_FOLLOWWP, -256, 256, 0, 144, -0x4000, false},
        PitchCase{"within_a_step", false, AUTO_FOLLOWWP, 0, 300, 0, 300, 0, true},
        PitchCase{"within_35", false, AUTO_FOLLOWWP, 0, 35, 0, 35, 77, true},
        PitchCase{"within_35_below", true, AUTO_FOLLOWWP, 100, 65, 0, 65, 77, true}),
    [](const ::testing::TestParamInfo<PitchCase>& info) { return std::string(info.param.name); });

TEST_F(PrimitivesTest, SteerToWaypointKeepsTheReferencePitch) {
  Intercept().pitch = ANGLES(1000);
  aircraft_->fly.cpitch = 0x9000;  // unset
  // The difference of 1000 takes three calls at 400 a frame: 400, 800, then the remaining 200,
  // which fits in one step and returns true. The first call replaces the unset reference pitch
  // with the pitch just reached.
  EXPECT_FALSE(SteerToWaypoint(*aircraft_));
  EXPECT_EQ(aircraft_->fly.cpitch, 400);
  EXPECT_FALSE(SteerToWaypoint(*aircraft_));
  EXPECT_TRUE(SteerToWaypoint(*aircraft_));
  EXPECT_EQ(aircraft_->pitch, 1000);
  EXPECT_EQ(aircraft_->fly.cpitch, 1000);
}

// ---- Roll and turn ----

TEST_F(PrimitivesTest, RollStepFollowsTheRatesOfTheCase) {
  // Damage of 128 on the wings halves the step, 800 to 400, but just for a single aircraft in
  // combat; a group or an aircraft out of combat keeps 800. The aileron shows the step against the
  // full rate, so the leader's quarter step gives 0x1FFF. A request of -150 lies within one step,
  // is returned whole and leaves the aileron at 0.
  struct Case {
    const char* name;
    bool leader;
    UByte movecode;
    SWord numinsag;
    UByte wingDamage;  // each of the four wing bytes
    SLong requested;
    SLong step;
    SWord aileron;
  };
  // MaxRollRate 20000 a second: 800 a frame, 200 for a leader on its route.
  const Case cases[] = {
      {"leader", true, AUTO_FOLLOWWP, 0, 0, 1000, 200, 0x1FFF},
      {"follower", false, AUTO_FOLLOWWP, 0, 0, 1000, 800, 0x7FFF},
      {"follower_left", false, AUTO_FOLLOWWP, 0, 0, -1000, -800, -0x7FFF},
      {"small", false, AUTO_FOLLOWWP, 0, 0, -150, -150, 0},
      {"damaged_in_combat", false, AUTO_COMBAT, 0, 128, 1000, 400, 0x7FFF},
      {"damaged_group_in_combat", false, AUTO_COMBAT, 3, 128, 1000, 800, 0x7FFF},
      {"damaged_out_of_combat", false, AUTO_FOLLOWWP, 0, 128, 1000, 800, 0x7FFF},
  };
  for (const Case& c : cases) {
    aircraft_->fly.leadflight = c.leader ? nullptr : &lead_;
    aircraft_->SetMoveCode(c.movecode);
    aircraft_->fly.numinsag = c.numinsag;
    for (int part : {aircraft_anim::LEFTWINGOUT, aircraft_anim::LEFTWINGIN,
                     aircraft_anim::RIGHTWINGOUT, aircraft_anim::RIGHTWINGIN}) {
      aircraft_->SetAnimByte(part, c.wingDamage);
    }
    // RollStepToReq leaves the roll alone, but it is set again for each case so that the request
    // is always measured from level.
    aircraft_->roll = ANGLES_0Deg;
    EXPECT_EQ(RollStepToReq(*aircraft_, ANGLES(c.requested)), c.step) << c.name;
    EXPECT_EQ(aircraft_->fly.aileron, c.aileron) << c.name;
    EXPECT_EQ(aircraft_->roll, 0) << c.name;  // the caller adds the step
  }
}

// Up to 61 units of turn the bank stays shallow, 455 or 2.5 degrees, and it levels off at 12743,
// about 70 degrees. The sign follows the turn.
TEST_F(PrimitivesTest, BankStepRollsIntoTheTurnWithTheRudder) {
  EXPECT_EQ(BankForTurn(0), 0);
  EXPECT_EQ(BankForTurn(61), 455);
  EXPECT_EQ(BankForTurn(1000), 6499);
  EXPECT_EQ(BankForTurn(-1000), -6499);
  EXPECT_EQ(BankForTurn(20000), 12743);

  BankStep(*aircraft_, 1000);
  EXPECT_EQ(aircraft_->roll, 800);
  EXPECT_EQ(aircraft_->fly.aileron, 0);
  // Full rudder belongs to 20 degrees, 3641 units, so a turn of 1000 gives 32767 x 1000 / 3641 =
  // 8999, with the sign opposite to the turn.
  EXPECT_EQ(aircraft_->fly.rudder, -8999);
  BankStep(*aircraft_, -20000);  // far past 20 degrees: full rudder, no more
  EXPECT_EQ(aircraft_->fly.rudder, 0x7FFF);

  // The player's aircraft keeps its aileron and rudder.
  Persons2::PlayerSeenAC = aircraft_.get();
  aircraft_->roll = ANGLES_0Deg;
  aircraft_->fly.rudder = 5;
  BankStep(*aircraft_, 1000);
  EXPECT_EQ(aircraft_->roll, 800);
  EXPECT_EQ(aircraft_->fly.aileron, 0x7FFF);
  EXPECT_EQ(aircraft_->fly.rudder, 5);
}

TEST_F(PrimitivesTest, SmallTurnWithLevelWingsIsTakenDirectly) {
  aircraft_->hdg = ANGLES(1000);
  // The difference is 40 units, about a fifth of a degree. With the wings level it is taken in one
  // call without banking, where a bank would first have to be rolled in and out again.
  Intercept().hdg = ANGLES(1040);
  EXPECT_TRUE(TurnToHdgIntercept(*aircraft_));
  EXPECT_EQ(aircraft_->hdg, 1040);
  EXPECT_EQ(aircraft_->roll, 0);
}

TEST_F(PrimitivesTest, TurnBanksOntoTheNewHeadingAndLevelsOut) {
  aircraft_->vel_ = 1000000;
  aircraft_->hdg = ANGLES(0xF000);
  Intercept().hdg = ANGLES(0x2000);  // 67.5 degrees to the right, across north
  EXPECT_FALSE(TurnToHdgIntercept(*aircraft_));
  EXPECT_EQ(AngleSigned(aircraft_->roll), -800);  // banked right
  EXPECT_GT(aircraft_->hdg, 0xF000);              // and turning right
  // One call has been made already, so the count starts at 1. The limit turns a heading that is
  // never reached into a failure instead of an endless loop.
  int frames = 1;
  while (!TurnToHdgIntercept(*aircraft_) && frames < 2000) ++frames;
  EXPECT_LT(frames, 2000);
  EXPECT_EQ(aircraft_->hdg, 0x2000);
  EXPECT_EQ(aircraft_->roll, 0);
}

TEST_F(PrimitivesTest, TurnRollsInBeforeItTurnsAndNeverStallsShortOfTheHeading) {
  // A fast aircraft with slow ailerons turns nothing while its first degrees of bank are too
  // shallow to turn it; it never swings onto the new heading at once. A bank that stays too
  // shallow to turn (a few units of difference at speed) gives way to the heading itself.
  struct Case {
    SLong speed;
    SLong rollRate;
    UWord hdg, wanted;
    SLong roll;  // at the start
    // Whether the very first call already changes the heading. It separates a turn that must first
    // build up bank from one that starts with enough of it.
    bool turnsAtOnce;
  };
  const Case cases[] = {
      {1000000, 5000, 0x0000, 0x2000, 0, false},  // slow roll into a large turn
      {2000000, 5000, 0xF000, 0x2000, 0, false},  // the same, faster
      {1000000, 20000, 0xF000, 0x2000, 0, true},  // quick roll: turning from the first step
      {2000000, 5000, 1040, 1000, 298, true},     // full shallow bank for 40 units
      {3000000, 5000, 0x0000, 100, 0, false},     // a small turn at high speed
  };
  // No step turns faster than the type's pitch rate allows.
  const SLong maxStep = 10000 * FrameTime() / 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.speed << " " << c.rollRate << " " << c.hdg << "->" << c.wanted);
    // The rate is changed in the type the aircraft points to, not in the aircraft, so each case
    // sets its own value and none may rely on the fighter's usual 20000.
    fighter_->PFields().MaxRollRate = c.rollRate;
    aircraft_->vel_ = c.speed;
    aircraft_->hdg = ANGLES(c.hdg);
    aircraft_->roll = ANGLES(c.roll);
    Intercept().hdg = ANGLES(c.wanted);
    Angles before = aircraft_->hdg;
    bool done = TurnToHdgIntercept(*aircraft_);
    EXPECT_EQ(aircraft_->hdg != ANGLES(c.hdg), c.turnsAtOnce);
    int frames = 1;
    // The difference is wrapped to an angle before its sign is read, so a step across north counts
    // as the short way: 0xFFF0 to 0x0010 is 32, not -65504.
    SLong largest = std::abs(AngleSigned(ANGLES(aircraft_->hdg - before)));
    while (!done && frames < 5000) {
      before = aircraft_->hdg;
      done = TurnToHdgIntercept(*aircraft_);
      // The type argument is spelled out because std::max cannot deduce one type from an SLong and
      // the result of std::abs if the two differ.
      largest = std::max<SLong>(largest, std::abs(AngleSigned(ANGLES(aircraft_->hdg - before))));
      ++frames;
    }
    EXPECT_LT(frames, 5000);
    EXPECT_EQ(aircraft_->hdg, c.wanted);
    EXPECT_EQ(aircraft_->roll, 0);
    EXPECT_LE(largest, maxStep);
  }
}

// ---- Speed ----

TEST_F(PrimitivesTest, SpeedTowardReachesTheWantedSpeedWithoutPassingIt) {
  struct Case {
    SLong from;
    SLong wanted;
    // The speed expected in the end, which can differ from the wanted one: 0 stands for 85 percent
    // of the level speed, 1275000; 100000 is raised to Minvel; 2000000 is cut to the level speed
    // of 1500000.
    SLong target;
  };
  // Level flight at sea level: the level speed is 1500000, Minvel 400000.
  for (const Case& c : {Case{900000, 1000000, 1000000}, Case{900000, 0, 1275000},
                        Case{900000, 100000, 400000}, Case{1600000, 2000000, 1500000}}) {
    aircraft_->vel_ = c.from;
    // Holding the previous speed lets each unfinished step be checked for direction, so a speed
    // that swings back and forth would fail even if it ended on the target.
    SLong last = c.from;
    int frames = 0;
    while (!SpeedToward(*aircraft_, c.wanted) && frames < 100000) {
      ++frames;
      // Always on the way, never past.
      if (c.target > c.from) {
        EXPECT_GE(aircraft_->vel_, last);
        EXPECT_LE(aircraft_->vel_, c.target);
      } else {
        EXPECT_LE(aircraft_->vel_, last);
        EXPECT_GE(aircraft_->vel_, c.target);
      }
      last = aircraft_->vel_;
    }
    EXPECT_EQ(aircraft_->vel_, c.target) << c.wanted;
  }
}

// Climbing lowers the limit with the square of the pitch: at 1000 of the best climb's 2000 a
// quarter of the 700000 between level and climb speed is lost, leaving 1325000. A request of 1
// from followers takes 10 percent off the level speed, a request of 2 takes 5.
TEST_F(PrimitivesTest, ReachableSpeedFollowsPitchAndTheFollowersRequests) {
  struct Case {
    const char* name;
    SLong pitch;
    UWord formationword;
    UByte formation;
    SLong reachable;
  };
  const Case cases[] = {
      {"level", 0, 0, 0, 1500000},
      {"best_climb", 2000, 0, 0, 800000},           // BestClimbVel at BestClimbPitch
      {"steep_climb", 6000, 0, 0, 800000},          // capped at the best climb
      {"half_climb", 1000, 0, 0, 1325000},          // a quarter of the way
      {"straight_down", -16384, 0, 0, 2200000},     // the dive speed
      {"slow_down_flight", 0, 1, 0, 1350000},       // 90%
      {"slow_down_formation", 0, 2, 0x10, 1425000}  // 95%
  };
  for (const Case& c : cases) {
    aircraft_->pitch = ANGLES(c.pitch);
    // The bits of 0x1c00 stand for the rest of the word. They must survive while the low request
    // bits are cleared, so each case has to set the requests anew.
    aircraft_->formationword = static_cast<UWord>(0x1c00 | c.formationword);
    aircraft_->formation = c.formation;
    // One unit beyond it: the next step slows to it exactly.
    aircraft_->vel_ = c.reachable + 1;
    aircraft_->vel_y = 0;
    // 5000000 is beyond what the aircraft can reach in any of the cases, so the result shows the
    // limit and not the wish.
    EXPECT_TRUE(SpeedToward(*aircraft_, 5000000)) << c.name;
    EXPECT_EQ(aircraft_->vel_, c.reachable) << c.name;
    EXPECT_EQ(aircraft_->formationword, 0x1c00) << c.name;  // the requests are used up
  }
}

// The rendezvous speed counts only while rendezvoustime equals the waypoint's wptime: at 500 it
// replaces wpspeed, at 600 wpspeed applies again. Without a waypoint the speed is 85 percent of
// the level speed. Each start lies one unit off its target, so a single call arrives and returns
// true.
TEST_F(PrimitivesTest, SpeedToWaypointUsesTheRendezvousSpeedForItsTime) {
  WayPoint waypoint;
  waypoint.wpspeed = 1000000;
  waypoint.wptime = 500;
  aircraft_->waypoint = &waypoint;
  aircraft_->ai.rendezvoustime = 500;
  aircraft_->ai.rendezvousspeed = 700000;
  aircraft_->vel_ = 700001;
  EXPECT_TRUE(SpeedToWaypoint(*aircraft_));
  EXPECT_EQ(aircraft_->vel_, 700000);
  aircraft_->ai.rendezvoustime = 600;  // worked out for another time
  aircraft_->vel_ = 999999;
  EXPECT_TRUE(SpeedToWaypoint(*aircraft_));
  EXPECT_EQ(aircraft_->vel_, 1000000);
  aircraft_->waypoint = nullptr;
  aircraft_->vel_ = 1274999;
  EXPECT_TRUE(SpeedToWaypoint(*aircraft_));
  EXPECT_EQ(aircraft_->vel_, 1275000);
}

// ---- Advance ----

TEST_F(PrimitivesTest, MovesByVelocityTruncatingTowardZeroAndDriftsWithTheWind) {
  LandscapeHooks landscape;
  landscape.getWindAtAlt = [](SLong, SLong& x, SLong& y, SLong& z) {
    x = 10000;
    y = 0;
    z = -5000;
  };
  SetLandscapeHooks(landscape);
  aircraft_->World = {100, 200, 300};
  aircraft_->vel_x = 25000;
  aircraft_->vel_y = -2501;
  aircraft_->vel_z = 10000;
  // A velocity of 10000 makes 4 units a frame. So 25000 moves X by 10, and -2501 would move Y by
  // -1.0004, which is cut to -1; rounding down would give 198 here instead of 199.
  MoveByVelocity(*aircraft_);
  EXPECT_EQ(aircraft_->World.X, 110);
  EXPECT_EQ(aircraft_->World.Y, 199);
  EXPECT_EQ(aircraft_->World.Z, 304);
  EXPECT_EQ(aircraft_->uniqueID.loadflag, 1);
  // The wind adds to the velocity: (25000 + 10000) x 4 / 10000 = 14 in X and (10000 - 5000) x 4 /
  // 10000 = 2 in Z.
  MoveWithWind(*aircraft_, true);
  EXPECT_EQ(aircraft_->World.X, 124);
  EXPECT_EQ(aircraft_->World.Y, 198);
  EXPECT_EQ(aircraft_->World.Z, 306);
}

// The contact hook captures nothing and takes its answer from here. SetUp puts it back to 0, since
// a test may leave it at 3.
SLong g_contact = 0;

class GroundCheckTest : public PrimitivesTest {
 protected:
  void SetUp() override {
    PrimitivesTest::SetUp();
    g_contact = 0;
    Engine3dHooks engine;
    engine.groundContact = [](AirStruc*) {
      Note("contact");
      return g_contact;
    };
    // An aircraft shape, so that the impact's outcome is a flying aircraft's (which keeps the
    // attitude the ground gave it).
    engine.getShapeData = [](ShapeNum) -> const ShapeHeader* {
      // A function static, because the hook returns a pointer that has to stay valid after the
      // call.
      static const ShapeHeader aircraft = [] {
        ShapeHeader h;
        h.AnimType = 1;
        return h;
      }();
      return &aircraft;
    };
    SetEngine3dHooks(engine);
    LandscapeHooks landscape;
    landscape.groundAttitude = [](const Coords3D&, Angles, Angles& pitch, Angles& roll) {
      pitch = ANGLES(100);
      roll = ANGLES(50);
    };
    // 1234 differs from the 7000 put into the cache below, so a test can tell a fresh reading of
    // the ground height from the cached one.
    landscape.groundLevelAt = [](const Coords3D&) { return SLong{1234}; };
    SetLandscapeHooks(landscape);
    aircraft_->World = {0, 9000, 0};
    aircraft_->fly.pModel->GroundLevelCache = 7000;
  }
};

// Both conditions are tried one at a time, with acceleration switched off again before the group
// is set. The ground is not asked about, but the advance itself still takes place.
TEST_F(GroundCheckTest, NoGroundDecisionsWhenAcceleratedOrForAGroup) {
  World_Tick.accelerated = true;
  AdvanceAndGroundCheck(*aircraft_, false);
  World_Tick.accelerated = false;
  aircraft_->fly.numinsag = 4;
  AdvanceAndGroundCheck(*aircraft_, false);
  EXPECT_EQ(CountOf("contact"), 0);
  EXPECT_EQ(aircraft_->uniqueID.loadflag, 1);  // both moved
}

// The three answers of the contact hook go from mild to severe. 0 changes nothing, 1 takes over
// the ground's pitch but keeps the height, and 3 also drops the aircraft from 9000 to the cached
// 7000 with the ground's roll. PlayerLandingState becomes 6 with the aircraft being the controlled
// one.
TEST_F(GroundCheckTest, TouchingSettlesOnTheGroundAndAnImpactLandsTheAircraft) {
  AdvanceAndGroundCheck(*aircraft_, false);
  EXPECT_EQ(CountOf("contact"), 1);
  EXPECT_EQ(aircraft_->World.Y, 9000);

  g_contact = 1;
  AdvanceAndGroundCheck(*aircraft_, false);
  EXPECT_EQ(aircraft_->pitch, 100);  // onto the ground's pitch
  EXPECT_EQ(aircraft_->World.Y, 9000);

  g_contact = 3;
  Manual_Pilot.ControlledAC2 = aircraft_.get();
  AdvanceAndGroundCheck(*aircraft_, false);
  EXPECT_EQ(aircraft_->World.Y, 7000);
  EXPECT_EQ(aircraft_->pitch, 100);
  EXPECT_EQ(aircraft_->roll, 50);
  EXPECT_EQ(PlayerLandingState, 6);
}

TEST_F(GroundCheckTest, GuestLeavesOtherAircraftsImpactsToTheirOwnMachines) {
  NetHooks net;
  net.isGuest = [] { return true; };
  SetNetHooks(net);
  g_contact = 3;
  AdvanceAndGroundCheck(*aircraft_, false);
  EXPECT_EQ(aircraft_->World.Y, 9000);
  EXPECT_EQ(PlayerLandingState, 0);
  // Once the aircraft is the one this machine controls, the same contact is acted on and it
  // settles at 7000.
  Manual_Pilot.ControlledAC2 = aircraft_.get();
  AdvanceAndGroundCheck(*aircraft_, false);
  EXPECT_EQ(aircraft_->World.Y, 7000);
}

TEST_F(GroundCheckTest, TakingOffLandingAndDyingOnlyReadTheGroundHeight) {
  struct Case {
    UByte movecode;
    UWord counter;
    UByte step;
    bool read;
  };
  // A counter of 16 or 8 gives a reading and 17 does not. Landing also reads at 9 while its step
  // is 6 or 10, but not at 11. Step 0x26 is read like 6, so its bit 0x20 does not count.
  for (const Case& c : {Case{AUTO_TAKEOFF, 16, 0, true}, Case{AUTO_TAKEOFF, 17, 0, false},
                        Case{AUTO_DEATHSEQUENCE, 8, 0, true}, Case{AUTO_LANDING, 9, 6, true},
                        Case{AUTO_LANDING, 9, 10, true}, Case{AUTO_LANDING, 9, 11, false},
                        Case{AUTO_LANDING, 9, 0x26, true}}) {
    aircraft_->SetMoveCode(c.movecode);
    aircraft_->fly.pModel->StepCount = c.counter;
    aircraft_->fly.pModel->GroundLevelCache = 7000;
    aircraft_->ai.ManStep = c.step;
    // The contact hook is armed with an impact. If one of these cases asked for it, the call would
    // be noted and the aircraft would drop to 7000.
    g_contact = 3;
    AdvanceAndGroundCheck(*aircraft_, false);
    EXPECT_EQ(aircraft_->fly.pModel->GroundLevelCache, c.read ? 1234 : 7000)
        << int{c.movecode} << " " << c.counter << " " << int{c.step};
  }
  EXPECT_EQ(CountOf("contact"), 0);
  EXPECT_EQ(aircraft_->World.Y, 9000);
}

// ---- Throttle and fuel ----

TEST_F(PrimitivesTest, AutoThrottleDoesNothingWhenNotAsked) {
  aircraft_->fly.thrustpercent = 50;
  AutoThrottle(*aircraft_, false);
  EXPECT_EQ(aircraft_->fly.enginespeed, 0);
  // The model's counter starts at the uid, here 0x1300. That it stands still shows the call
  // returned before its counting.
  EXPECT_EQ(aircraft_->fly.pModel->StepCount, 0x1300);
}

TEST_F(PrimitivesTest, EngineSpeedAndControlSurfacesMoveTowardTheirTargets) {
  aircraft_->vel_ = 750000;
  aircraft_->fly.thrustpercent = 50;  // target 3000 x (0.25 + 0.25)
  aircraft_->fly.aileron = 0x7FFF;
  aircraft_->fly.elevator = 0x4000;
  aircraft_->fly.rudder = -0x3000;
  aircraft_->roll = ANGLES(0x5000);
  // Clear of the periodic throttle step, which comes when the counter's low six bits are 0.
  aircraft_->fly.pModel->StepCount = 1;
  AutoThrottle(*aircraft_, true);
  // The engine moves at most 40 a call toward 1500, and the control surfaces move 8 a call. The
  // propellers show three fifths of the engine speed, so 40 gives 24.
  EXPECT_EQ(aircraft_->fly.enginespeed, 40);
  EXPECT_EQ(aircraft_->fly.pModel->StepCount, 2);
  EXPECT_EQ(aircraft_anim::Word(*aircraft_, aircraft_anim::ANIM_PROPELLER_A), 24);
  EXPECT_EQ(aircraft_anim::Word(*aircraft_, aircraft_anim::ANIM_PROPELLER_B), 24);
  EXPECT_EQ(static_cast<SByte>(aircraft_->AnimByte(aircraft_anim::ANIM_AILERON)), -8);
  EXPECT_EQ(static_cast<SByte>(aircraft_->AnimByte(aircraft_anim::ANIM_ELEVATOR_A)), -8);
  EXPECT_EQ(static_cast<SByte>(aircraft_->AnimByte(aircraft_anim::ANIM_ELEVATOR_B)), 8);
  EXPECT_EQ(static_cast<SByte>(aircraft_->AnimByte(aircraft_anim::ANIM_RUDDER)), -8);
  // 1500 needs 38 steps of 40 and a surface at 127 needs 16 steps of 8, so after these 40 calls
  // all have arrived. The surface bytes are the control values divided by 256, with aileron and
  // first elevator byte negated: 0x4000 gives -64.
  for (int i = 0; i < 40; ++i) AutoThrottle(*aircraft_, true);
  EXPECT_EQ(aircraft_->fly.enginespeed, 1500);
  EXPECT_EQ(static_cast<SByte>(aircraft_->AnimByte(aircraft_anim::ANIM_AILERON)), -127);
  EXPECT_EQ(static_cast<SByte>(aircraft_->AnimByte(aircraft_anim::ANIM_ELEVATOR_A)), -64);
  EXPECT_EQ(static_cast<SByte>(aircraft_->AnimByte(aircraft_anim::ANIM_ELEVATOR_B)), 64);
  EXPECT_EQ(static_cast<SByte>(aircraft_->AnimByte(aircraft_anim::ANIM_RUDDER)), -48);

  // Nearly level, the ailerons show no more than the bank; -0x8000 does not overflow.
  aircraft_->roll = ANGLES(0x0100);
  AutoThrottle(*aircraft_, true);
  EXPECT_EQ(static_cast<SByte>(aircraft_->AnimByte(aircraft_anim::ANIM_AILERON)), -119);
  aircraft_->roll = ANGLES(0x6000);
  aircraft_->fly.aileron = -0x8000;
  // From -119 to 127 are 246 units, 31 steps of 8. Negating -0x8000 and dividing by 256 would give
  // 128, one too many for a signed byte, so it has to stop at 127.
  for (int i = 0; i < 32; ++i) AutoThrottle(*aircraft_, true);
  EXPECT_EQ(static_cast<SByte>(aircraft_->AnimByte(aircraft_anim::ANIM_AILERON)), 127);

  // A group record shows its engine in its own block.
  TestAircraft group(fighter_.get(), 0x1201);
  group.fly.numinsag = 3;
  group.fly.enginespeed = 1000;
  AutoThrottle(group, true);
  // With no throttle the engine speed falls by one step, 1000 to 960, and the group's word shows
  // 960 x 3 / 5 = 576.
  EXPECT_EQ(aircraft_anim::Word(group, aircraft_anim::SAG_ANIM_ENGINE), (1000 - 40) * 3 / 5);
  EXPECT_EQ(aircraft_anim::Word(group, aircraft_anim::ANIM_PROPELLER_A), 0);
}

TEST_F(PrimitivesTest, AirDataAndThrottleComeOnceIn64ModelStepsPhasedByTheUid) {
  FlightHooks flight;
  flight.getAtmosphere = [](SLong, float&, float&, float& density) {
    density = 1.0f;
    Note("air");
  };
  SetFlightHooks(flight);
  TestAircraft aircraft(fighter_.get(), 0x1305);
  std::vector<UWord> counters;
  for (int frame = 0; frame < 200; ++frame) {
    // The counter is read before the call because AutoThrottle advances it; read afterwards, the
    // recorded values would be one too high.
    const UWord counter = aircraft.fly.pModel->StepCount;
    AutoThrottle(aircraft, true);
    if (CountOf("air") > static_cast<int>(counters.size())) counters.push_back(counter);
  }
  // Starting from the uid 0x1305, the low six bits first become 0 at 0x1340 and then 64 steps
  // apart. 200 frames end at 0x13CC, short of 0x1400. Aircraft with different uids therefore do
  // this work in different frames.
  EXPECT_EQ(counters, (std::vector<UWord>{0x1340, 0x1380, 0x13C0}));
  EXPECT_EQ(aircraft.fly.pModel->AmbDensity, 1.0f);
}

TEST_F(PrimitivesTest, FighterThrottleOutsideCombat) {
  struct Case {
    const char* name;
    UByte movecode;
    SLong pitch;
    SLong vel;
    SWord throttle;
  };
  // 455 units are 2.5 degrees, where the aircraft counts as pulling up; 454 still counts as level.
  // In combat the throttle is left at the 33 it was given.
  const Case cases[] = {
      {"pulling_up", AUTO_FOLLOWWP, 455, 300000, 90},
      {"level_at_top_speed", AUTO_FOLLOWWP, 454, 1500000, 85},  // 0.95 cubed
      {"level_slow", AUTO_FOLLOWWP, 0, 750000, 10},             // 0.475 cubed
      {"fast_dive", AUTO_FOLLOWWP, -5000, 2000000, 90},
      {"combat", AUTO_COMBAT, 455, 300000, 33},
  };
  for (const Case& c : cases) {
    aircraft_->SetMoveCode(c.movecode);
    aircraft_->pitch = ANGLES(c.pitch);
    aircraft_->vel_ = c.vel;
    aircraft_->fly.thrustpercent = 33;
    // The low six bits of 0x1340 are 0, so this one call includes the periodic throttle step. The
    // tank is filled so that the burn in the same step does not run it dry and set off the
    // out-of-fuel decisions.
    aircraft_->fly.pModel->StepCount = 0x1340;
    aircraft_->fly.fuel_content = {100000, 0, 0, 0};
    aircraft_->fly.use_this_tank = {1, 0, 0, 0};
    AutoThrottle(*aircraft_, true);
    EXPECT_EQ(aircraft_->fly.thrustpercent, c.throttle) << c.name;
  }
}

TEST_F(PrimitivesTest, BomberThrottleByMovecodePitchAndSpeed) {
  struct Case {
    const char* name;
    UByte movecode;
    SWord numinsag;
    SLong pitch;
    SLong vel;
    SWord throttle;
  };
  // Cruisevel 1100000.
  const Case cases[] = {
      {"taking_off", AUTO_TAKEOFF, 0, 0, 100000, 100},
      {"taking_off_stopped", AUTO_TAKEOFF, 0, 0, 0, 10},
      {"landing", AUTO_LANDING, 0, 0, 100000, 10},
      {"landing_stopped", AUTO_LANDING, 0, 0, 0, 0},
      {"group_climbing", AUTO_FOLLOWWP, 3, 184, 900000, 90},
      {"group_diving", AUTO_FOLLOWWP, 3, -183, 900000, 10},
      {"group_level", AUTO_FOLLOWWP, 3, 183, 900000, 75},
      {"group_barely_down", AUTO_FOLLOWWP, 3, -182, 900000, 75},
      {"slow_climbing", AUTO_FOLLOWWP, 0, 184, 1000000, 90},
      {"fast_climbing", AUTO_FOLLOWWP, 0, 184, 1100000, 75},
      {"slow_diving", AUTO_FOLLOWWP, 0, -183, 1000000, 10},
      {"fast_diving", AUTO_FOLLOWWP, 0, -183, 1200000, 0},
      {"slow_level", AUTO_FOLLOWWP, 0, 0, 1000000, 75},
      {"fast_level", AUTO_FOLLOWWP, 0, 0, 1200000, 60},
      {"fighting", AUTO_COMBAT, 0, 0, 1200000, 60},
  };
  TestAircraft bomber(bomber_.get(), 0x1300);
  for (const Case& c : cases) {
    bomber.SetMoveCode(c.movecode);
    bomber.fly.numinsag = c.numinsag;
    bomber.pitch = ANGLES(c.pitch);
    bomber.vel_ = c.vel;
    bomber.fly.pModel->StepCount = 0;
    bomber.fly.fuel_content = {100000, 0, 0, 0};
    AutoThrottle(bomber, true);
    EXPECT_EQ(bomber.fly.thrustpercent, c.throttle) << c.name;
    EXPECT_EQ(bomber.fly.fuel_content[0], 100000) << c.name;  // bombers burn nothing here
  }
}

bool g_selectFlag = false;

TEST_F(PrimitivesTest, FighterBurnsFuelFromTheSelectedTanksThatHoldSome) {
  FlightHooks flight;
  flight.selectFuelTanks = [](AirStruc&, bool flag) {
    g_selectFlag = flag;
    Note("select tanks");
  };
  SetFlightHooks(flight);
  aircraft_->pitch = ANGLES(1000);  // climbing: 90 percent
  aircraft_->fly.pModel->StepCount = 0x1340;
  aircraft_->fly.fuel_content = {100000, 0, 50000, 100000};
  aircraft_->fly.use_this_tank = {1, 1, 1, 0};
  AutoThrottle(*aircraft_, true);
  // 100 x 90 x 0.01 = 90 burnt, times FuelAboff 1 and 256: 23040 over the two tanks drawn.
  EXPECT_EQ(aircraft_->fly.pModel->FuelFlow, 23040);
  // The 23040 is shared by the two tanks that are both selected and filled, 11520 each: 100000
  // becomes 88480 and 50000 becomes 38480. The second tank is selected but empty and takes no
  // share; the last is filled but not selected and is untouched.
  EXPECT_EQ(aircraft_->fly.fuel_content, (std::array<SLong, 4>{88480, 0, 38480, 100000}));
  EXPECT_EQ(CountOf("select tanks"), 1);
  EXPECT_FALSE(g_selectFlag);
  // A tank that runs dry stops at 0.
  aircraft_->fly.fuel_content = {1000, 0, 50000, 0};
  UseFuel(*aircraft_, 90);
  // Each tank's share is again 11520. The first holds 1000 and stops at 0, and the rest of its
  // share is not moved to the other tank, which still loses 11520.
  EXPECT_EQ(aircraft_->fly.fuel_content, (std::array<SLong, 4>{0, 0, 38480, 0}));
}

// Out of fuel: the decisions.
class OutOfFuelTest : public PrimitivesTest {
 protected:
  void SetUp() override {
    PrimitivesTest::SetUp();
    SoundHooks sound;
    sound.queueRadioMessage = [](const RadioCall& call) {
      // A null item is written as "-", so the expected texts also pin down which roles of a call
      // are left empty.
      auto uid = [](const item* it) { return it != nullptr ? std::to_string(it->UID()) : "-"; };
      Note("radio " + std::to_string(call.script) + " from " + uid(call.caller) + " about " +
           uid(call.target) + " to " + uid(call.callee) + " k" + std::to_string(call.kind) + " v" +
           std::to_string(call.voice));
    };
    SetSoundHooks(sound);
    AiHooks ai;
    ai.removeFromGroup = [](AirStruc*) { Note("leave group"); };
    ai.setUnfriendly = [](AirStruc*, item* target) {
      Note(target == nullptr ? "break off" : "engage");
    };
    SetAiHooks(ai);
    ViewsHooks views;
    views.closeMenus = [] { Note("close menus"); };
    SetViewsHooks(views);
    base_.uniqueID.count = 0x3970;
    base_.World = {0, 5000, 0};
    buddy_.uniqueID.count = 0x1301;
    aircraft_->ai.homebase = &base_;
    aircraft_->leader = &buddy_;
    aircraft_->SetNationality(2);
    aircraft_->SetMoveCode(AUTO_COMBAT);
    aircraft_->fly.thrustpercent = 80;
    // 1000 is less than a single burn at throttle 10, which takes 2560, so one call of RunDry
    // empties the one selected tank and sets off the decisions.
    aircraft_->fly.fuel_content = {1000, 0, 0, 0};
    aircraft_->fly.use_this_tank = {1, 0, 0, 0};
  }
  void RunDry() { UseFuel(*aircraft_, 10); }

  item base_;
  AirStruc buddy_;
};

TEST_F(OutOfFuelTest, WithinGlidingRangeOfHomeTheAircraftLands) {
  // The aircraft is 20000 above a base 150000 away. At 300000 from the same height the next test
  // expects a death, so the glide limit lies between these two.
  aircraft_->World = {150000, 25000, 0};  // 20000 above the base
  aircraft_->ai.ManStep = 9;
  RunDry();
  // The numbers are uids in decimal: 4864 is the aircraft, 4865 its leader and 14704 the base. It
  // leaves the group before the calls and breaks off last, so the order is part of the check.
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "leave group", "radio 131768 from 4864 about - to 4865 k0 v0",
                         "radio 66836 from 4864 about - to 4864 k0 v0",
                         "radio 66837 from 4864 about 14704 to - k8 v11", "break off"}));
  EXPECT_EQ(aircraft_->MoveCode(), AUTO_LANDING);
  EXPECT_EQ(aircraft_->Nationality(), 2);
  // The landing has to begin at its first step, so the 9 left over from the earlier movecode is
  // cleared.
  EXPECT_EQ(aircraft_->ai.ManStep, 0);
  EXPECT_EQ(aircraft_->fly.thrustpercent, 0);
}

TEST_F(OutOfFuelTest, BeyondGlidingRangeTheAircraftDiesInAGlide) {
  aircraft_->World = {300000, 25000, 0};
  RunDry();
  // The death switch books the loss: the aircraft breaks off and leaves its formation (the fake
  // leaves its links, so the switch's last check takes it out once more).
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"leave group", "break off", "leave group", "leave group",
                                      "radio 131765 from 4864 about - to 4865 k0 v0"}));
  EXPECT_EQ(aircraft_->MoveCode(), AUTO_DEATHGLIDE);
  EXPECT_EQ(aircraft_->fly.pModel->AutoDeathSequenceOverride, 17);
  EXPECT_EQ(aircraft_->fly.thrustpercent, 0);
}

TEST_F(OutOfFuelTest, GroupRecordGlidesToItsDeath) {
  aircraft_->World = {300000, 25000, 0};
  aircraft_->fly.numinsag = 4;
  RunDry();
  // At the distance where a single aircraft dies with notes of leaving and a radio call, a group
  // record switches to its death glide without a call, and it keeps its side.
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(aircraft_->MoveCode(), AUTO_DEATHGLIDE);
  EXPECT_EQ(aircraft_->Nationality(), 2);
}

TEST_F(OutOfFuelTest, WithoutAHomeBaseTheAircraftDies) {
  aircraft_->ai.homebase = nullptr;
  // Directly above the place where the base was, this height would be well within gliding range,
  // so the missing base alone decides.
  aircraft_->World = {0, 25000, 0};
  RunDry();
  EXPECT_EQ(CountOf("radio 131765 from 4864 about - to 4865 k0 v0"), 1);
}

TEST_F(OutOfFuelTest, EmptyTanksOrALandingDecideNothingMore) {
  aircraft_->World = {150000, 25000, 0};
  aircraft_->fly.fuel_content = {0, 0, 0, 0};
  // The tanks were empty before this call, so no tank runs dry in it. The decisions belong to the
  // moment the last fuel goes and must not repeat each time fuel is used.
  RunDry();
  aircraft_->fly.fuel_content = {1000, 0, 0, 0};
  // This time the tank does run dry, but an aircraft already landing keeps its landing step 9
  // instead of starting over.
  aircraft_->SetMoveCode(AUTO_LANDING);
  aircraft_->ai.ManStep = 9;
  RunDry();
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(aircraft_->ai.ManStep, 9);
  EXPECT_EQ(aircraft_->fly.thrustpercent, 0);
}

TEST_F(OutOfFuelTest, PlayersFighterGlidesOnAndEndsTheAcceleration) {
  aircraft_->World = {300000, 25000, 0};
  Persons2::PlayerGhostAC = aircraft_.get();
  RunDry();
  EXPECT_EQ(Calls(), std::vector<std::string>{"close menus"});
  // The player's fighter keeps its throttle and movecode, unlike the other aircraft, since no
  // decision is made for it.
  EXPECT_EQ(aircraft_->fly.thrustpercent, 80);
  EXPECT_EQ(aircraft_->MoveCode(), AUTO_COMBAT);

  // The player's bomber goes on to the decisions.
  Calls().clear();
  aircraft_->classtype = bomber_.get();
  // The tank must be filled again, because the first call left it empty and an empty tank would
  // set off nothing.
  aircraft_->fly.fuel_content = {1000, 0, 0, 0};
  aircraft_->World = {150000, 25000, 0};
  RunDry();
  EXPECT_EQ(Calls().front(), "close menus");
  EXPECT_EQ(aircraft_->MoveCode(), AUTO_LANDING);
}

}  // namespace
