// The wheels of a Spitfire on the ground: it comes to rest on its gear and stays there, its
// brakes stop it no faster than the ground's grip allows, the brakes and damage bytes act on
// the wheel of their side, touch-down sounds, wheel breakage, and the limits of the step.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <cmath>
#include <cstring>

#include "core/math_lib.h"
#include "flight/fm_maths.h"
#include "ground_fixture.h"

namespace {

using namespace groundtest;

constexpr int STEPS_PER_SECOND = 25;
constexpr float G = 9.80665f;
constexpr SWord BRAKE = 0x4000;

bool Heard(SLong sample) {
  const auto& s = Log().samples;
  return std::find(s.begin(), s.end(), sample) != s.end();
}

bool HeardTouchDown() {
  for (SLong sample : {29678, 29679, 29680, 29682, 29683}) {
    if (Heard(sample)) return true;
  }
  return false;
}

// ---- At rest ----

TEST_F(GroundTest, ASpitfireStartedOnTheGroundComesToRestAndCarriesItsWeight) {
  Spitfire s(150);
  ASSERT_EQ(s.Contacts().size(), 3u);
  // The ground start holds both brakes and stands it at its resting pitch, a little above.
  s.Step();
  EXPECT_EQ(s.model().LeftBrake, BRAKE);
  EXPECT_EQ(s.model().RightBrake, BRAKE);
  double load = 0.0;
  int counted = 0;
  float fastest = 0.0f;
  DVec3 at50;
  for (int i = 1; i < 60 * STEPS_PER_SECOND; ++i) {
    s.Step();
    ASSERT_TRUE(std::isfinite(s.model().Pos.y));
    if (i == 50 * STEPS_PER_SECOND) at50 = s.model().Pos;
    if (i >= 50 * STEPS_PER_SECOND) {
      load += s.VerticalLoad();
      ++counted;
      fastest = std::max(fastest, s.model().Speed);
    }
  }
  EXPECT_NEAR(load / counted, s.Weight(), 0.01 * s.Weight());
  EXPECT_LT(fastest, 0.01f);
  EXPECT_LT(std::fabs(s.model().Pos.x - at50.x) + std::fabs(s.model().Pos.z - at50.z), 1.0);
  EXPECT_NEAR(s.model().Pos.y, at50.y, 0.5);
  // On its three wheels, wings level, tail down.
  for (ContactPoint* c : s.Contacts()) EXPECT_EQ(c->loaded, 1) << c->kind;
  EXPECT_NEAR(s.LeftDownDegrees(), 0.0f, 0.1f);
  EXPECT_GT(std::asin(s.model().Orient.m[2][1]) * RAD_TO_DEG, 8.0f);
  EXPECT_NE(s.model().GearTouched, 0);
}

TEST_F(GroundTest, TwoRunsAtRestGiveTheSameBits) {
  auto run = [] {
    Math_Lib.ResetForTests();
    Spitfire s(150);
    s.Step(400);
    // Every bit of the state, member by member (no padding compared).
    std::vector<unsigned char> bytes;
    auto add = [&bytes](const void* p, size_t n) {
      const auto* b = static_cast<const unsigned char*>(p);
      bytes.insert(bytes.end(), b, b + n);
    };
    const Model& m = s.model();
    add(&m.Pos, sizeof(m.Pos));
    add(&m.Orient, sizeof(m.Orient));
    add(&m.Vel, sizeof(m.Vel));
    add(&m.RotVel, sizeof(m.RotVel));
    for (const ContactPoint* c : s.Contacts()) {
      add(&c->force, sizeof(c->force));
      add(&c->compression, sizeof(c->compression));
    }
    return bytes;
  };
  EXPECT_EQ(run(), run());
}

TEST_F(GroundTest, TheGroundStartStandsItAtItsRestingPitchWithTheBrakesOn) {
  Spitfire s(150);
  FVec3 force, moment;
  WheelStep(s.model(), *s.aircraft, force, moment);
  // The rest points (two thirds down each leg) of the tail wheel and the main wheels level.
  const double pitch = std::atan2(136.0, 650.0);
  EXPECT_NEAR(AngleToRadians(static_cast<UWord>(s.aircraft->pitch)), pitch, 1e-3);
  EXPECT_NEAR(std::asin(s.model().Orient.m[2][1]), pitch, 1e-3);
  EXPECT_EQ(s.aircraft->roll, ANGLES_0Deg);
  // The main wheels' rest point 3 cm above the ground.
  const double rest = 150.0 * std::cos(pitch) - 50.0 * std::sin(pitch);
  EXPECT_NEAR(s.model().Pos.y, rest + 3.0, 0.05);
  EXPECT_EQ(s.model().GroundLevelCache, 0);
  for (ContactPoint* c : s.Contacts()) {
    EXPECT_FLOAT_EQ(c->restCompression, 0.333f);
    // The step that follows finds each leg the 3 cm clearance short of its rest.
    EXPECT_LT(c->compression, 0.333f);
    EXPECT_GT(c->compression, 0.25f);
  }
  EXPECT_EQ(s.model().LeftBrake, BRAKE);
  EXPECT_EQ(s.model().RightBrake, BRAKE);
}

TEST_F(GroundTest, AnAirborneStartHoldsNoBrakes) {
  Spitfire s(1300);
  s.Step();
  EXPECT_EQ(s.model().LeftBrake, 0);
  EXPECT_EQ(s.model().RightBrake, 0);
  for (ContactPoint* c : s.Contacts()) EXPECT_EQ(c->loaded, 0);
}

TEST_F(GroundTest, TheStartsBrakesHoldUntilThePlayerUsesOne) {
  Spitfire s(150);
  s.Step();
  // The keys, not held, read as brakes off: the start keeps them on.
  s.model().LeftBrake = s.model().RightBrake = 0;
  s.Step();
  EXPECT_EQ(s.model().LeftBrake, BRAKE);
  EXPECT_EQ(s.model().RightBrake, BRAKE);
  // Once a brake key has been held, the brakes are the keys'.
  Key_Tests.SetKeyState(KeyBit(RIGHTWHEELBRAKE), true, false);
  s.model().LeftBrake = 0;
  s.Step();
  Key_Tests.SetKeyState(KeyBit(RIGHTWHEELBRAKE), false, false);
  s.model().LeftBrake = s.model().RightBrake = 0;
  s.Step();
  EXPECT_EQ(s.model().LeftBrake, 0);
  EXPECT_EQ(s.model().RightBrake, 0);
  // A new start in the air forgets the hold.
  s.aircraft->World.Y = 5000;
  InitModel(s.model(), *s.aircraft, true);
  s.model().GroundBrakesHeld = 1;
  s.Step();
  EXPECT_EQ(s.model().GroundBrakesHeld, 0);
}

TEST_F(GroundTest, RollingWheelsSoundUntilTheyLeaveTheGround) {
  Spitfire s(150);
  s.Step(50);
  Log() = {};
  s.Roll(5.0f);
  s.Step();
  EXPECT_TRUE(Heard(29681));
  EXPECT_EQ(s.model().RollingSound, 1);
  // Lifted far above the ground: unloaded, the sound stops once.
  s.model().Pos.y = 5000.0;
  s.Step(2);
  for (ContactPoint* c : s.Contacts()) EXPECT_EQ(c->loaded, 0);
  EXPECT_EQ(Log().stopped, std::vector<SLong>{29681});
}

// The tail wheel steers with the rudder the way the rudder turns the aircraft in the air.
TEST_F(GroundTest, TheTailWheelSteersWithTheRudder) {
  auto yawRate = [](bool ground, SLong rudder) {
    Spitfire s(ground ? 150 : 300000);
    if (ground) {
      s.Step(50);
      s.Roll(4.0f);
    } else {
      s.Step();
      s.Roll(80.0f);
    }
    float yaw = 0.0f;
    for (int i = 0; i < 10; ++i) {
      s.model().Rudder = rudder;
      s.Step();
      yaw += s.model().RotVel.y;
    }
    return yaw;
  };
  const float air = yawRate(false, 32767);
  ASSERT_NE(air, 0.0f);
  for (SLong rudder : {32767, -32767}) {
    SCOPED_TRACE(rudder);
    const float sign = rudder > 0 ? 1.0f : -1.0f;
    EXPECT_GT(yawRate(true, rudder) * air * sign, 0.0f);
  }
}

// ---- Brakes ----

TEST_F(GroundTest, BrakedFrom20MetresASecondItStopsNoShorterThanItsGripAllows) {
  Spitfire s(150);
  s.Step(100);
  s.Roll(20.0f);
  Key_Tests.SetKeyState(KeyBit(LEFTWHEELBRAKE), true, false);
  Key_Tests.SetKeyState(KeyBit(RIGHTWHEELBRAKE), true, false);
  const DVec3 start = s.model().Pos;
  int steps = 0;
  for (; steps < 60 * STEPS_PER_SECOND && s.model().Speed > 0.1f; ++steps) {
    s.model().LeftBrake = s.model().RightBrake = BRAKE;
    s.Step();
  }
  const double dx = s.model().Pos.x - start.x, dz = s.model().Pos.z - start.z;
  const double metres = std::sqrt(dx * dx + dz * dz) / 100.0;
  const double shortest = 20.0 * 20.0 / (2.0 * 0.4 * G);
  EXPECT_LT(s.model().Speed, 0.1f) << "still rolling after a minute";
  EXPECT_GE(metres, shortest);
  // The brakes do stop it well within a minute's roll.
  EXPECT_LT(metres, 4.0 * shortest);
}

// The left brake acts on the wheel at negative x, which the test shape's launcher table (as
// the sample shapes) gives to the model file's "stbd" wheel: the aircraft turns to the side
// braked.
TEST_F(GroundTest, OneBrakeTurnsTheAircraftToItsSide) {
  for (bool left : {true, false}) {
    SCOPED_TRACE(left ? "left brake" : "right brake");
    Spitfire s(150);
    s.Step(100);
    const FMatrix3 before = s.model().Orient;
    float rx = before.m[0][0], rz = before.m[0][2];
    Normalise2(rx, rz);
    s.Roll(6.0f);
    Key_Tests.SetKeyState(KeyBit(left ? LEFTWHEELBRAKE : RIGHTWHEELBRAKE), true, false);
    for (int i = 0; i < 2 * STEPS_PER_SECOND; ++i) {
      s.model().LeftBrake = left ? BRAKE : SWord{0};
      s.model().RightBrake = left ? SWord{0} : BRAKE;
      s.Step();
    }
    Key_Tests.SetKeyState(KeyBit(left ? LEFTWHEELBRAKE : RIGHTWHEELBRAKE), false, false);
    // The nose's swing toward the right wing's old direction.
    const float toRight = s.model().Orient.m[2][0] * rx + s.model().Orient.m[2][2] * rz;
    if (left) {
      EXPECT_LT(toRight, -0.02f);
    } else {
      EXPECT_GT(toRight, 0.02f);
    }
  }
}

// ---- Damage and breakage ----

TEST_F(GroundTest, AWheelShotAwayCarriesNothingAndTheAircraftLeansOntoThatSide) {
  for (bool left : {true, false}) {
    SCOPED_TRACE(left ? "left wheel" : "right wheel");
    Spitfire s(150);
    s.SetDamage(left ? aircraft_anim::LEFTWHEEL : aircraft_anim::RIGHTWHEEL, 255);
    // Until it has leant 3 degrees (nothing holds a wing up: past that it falls onto it, which
    // the crash code takes over), the other wheel carries it and the lost one never does.
    float lean = 0.0f;
    for (int i = 0; i < 2 * STEPS_PER_SECOND && std::fabs(lean) < 3.0f; ++i) {
      s.Step();
      ASSERT_EQ(s.Wheel(left)->loaded, 0) << "step " << i;
      ASSERT_TRUE(std::isfinite(s.model().Pos.y));
      lean = s.LeftDownDegrees();
    }
    EXPECT_EQ(s.Wheel(!left)->loaded, 1);
    if (left) {
      EXPECT_GT(lean, 3.0f);
    } else {
      EXPECT_LT(lean, -3.0f);
    }
  }
}

// Damaged wheels sliding sideways on soft ground: with the option on they break; without it
// never.
TEST_F(GroundTest, SideLoadsBreakWheelsOnlyWithGroundCollisionsOn) {
  for (bool collisions : {true, false}) {
    SCOPED_TRACE(collisions ? "on" : "off");
    Log() = {};
    GroundCollisions() = collisions;
    Spitfire s(150, 450000);
    s.SetDamage(aircraft_anim::LEFTWHEEL, 200);
    s.SetDamage(aircraft_anim::RIGHTWHEEL, 200);
    s.Step(50);
    const FMatrix3& m = s.model().Orient;
    float rx = m.m[0][0], rz = m.m[0][2];
    Normalise2(rx, rz);
    s.model().Vel = {rx * 4.0f, 0.0f, rz * 4.0f};
    s.Step(50);
    int broken = 0;
    for (ContactPoint* c : s.Contacts()) {
      if (c->frictionState == 2.0f) {
        ++broken;
        EXPECT_EQ(c->brokenTimer, 1000.0f);
      }
    }
    if (collisions) {
      EXPECT_GT(broken, 0);
      EXPECT_TRUE(Heard(29549));
    } else {
      EXPECT_EQ(broken, 0);
      EXPECT_FALSE(Heard(29549));
    }
  }
}

// ---- Touch-down ----

struct TouchCase {
  float mph;
  bool sound;
};

TEST_F(GroundTest, TouchDownSoundsOnlyAbove30Mph) {
  TLX_Values.GEAR_IMPACT_THRESHOLD_1 = 0.02f;
  TLX_Values.GEAR_IMPACT_THRESHOLD_2 = 0.05f;
  for (const TouchCase& t : {TouchCase{25.0f, false}, TouchCase{40.0f, true}}) {
    SCOPED_TRACE(t.mph);
    Spitfire s(3000);
    s.Step();
    // Level, the wheels 1 cm above the ground, sinking at 3 m/s.
    MatrixIdentity(s.model().Orient);
    s.model().Pos.y = 201.0;
    s.model().Vel = {0.0f, -3.0f, t.mph * 0.44704f};
    s.model().RotVel = {};
    Log() = {};
    bool touched = false;
    for (int i = 0; i < 10 && !touched; ++i) {
      s.Step();
      touched = s.Wheel(true)->loaded != 0;
    }
    ASSERT_TRUE(touched);
    EXPECT_EQ(HeardTouchDown(), t.sound);
    if (t.sound) {
      EXPECT_TRUE(Heard(29680));
      EXPECT_FALSE(Heard(29679));
    }
  }
}

// ---- The step's limits, on a bare model ----

class BareModelTest : public GroundTest {
 protected:
  void SetUp() override {
    GroundTest::SetUp();
    if (ac.fly.pModel == nullptr) CreateModel(ac);
    ac.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
    Model& m = model();
    m.FirstCycle = 0;
    MatrixIdentity(m.Orient);
    m.Mass = 245800.0f;
    m.Inertia = {1.5e10f, 2.4e10f, 1.0e10f};
  }
  void TearDown() override {
    DeleteModel(ac);
    ac.Anim.Release();
    GroundTest::TearDown();
  }
  Model& model() { return *ac.fly.pModel; }
  ContactPoint* Leg(const FVec3& attach, const FVec3& ground, SLong kind = ContactPoint::TAIL) {
    ContactPoint* c = AddContactPoint(model(), kind);
    c->SetGeometry(attach, ground);
    c->SetSuspension(33333.0f, 333330.0f);
    c->SetFriction(0.05f, 0.4f, 2500.0f);
    return c;
  }
  void Place(double x, double y) {
    model().Pos = {x, y, 0.0};
    ac.World = {static_cast<SLong>(x), static_cast<SLong>(y), 0};
  }
  AirStruc ac;
};

TEST_F(BareModelTest, MoreThan1200cmAboveTheGroundNoContactIsLoaded) {
  // A leg 2000 cm long would reach the ground from 1300 cm: the height rule unloads it first.
  ContactPoint* c = Leg({0, 0, 0}, {0, -2000, 0});
  for (double height : {1300.0, 1201.0}) {
    Place(0, height);
    FVec3 force, moment;
    WheelStep(model(), ac, force, moment);
    EXPECT_EQ(c->loaded, 0) << height;
    EXPECT_EQ(model().GearTouched, 0);
  }
  Place(0, 1100);
  FVec3 force, moment;
  WheelStep(model(), ac, force, moment);
  EXPECT_EQ(c->loaded, 1);
}

TEST_F(BareModelTest, ALegWhoseEndsCoincideHasNoContact) {
  ContactPoint* c = Leg({0, -100, 0}, {0, -100, 0});
  EXPECT_EQ(c->strutLength, 0.0f);
  Place(0, 50);  // the point 50 cm under the ground
  model().GearTouched = 1;
  FVec3 force, moment;
  WheelStep(model(), ac, force, moment);
  EXPECT_EQ(c->loaded, 0);
  EXPECT_EQ(c->compression, 0.0f);
  FVec3 sum, turn;
  AddGroundContactForces(model(), sum, turn);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sum[i], 0.0f);
    EXPECT_EQ(turn[i], 0.0f);
  }
  GroundClampContacts(model(), ac);
  EXPECT_EQ(model().Pos.y, 50.0);
}

TEST_F(BareModelTest, AGroundStartOnANoseWheelStandsUpright) {
  // Main wheels under the reference point, the nose wheel 300 cm ahead on a shorter leg: its
  // rest point lies 30 cm higher, so the nose sits a little down, never on its back.
  Leg({-100, -50, 0}, {-100, -200, 0}, ContactPoint::LEFT);
  Leg({100, -50, 0}, {100, -200, 0}, ContactPoint::RIGHT);
  Leg({0, -40, 300}, {0, -160, 300}, ContactPoint::NOSE);
  Place(0, 150);
  model().FirstCycle = 1;
  FVec3 force, moment;
  WheelStep(model(), ac, force, moment);
  const double pitch = std::atan2(-30.0, 300.0);
  EXPECT_NEAR(std::asin(model().Orient.m[2][1]), pitch, 1e-3);
  EXPECT_GT(model().Orient.m[1][1], 0.99f) << "upright";
  EXPECT_GT(model().Orient.m[2][2], 0.99f) << "facing its heading";
  // The rest points level, 3 cm above the ground.
  const double rest = 150.0 * std::cos(pitch);
  EXPECT_NEAR(model().Pos.y, rest + 3.0, 0.05);
}

TEST_F(BareModelTest, AContactsForceActsAtItsLegsTop) {
  ContactPoint* c = Leg({100, -50, 200}, {100, -200, 200});
  Place(0, 150);  // a third of the leg under the ground, as it was the step before
  c->prevCompression = 1.0f / 3.0f;
  c->loaded = 1;
  FVec3 force, moment;
  WheelStep(model(), ac, force, moment);
  ASSERT_EQ(c->loaded, 1);
  EXPECT_NEAR(c->compression, 1.0f / 3.0f, 1e-4f);
  // At rest the spring alone: compression x stiffness, straight up.
  EXPECT_NEAR(c->force.y, 33333.0f / 3.0f, 1.0f);
  FVec3 sum, turn;
  AddGroundContactForces(model(), sum, turn);
  EXPECT_FLOAT_EQ(sum.y, c->force.y);
  FVec3 arm;
  Vec3Cross(c->force, c->attach, arm);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(turn[i], arm[i]);
}

TEST_F(BareModelTest, TheClampLiftsALegTopOutOfTheGround) {
  ContactPoint* c = Leg({0, -50, 0}, {0, -200, 0});
  Place(0, 30);  // the leg's top 20 cm under the ground
  FVec3 force, moment;
  WheelStep(model(), ac, force, moment);
  ASSERT_EQ(c->loaded, 1);
  model().GearTouched = 1;
  GroundClampContacts(model(), ac);
  EXPECT_NEAR(model().Pos.y, 50.0, 1e-3);
}

// ---- The ground check ----

struct CheckCase {
  const char* name;
  double x;
  double height;  // of the reference point; the wheel 150 cm below, the leg's top 50
  SLong crash;    // reported, 0 none
};

TEST_F(BareModelTest, TheGroundCheckReportsCrashesOnceAndTouchDownsOfThePlayer) {
  const CheckCase cases[] = {
      {"above the ground", 0, 400, 0},
      {"wheel on a field", 0, 100, 0},
      {"airframe in a field", 0, 20, 22},
      {"wheel in the water", 250000, 100, 29},
      {"wheel on raised ground", 150000, 100, 0},
  };
  Leg({0, -50, 0}, {0, -150, 0});
  for (const CheckCase& k : cases) {
    SCOPED_TRACE(k.name);
    Log() = {};
    model().GroundCrashKind = 0;
    model().GearTouched = 1;
    model().Speed = 30.0f;
    Place(k.x, k.height);
    GroundProximityCheck(model(), ac);
    GroundProximityCheck(model(), ac);
    if (k.crash == 0) {
      EXPECT_TRUE(Log().crashes.empty());
    } else {
      ASSERT_EQ(Log().crashes.size(), 1u);
      EXPECT_EQ(Log().crashes[0], k.crash);
    }
    if (k.height > 150) {
      EXPECT_TRUE(Log().touchDowns.empty());
    } else {
      ASSERT_EQ(Log().touchDowns.size(), 2u);
      EXPECT_EQ(Log().touchDowns[0], 3000);
    }
  }
}

TEST_F(BareModelTest, AFastWheelOnRaisedGroundCrashesWithGroundCollisionsOn) {
  struct Case {
    bool collisions;
    float speed;
    bool crash;
  };
  ContactPoint* c = Leg({0, -50, 0}, {0, -200, 0});
  for (const Case& k :
       {Case{true, 60.0f, true}, Case{false, 60.0f, false}, Case{true, 40.0f, false}}) {
    SCOPED_TRACE(k.speed);
    Log() = {};
    model().GroundCrashKind = 0;
    GroundCollisions() = k.collisions;
    Place(150000, 150);
    model().Vel = {0.0f, 0.0f, k.speed};
    model().Speed = k.speed;
    c->loaded = 0;
    FVec3 force, moment;
    WheelStep(model(), ac, force, moment);
    EXPECT_EQ(!Log().crashes.empty(), k.crash);
    if (k.crash) {
      EXPECT_EQ(Log().crashes[0], 22);
    }
  }
}

TEST_F(BareModelTest, WaterAndNoContactGroundCarryNoWheel) {
  ContactPoint* c = Leg({0, -50, 0}, {0, -200, 0});
  for (double x : {250000.0, 350000.0}) {
    Place(x, 150);
    FVec3 force, moment;
    WheelStep(model(), ac, force, moment);
    EXPECT_EQ(c->loaded, 0) << x;
  }
}

}  // namespace
