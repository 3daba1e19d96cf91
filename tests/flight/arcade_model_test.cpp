// The novice flight model: a Bf109 (its wing and engine as the model file gives them) flown by
// the player's step with the "Flight Model" option on "Novice". Empty tanks make it a glider
// whose engine winds down; the lift coefficient never leaves the wing's band at +-15 degrees;
// on the ground the nose stops at the resting pitch; a damaged wing rolls the aircraft; a model
// without wing or engine steps without harm; and two runs give the same bits.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/tlx_values.h"
#include "engine_models.h"
#include "flight/arcade_model.h"
#include "flight/curve.h"
#include "flight/device_aero.h"
#include "flight/flight_model.h"
#include "flight/ground_contact.h"
#include "flight/main_plane.h"
#include "flight/fm_maths.h"
#include "flight/model_integration.h"
#include "flight/model_parts.h"
#include "support/temp_folder.h"
#include "wing_test_support.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/builtin_types.h"
#include "world/campaign_hooks.h"
#include "world/item.h"
#include "world/landscape_hooks.h"
#include "world/plane_type_flags.h"
#include "world/sim_hooks.h"

namespace {

using wingtest::DEG;

constexpr float UNITS_PER_DEGREE = 65536.0f / 360.0f;

// What the fakes saw and answer.
struct Ground {
  SLong height = 0;
  SLong surface = 0;
  bool collisions = false;
  std::vector<SLong> crashes;
};
Ground ground;

void InstallGroundFakes() {
  ground = Ground{};
  LandscapeHooks landscape;
  landscape.groundLevelWithSurface = [](const Coords3D&, SLong& surface) {
    surface = ground.surface;
    return ground.height;
  };
  SetLandscapeHooks(landscape);
  CampaignHooks campaign;
  // "Ground Collisions" is the game settings' option bit 6.
  campaign.optionBit = [](int bit) { return bit == 6 && ground.collisions; };
  SetCampaignHooks(campaign);
  SimHooks sim;
  sim.crashAircraft = [](AirStruc&, SLong kind) { ground.crashes.push_back(kind); };
  SetSimHooks(sim);
}

struct Parts {
  bool wing = true;
  bool engine = true;
  bool liftCurve = true;  // without one the wing's band is empty: CLmax = CLmin = 0
};

// A Bf109 of the player in the novice model: the built-in type's weights and roll rate, its
// tanks full, its wing and engine built by hand after InitModel (the type has no generator).
class Novice {
 public:
  Novice(float speed, SLong height, Parts parts = {}) : flying(speed) {
    engine_models::TakeBf109Weights(flying);
    flying.type->PFields().MaxRollRate = world::DegreesPerSecond(85);
    ac().Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
    ac().World = {1000000, height, 1000000};
    ac().vel_ = static_cast<SLong>(speed * 10000.0f);
    InitModel(model(), ac(), true);
    if (parts.wing) {
      wing = wingtest::MakeBf109Wing(model(), wingtest::MakeBf109Curves());
      if (!parts.liftCurve) wing->clCurve = nullptr;
    }
    if (parts.engine) {
      engine = engine_models::BuildBf109Engine(model());
      engine->omega = 0.75f * 2100.0f * arcade::RPM_TO_RAD_PER_CS;
    }
    SetBaseInertia(model(), ac(), 13537.0f, 19675.0f, 7716.0f);
    ac().fly.thrustpercent = 100;
  }
  ~Novice() { ac().Anim.Release(); }
  Novice(const Novice&) = delete;
  Novice& operator=(const Novice&) = delete;

  AirStruc& ac() { return *flying.aircraft; }
  Model& model() { return *flying.model; }
  void Step() { SubBase(model(), ac()); }
  void Damage(int byte, UByte value) { aircraft_anim::SetByte(ac(), byte, value); }
  float PitchUnits() { return std::asin(model().Orient.m[2][1]) * arcade::UNITS_PER_RADIAN; }
  // The two main wheels 150 cm below the reference point on their legs, extended.
  void AddMainGear() {
    for (SLong key : {device_keys::GEARUPDOWN, device_keys::NONE}) {
      AeroDeviceParams leg;
      leg.type = AeroDevice::LEG;
      leg.extendKey = leg.retractKey = key;
      legs.push_back(NewAeroDevice(ac(), model(), leg));
      ContactPoint* wheel = AddContactPoint(model(), ContactPoint::LEFT);
      const float x = key == device_keys::NONE ? 100.0f : -100.0f;
      wheel->SetGeometry({x, -50, 40}, {x, -150, 40});
    }
    SetGear(model(), ac(), true);
  }

  engine_models::FlyingAircraft flying;
  MainPlane* wing = nullptr;
  Engine* engine = nullptr;
  std::vector<AeroDevice*> legs;
};

// Run in a folder of its own: the debug channel and the debug phrases write files.
class ArcadeModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_models::InstallModelHooks();
    curves::ResetForTests();
    engine_models::CreateEngineCurves();
    InstallGroundFakes();
    tlx_values::ResetForTests();
    before_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override {
    std::filesystem::current_path(before_);
    tlx_values::ResetForTests();
  }
  testsupport::TempFolder dir_{"zv_arcade"};
  std::filesystem::path before_;
};

bool Finite(const Model& m) {
  bool ok = std::isfinite(m.Pos.x) && std::isfinite(m.Pos.y) && std::isfinite(m.Pos.z) &&
            std::isfinite(m.Speed);
  for (int i = 0; i < 3; ++i) {
    ok = ok && std::isfinite(m.Vel[i]) && std::isfinite(m.RotVel[i]) && std::isfinite(m.Acc[i]);
    for (int j = 0; j < 3; ++j) ok = ok && std::isfinite(m.Orient.m[i][j]);
  }
  return ok;
}

TEST_F(ArcadeModelTest, EmptyTanksGlideAndTheEngineRunsDownWithA50CsTimeConstant) {
  Novice plane(100.0f, 300000);
  for (SLong& f : plane.ac().fly.fuel_content) f = 0;
  for (SWord stick : {SWord{0}, SWord{50}, SWord{100}}) {
    plane.ac().fly.thrustpercent = stick;
    EXPECT_EQ(arcade::Throttle(plane.ac()), 0.0f) << "throttle " << stick;
  }
  plane.ac().fly.thrustpercent = 100;
  const float start = plane.engine->omega;
  const double height = plane.ac().World.Y;
  // 13 steps of 4 cs.
  for (int i = 0; i < 13; ++i) plane.Step();
  const float elapsed = 13.0f * static_cast<float>(FrameTime());
  EXPECT_NEAR(plane.engine->omega / start, std::exp(-elapsed / 50.0f), 0.05f * std::exp(-1.0f));
  EXPECT_EQ(plane.engine->running, 0.0f);
  EXPECT_LE(plane.model().NoviceThrust, 0.0f) << "a windmilling propeller only drags";
  // A glide: it slows to the wing's best lift, then comes down; a minute later it is lower,
  // still flying, and the engine has all but stopped.
  for (int i = 0; i < 1500; ++i) plane.Step();
  EXPECT_LT(plane.ac().World.Y, height - 1000);
  EXPECT_GT(plane.model().Speed, 30.0f);
  EXPECT_LT(plane.engine->omega, start * 0.01f);
  EXPECT_TRUE(Finite(plane.model()));
}

TEST_F(ArcadeModelTest, WithFuelTheThrottleDrivesTheEngineAndGivesThrust) {
  Novice plane(100.0f, 300000);
  plane.ac().fly.thrustpercent = 100;
  for (int i = 0; i < 100; ++i) plane.Step();
  // Full throttle: 1.15 times the rated speed after many time constants.
  EXPECT_NEAR(plane.engine->Rpm(), 1.15f * 2100.0f, 0.01f * 2100.0f);
  EXPECT_EQ(plane.engine->running, 1.0f);
  EXPECT_GT(plane.model().NoviceThrust, 1000.0f);
  // Closed throttle standing on the ground with fuel: the engine idles at its minimum speed.
  Novice parked(0.0f, 150);
  parked.AddMainGear();
  parked.ac().fly.thrustpercent = 0;
  for (int i = 0; i < 300; ++i) parked.Step();
  EXPECT_EQ(parked.engine->running, 0.0f);
  EXPECT_NEAR(parked.engine->Rpm(), 400.0f, 4.0f);
}

TEST_F(ArcadeModelTest, TheLiftCoefficientBandEndsAtPlusAndMinus15Degrees) {
  struct Case {
    float aoa, expected;
  } cases[] = {
      {arcade::AOA_LIMIT, 1.2f}, {-arcade::AOA_LIMIT, -0.4f}, {0.0f, 0.4f},
      {4000.0f, 1.2f},           {-9000.0f, -0.4f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(arcade::LiftCoefficient(-0.4f, 1.2f, c.aoa), c.expected) << c.aoa;
  }
  // The matching angle inverts the band; an empty band gives 0 rather than a division by 0.
  EXPECT_NEAR(arcade::MatchingAngle(-0.4f, 1.2f, 1.2f), arcade::AOA_LIMIT, 0.01f);
  EXPECT_NEAR(arcade::MatchingAngle(-0.4f, 1.2f, 0.4f), 0.0f, 0.01f);
  EXPECT_EQ(arcade::MatchingAngle(0.7f, 0.7f, 0.7f), 0.0f);
  // No dynamic pressure: the most the wing gives, no division; pushing moves toward CLmin.
  EXPECT_EQ(arcade::ChosenCoefficient(-0.4f, 1.2f, 30000.0f, 0.0f, 0), 1.2f);
  EXPECT_FLOAT_EQ(arcade::ChosenCoefficient(-0.4f, 1.2f, 30000.0f, 60000.0f, 0), 0.5f);
  EXPECT_FLOAT_EQ(arcade::ChosenCoefficient(-0.4f, 1.2f, 30000.0f, 60000.0f, -32767), 1.2f);
  EXPECT_FLOAT_EQ(arcade::ChosenCoefficient(-0.4f, 1.2f, 30000.0f, 60000.0f, 32767), -0.4f);
}

TEST_F(ArcadeModelTest, FullUpElevatorReachesButNeverExceedsTheLiftAt15Degrees) {
  Novice plane(100.0f, 300000);
  const float clAt15 = plane.wing->clCurve->Evaluate(15.0f * DEG);
  plane.model().Elevator = -32767;  // the stick pulled fully back
  float highest = -1.0f;
  for (int i = 0; i < 500; ++i) {
    plane.Step();
    const Model& m = plane.model();
    ASSERT_NEAR(m.NoviceClMax, clAt15, 0.001f) << "no flaps: the band is the wing's";
    ASSERT_LE(m.NoviceCl, m.NoviceClMax) << "step " << i;
    ASSERT_LE(m.NoviceAoa, arcade::AOA_LIMIT) << "step " << i;
    highest = std::max(highest, m.NoviceCl);
  }
  EXPECT_FLOAT_EQ(highest, plane.model().NoviceClMax) << "pulled to 15 degrees";
  // Beyond the stall onset (10 degrees) the wing buffets, fully at 17.5 degrees.
  EXPECT_NEAR(plane.model().BuffetLevel, (15.0f - 10.0f) * 4.0f / 7.5f, 0.05f);
  EXPECT_TRUE(Finite(plane.model()));
}

TEST_F(ArcadeModelTest, OnTheGroundWithFullElevatorTheNoseStopsAtTheRestingPitch) {
  Novice plane(15.0f, 150);
  plane.AddMainGear();
  const SWord resting = static_cast<SWord>(11.0f * UNITS_PER_DEGREE);
  plane.model().RestingPitch = static_cast<UWord>(resting);
  plane.ac().fly.thrustpercent = 0;
  plane.model().Elevator = -32767;
  float highest = -1e9f;
  for (int i = 0; i < 100; ++i) {
    plane.Step();
    highest = std::max(highest, plane.PitchUnits());
    ASSERT_EQ(plane.model().GearTouched, 1) << "step " << i;
  }
  EXPECT_NEAR(plane.PitchUnits(), resting, 3.0f);
  EXPECT_LE(highest, resting + 3.0f) << "never past it";
  EXPECT_EQ(plane.model().NoviceLeftWheelDown, 1);
  EXPECT_EQ(plane.model().NoviceRightWheelDown, 1);
  // The reference point rides on the lower wheel.
  EXPECT_NEAR(plane.model().Pos.y, plane.model().NoviceWheelHeight, 0.01);
  EXPECT_GT(plane.model().NoviceWheelHeight, 130.0f);
  EXPECT_TRUE(Finite(plane.model()));
}

TEST_F(ArcadeModelTest, OnTheGroundTheWingsLevelBy0001PerStepToWithin183Units) {
  for (float degrees : {10.0f, -10.0f}) {
    Novice plane(0.0f, 150);
    plane.AddMainGear();
    plane.ac().fly.thrustpercent = 0;
    plane.ac().roll =
        static_cast<Angles>(static_cast<UWord>(static_cast<SWord>(degrees * UNITS_PER_DEGREE)));
    ResyncFromItem(plane.model(), plane.ac());
    auto bank = [&plane] {
      const FMatrix3& m = plane.model().Orient;
      return std::atan2(-m.m[0][1], m.m[1][1]);
    };
    const float start = bank();
    ASSERT_NEAR(std::fabs(start), 10.0f * DEG, 1e-3f) << degrees;
    plane.Step();
    ASSERT_EQ(plane.model().GearTouched, 1);
    EXPECT_NEAR(std::fabs(start) - std::fabs(bank()), 0.001f, 2e-4f) << "toward level";
    for (int i = 0; i < 400; ++i) plane.Step();
    const float band = 183.0f / arcade::UNITS_PER_RADIAN;
    EXPECT_LE(std::fabs(bank()), band + 0.0011f) << degrees;
    EXPECT_GT(std::fabs(bank()), band - 0.0011f) << "left alone within the band";
    EXPECT_TRUE(Finite(plane.model()));
  }
}

TEST_F(ArcadeModelTest, PushedNoseDownOnTheGroundTheWingTakesANegativeAngle) {
  // Full forward stick at 30 m/s: the nose drops below the horizon; the wing's angle follows
  // it below zero and the aircraft stays on its wheels.
  Novice plane(30.0f, 150);
  plane.AddMainGear();
  plane.ac().fly.thrustpercent = 0;
  plane.model().Elevator = 32767;
  bool below = false;
  for (int i = 0; i < 60; ++i) {
    const float pitch = plane.PitchUnits();
    plane.Step();
    const Model& m = plane.model();
    ASSERT_EQ(m.GearTouched, 1) << "step " << i;
    // The step's angle is the pitch it started from.
    EXPECT_NEAR(m.NoviceAoa, pitch, 2.0f) << "step " << i;
    if (pitch < -10.0f) {
      below = true;
      EXPECT_LE(m.NoviceCl, m.NoviceClMin + (m.NoviceClMax - m.NoviceClMin) / 2.0f);
      EXPECT_LT(m.NoviceLift, m.Mass * 0.098065f) << "no lift-off";
    }
  }
  EXPECT_TRUE(below);
  EXPECT_TRUE(Finite(plane.model()));
}

TEST_F(ArcadeModelTest, TheWheelTestTouchesOnlyWithTheGearDownAndNotOnWater) {
  struct Case {
    const char* name;
    bool gearDown;
    SLong surface;
    bool touches;
  } cases[] = {
      {"gear down", true, 0, true},
      {"gear up", false, 0, false},
      {"water", true, 20, false},
      {"water 21", true, 21, false},
  };
  for (const Case& c : cases) {
    ground.surface = c.surface;
    Novice plane(0.0f, 150);
    plane.AddMainGear();
    if (!c.gearDown) SetGear(plane.model(), plane.ac(), false);
    plane.Step();
    EXPECT_EQ(plane.model().GearTouched != 0, c.touches) << c.name;
  }
}

TEST_F(ArcadeModelTest, RaisedGroundCrashesATouchingAircraftWithGroundCollisionsOn) {
  struct Case {
    SLong surface;
    bool collisions;
    bool crashes;
  } cases[] = {{15, true, true}, {23, true, true},   {25, true, true},
               {26, true, true}, {15, false, false}, {0, true, false}};
  for (const Case& c : cases) {
    ground.surface = c.surface;
    ground.collisions = c.collisions;
    ground.crashes.clear();
    Novice plane(0.0f, 150);
    plane.AddMainGear();
    // Standing on it for several steps crashes it once.
    for (int i = 0; i < 5; ++i) plane.Step();
    if (c.crashes) {
      ASSERT_EQ(ground.crashes.size(), 1u) << c.surface;
      EXPECT_EQ(ground.crashes[0], 22);
    } else {
      EXPECT_TRUE(ground.crashes.empty()) << c.surface << " " << c.collisions;
    }
  }
}

TEST_F(ArcadeModelTest, EachHeldWheelBrakeSlowsTheAircraftAndTurnsItToItsSide) {
  struct Case {
    SWord left, right;
    int turn;  // -1 left, 0 none, 1 right
  } cases[] = {{0, 0, 0}, {1, 0, -1}, {0, 1, 1}, {1, 1, 0}};
  float free = 0.0f;
  for (const Case& c : cases) {
    Novice plane(20.0f, 150);
    plane.AddMainGear();
    plane.model().RestingPitch = 0;
    plane.ac().fly.thrustpercent = 0;
    plane.Step();
    const float speed = plane.model().Speed;
    const float heading = plane.model().Heading;
    plane.model().LeftBrake = c.left;
    plane.model().RightBrake = c.right;
    for (int i = 0; i < 10; ++i) plane.Step();
    const float lost = speed - plane.model().Speed;
    const float turned = static_cast<float>(WrapPi(plane.model().Heading - heading));
    if (c.turn == 0) {
      EXPECT_NEAR(turned, 0.0f, 1e-4f) << c.left << c.right;
    } else {
      EXPECT_GT(turned * static_cast<float>(c.turn), 0.01f) << c.left << c.right;
    }
    if (c.left + c.right == 0) {
      free = lost;
    } else {
      // 0.02 m/s per cs per brake over 40 cs, beyond the free roll.
      EXPECT_NEAR(lost - free, 0.8f * static_cast<float>(c.left + c.right), 0.05f);
    }
  }
}

TEST_F(ArcadeModelTest, ADamagedWingRollsTowardItsSideWithTheStickCentred) {
  struct Case {
    std::vector<int> bytes;
    int direction;  // -1 left, 0 none, 1 right
  } cases[] = {
      {{aircraft_anim::LEFTWINGOUT}, -1},
      {{aircraft_anim::RIGHTWINGOUT}, 1},
      // Both tips gone: their pulls cancel, and the ailerons keep 2/512 of their effect.
      {{aircraft_anim::LEFTWINGOUT, aircraft_anim::RIGHTWINGOUT}, 0},
      {{}, 0},
  };
  for (const Case& c : cases) {
    Novice plane(100.0f, 300000);
    for (int byte : c.bytes) plane.Damage(byte, 255);
    plane.model().Aileron = 0;
    for (int i = 0; i < 25; ++i) plane.Step();
    const float roll = static_cast<float>(WrapPi(plane.model().Roll));
    if (c.direction == 0) {
      EXPECT_EQ(plane.model().RotVel.z, 0.0f) << c.bytes.size();
      EXPECT_NEAR(roll, 0.0f, 1e-3f);
    } else {
      // 2 x 255 x 32 of a full 32768 at 85 degrees a second, for one second.
      const float expected = 2.0f * 255.0f * 32.0f / 32768.0f * 85.0f * DEG;
      EXPECT_NEAR(roll, static_cast<float>(c.direction) * expected, 0.1f * expected) << c.bytes[0];
    }
  }
  // With the left tip gone the stick still rolls, at (1 - 255/512) of its effect.
  Novice plane(100.0f, 300000);
  plane.Damage(aircraft_anim::LEFTWINGOUT, 255);
  plane.model().Aileron = 32767;
  plane.Step();
  const float rate = (32767.0f * (1.0f - 255.0f / 512.0f) - 2.0f * 255.0f * 32.0f) / 32768.0f *
                     85.0f * DEG * 0.01f;
  EXPECT_NEAR(plane.model().RotVel.z, rate, 1e-3f * std::fabs(rate) + 1e-7f);
}

TEST_F(ArcadeModelTest, AModelWithoutWingOrEngineOrSpeedStepsWithoutHarm) {
  struct Case {
    const char* name;
    Parts parts;
    float speed;
    SLong frameTime;
  } cases[] = {
      {"no wing", {false, true}, 100.0f, 4},
      {"no engine", {true, false}, 100.0f, 4},
      {"no parts", {false, false}, 100.0f, 4},
      {"no speed in the air", {true, true}, 0.0f, 4},
      {"a stopped clock", {true, true}, 100.0f, 0},
      {"an empty lift band", {true, true, false}, 100.0f, 4},
  };
  for (const Case& c : cases) {
    SetFrameTime(c.frameTime);
    Novice plane(c.speed, 300000, c.parts);
    for (int i = 0; i < 250; ++i) plane.Step();
    EXPECT_TRUE(Finite(plane.model())) << c.name;
    if (!c.parts.liftCurve) {
      EXPECT_EQ(plane.model().NoviceAoa, 0.0f) << c.name << ": the band's middle";
    }
    if (!c.parts.wing) {
      EXPECT_EQ(plane.model().NoviceLift, 0.0f) << c.name;
    }
    if (!c.parts.engine) {
      EXPECT_EQ(plane.model().NoviceThrust, 0.0f) << c.name;
    }
    if (c.frameTime != 0) {
      EXPECT_LT(plane.model().Pos.y, 300000.0) << c.name << ": it falls";
    }
  }
  SetFrameTime(4);
}

TEST_F(ArcadeModelTest, DebugChannel28WritesThreeLinesAStepNamingTheType) {
  Novice plane(100.0f, 300000);
  plane.flying.type->SetQavetFlag(QAVET_PrintPlaneType, PT_Bf109E4);
  plane.Step();
  EXPECT_FALSE(dir_.Exists("test7.txt")) << "the channel is off";
  TLX_Values.Maneuvre_Testing1 = 28;
  plane.model().Elevator = -1200;
  plane.Step();
  plane.Step();
  const std::string text = dir_.Read("test7.txt");
  EXPECT_NE(text.find("ArcadeBase ME109  Elevator= -1200 Aileron= 0 Rudder= 0 Vel= "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("ArcadeBase ME109  RollRate= 0.0000 PitchRate= "), std::string::npos);
  EXPECT_NE(text.find("GearTouched= 0 lwheeldown= 0 rwheeldown= 0\n"), std::string::npos);
  size_t lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  EXPECT_EQ(lines, 6u) << "three lines a step";
}

struct Flown {
  DVec3 pos;
  FMatrix3 orient;
  FVec3 vel, rotVel;
  float speed = 0.0f, omega = 0.0f;
};

Flown Fly() {
  curves::ResetForTests();
  engine_models::CreateEngineCurves();
  Novice plane(90.0f, 200000);
  Flown r;
  for (int i = 0; i < 750; ++i) {
    plane.model().Elevator = static_cast<SLong>(std::sin(i * 0.02) * 20000.0);
    plane.model().Aileron = static_cast<SLong>(std::cos(i * 0.013) * 15000.0);
    plane.model().Rudder = (i / 100) % 2 == 0 ? 4000 : -4000;
    plane.ac().fly.thrustpercent = static_cast<SWord>(60 + (i / 50) % 5 * 10);
    plane.Step();
  }
  r.pos = plane.model().Pos;
  r.orient = plane.model().Orient;
  r.vel = plane.model().Vel;
  r.rotVel = plane.model().RotVel;
  r.speed = plane.model().Speed;
  r.omega = plane.engine->omega;
  return r;
}

TEST_F(ArcadeModelTest, TwoRunsAreBitIdentical) {
  const Flown a = Fly();
  const Flown b = Fly();
  EXPECT_EQ(std::memcmp(&a.pos, &b.pos, sizeof(DVec3)), 0);
  EXPECT_EQ(std::memcmp(&a.orient, &b.orient, sizeof(FMatrix3)), 0);
  EXPECT_EQ(std::memcmp(&a.vel, &b.vel, sizeof(FVec3)), 0);
  EXPECT_EQ(std::memcmp(&a.rotVel, &b.rotVel, sizeof(FVec3)), 0);
  EXPECT_EQ(std::memcmp(&a.speed, &b.speed, sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(&a.omega, &b.omega, sizeof(float)), 0);
  EXPECT_NE(a.pos.x, 1000000.0) << "it flew";
}

}  // namespace
