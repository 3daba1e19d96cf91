// Landing: the flare and touch-down, the roll-out, the engine stop, the refuelling of an RAF
// aircraft and its group's take-off again; the circuit and taxiing steps that steer by the
// airfield's runway markers.

#include <algorithm>
#include <cmath>

#include "airfield_test_support.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_handlers.h"
#include "sim/routes/routes.h"
#include "world/aircraft_anim.h"
#include "world/player_aircraft.h"
#include "world/waypoint.h"
#include "world/world_sectors.h"

namespace {

using airfieldtest::AirfieldTest;
using airfieldtest::BadlyDamaged;
using airfieldtest::EventKinds;
using movetest::CountOf;
using movetest::TestAircraft;
using takeoff_landing::SetStep;
using takeoff_landing::Step;

constexpr SLong kLandingSpeed = 350000;

class LandingTest : public AirfieldTest {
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
    a->SetMoveCode(AUTO_LANDING);
    a->SetNationality(1);
    a->hdg = ANGLES_0Deg;  // north
    a->World = {1000000, kShunt, 2000000};
    a->fly.fuel_content = {100000, 50000, 0, 0};
    a->fly.use_this_tank = {1, 1, 0, 0};
    return a;
  }
  int RunStep(TestAircraft& a, int limit = 100000) {
    const UByte step = Step(a);
    int frames = 0;
    while (Step(a) == step && a.MoveCode() == AUTO_LANDING && frames < limit) {
      AutoLanding(a, world_);
      ++frames;
    }
    return frames;
  }

  std::unique_ptr<TestAircraft> aircraft_;
};

// ---- Without a home airfield ----

// An aircraft without a home base (one expanded from a group has none) has no circuit to fly to:
// descending when it took up its landing, it levels off and never sinks into the ground.
class NoAirfieldTest : public LandingTest, public ::testing::WithParamInterface<UByte> {};

TEST_P(NoAirfieldTest, ItLevelsOffAndStaysAboveTheGround) {
  ASSERT_EQ(aircraft_->ai.homebase, nullptr);
  SetStep(*aircraft_, GetParam());
  aircraft_->World.Y = 30000;
  aircraft_->pitch = ANGLES(-3000);
  aircraft_->vel_ = 1300000;
  SLong lowest = aircraft_->World.Y;
  for (int frame = 0; frame < 3000; ++frame) {
    AutoLanding(*aircraft_, world_);
    lowest = std::min(lowest, aircraft_->World.Y);
  }
  EXPECT_GE(lowest, SLong{kShunt});
  EXPECT_GT(aircraft_->World.Y, 0);
  EXPECT_EQ(aircraft_->pitch, ANGLES_0Deg);
}

// The circuit, the approach and the final approach.
INSTANTIATE_TEST_SUITE_P(Steps, NoAirfieldTest, ::testing::Values(0, 1, 2, 4));

// ---- Flare and roll-out ----

TEST_F(LandingTest, TheFlareRaisesTheNoseSinksAtOneMetreASecondAndTouchesDown) {
  SetStep(*aircraft_, 5);
  aircraft_->pitch = ANGLES(-200);
  aircraft_->vel_ = kLandingSpeed;
  aircraft_->World.Y = 300;
  Persons2::PlayerSeenAC = aircraft_.get();
  AutoLanding(*aircraft_, world_);
  EXPECT_EQ(AngleSigned(aircraft_->pitch), -200 + 10 * FrameTime());
  // Still nose down: the velocity follows the pitch.
  EXPECT_LT(aircraft_->vel_y, 0);
  EXPECT_GT(aircraft_->vel_y, -10000);
  // Slowing toward three quarters of the landing speed.
  EXPECT_EQ(aircraft_->vel_, kLandingSpeed - 1000 * FrameTime() / 10);
  int frames = 1;
  while (Step(*aircraft_) == 5 && frames < 1000) {
    AutoLanding(*aircraft_, world_);
    if (Step(*aircraft_) == 5 && AngleSigned(aircraft_->pitch) > 0) {
      EXPECT_EQ(aircraft_->vel_y, -10000);
    }
    EXPECT_LE(AngleSigned(aircraft_->pitch), 1820);
    ++frames;
  }
  EXPECT_EQ(Step(*aircraft_), 6);
  EXPECT_EQ(aircraft_->World.Y, kShunt);
  EXPECT_EQ(aircraft_->vel_y, 0);
  EXPECT_EQ(aircraft_->manoeuvretime, 1500);
  EXPECT_EQ(CountOf("landingBookkeeping 1000"), 1);
  EXPECT_EQ(EventKinds(), std::vector<std::string>{"landing"});
}

TEST_F(LandingTest, OnlyThePlayersSeenAircraftTellsTheAiOfItsLanding) {
  SetStep(*aircraft_, 5);
  aircraft_->World.Y = kShunt;
  AutoLanding(*aircraft_, world_);
  EXPECT_EQ(Step(*aircraft_), 6);
  EXPECT_EQ(CountOf("landingBookkeeping 1000"), 0);
}

TEST_F(LandingTest, TheRollOutSlowsFromTheLandingSpeedToTenMetresASecondOverFifteenSeconds) {
  SetStep(*aircraft_, 6);
  aircraft_->SetTimer(1500);
  aircraft_->pitch = ANGLES_0Deg;
  aircraft_->vel_ = kLandingSpeed;
  const SLong z0 = aircraft_->World.Z;
  AutoLanding(*aircraft_, world_);
  const double k = 1496.0 / 1500.0;
  EXPECT_EQ(aircraft_->vel_, static_cast<SLong>(kLandingSpeed * k + (1 - k) * 100000));
  // The engine runs down from full toward its slowest (less the throttle's step after it).
  EXPECT_NEAR(aircraft_->fly.enginespeed, 3000 * k + 500 * (1 - k) - 40, 1);
  // The tail comes down toward the deck angle.
  EXPECT_EQ(AngleSigned(aircraft_->pitch), 10 * FrameTime());
  EXPECT_EQ(aircraft_->World.Y, kShunt);
  EXPECT_GT(aircraft_->World.Z, z0);
  const int frames = 1 + RunStep(*aircraft_);
  EXPECT_EQ(frames, 375);
  EXPECT_EQ(Step(*aircraft_), 12);
  EXPECT_EQ(aircraft_->vel_, 100000 - 9500);
  EXPECT_EQ(aircraft_->pitch, ANGLES(kDeck));
  EXPECT_EQ(EventKinds(), std::vector<std::string>{"taxi"});
}

TEST_F(LandingTest, AFailingLeftEngineIsLeftAloneInTheRollOut) {
  SetStep(*aircraft_, 6);
  aircraft_->SetTimer(1500);
  aircraft_->fly.enginespeed = 77;
  aircraft_->SetAnimByte(aircraft_anim::ENGINELEFT, 170);
  AutoLanding(*aircraft_, world_);
  // Only the throttle's step toward the speed moves it, not the roll-out's run-down from full.
  EXPECT_LE(aircraft_->fly.enginespeed, 77 + 10 * FrameTime());
}

// ---- Engine stop, refuelling, ready again ----

struct StopCase {
  const char* name;
  int side;
  UByte stepAfter;
  UWord countdownAfter;
};
void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}
class EngineStopTest : public LandingTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(EngineStopTest, TheEnginesRunDownAndStop) {
  const StopCase& c = GetParam();
  aircraft_->SetNationality(c.side);
  SetStep(*aircraft_, 14);
  aircraft_->SetTimer(255);
  Persons2::PlayerSeenAC = aircraft_.get();
  AutoLanding(*aircraft_, world_);
  EXPECT_LE(aircraft_->fly.enginespeed, 500 * 251 / 255);
  EXPECT_EQ(aircraft_->fly.enginespeed2, 500 * 251 / 255);
  const int frames = 1 + RunStep(*aircraft_);
  EXPECT_EQ(frames, 64);
  EXPECT_EQ(Step(*aircraft_), c.stepAfter);
  EXPECT_EQ(aircraft_->manoeuvretime, c.countdownAfter);
  EXPECT_EQ(aircraft_->fly.enginespeed, 0);
  EXPECT_EQ(aircraft_->fly.enginespeed2, 0);
  EXPECT_EQ(CountOf("stopEngines"), 64);
  EXPECT_EQ(CountOf("stopEngineSounds"), 1);
  EXPECT_EQ(EventKinds(), std::vector<std::string>{"parked"});
  // Parked: nothing moves it any more.
  const Coords3D at = aircraft_->World;
  for (int i = 0; i < 50; ++i) AutoLanding(*aircraft_, world_);
  EXPECT_EQ(aircraft_->World.X, at.X);
  EXPECT_EQ(aircraft_->World.Z, at.Z);
  EXPECT_EQ(aircraft_->MoveCode(), AUTO_LANDING);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineStopTest,
                         ::testing::Values(StopCase{"raf_waits_to_refuel", 1, 15, 100},
                                           StopCase{"luftwaffe_parks", 2, 18, 0},
                                           StopCase{"neutral_parks", 0, 18, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LandingTest, AnRafAircraftRefuelsForTenMinutesWhenItsFirstTankIsNotFullThenRearms) {
  SetStep(*aircraft_, 15);
  aircraft_->SetTimer(100);
  aircraft_->fly.fuel_content = {99999, 0, 0, 0};
  int frames = RunStep(*aircraft_);
  EXPECT_EQ(frames, 25);
  EXPECT_EQ(Step(*aircraft_), 16);
  EXPECT_EQ(aircraft_->manoeuvretime, 6000);
  // The bowser comes after a minute; refuelling takes ten.
  for (int i = 0; i < 1500; ++i) AutoLanding(*aircraft_, world_);
  EXPECT_EQ(aircraft_->fly.fuel_content[0], 100000);
  EXPECT_EQ(aircraft_->fly.fuel_content[1], 50000);
  EXPECT_EQ(aircraft_->manoeuvretime, 60000);
  EXPECT_EQ(Step(*aircraft_), 16);
  frames = RunStep(*aircraft_);
  EXPECT_EQ(frames, 15000);
  EXPECT_EQ(Step(*aircraft_), 17);
  EXPECT_EQ(aircraft_->manoeuvretime, 1000);
  EXPECT_EQ(EventKinds(), std::vector<std::string>{"refuelled"});
}

TEST_F(LandingTest, AFullAircraftRearmsWithoutRefuelling) {
  SetStep(*aircraft_, 16);
  aircraft_->SetTimer(4);
  aircraft_->fly.fuel_content = {100000, 0, 0, 0};
  AutoLanding(*aircraft_, world_);
  EXPECT_EQ(Step(*aircraft_), 17);
  EXPECT_EQ(aircraft_->fly.fuel_content[1], 0);
  EXPECT_TRUE(EventKinds().empty());
}

// A flight of three, all at step 17, the waypoint's target a marker standing away from it.
class ReadyAgainTest : public LandingTest {
 protected:
  void SetUp() override {
    LandingTest::SetUp();
    second_ = Make(fighter_.get(), 0x1301);
    third_ = Make(fighter_.get(), 0x1302);
    aircraft_->follower = second_.get();
    second_->leader = aircraft_.get();
    second_->follower = third_.get();
    third_->leader = aircraft_.get();
    second_->formation = 0x10;
    third_->formation = 0x20;
    // The marker 5 m short of a sector's edge: the move takes it into another sector.
    marker_.World = {(1 << 20) - 500, 0, 3 << 20};
    marker_.uniqueID.count = 0x3A80;
    world_.AddToSector(&marker_);
    // The waypoint lies 2 km west of its target and 300 m over it.
    waypoint_.target = &marker_;
    waypoint_.World = {-200000, 30000, 0};
    for (TestAircraft* a : All()) {
      SetStep(*a, 17);
      a->waypoint = &waypoint_;
    }
    aircraft_->SetTimer(4);
  }
  void TearDown() override {
    third_.reset();
    second_.reset();
    LandingTest::TearDown();
  }
  std::vector<TestAircraft*> All() { return {aircraft_.get(), second_.get(), third_.get()}; }
  bool InSector(const item& it) const {
    for (const item* at = world_.SectorHead(SectorOfItem(&it)); at != nullptr;
         at = at->sectorlink) {
      if (at == &it) return true;
    }
    return false;
  }

  std::unique_ptr<TestAircraft> second_;
  std::unique_ptr<TestAircraft> third_;
  item marker_;
  WayPoint waypoint_;
};

TEST_F(ReadyAgainTest, TheLeaderTakesTheWholeFlightOffAgainAndMovesThePatrolPointOnce) {
  AutoLanding(*aircraft_, world_);
  for (TestAircraft* a : All()) {
    EXPECT_EQ(a->MoveCode(), AUTO_TAKEOFF);
    EXPECT_EQ(a->Nationality(), 1);
    EXPECT_EQ(Step(*a), 0);
  }
  // The patrol point moves on 10 km east and 10 km south, once for the three; its target stays
  // where it stands, in its sector.
  const Coords3D at = GetWaypointWorldPos(&waypoint_);
  EXPECT_EQ(at.X, (1 << 20) - 500 - 200000 + 1000000);
  EXPECT_EQ(at.Z, (3 << 20) - 1000000);
  EXPECT_EQ(marker_.World.X, (1 << 20) - 500);
  EXPECT_EQ(marker_.World.Z, 3 << 20);
  EXPECT_TRUE(InSector(marker_));
  EXPECT_EQ(CountOf("resetSoundState"), 0);
}

// The route's waypoint often lies beside the group's own airfield: taking off again, the group
// patrols further on, and the airfield it lands at stays where it is.
TEST_F(ReadyAgainTest, TakingOffAgainLeavesTheHomeAirfieldWhereItIs) {
  for (TestAircraft* a : All()) a->ai.homebase = &marker_;
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    for (TestAircraft* a : All()) {
      a->SetMoveCode(AUTO_LANDING);
      SetStep(*a, 17);
    }
    aircraft_->SetTimer(4);
    AutoLanding(*aircraft_, world_);
    EXPECT_EQ(aircraft_->MoveCode(), AUTO_TAKEOFF);
    EXPECT_EQ(marker_.World.X, (1 << 20) - 500);
    EXPECT_EQ(marker_.World.Z, 3 << 20);
    EXPECT_EQ(GetWaypointWorldPos(&waypoint_).Z, (3 << 20) - round * 1000000);
  }
}

TEST_F(ReadyAgainTest, ABadlyDamagedAircraftStaysOnTheGround) {
  BadlyDamaged() = {second_.get()};
  AutoLanding(*aircraft_, world_);
  EXPECT_EQ(aircraft_->MoveCode(), AUTO_TAKEOFF);
  EXPECT_EQ(second_->MoveCode(), AUTO_LANDING);
  EXPECT_EQ(third_->MoveCode(), AUTO_TAKEOFF);
}

TEST_F(ReadyAgainTest, TheLeaderWaitsForTheWholeFlight) {
  SetStep(*third_, 16);
  AutoLanding(*aircraft_, world_);
  for (TestAircraft* a : All()) EXPECT_EQ(a->MoveCode(), AUTO_LANDING);
  EXPECT_EQ(aircraft_->manoeuvretime, 1000);
  EXPECT_EQ(marker_.World.X, (1 << 20) - 500);
}

TEST_F(ReadyAgainTest, AFollowerWaitsForItsLeader) {
  second_->SetTimer(0);
  AutoLanding(*second_, world_);
  for (TestAircraft* a : All()) EXPECT_EQ(a->MoveCode(), AUTO_LANDING);
}

TEST_F(ReadyAgainTest, AFlightWhoseWaypointLiesOverItsTargetStaysDown) {
  // Only over it: the waypoint's offset from its target is all height.
  waypoint_.World = {0, 30000, 0};
  AutoLanding(*aircraft_, world_);
  for (TestAircraft* a : All()) EXPECT_EQ(a->MoveCode(), AUTO_LANDING);
  EXPECT_EQ(marker_.World.X, (1 << 20) - 500);
}

TEST_F(ReadyAgainTest, ThePlayersAircraftResetsItsSoundsWhileReady) {
  Persons2::PlayerSeenAC = third_.get();
  AutoLanding(*third_, world_);
  EXPECT_EQ(CountOf("resetSoundState"), 1);
}

}  // namespace
