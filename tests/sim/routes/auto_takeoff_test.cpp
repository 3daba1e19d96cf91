// Take-off: engines together, rolling one after another, tail up, lift-off, climb-out with the
// gear coming up, and the join-up that hands the aircraft to its route.

#include <cmath>

#include "airfield_test_support.h"
#include "sim/movement/formation_keeping.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_handlers.h"
#include "sim/movement/movement_primitives.h"
#include "world/aircraft_anim.h"
#include "world/landscape_hooks.h"
#include "world/player_aircraft.h"
#include "world/waypoint.h"

namespace {

using airfieldtest::AirfieldTest;
using airfieldtest::EventKinds;
using airfieldtest::Options;
using airfieldtest::RadioCalls;
using airfieldtest::Scripts;
using movetest::CountOf;
using movetest::TestAircraft;
using takeoff_landing::ANIM_FLAPS;
using takeoff_landing::ANIM_GEAR_LEFT;
using takeoff_landing::ANIM_GEAR_RIGHT;
using takeoff_landing::SetStep;
using takeoff_landing::Step;

class TakeOffTest : public AirfieldTest {
 protected:
  void SetUp() override {
    AirfieldTest::SetUp();
    aircraft_ = Make(fighter_.get(), 0x1300);
  }
  void TearDown() override {
    aircraft_.reset();
    AirfieldTest::TearDown();
  }
  std::unique_ptr<TestAircraft> Make(const VehicleInit* type, UWord uid) {
    auto a = std::make_unique<TestAircraft>(type, uid);
    a->SetMoveCode(AUTO_TAKEOFF);
    a->SetNationality(1);
    a->hdg = ANGLES(0x4000);  // the runway runs east
    a->pitch = ANGLES(kDeck);
    a->World = {1000000, kShunt, 2000000};
    a->vel_ = 123;  // left over; the start stops it
    a->fly.fuel_content = {100000, 50000, 0, 0};
    a->fly.use_this_tank = {1, 1, 0, 0};
    return a;
  }
  // Runs frames until the step changes (at most limit); returns the frames run.
  int RunStep(TestAircraft& a, int limit = 100000) {
    const UByte step = Step(a);
    int frames = 0;
    while (Step(a) == step && a.MoveCode() == AUTO_TAKEOFF && frames < limit) {
      AutoTakeOff(a, world_);
      ++frames;
    }
    return frames;
  }

  std::unique_ptr<TestAircraft> aircraft_;
};

// ---- Start ----

struct StartCase {
  const char* name;
  std::vector<int> options;
  UByte formation;
  UWord countdown;
  std::vector<SLong> scripts;
};
void PrintTo(const StartCase& c, std::ostream* os) {
  *os << c.name;
}

class TakeOffStartTest : public TakeOffTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(TakeOffStartTest, StopsSetsTheWarmUpAndCallsTheTower) {
  const StartCase& c = GetParam();
  Options() = c.options;
  aircraft_->formation = c.formation;
  AutoTakeOff(*aircraft_, world_);
  EXPECT_EQ(aircraft_->vel_, 0);
  EXPECT_EQ(aircraft_->vel_x, 0);
  EXPECT_EQ(Step(*aircraft_), 1);
  // One frame of the warm-up has gone.
  EXPECT_EQ(aircraft_->manoeuvretime, c.countdown - FrameTime());
  EXPECT_EQ(Scripts(), c.scripts);
  for (const RadioCall& call : RadioCalls()) EXPECT_EQ(call.caller, aircraft_.get());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TakeOffStartTest,
    ::testing::Values(StartCase{"leader", {}, 0, 1000, {66842, 66851}},
                      StartCase{"leader_long_warm_up", {2}, 0, 3000, {66842, 66851}},
                      StartCase{"leader_wind_calls", {5}, 0, 1000, {66842, 66847, 66843, 66848}},
                      StartCase{
                          "leader_gusty_wind_calls", {5, 6}, 0, 1000, {66842, 66849, 66843, 66850}},
                      StartCase{"follower_is_silent", {}, 0x10, 1000, {}},
                      StartCase{"second_flight_leader_is_silent", {}, 0x01, 1000, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TakeOffTest, ABomberRunsItsEnginesAtHalfSpeedFromTheStart) {
  auto bomber = Make(bomber_.get(), 0x1301);
  bomber->formation = 0x10;
  AutoTakeOff(*bomber, world_);
  // Half of MaxRPM, less the automatic throttle's one step toward the stopped aircraft's speed.
  EXPECT_EQ(bomber->fly.enginespeed, 3000 / 2 - 10 * FrameTime());
  AutoTakeOff(*aircraft_, world_);
  EXPECT_EQ(aircraft_->fly.enginespeed, 0);
}

TEST_F(TakeOffTest, TheEnginesRunUpOverTheLastTwoSecondsThenStart) {
  AutoTakeOff(*aircraft_, world_);
  // Until then the engine follows what the automatic throttle asks of it: 90 percent, nose up on
  // the ground, is 1350.
  while (aircraft_->manoeuvretime > 200) AutoTakeOff(*aircraft_, world_);
  EXPECT_LE(aircraft_->fly.enginespeed, 1350);
  // Halfway through the run-up at least half of full speed (less the throttle's step after it).
  while (aircraft_->manoeuvretime > 100) AutoTakeOff(*aircraft_, world_);
  EXPECT_EQ(aircraft_->fly.enginespeed, 3000 / 2 - 10 * FrameTime());
  RunStep(*aircraft_);
  EXPECT_EQ(Step(*aircraft_), 2);
  EXPECT_EQ(aircraft_->fly.enginespeed, 3000 - 10 * FrameTime());
  EXPECT_EQ(EventKinds(), std::vector<std::string>{"engines"});
  EXPECT_EQ(aircraft_->vel_, 0);
}

// Four single aircraft, two flights of two: all start their engines together, then roll one
// after another half a second apart, in their order in the group.
class FlightStartTest : public TakeOffTest {
 protected:
  void SetUp() override {
    TakeOffTest::SetUp();
    // A tenth of the burn: the tanks last the 40 seconds (run dry, an aircraft would die in a
    // glide).
    fighter_->VehicleInitFields::FuelConsumption = 10;
    for (UWord i = 0; i < 4; ++i)
      four_.push_back(Make(fighter_.get(), static_cast<UWord>(0x1310 + i)));
    A(0).follower = &A(1);
    A(1).leader = &A(0);
    A(1).formation = 0x10;
    A(0).fly.nextflight = &A(2);
    A(2).fly.leadflight = &A(0);
    A(2).formation = 0x01;
    A(2).follower = &A(3);
    A(3).leader = &A(2);
    A(3).formation = 0x11;
  }
  TestAircraft& A(int i) { return *four_[static_cast<size_t>(i)]; }
  // Every aircraft moves once a frame, the last first; the tick at which each starts its run.
  std::vector<int> RollTicks(std::vector<AirStruc*> order) {
    std::vector<int> ticks(order.size(), -1);
    for (int frame = 0; frame < 1000; ++frame) {
      for (size_t i = 0; i < order.size(); ++i) {
        AutoTakeOff(*order[i], world_);
        if (ticks[i] < 0 && Step(*order[i]) == 3) ticks[i] = frame;
      }
    }
    return ticks;
  }
  std::vector<std::unique_ptr<TestAircraft>> four_;
};

TEST_F(FlightStartTest, TheEnginesStartTogetherAndTheAircraftRollHalfASecondApart) {
  const std::vector<int> ticks = RollTicks({&A(3), &A(2), &A(1), &A(0)});
  // 10 seconds of warm-up, then 50 cs a place (places 3, 2, 1, 0): the run starts in the frame in
  // which 150, 100, 50 or 0 cs have run out, 4 cs a frame.
  EXPECT_EQ(ticks, (std::vector<int>{250 + 37, 250 + 24, 250 + 12, 250}));
  int engines = 0;
  for (const airfieldtest::Event& e : airfieldtest::Events()) engines += e.kind == "engines";
  EXPECT_EQ(engines, 4);
}

TEST_F(FlightStartTest, ThePlayersSeenAircraftTakesItsGhostsPlace) {
  // The group's links name the ghost; the seen aircraft moves in its place.
  auto seen = Make(fighter_.get(), 0x1311);
  seen->formation = 0x10;
  seen->leader = &A(0);
  Persons2::PlayerGhostAC = &A(1);
  Persons2::PlayerSeenAC = seen.get();
  const std::vector<int> ticks = RollTicks({seen.get(), &A(0)});
  EXPECT_EQ(ticks, (std::vector<int>{250 + 12, 250}));
}

// ---- The run ----

TEST_F(TakeOffTest, TheRunRaisesTheTailAndEndsAtOneAndAQuarterTheLandingSpeed) {
  SetStep(*aircraft_, 3);
  const Coords3D start = aircraft_->World;
  const SLong liftOff = 350000 * 5 / 4;
  bool tailSeenHalfUp = false;
  int frames = 0;
  while (Step(*aircraft_) == 3 && frames < 100000) {
    AutoTakeOff(*aircraft_, world_);
    ++frames;
    const double r = static_cast<double>(aircraft_->vel_) / liftOff;
    EXPECT_EQ(aircraft_->vel_y, 0);
    EXPECT_EQ(aircraft_->World.Y, start.Y);
    if (r > 0.55 && r < 0.7) {
      // The tail rises as the speed grows: (0.75 - r) x 4 x the deck angle.
      EXPECT_NEAR(AngleSigned(aircraft_->pitch), (0.75 - r) * 4 * kDeck, 0.05 * kDeck);
      tailSeenHalfUp = true;
    }
  }
  EXPECT_TRUE(tailSeenHalfUp);
  EXPECT_EQ(Step(*aircraft_), 4);
  EXPECT_GE(aircraft_->vel_, liftOff);
  EXPECT_LT(aircraft_->vel_, liftOff + 5000);
  // Along the runway (east), on the ground.
  EXPECT_GT(aircraft_->World.X - start.X, 10000);
  EXPECT_EQ(aircraft_->World.Z, start.Z);
  EXPECT_EQ(EventKinds(), std::vector<std::string>{"take-off"});
}

TEST_F(TakeOffTest, ATypeWithoutALandingSpeedLiftsOffAtOnce) {
  fighter_->PFields().LandingSpeed = 0;
  SetStep(*aircraft_, 3);
  AutoTakeOff(*aircraft_, world_);
  EXPECT_EQ(Step(*aircraft_), 4);
}

TEST_F(TakeOffTest, LiftOffRotatesToTheDeckAngleAndClimbsAwayInTheSecondHalf) {
  SetStep(*aircraft_, 4);
  aircraft_->pitch = ANGLES_0Deg;
  aircraft_->vel_ = 450000;
  const SLong groundY = aircraft_->World.Y;
  int frames = 0;
  while (Step(*aircraft_) == 4 && frames < 1000) {
    const SLong before = AngleSigned(aircraft_->pitch);
    AutoTakeOff(*aircraft_, world_);
    ++frames;
    EXPECT_EQ(AngleSigned(aircraft_->pitch) - before, kDeck * FrameTime() / 400);
    if (AngleSigned(aircraft_->pitch) <= kDeck / 2) {
      EXPECT_EQ(aircraft_->vel_y, 0);
    }
  }
  EXPECT_EQ(Step(*aircraft_), 5);
  EXPECT_GT(AngleSigned(aircraft_->pitch), kDeck);
  // 0.0025 x the deck angle a centisecond (21 a frame): past it after 105 frames, 4.2 seconds.
  EXPECT_EQ(frames, kDeck / (kDeck * FrameTime() / 400) + 1);
  EXPECT_GT(aircraft_->vel_y, 0);
  EXPECT_GT(aircraft_->World.Y, groundY);
  EXPECT_EQ(aircraft_->manoeuvretime, 1000);
}

TEST_F(TakeOffTest, ATypeWithoutADeckAngleDoesNotHangInTheLiftOff) {
  fighter_->PFields().DeckAngle = 0;
  SetStep(*aircraft_, 4);
  aircraft_->pitch = ANGLES_0Deg;
  aircraft_->vel_ = 450000;
  AutoTakeOff(*aircraft_, world_);
  EXPECT_EQ(Step(*aircraft_), 5);
}

TEST_F(TakeOffTest, TheWindCarriesTheAircraftOnlyOnceItClimbs) {
  LandscapeHooks landscape;
  landscape.getWindAtAlt = [](SLong, SLong& x, SLong& y, SLong& z) {
    x = 0;
    y = 0;
    z = 50000;  // 5 m/s northward
  };
  SetLandscapeHooks(landscape);
  SetStep(*aircraft_, 4);
  aircraft_->pitch = ANGLES_0Deg;
  aircraft_->vel_ = 450000;
  AutoTakeOff(*aircraft_, world_);
  EXPECT_EQ(aircraft_->vel_z, 0);
  aircraft_->pitch = ANGLES(kDeck - 1);
  AutoTakeOff(*aircraft_, world_);
  EXPECT_GT(aircraft_->vel_z, 45000);
}

// ---- Climb-out ----

TEST_F(TakeOffTest, ClimbOutRaisesTheGearAndFlapsAndEndsInTheJoinUp) {
  SetStep(*aircraft_, 5);
  aircraft_->SetTimer(1000);
  aircraft_->pitch = ANGLES(kDeck);
  aircraft_->vel_ = 600000;
  aircraft_->World.Y = 5000;
  aircraft_->formation = 0x10;  // bit 4: the left leg comes up faster
  aircraft_->SetAnimByte(ANIM_FLAPS, 100);
  AutoTakeOff(*aircraft_, world_);
  EXPECT_EQ(aircraft_->AnimByte(ANIM_GEAR_LEFT), FrameTime());
  EXPECT_EQ(aircraft_->AnimByte(ANIM_GEAR_RIGHT), FrameTime() / 2);
  EXPECT_EQ(aircraft_->AnimByte(ANIM_FLAPS), 100 - FrameTime());
  // The pitch moves 18 a centisecond toward the share of the best climbing pitch.
  EXPECT_EQ(AngleSigned(aircraft_->pitch), kDeck - 18 * FrameTime());
  EXPECT_EQ(CountOf("retractGear"), 0);
  const int frames = 1 + RunStep(*aircraft_);
  EXPECT_EQ(frames, 250);
  EXPECT_EQ(Step(*aircraft_), 6);
  EXPECT_EQ(aircraft_->manoeuvretime, 6000);
  EXPECT_EQ(aircraft_->AnimByte(ANIM_GEAR_LEFT), 255);
  EXPECT_EQ(aircraft_->AnimByte(ANIM_GEAR_RIGHT), 255);
  EXPECT_EQ(aircraft_->AnimByte(ANIM_FLAPS), 0);
  EXPECT_GT(aircraft_->World.Y, 5000);
  // A follower makes no departure call.
  EXPECT_TRUE(RadioCalls().empty());
}

TEST_F(TakeOffTest, TheLeaderCallsItsDepartureToItsTargetAndThePlayersGearComesUpInTheModel) {
  TestAircraft target(fighter_.get(), 0x1310);
  aircraft_->ai.unfriendly = &target;
  Persons2::PlayerGhostAC = aircraft_.get();
  SetStep(*aircraft_, 5);
  aircraft_->SetTimer(8);
  aircraft_->vel_ = 600000;
  aircraft_->World.Y = 5000;
  AutoTakeOff(*aircraft_, world_);
  AutoTakeOff(*aircraft_, world_);
  EXPECT_EQ(Step(*aircraft_), 6);
  EXPECT_EQ(CountOf("retractGear"), 2);
  EXPECT_EQ(CountOf("flapsUp"), 2);
  ASSERT_EQ(Scripts(), std::vector<SLong>{262821});
  EXPECT_EQ(RadioCalls()[0].kind, 102);
  EXPECT_EQ(RadioCalls()[0].callee, &target);
}

TEST_F(TakeOffTest, ATypeClimbingBestAtItsStallingSpeedClimbsAtItsBestPitch) {
  for (int k = 0; k < kHeightSteps; ++k) fighter_->CFields().BestClimbSpeed[k] = 0;
  fighter_->WFields().Minvel = 0;
  SetStep(*aircraft_, 5);
  aircraft_->SetTimer(1000);
  aircraft_->pitch = ANGLES(AngleSigned(CalcBestClimbPitch(*aircraft_)) - 10);
  aircraft_->vel_ = 600000;
  aircraft_->World.Y = 5000;
  AutoTakeOff(*aircraft_, world_);
  EXPECT_EQ(aircraft_->pitch, CalcBestClimbPitch(*aircraft_));
}

// ---- Join-up ----

TEST_F(TakeOffTest, AFollowerJoinsItsLeaderThenFliesOnByItsRoute) {
  // A tenth of the burn: its tanks last the minute (run dry, it would die in a glide).
  fighter_->VehicleInitFields::FuelConsumption = 10;
  TestAircraft leader(fighter_.get(), 0x1301);
  leader.World = {1000000, 100000, 2100000};
  leader.hdg = ANGLES(0x4000);
  leader.vel_ = 700000;
  leader.CalcVelXYZ();
  aircraft_->leader = &leader;
  aircraft_->fly.leadflight = &leader;
  aircraft_->formation = 0x10;
  aircraft_->World = {900000, 80000, 2000000};
  aircraft_->vel_ = 600000;
  aircraft_->formationword = 0x0800 | FORMATION_CLOSE;
  SetStep(*aircraft_, 6);
  aircraft_->SetTimer(6000);
  int frames = 0;
  SLong worstBank = 0;
  while (aircraft_->MoveCode() == AUTO_TAKEOFF && frames < 2000) {
    MoveByVelocity(leader);
    AutoTakeOff(*aircraft_, world_);
    worstBank = std::max<SLong>(worstBank, std::abs(AngleSigned(aircraft_->roll)));
    ++frames;
  }
  // The join-up's 60 seconds are its own, whatever countdown the formation step keeps.
  EXPECT_EQ(frames, 1500);
  EXPECT_LE(worstBank, 5461);
  EXPECT_EQ(aircraft_->MoveCode(), AUTO_FOLLOWWP);
  EXPECT_EQ(aircraft_->Nationality(), 1);
  EXPECT_EQ(Step(*aircraft_), 0);
  EXPECT_EQ(aircraft_->manoeuvretime, 0);
  EXPECT_EQ(aircraft_->formationword & FORMATION_REACHED_BITS, 0);
  EXPECT_EQ(aircraft_->formationword & 0x3F00, 0x0800);
  // It came up with its leader.
  EXPECT_LT(std::sqrt(aircraft_->DistanceSquared(leader.World)), 100000.0);
  EXPECT_EQ(EventKinds(), std::vector<std::string>{"on-route"});
}

TEST_F(TakeOffTest, ALeaderJoiningItsRouteHoldsNineTenthsOfItsBestClimbingSpeed) {
  WayPoint ahead;
  ahead.World = {1000000, 300000, 12000000};  // 100 km north, 3000 m up
  aircraft_->waypoint = &ahead;
  aircraft_->World.Y = 100000;
  SetStep(*aircraft_, 6);
  aircraft_->SetTimer(6000);
  aircraft_->vel_ = 900000;
  aircraft_->roll = ANGLES(-8000);
  AutoTakeOff(*aircraft_, world_);
  EXPECT_EQ(aircraft_->vel_, 800000 * 9 / 10);
  EXPECT_EQ(AngleSigned(aircraft_->roll), -5461);
  EXPECT_EQ(aircraft_->manoeuvretime, 6000 - FrameTime());
}

TEST_F(TakeOffTest, AJoinUpThatReachesALandingWaypointLandsThere) {
  WayPoint landing;
  landing.World = {1000000, 100000, 2000000};
  landing.wprange = 500000;
  landing.wpaction = 3;
  aircraft_->waypoint = &landing;
  aircraft_->World = {1000000, 100000, 1990000};
  aircraft_->vel_ = 700000;
  aircraft_->hdg = ANGLES_0Deg;
  SetStep(*aircraft_, 6);
  // The join-up would end in this frame too: the landing wins.
  aircraft_->SetTimer(4);
  AutoTakeOff(*aircraft_, world_);
  EXPECT_EQ(aircraft_->MoveCode(), AUTO_LANDING);
  EXPECT_EQ(Step(*aircraft_), 0);
}

}  // namespace
