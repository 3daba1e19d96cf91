// Landing at an airfield with its runway markers: the circuit (its size by the place in the group,
// twice as large for a bomber), leaving it one aircraft at a time for the approach, and the taxi
// from the runway to the parking place.

#include <algorithm>
#include <cmath>

#include "airfield_test_support.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_handlers.h"
#include "sim/routes/routes.h"
#include "world/unique_id.h"

namespace {

using airfieldtest::AirfieldTest;
using airfieldtest::EventKinds;
using movetest::TestAircraft;
using takeoff_landing::SetStep;
using takeoff_landing::Step;

constexpr UWord kHome = 0x3970;
// The runway runs north from its start marker, 1.2 km long, at 300 km E 400 km N.
constexpr SLong kRunwayX = 30000000, kRunwayZ = 40000000, kRunwayLength = 120000;

class CircuitTest : public AirfieldTest {
 protected:
  void SetUp() override {
    AirfieldTest::SetUp();
    ActivateUIDTable();
    home_.uniqueID.count = kHome;
    home_.World = {kRunwayX, 0, kRunwayZ + kRunwayLength / 2};
    start_.uniqueID.count = 0x3A80;
    start_.SGT = kHome;
    start_.World = {kRunwayX, 0, kRunwayZ};
    end_.uniqueID.count = 0x3B80;
    end_.SGT = kHome;
    end_.World = {kRunwayX, 0, kRunwayZ + kRunwayLength};
    for (item* it : {&home_, &start_, &end_}) ASSERT_TRUE(SetUIDEntry(it));
  }
  void TearDown() override {
    for (item* it : {&home_, &start_, &end_}) ClearUIDEntry(it->UID());
    AirfieldTest::TearDown();
  }
  std::unique_ptr<TestAircraft> Make(const VehicleInit* type, UWord uid, UByte formation) {
    auto a = std::make_unique<TestAircraft>(type, uid);
    a->SetMoveCode(AUTO_LANDING);
    a->SetNationality(1);
    a->formation = formation;
    a->ai.homebase = &home_;
    a->fly.fuel_content = {100000, 50000, 0, 0};
    a->fly.use_this_tank = {1, 1, 0, 0};
    return a;
  }
  Coords3D Point(AirStruc& a, SLong kind) {
    Coords3D p;
    EXPECT_TRUE(AirfieldCircuitPoint(a, kind, p));
    return p;
  }
  static double HorizontalDistance(const Coords3D& a, const Coords3D& b) {
    const double dx = static_cast<double>(a.X) - b.X, dz = static_cast<double>(a.Z) - b.Z;
    return std::sqrt(dx * dx + dz * dz);
  }

  item home_, start_, end_;
};

// Flies an aircraft in its circuit (step 1) for two minutes and gives its mean distance from the
// runway start and its mean height above it.
struct CircuitFlown {
  double radius;
  double height;
};

class CircuitSizeTest : public CircuitTest {
 protected:
  CircuitFlown Fly(const VehicleInit* type, UByte formation, SLong speed) {
    auto a = Make(type, 0x1300, formation);
    const Coords3D p0 = Point(*a, 0);
    // Heading round the circuit the wrong way for its window, so it stays in it.
    a->World = {p0.X + 200000, p0.Y + 20000, p0.Z};
    a->vel_ = speed;
    SetStep(*a, 0);
    CircuitFlown sum{0, 0};
    int n = 0;
    for (int frame = 0; frame < 6000; ++frame) {
      AutoLanding(*a, world_);
      if (Step(*a) > 1) SetStep(*a, 1);
      if (frame >= 3000) {
        sum.radius += HorizontalDistance(a->World, p0);
        sum.height += a->World.Y - p0.Y;
        ++n;
      }
    }
    return CircuitFlown{sum.radius / n, sum.height / n};
  }
};

TEST_F(CircuitSizeTest, TheCircuitGrowsWithThePlaceInTheGroupAndDoublesForABomber) {
  // Flight 2 (low nibble), place 3 (high nibble): 300 m + 2 x 7.5 m up, 1.5 km + 3 x 16 m out.
  const CircuitFlown fighter = Fly(fighter_.get(), 0x32, 700000);
  EXPECT_NEAR(fighter.height, 30000 + 2 * 750, 1100);
  EXPECT_NEAR(fighter.radius, 150000 + 3 * 1600, 25000);
  const CircuitFlown bomber = Fly(bomber_.get(), 0x32, 700000);
  EXPECT_NEAR(bomber.height, 2 * (30000 + 2 * 750), 1100);
  EXPECT_NEAR(bomber.radius, 2 * (150000 + 3 * 1600), 50000);
  EXPECT_GT(bomber.radius, 1.6 * fighter.radius);
}

TEST_F(CircuitTest, AFighterFromFarFliesStraightInAndJoinsTheCircuitLevelAtTwiceItsLandingSpeed) {
  auto a = Make(fighter_.get(), 0x1300, 0);
  const Coords3D p0 = Point(*a, 0);
  a->World = {p0.X - 1000000, p0.Y + 30000, p0.Z - 1000000};  // 14 km south-west, circuit height
  a->hdg = ANGLES(0x2000);
  a->vel_ = 700000;
  int frames = 0;
  while (Step(*a) == 0 && frames < 10000) {
    AutoLanding(*a, world_);
    ++frames;
  }
  EXPECT_EQ(Step(*a), 1);
  EXPECT_EQ(a->vel_, 700000);
  EXPECT_EQ(a->roll, ANGLES_0Deg);
  EXPECT_EQ(EventKinds(), std::vector<std::string>{"circuit"});
  // Well before it reached the circuit.
  EXPECT_GT(HorizontalDistance(a->World, p0), 300000);
}

TEST_F(CircuitTest, AFighterThatStartsItsLandingInsideTheCircuitJoinsItAnyway) {
  auto a = Make(fighter_.get(), 0x1300, 0);
  const Coords3D p0 = Point(*a, 0);
  a->World = {p0.X + 50000, p0.Y + 30000, p0.Z};
  a->hdg = ANGLES(0x4000);
  a->vel_ = 700000;
  int frames = 0;
  while (Step(*a) == 0 && frames < 3000) {
    AutoLanding(*a, world_);
    ++frames;
  }
  EXPECT_EQ(Step(*a), 1);
}

TEST_F(CircuitTest, ABomberAwayFromThePlayerStaysInItsFirstCircuit) {
  auto a = Make(bomber_.get(), 0x1300, 0);
  const Coords3D p0 = Point(*a, 0);
  a->World = {p0.X + 100000, p0.Y + 60000, p0.Z};
  a->vel_ = 700000;
  for (int frame = 0; frame < 3000; ++frame) AutoLanding(*a, world_);
  EXPECT_EQ(Step(*a), 0);
}

// Leaves the circuit toward the approach when the runway start bears 27.5 to 32.5 degrees right
// of the runway's heading, one aircraft of the group at a time.
class CircuitWindowTest : public CircuitTest {
 protected:
  void SetUp() override {
    CircuitTest::SetUp();
    a_ = Make(fighter_.get(), 0x1300, 0);
    b_ = Make(fighter_.get(), 0x1301, 0x10);
    a_->follower = b_.get();
    b_->leader = a_.get();
    const Coords3D p0 = Point(*a_, 0);
    // South-west of the runway start on the circuit, the start bearing 30 degrees: heading round.
    a_->World = {p0.X - 75000, p0.Y + 30000, p0.Z - 129904};
    a_->hdg = ANGLES(0x4000 + 5461);
    a_->vel_ = 700000;
    SetStep(*a_, 1);
    SetStep(*b_, 1);
  }
  std::unique_ptr<TestAircraft> a_, b_;
};

TEST_F(CircuitWindowTest, TheFirstToReachTheWindowTurnsIn) {
  AutoLanding(*a_, world_);
  EXPECT_EQ(Step(*a_), 2);
  EXPECT_EQ(a_->manoeuvretime, 256);
  EXPECT_EQ(EventKinds(), std::vector<std::string>{"approach"});
}

TEST_F(CircuitWindowTest, ItWaitsWhileAnotherOfItsGroupIsLoweringItsFlaps) {
  SetStep(*b_, 2);
  AutoLanding(*a_, world_);
  EXPECT_EQ(Step(*a_), 1);
}

TEST_F(CircuitWindowTest, ABomberTakesTwiceAsLongOverItsFlaps) {
  auto bomber = Make(bomber_.get(), 0x1302, 0);
  bomber->World = a_->World;
  bomber->hdg = a_->hdg;
  bomber->vel_ = 700000;
  SetStep(*bomber, 1);
  AutoLanding(*bomber, world_);
  EXPECT_EQ(Step(*bomber), 2);
  EXPECT_EQ(bomber->manoeuvretime, 512);
}

TEST_F(CircuitWindowTest, TheApproachLowersFlapsAndGearAndEndsLinedUpOnTheRunway) {
  AutoLanding(*a_, world_);
  ASSERT_EQ(Step(*a_), 2);
  int frames = 0;
  bool flapsDown = false;
  while (Step(*a_) < 4 && frames < 20000) {
    AutoLanding(*a_, world_);
    flapsDown = flapsDown || a_->AnimByte(takeoff_landing::ANIM_FLAPS) == 255;
    ++frames;
  }
  EXPECT_EQ(Step(*a_), 4);
  EXPECT_TRUE(flapsDown);
  EXPECT_EQ(a_->AnimByte(takeoff_landing::ANIM_GEAR_LEFT), 0);
  EXPECT_LE(std::abs(AngleSigned(a_->hdg)), 182);
  EXPECT_LE(a_->vel_, 350000);
}

// The approach aims at the runway line at the airfield's height: the aircraft may come down to its
// wheels on the way, but never below them into the ground, through to the flare.
TEST_F(CircuitWindowTest, TheApproachAndFinalNeverTakeTheWheelsIntoTheGround) {
  const SLong wheels = Point(*a_, 0).Y;  // the ground and the deck shunt
  int frames = 0;
  SLong lowest = a_->World.Y;
  while (Step(*a_) < 5 && frames < 20000) {
    AutoLanding(*a_, world_);
    lowest = std::min(lowest, a_->World.Y);
    ++frames;
  }
  EXPECT_EQ(Step(*a_), 5);
  EXPECT_GE(lowest, wheels);
}

TEST_F(CircuitTest, FromTheRunwayItTaxisToItsParkingPlaceTurnsInAndStops) {
  auto a = Make(fighter_.get(), 0x1300, 0x10);
  const Coords3D p8 = Point(*a, 8);
  const Coords3D p0 = Point(*a, 0);
  // Off the runway's end, taxiing through the taxi points first.
  a->World = {p0.X, p0.Y + kShunt, p0.Z + 100000};
  a->vel_ = 80000;
  SetStep(*a, 7);
  std::vector<UByte> steps;
  int frames = 0;
  while (Step(*a) < 14 && frames < 50000) {
    AutoLanding(*a, world_);
    if (steps.empty() || steps.back() != Step(*a)) steps.push_back(Step(*a));
    ++frames;
  }
  EXPECT_EQ(steps, (std::vector<UByte>{7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_LT(HorizontalDistance(a->World, p8), 100);
  EXPECT_EQ(a->hdg, ANGLES_0Deg);
  EXPECT_EQ(a->vel_, 0);
  EXPECT_EQ(a->World.Y, kShunt);
}

// Rolled out beside its parking place, the aircraft turns for it on the spot rather than circling
// round it at taxi speed for ever: a place inside the taxi turn's circle is reached too.
TEST_F(CircuitTest, AParkingPlaceCloseBesideTheAircraftIsReached) {
  struct Case {
    SLong across, along;  // from the parking place, metres x 100
    SLong speed;
  } cases[] = {{2000, 0, 50000}, {-3000, 500, 80000}, {500, -500, 50000}, {6000, 0, 50000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.across) + " " + std::to_string(c.along));
    auto a = Make(fighter_.get(), 0x1300, 0x10);
    const Coords3D p8 = Point(*a, 8);
    a->World = {p8.X + c.across, p8.Y, p8.Z + c.along};
    a->hdg = ANGLES_0Deg;  // along the runway, the place off to one side
    a->vel_ = c.speed;
    SetStep(*a, 12);
    int frames = 0;
    while (Step(*a) == 12 && frames < 20000) {
      AutoLanding(*a, world_);
      ++frames;
    }
    EXPECT_EQ(Step(*a), 13);
    EXPECT_LT(HorizontalDistance(a->World, p8), 50);
  }
}

}  // namespace
