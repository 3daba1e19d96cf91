// The collision avoidance of an enemy aircraft against the player's aircraft: the time limits
// by where the player is, the escape direction, the aircraft that do not avoid, and the target
// kept while avoiding.

#include <gtest/gtest.h>

#include "perception_test_support.h"
#include "world/manoeuvre.h"

namespace {

using namespace perceptest;

class CollisionTest : public PerceptionTest {
 protected:
  void SetUp() override {
    PerceptionTest::SetUp();
    a_ = Plane(kLuft, {1000000, 300000, 1000000});
    player_ = Plane(kRaf, a_->World);
    Persons2::PlayerGhostAC = player_;
    a_->ai.manoeuvre = MANOEUVRE_SELECT;
  }
  // a faces (hdg, pitch); the player stands still at a range (cm) along (bearing, elevation);
  // a closes on it at a speed (0.1 mm/s).
  void Place(SLong hdg, SLong pitch, SLong bearing, SLong elevation, SLong range, SLong closing) {
    a_->hdg = ANGLES(hdg);
    a_->pitch = ANGLES(pitch);
    player_->World = From(a_->World, bearing, range, elevation);
    const double h = bearing * 2.0 * M_PI / 65536.0;
    const double p = elevation * 2.0 * M_PI / 65536.0;
    a_->vel_ = closing;
    a_->vel_x = SLong(std::lround(closing * std::cos(p) * std::sin(h)));
    a_->vel_y = SLong(std::lround(closing * std::sin(p)));
    a_->vel_z = SLong(std::lround(closing * std::cos(p) * std::cos(h)));
    player_->vel_ = player_->vel_x = player_->vel_y = player_->vel_z = 0;
  }
  bool Avoids() { return a_->ai.manoeuvre == MANOEUVRE_COLLISIONAVOIDANCE; }

  TestAircraft* a_ = nullptr;
  TestAircraft* player_ = nullptr;
};

// At 300 m with shapes of no size the time to collide is 4 x 30000 x 10000 / closing speed
// (centiseconds): 800 at 1.5e6, 1200 at 1.0e6, 600 at 2.0e6.
struct LimitCase {
  const char* name;
  SLong hdg;
  SLong pitch;
  SLong bearing;
  SLong elevation;
  SLong closing;
  bool avoids;
};

TEST_F(CollisionTest, TheTimeLimitDependsOnWhereThePlayerIs) {
  const LimitCase cases[] = {
      {"ahead in heading and pitch, 8 s", 0, 0, Deg(10), 0, 1500000, true},
      {"ahead in heading and pitch, 12 s", 0, 0, Deg(10), 0, 1000000, false},
      {"ahead in heading only, 12 s", 0, Deg(85), Deg(10), Deg(-10), 1000000, true},
      {"ahead in heading only, 16 s", 0, Deg(85), Deg(10), Deg(-10), 750000, false},
      {"outside the heading, 6 s", 0, 0, Deg(100), 0, 2000000, true},
      {"outside the heading, 8 s", 0, 0, Deg(100), 0, 1500000, false},
  };
  for (const LimitCase& c : cases) {
    a_->ai.manoeuvre = MANOEUVRE_SELECT;
    a_->ai.unfriendly = nullptr;
    player_->ai.attacker = nullptr;
    Place(c.hdg, c.pitch, c.bearing, c.elevation, 30000, c.closing);
    ai::CollisionAvoidance(a_, player_);
    EXPECT_EQ(Avoids(), c.avoids) << c.name;
  }
}

TEST_F(CollisionTest, TheLimitsComeFromTheSettings) {
  TLX_Values.Collision_Avoidance_Rear_End = 13.0f;
  Place(0, 0, Deg(10), 0, 30000, 1000000);
  ai::CollisionAvoidance(a_, player_);
  EXPECT_TRUE(Avoids());
}

struct EscapeCase {
  SLong bearing;
  SLong elevation;
  SLong hdg;
  SLong pitch;
};

TEST_F(CollisionTest, TheEscapeTurnsAQuarterAwayAndClimbsOrDivesThirtyDegrees) {
  const EscapeCase cases[] = {
      // Right of the nose, level: turn left and climb.
      {Deg(10), 0, -16384, 5461},
      // Left of the nose, 3 degrees above it: turn right and still climb.
      {Deg(-10), Deg(3), 16384, 5461},
      // Well above the nose: dive.
      {Deg(10), Deg(20), -16384, -5461},
  };
  for (const EscapeCase& c : cases) {
    a_->ai.manoeuvre = MANOEUVRE_SELECT;
    a_->ai.unfriendly = nullptr;
    Place(Deg(45), Deg(5), Deg(45) + c.bearing, Deg(5) + c.elevation, 30000, 2000000);
    ai::CollisionAvoidance(a_, player_);
    ASSERT_TRUE(Avoids());
    EXPECT_EQ(a_->ai.desiredhdg, AngleSigned(ANGLES(Deg(45) + c.hdg))) << c.bearing;
    EXPECT_EQ(a_->ai.desiredpitch, AngleSigned(ANGLES(Deg(5) + c.pitch))) << c.elevation;
    // Without a target the player becomes it.
    EXPECT_EQ(a_->ai.unfriendly, player_);
    EXPECT_EQ(a_->MoveCode(), AUTO_COMBAT);
  }
}

TEST_F(CollisionTest, NoAvoidanceWhenNotClosingOrNotAgainstTheEnemyPlayer) {
  struct Case {
    const char* name;
    void (*setup)(TestAircraft& a, TestAircraft& player);
  } cases[] = {
      {"same velocity: closure 0",
       [](TestAircraft& a, TestAircraft& p) {
         p.vel_x = a.vel_x;
         p.vel_y = a.vel_y;
         p.vel_z = a.vel_z;
       }},
      {"the player pulls away",
       [](TestAircraft& a, TestAircraft& p) {
         p.vel_x = a.vel_x * 2;
         p.vel_y = a.vel_y * 2;
         p.vel_z = a.vel_z * 2;
       }},
      {"flying away from it",
       [](TestAircraft& a, TestAircraft&) {
         a.vel_x = -a.vel_x;
         a.vel_y = -a.vel_y;
         a.vel_z = -a.vel_z;
       }},
      {"beyond 400 m", [](TestAircraft& a, TestAircraft& p) { p.World.Z = a.World.Z + 41000; }},
      {"not the player", [](TestAircraft&, TestAircraft&) { Persons2::PlayerGhostAC = nullptr; }},
      {"same side", [](TestAircraft& a, TestAircraft&) { a.SetNationality(kRaf); }},
      {"a bomber", [](TestAircraft& a, TestAircraft&) { a.classtype = nullptr; }},
      {"dead", [](TestAircraft& a, TestAircraft&) { a.Status.deaded = 1; }},
      {"strafing", [](TestAircraft& a, TestAircraft&) { a.ai.manoeuvre = MANOEUVRE_STRAFFE; }},
  };
  for (const Case& c : cases) {
    a_->SetNationality(kLuft);
    a_->Status.deaded = 0;
    Persons2::PlayerGhostAC = player_;
    a_->ai.manoeuvre = MANOEUVRE_SELECT;
    a_->ai.unfriendly = nullptr;
    const VehicleInit* type = a_->classtype;
    Place(0, 0, 0, 0, 30000, 2000000);
    c.setup(*a_, *player_);
    const UByte before = a_->ai.manoeuvre;
    ai::CollisionAvoidance(a_, player_);
    EXPECT_EQ(a_->ai.manoeuvre, before) << c.name;
    EXPECT_EQ(a_->ai.unfriendly, nullptr) << c.name;
    a_->classtype = const_cast<VehicleInit*>(type);
  }
}

TEST_F(CollisionTest, ADeadMultiplayerPlayerStillCounts) {
  Place(0, 0, 0, 0, 30000, 2000000);
  player_->Status.deaded = 1;
  ai::CollisionAvoidance(a_, player_);
  EXPECT_FALSE(Avoids());
  player_->uniqueID.commsplayer = 1;
  ai::CollisionAvoidance(a_, player_);
  EXPECT_TRUE(Avoids());
}

TEST_F(CollisionTest, AnAircraftAlreadyAvoidingIsNotStartedAgain) {
  Place(0, 0, Deg(10), 0, 30000, 2000000);
  a_->ai.manoeuvre = MANOEUVRE_COLLISIONAVOIDANCE;
  a_->ai.desiredhdg = 1234;
  a_->ai.ManStep = 3;
  ai::CollisionAvoidance(a_, player_);
  EXPECT_EQ(a_->ai.desiredhdg, 1234);
  EXPECT_EQ(a_->ai.ManStep, 3);
}

TEST_F(CollisionTest, AnAircraftWithATargetKeepsItWhileAvoiding) {
  TestAircraft* target = Plane(kRaf, From(a_->World, Deg(90), 200000));
  a_->ai.unfriendly = target;
  a_->SetMoveCode(AUTO_FOLLOWWP);
  a_->ai.ManStep = 4;
  Place(0, 0, Deg(10), 0, 30000, 2000000);
  ai::CollisionAvoidance(a_, player_);
  EXPECT_TRUE(Avoids());
  EXPECT_EQ(a_->ai.unfriendly, target);
  EXPECT_EQ(a_->MoveCode(), AUTO_COMBAT);
  EXPECT_EQ(a_->Nationality(), kLuft);
  EXPECT_EQ(a_->ai.ManStep, 0);
  EXPECT_EQ(a_->manoeuvretime, 200);
}

// A group record that has been broken into aircraft stays out of it; the first aircraft of the
// expansion (which names the record it came from) avoids like any other.
TEST_F(CollisionTest, AnExpandedGroupRecordDoesNotAvoid) {
  TestAircraft* first = Plane(kLuft, From(a_->World, Deg(90), 200000));
  a_->ai.unfriendly = first;  // with a target the avoidance is a's own, not SetEngage's
  a_->fly.numinsag = 4;
  a_->fly.expandedsag = first;
  Place(0, 0, Deg(10), 0, 30000, 2000000);
  ai::CollisionAvoidance(a_, player_);
  EXPECT_FALSE(Avoids());
  a_->fly.numinsag = 0;
  ai::CollisionAvoidance(a_, player_);
  EXPECT_TRUE(Avoids());
}

TEST_F(CollisionTest, ChannelOneTracesAnAvoidance) {
  InTempDir dir;
  ASSERT_TRUE(dir.ok());
  TLX_Values.Maneuvre_Testing2 = 1;
  Place(0, 0, 0, 0, 30000, 2000000);
  ai::CollisionAvoidance(a_, player_);
  EXPECT_EQ(
      dir.Read("test1.txt").rfind("CollisionAvoidance  timetocollide= 600.00  crudedist2= ", 0),
      0u);
}

TEST(InterceptBetween, RangeAndHeadingLeaveTheInterceptAsItWas) {
  movetest::TestAircraft a(nullptr, 1);
  movetest::TestAircraft b(nullptr, 2);
  a.World = {0, 0, 0};
  b.World = {30000, 0, 40000};
  a.CalcRangeHdgPitch(b.World);
  const InterceptResults expected = Intercept();
  ASSERT_EQ(expected.range, 50000);
  Intercept() = {123, ANGLES(7), ANGLES(9)};
  EXPECT_EQ(ai::RangeBetween(a, b), 50000);
  EXPECT_EQ(ai::HeadingBetween(a, b), UWord(expected.hdg));
  EXPECT_EQ(Intercept().range, 123);
  EXPECT_EQ(Intercept().hdg, ANGLES(7));
  EXPECT_EQ(Intercept().pitch, ANGLES(9));
  ai::RangeHdgPitchBetween(a, b);
  EXPECT_EQ(Intercept().range, 50000);
  EXPECT_EQ(Intercept().hdg, expected.hdg);
}

}  // namespace
