// The model record's life with its aircraft, and the model's step: resynchronisation,
// cadences, trim, stress, the closed forms of free fall, constant force and constant turn,
// and two runs giving the same bits.

#include "flight/flight_model.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "core/math_lib.h"
#include "flight/engine_part.h"
#include "flight/fm_maths.h"
#include "flight/model_integration.h"
#include "flight/weather.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_hooks.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/sim_hooks.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "core/tlx_values.h"
#include "world/world_hooks.h"
#include "support/reset_environment.h"
#include "flight_options_stand_in.h"

namespace {

using flighttest::g_options;
std::vector<std::array<SLong, 2>> g_sounds;

class FlightModelTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallFakes(); }
  // The flight model as start-up installs it, and fakes of the campaign's options and the
  // sounds, with no option on and no sound played.
  static void InstallFakes() {
    g_sounds.clear();
    FlightHooks hooks;
    hooks.createModel = CreateModel;
    hooks.deleteModel = DeleteModel;
    SetFlightHooks(hooks);
    CampaignHooks campaign = flighttest::FlightOptionHooks();
    campaign.setFlightOption = [](int bit, bool on) {
      if (bit >= 0 && bit < 10) g_options[bit] = on;
    };
    SetCampaignHooks(campaign);
    SoundHooks sound;
    sound.playSound = [](AirStruc*, SLong id, SLong volume) { g_sounds.push_back({id, volume}); };
    SetSoundHooks(sound);
  }
  // Back to the start in the middle of a test: what the folder's environment resets, then the
  // fakes again.
  static void ResetAll() {
    testsupport::ResetLinkedState();
    InstallFakes();
  }
  // An aircraft in the air, handed to its model.
  static void Place(AirStruc& ac, SLong y, SLong vel, bool controlled = false) {
    ac.World = {1000000, y, 2000000};
    ac.vel_ = vel;
    InitModel(*ac.fly.pModel, ac, controlled);
  }
};

TEST_F(FlightModelTest, ANewAircraftGetsItsModelAndThePointersIntoIt) {
  AirStruc ac;
  ASSERT_NE(ac.fly.pModel, nullptr);
  EXPECT_EQ(ac.fly.pControlLaws, &ac.fly.pModel->controlLaws);
  EXPECT_EQ(ac.fly.pInst, &ac.fly.pModel->Inst);
  EXPECT_EQ(ac.fly.pModel->ModelSerial, 0u);
  EXPECT_EQ(NextModelSerial(), 1u);
  EXPECT_EQ(FirstModel(), ac.fly.pModel);
  EXPECT_EQ(ac.World.X, 0);
}

TEST_F(FlightModelTest, ModelsGetRisingSerialsTheOwnersUIDAndLeaveTheListWhenFreed) {
  AirStruc first;
  AirStruc second;
  EXPECT_EQ(second.fly.pModel->ModelSerial, first.fly.pModel->ModelSerial + 1);
  EXPECT_EQ(first.fly.pModel->listNext, second.fly.pModel);
  second.uniqueID.count = 0x1305;
  second.World = {5, 6, 7};
  DeleteModel(second);
  EXPECT_EQ(second.fly.pModel, nullptr);
  EXPECT_EQ(first.fly.pModel->listNext, nullptr);
  ASSERT_TRUE(CreateModel(second));
  EXPECT_EQ(second.fly.pModel->StepCount, 0x1305);
  EXPECT_EQ(second.fly.pModel->ModelSerial, 2u);
  EXPECT_EQ(second.World.Y, 0);
  DeleteModel(first);
  EXPECT_EQ(FirstModel(), second.fly.pModel);
  DeleteModel(second);
  DeleteModel(second);  // harmless: the aircraft's destructor runs after an explicit delete
  EXPECT_EQ(FirstModel(), nullptr);
}

TEST_F(FlightModelTest, APartlessModelFallsAsTheClosedFormSays) {
  AirStruc ac;
  Place(ac, 2000000, 0);
  Model& m = *ac.fly.pModel;
  const double y0 = m.Pos.y;
  const double g = 0.098065, dt = 4;
  for (int tick = 1; tick <= 1000; ++tick) {
    ACMBase(m, ac);
    const double t = tick * dt;
    ASSERT_NEAR(m.Vel.y, -g * t, 1e-4 * g * t) << tick;
    // Velocity first, then position: the position leads half g t^2 by g dt t / 2.
    const double drop = 0.5 * g * t * t + g * dt * t / 2;
    ASSERT_NEAR(y0 - m.Pos.y, drop, 1e-4 * drop + 0.01) << tick;
    ASSERT_NEAR(ac.World.Y, m.Pos.y, 0.5 + 1e-9) << tick;
  }
  EXPECT_EQ(m.Vel.x, 0.0f);
  EXPECT_EQ(m.Vel.z, 0.0f);
  EXPECT_NEAR(ac.vel_, 392.26 * 10000, 50);
}

TEST_F(FlightModelTest, ConstantForceAndMomentIntegrateToTheirClosedForms) {
  Model m;
  MatrixIdentity(m.Orient);
  m.Mass = 1000.0f;
  m.Force = {200.0f, 98.065f, -50.0f};  // y cancels gravity exactly
  m.Inertia = {4000.0f, 1.0f, 1.0f};
  m.Moment = {2.0f, 0.0f, 0.0f};
  Accelerations(m);
  AngularAccelerations(m);
  EXPECT_NEAR(m.WorldAcc.y, 0.0f, 1e-7f);
  for (int tick = 1; tick <= 500; ++tick) {
    IntegrateMotion(m, 0, 1.0f);
    const double t = 4.0 * tick;
    ASSERT_NEAR(m.Vel.x, 0.2 * t, 1e-5 * t);
    ASSERT_NEAR(m.Vel.z, -0.05 * t, 1e-5 * t);
    ASSERT_NEAR(m.Pos.x, 0.1 * t * t + 0.2 * 4 * t / 2, 1e-4 * t * t);
  }
  // The roll rate grows at Moment / Inertia until the clamp of one turn a second holds it.
  for (int tick = 1; tick <= 200; ++tick) {
    m.RotVel.y = m.RotVel.z = 0;
    IntegrateRotation(m, 0);
    const float want = std::min(0.0005f * 4 * tick, MAX_ROT_VEL);
    ASSERT_NEAR(m.RotVel.x, want, 1e-6f) << tick;
  }
  m.RotVel.x = 0.1f;  // 10 rad/s
  m.RotAcc = FVec3{};
  IntegrateRotation(m, 0);
  EXPECT_EQ(m.RotVel.x, MAX_ROT_VEL);
}

TEST_F(FlightModelTest, NaNRatesAndSumsStopAtTheClampsAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Model m;
  MatrixIdentity(m.Orient);
  m.RotVel = {nan, 0.01f, 0.0f};
  m.RotAcc = {0.0f, 0.0f, nan};
  IntegrateRotation(m, 0);
  EXPECT_EQ(m.RotVel.x, 0.0f);
  EXPECT_EQ(m.RotVel.z, 0.0f);
  EXPECT_NEAR(m.RotVel.y, 0.01f, 1e-9f);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_TRUE(std::isfinite(m.Orient.m[i][j])) << i << j;
  }
  m.ExtraForce = {nan, 5.0f, nan};
  m.ExtraMoment = {0.0f, nan, 7.0f};
  FVec3 force, moment;
  SumForces(m, force, moment);
  EXPECT_EQ(force.x, 0.0f);
  EXPECT_EQ(force.y, 5.0f);
  EXPECT_EQ(force.z, 0.0f);
  EXPECT_EQ(moment.y, 0.0f);
  // A whole step of an aircraft whose rates went bad leaves it where the rates stop counting.
  AirStruc ac;
  ac.hdg = static_cast<Angles>(0x2000);
  Place(ac, 500000, 800000);
  ac.fly.pModel->RotVel = {nan, nan, nan};
  ACMBase(*ac.fly.pModel, ac);
  EXPECT_EQ(ac.fly.pModel->RotVel.x, 0.0f);
  EXPECT_NEAR(static_cast<int>(ac.hdg), 0x2000, 1);
  EXPECT_TRUE(std::isfinite(ac.fly.pModel->Pos.y));
}

TEST_F(FlightModelTest, EachIntegrationModeMovesOnlyItsAxes) {
  struct Case {
    int mode;
    float fraction;
    bool x, y, z;
  };
  const Case cases[] = {{0, 1.0f, true, true, true},
                        {0, 0.5f, true, true, true},
                        {1, 1.0f, false, true, false},
                        {3, 1.0f, false, true, true},
                        {2, 1.0f, false, false, false}};
  for (const Case& c : cases) {
    Model m;
    m.Vel = {1.0f, 2.0f, 3.0f};
    m.WorldAcc = {0.5f, -0.25f, 0.125f};
    IntegrateMotion(m, c.mode, c.fraction);
    const float a = 4.0f * c.fraction;
    // Velocity first, then the position with the new velocity.
    EXPECT_EQ(m.Vel.x, c.x ? 1.0f + a * 0.5f : 1.0f) << c.mode;
    EXPECT_EQ(m.Vel.y, c.y ? 2.0f - a * 0.25f : 2.0f) << c.mode;
    EXPECT_EQ(m.Vel.z, c.z ? 3.0f + a * 0.125f : 3.0f) << c.mode;
    EXPECT_EQ(m.Pos.x, c.x ? a * (1.0 + a * 0.5) : 0.0) << c.mode;
    EXPECT_EQ(m.Pos.y, c.y ? a * (2.0 - a * 0.25) : 0.0) << c.mode;
    EXPECT_EQ(m.Pos.z, c.z ? a * (3.0 + a * 0.125) : 0.0) << c.mode;
  }
  // Rotation mode 2 turns about x and z only, without the clamp; other modes do nothing.
  Model m;
  MatrixIdentity(m.Orient);
  m.RotVel = {0.1f, 0.01f, 0.0f};
  m.RotAcc = {0.001f, 0.001f, 0.0025f};
  IntegrateRotation(m, 2);
  EXPECT_FLOAT_EQ(m.RotVel.x, 0.104f);
  EXPECT_EQ(m.RotVel.y, 0.01f);
  EXPECT_FLOAT_EQ(m.RotVel.z, 0.01f);
  // About x by dt RotVel.x (0.416), then about z by dt RotVel.z (0.04); never about y.
  EXPECT_NEAR(m.Orient.m[2][0], 0.0, 1e-7);
  EXPECT_NEAR(m.Orient.m[2][1], std::sin(0.416), 1e-6);
  EXPECT_NEAR(m.Orient.m[0][0], std::cos(0.04), 1e-6);
  EXPECT_NEAR(m.Orient.m[0][1], -std::sin(0.04) * std::cos(0.416), 1e-6);
  EXPECT_NEAR(m.Orient.m[0][2], std::sin(0.04) * std::sin(0.416), 1e-6);
  const FMatrix3 before = m.Orient;
  IntegrateRotation(m, 1);
  EXPECT_EQ(std::memcmp(&before, &m.Orient, sizeof before), 0);
  EXPECT_FLOAT_EQ(m.RotVel.x, 0.104f);
}

TEST_F(FlightModelTest, AnAccelerationOverrideReplacesTheSpecificForceAlongItsBodyAxis) {
  Model m;
  MatrixIdentity(m.Orient);
  RotateAboutY(m.Orient, -std::numbers::pi_v<float> / 2);  // nose east: body z is world x
  m.Mass = 100.0f;
  m.Force = {10.0f, 20.0f, 30.0f};
  Accelerations(m);
  EXPECT_NEAR(m.WorldAcc.x, 0.3f, 1e-6f);
  EXPECT_NEAR(m.WorldAcc.y, 0.2f - GRAVITY, 1e-6f);
  EXPECT_NEAR(m.Acc.y, 0.2f - GRAVITY, 1e-6f) << "body y is up: all of gravity";
  const FVec3 before = m.WorldAcc;
  ApplyAccOverride(m);
  EXPECT_EQ(std::memcmp(&before, &m.WorldAcc, sizeof before), 0) << "no override set";
  m.AccOverride.z = 1.0f;
  ApplyAccOverride(m);
  EXPECT_NEAR(m.WorldAcc.x, 1.0f, 1e-6f);
  EXPECT_NEAR(m.WorldAcc.y, 0.2f - GRAVITY, 1e-6f) << "gravity and the other axes stay";
  EXPECT_NEAR(m.WorldAcc.z, before.z, 1e-6f);
  // A massless model divides by 1.
  m.Mass = 0.0f;
  m.Inertia = FVec3{};
  m.Moment = {3.0f, 0.0f, 0.0f};
  Accelerations(m);
  AngularAccelerations(m);
  EXPECT_NEAR(m.WorldAcc.x, 30.0f, 1e-5f);
  EXPECT_EQ(m.RotAcc.x, 3.0f);
}

TEST_F(FlightModelTest, MassAndInertiaFollowFuelAndStoresButNotInMostNetworkGames) {
  static bool multiplayer;
  static SLong gameType;
  NetHooks net;
  net.isMultiplayer = [] { return multiplayer; };
  net.gameType = [] { return gameType; };
  SetNetHooks(net);
  struct Case {
    bool multiplayer;
    SLong gameType;
    bool loaded;
  };
  for (const Case c : {Case{false, 0, true}, Case{true, 1, false}, Case{true, 2, true}}) {
    multiplayer = c.multiplayer;
    gameType = c.gameType;
    AirStruc ac;
    Model& m = *ac.fly.pModel;
    m.StoreArm = 300.0f;
    ac.fly.fuel_content = {1000, 2000, 0, 0};
    // The stores' loads count 0.1 g, the mass 10 g: 5 units in the centre, 2 on each wing.
    ac.stores.load[AirStrucStores::CENTRE].currentA = 500;
    ac.stores.load[AirStrucStores::LEFT].currentA = 200;
    ac.stores.load[AirStrucStores::RIGHT].currentA = 200;
    // What was loaded at the start no longer counts once it is gone.
    ac.stores.load[AirStrucStores::CENTRE].initialA = 900000;
    SetBaseInertia(m, ac, 1.0f, 2.0f, 3.0f);  // kg m^2
    EXPECT_EQ(m.BaseInertia.y, 2e6f);
    // Without a class type the airframe weighs nothing and the tanks have no arm.
    EXPECT_FLOAT_EQ(m.Mass, c.loaded ? 3.0f + 5.0f + 4.0f : 0.0f) << c.gameType;
    EXPECT_EQ(m.Inertia.x, 1e6f);
    EXPECT_FLOAT_EQ(m.Inertia.y, c.loaded ? 2e6f + 4.0f * 300 * 300 : 2e6f) << c.gameType;
    EXPECT_FLOAT_EQ(m.Inertia.z, c.loaded ? 3e6f + 4.0f * 300 * 300 : 3e6f) << c.gameType;
  }
  // Dropping a point mass keeps at least 1 and the empty airframe's inertia; adding has no
  // floor.
  AirStruc ac;
  Model& m = *ac.fly.pModel;
  m.Mass = 50.0f;
  m.BaseInertia = {1000.0f, 1000.0f, 1000.0f};
  m.Inertia = {5000.0f, 5000.0f, 5000.0f};
  AddPointMass(m, 2.0f, 10.0f, 0.0f, 20.0f);
  EXPECT_EQ(m.Mass, 52.0f);
  EXPECT_EQ(m.Inertia.x, 5000.0f + 2 * 400);
  EXPECT_EQ(m.Inertia.y, 5000.0f + 2 * 500);
  EXPECT_EQ(m.Inertia.z, 5000.0f + 2 * 100);
  RemovePointMass(m, 2.0f, 10.0f, 0.0f, 20.0f);
  EXPECT_EQ(m.Mass, 50.0f);
  EXPECT_EQ(m.Inertia.y, 5000.0f);
  RemovePointMass(m, 100.0f, 10.0f, 0.0f, 20.0f);
  EXPECT_EQ(m.Mass, 1.0f);
  EXPECT_EQ(m.Inertia.x, 1000.0f);
  EXPECT_EQ(m.Inertia.z, 1000.0f);
}

TEST_F(FlightModelTest, AirDataControlEffectivenessStoresAndGyroscopicMoment) {
  AirStruc ac;
  Model& m = *ac.fly.pModel;
  MatrixIdentity(m.Orient);
  m.AmbDensity = 0.0001225f;
  m.AmbTemp = 288.15f;
  m.Vel = {0.0f, 0.0f, 100.0f};
  AirData(m, ac);
  EXPECT_EQ(m.Speed, 100.0f);
  EXPECT_EQ(m.AirVel.z, -100.0f) << "still air meets the nose";
  EXPECT_FLOAT_EQ(m.DynPress, 0.6125f);
  EXPECT_NEAR(m.Inst.Mach, 100.0 / std::sqrt(288.15 * 402.7), 1e-6);

  struct Case {
    float airSpeed, effect;
  };
  for (const Case c :
       {Case{100, 1.0f}, Case{150, 1.0f}, Case{165, 0.6f}, Case{180, 0.2f}, Case{400, 0.2f}}) {
    m.AirSpeed = c.airSpeed;
    ProcessParts(m, ac);
    EXPECT_NEAR(m.ControlEffect, c.effect, 1e-6f) << c.airSpeed;
  }
  m.DynPress = 10.0f;
  m.StoreArm = 100.0f;
  ac.stores.load[AirStrucStores::CENTRE].currentB = 2;
  ac.stores.load[AirStrucStores::LEFT].currentB = 3;
  ac.stores.load[AirStrucStores::RIGHT].currentB = 1;
  m.Inertia = {1.0f, 2.0f, 3.0f};
  m.RotVel = {1.0f, 1.0f, 1.0f};
  ProcessParts(m, ac);
  EXPECT_EQ(m.ExtraForce.z, -60.0f);
  EXPECT_EQ(m.ExtraMoment.y, 2000.0f) << "the heavier-drag left wing yaws";
  // -((I . w) x w) = -((1, 2, 3) x (1, 1, 1)) = (1, -2, 1)
  EXPECT_EQ(m.GyroMoment.x, 1.0f);
  EXPECT_EQ(m.GyroMoment.y, -2.0f);
  EXPECT_EQ(m.GyroMoment.z, 1.0f);
  FVec3 force, moment;
  SumForces(m, force, moment);
  EXPECT_EQ(force.z, -60.0f);
  EXPECT_EQ(moment.y, 1998.0f);
  // The sums are clamped.
  m.ExtraForce = {1e7f, -1e7f, -1e7f};
  m.ExtraMoment = {1e9f, 0.0f, -1e9f};
  force = moment = FVec3{};
  SumForces(m, force, moment);
  EXPECT_EQ(force.x, FORCE_LIMIT_XZ);
  EXPECT_EQ(force.y, -FORCE_LIMIT_Y);
  EXPECT_EQ(force.z, -FORCE_LIMIT_XZ);
  EXPECT_EQ(moment.x, MOMENT_LIMIT);
  EXPECT_EQ(moment.z, -MOMENT_LIMIT);
}

TEST_F(FlightModelTest, AConstantTurnRateTurnsTheAttitudeByOmegaTAndKeepsItOrthonormal) {
  Model m;
  MatrixIdentity(m.Orient);
  m.RotVel = {0.0f, 0.001f, 0.0f};
  for (int tick = 0; tick < 1000; ++tick) IntegrateAttitude(m);
  const double angle = 0.001 * 4 * 1000;
  EXPECT_NEAR(m.Orient.m[2][0], -std::sin(angle), 2e-4);
  EXPECT_NEAR(m.Orient.m[2][2], std::cos(angle), 2e-4);
  EXPECT_NEAR(m.Orient.m[1][1], 1.0, 1e-6);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double dot = 0;
      for (int k = 0; k < 3; ++k) dot += m.Orient.m[i][k] * m.Orient.m[j][k];
      EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-6) << i << j;
    }
  }
}

TEST_F(FlightModelTest, TheAIStepResynchronisesOnlyAfterTheItemMovedMoreThan250cm) {
  struct Case {
    SLong moved;
    SLong offset;  // of the model's reference point ahead of the item's origin
    bool resync;
  };
  const Case cases[] = {{300, 0, true},    {250, 0, false},  {0, 0, false},    {0, 400, false},
                        {250, 400, false}, {300, 400, true}, {-300, 400, true}};
  for (const Case& c : cases) {
    static SLong offset;
    offset = c.offset;
    Engine3dHooks engine3d;
    engine3d.contactPoint = [](AirStruc*, SLong, Coords3D& p) { p = {0, 0, offset}; };
    SetEngine3dHooks(engine3d);
    AirStruc ac;
    Place(ac, 500000, 0);
    Model& m = *ac.fly.pModel;
    ASSERT_EQ(m.Pos.z, ac.World.Z + c.offset);
    const SLong x = ac.World.X;
    ac.World.X += c.moved;
    m.RotVel = {0.0f, 0.001f, 0.0f};  // a resynchronisation stops the turn
    ACMBase(m, ac);
    // Without a resynchronisation the turn swings the offset by a centimetre or two.
    EXPECT_NEAR(ac.World.X, c.resync ? x + c.moved : x, 2) << c.moved << " " << c.offset;
    EXPECT_EQ(m.RotVel.y, c.resync ? 0.0f : 0.001f) << c.moved << " " << c.offset;
  }
}

TEST_F(FlightModelTest, AircraftWhoseUIDsDifferBy64DoTheir64StepWorkOnTheSameTick) {
  auto firstDensityTick = [](UWord uid) {
    AirStruc ac;
    ac.uniqueID.count = uid;
    DeleteModel(ac);
    CreateModel(ac);
    Place(ac, 500000, 0);
    ACMBase(*ac.fly.pModel, ac);  // the first cycle reads the air
    const float before = ac.fly.pModel->AmbDensity;
    CurrentWeather().seaLevelDensity = 0.0002f;
    int found = -1;
    for (int tick = 1; tick <= 64 && found < 0; ++tick) {
      ACMBase(*ac.fly.pModel, ac);
      if (ac.fly.pModel->AmbDensity != before) found = tick;
    }
    CurrentWeather().seaLevelDensity = 0.0001225f;
    return found;
  };
  const int a = firstDensityTick(0x105);
  EXPECT_GT(a, 0);
  EXPECT_EQ(firstDensityTick(0x105 + 64), a);
  EXPECT_NE(firstDensityTick(0x106), a);
}

TEST_F(FlightModelTest, ResyncAvoidsTheVerticalAndWriteBackReturnsTheItemsState) {
  AirStruc ac;
  ac.pitch = static_cast<Angles>(0x4000);
  ResyncFromItem(*ac.fly.pModel, ac);
  EXPECT_EQ(ac.pitch, 0x3FFF);
  ac.pitch = static_cast<Angles>(0xC000);
  ResyncFromItem(*ac.fly.pModel, ac);
  EXPECT_EQ(ac.pitch, 0xC001);

  struct Case {
    UWord hdg, pitch, roll;
    SLong vel;
  };
  const Case cases[] = {{0, 0, 0, 1234567},
                        {0x4000, 0x1000, 0x0800, 900000},
                        {0xC123, 0xF000, 0x9000, 55},
                        {0x8000, 0x3000, 0xE000, 3000000}};
  for (const Case& c : cases) {
    ac.hdg = static_cast<Angles>(c.hdg);
    ac.pitch = static_cast<Angles>(c.pitch);
    ac.roll = static_cast<Angles>(c.roll);
    ac.vel_ = c.vel;
    ac.World = {123456, 7890, -4444};
    Model& m = *ac.fly.pModel;
    ResyncFromItem(m, ac);
    WriteBackToItem(m, ac);
    EXPECT_NEAR(ac.vel_, c.vel, 2 + c.vel * 1e-6) << c.hdg;
    EXPECT_LE(std::abs(static_cast<SWord>(ac.hdg - c.hdg)), 1) << c.hdg;
    EXPECT_LE(std::abs(static_cast<SWord>(ac.pitch - c.pitch)), 1) << c.hdg;
    EXPECT_LE(std::abs(static_cast<SWord>(ac.roll - c.roll)), 1) << c.hdg;
    EXPECT_EQ(ac.World.X, 123456);
    EXPECT_EQ(ac.World.Z, -4444);
  }
}

TEST_F(FlightModelTest, StressCreaksByLoadAndBreaksOnlyFarBeyondIt) {
  AirStruc ac;
  Model& m = *ac.fly.pModel;
  Place(ac, 500000, 0);
  m.Mass = 1000.0f;
  const float weight = 1000.0f * GRAVITY;
  StressCheck(m, ac, 4.6f * weight);
  EXPECT_TRUE(g_sounds.empty());
  StressCheck(m, ac, 11.0f * weight);
  ASSERT_EQ(g_sounds.size(), 1u);
  EXPECT_EQ(g_sounds[0][0], 29518);
  EXPECT_EQ(g_sounds[0][1], 92);
  g_sounds.clear();
  StressCheck(m, ac, -6.0f * weight);  // e = 1.2 below the negative limit
  ASSERT_EQ(g_sounds.size(), 1u);
  EXPECT_EQ(g_sounds[0][1], 89);
}

TEST_F(FlightModelTest, TrimWithoutLiftGivesUpAfter101TriesAndLeavesTheVelocity) {
  AirStruc ac;
  Persons2::PlayerSeenAC = &ac;  // every try then draws one random number
  ac.vel_ = 2000000;
  ac.World = {0, 300000, 0};
  Model& m = *ac.fly.pModel;
  ResyncFromItem(m, ac);
  m.AmbDensity = 0.0001225f;
  m.Mass = 1000.0f;
  const FVec3 before = m.Vel;
  Math_Lib.ResetForTests();
  EXPECT_FALSE(TrimForLevelFlight(m, ac));
  EXPECT_EQ(Math_Lib.drawCount, 101);
  EXPECT_EQ(std::memcmp(&before, &m.Vel, sizeof before), 0);
  Persons2::PlayerSeenAC = nullptr;
}

TEST_F(FlightModelTest, TheNoviceFliesWithAutomaticEngineAndPropeller) {
  AirStruc ac;
  Place(ac, 500000, 0, true);
  g_options[2] = g_options[3] = true;
  SubBase(*ac.fly.pModel, ac);
  EXPECT_FALSE(g_options[2]);
  EXPECT_FALSE(g_options[3]);
  // Realistic with manual engine management: manual propeller too.
  Place(ac, 500000, 0, true);
  g_options[1] = g_options[2] = true;
  SubBase(*ac.fly.pModel, ac);
  EXPECT_TRUE(g_options[3]);
}

TEST_F(FlightModelTest, TheFuelCockFeedsFromTheFullestRowUnlessManaged) {
  AirStruc ac;
  Model& m = *ac.fly.pModel;
  const UByte rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 1}};
  std::memcpy(m.FuelCockTable, rows, sizeof rows);
  ac.fly.fuel_content = {0, 0, 500, 700};
  // Without a class type no tank is a main tank; the second pass finds nothing either.
  AutoFuelCock(m, ac, true);
  EXPECT_EQ(m.FuelCock, 0);
  g_options[2] = true;
  m.FuelCock = 2;
  AutoFuelCock(m, ac, true);
  EXPECT_EQ(m.FuelCock, 2) << "manual engine management";
}

TEST_F(FlightModelTest, ManualEngineManagementHoldsOnlyThePlayersPeriodicFuelCockChoice) {
  AirStruc ac;
  Model& m = *ac.fly.pModel;
  g_options[1] = g_options[2] = true;  // realistic, manual engine management
  // The AI's step chooses its tanks whatever the player's option.
  Place(ac, 500000, 800000);
  m.FuelCock = 2;
  ACMBase(m, ac);
  EXPECT_EQ(m.FuelCock, 0);
  // The player's realistic step leaves them to him, on the ground...
  Place(ac, 500000, 0, true);
  m.FuelCock = 2;
  RealBase(m, ac);
  EXPECT_EQ(m.FuelCock, 2);
  // ...but an airborne start still makes its first-step choice.
  Place(ac, 500000, 800000, true);
  m.FuelCock = 2;
  RealBase(m, ac);
  EXPECT_EQ(m.FuelCock, 0);
}

TEST_F(FlightModelTest, ThePlayersGhostGetsHisStoresAndFuelEvery64Steps) {
  AirStruc ac, ghost;
  Persons2::PlayerGhostAC = &ghost;
  Place(ac, 500000, 0, true);
  g_options[1] = true;
  Model& m = *ac.fly.pModel;
  ac.stores.store[1].weight = 25000;
  ac.stores.store[2].drag = 7;
  ac.stores.store[0].state[3] = 9;
  ac.stores.load[AirStrucStores::LEFT] = {2500000, 250, 2500000, 250};
  ac.fly.fuel_content = {100, 200, 300, 400};
  RealBase(m, ac);  // the first step does the 64-step work
  EXPECT_EQ(ghost.stores.store[1].weight, 25000);
  EXPECT_EQ(ghost.stores.store[2].drag, 7);
  EXPECT_EQ(ghost.stores.store[0].state[3], 9);
  EXPECT_EQ(ghost.stores.load[AirStrucStores::LEFT].currentA, 2500000);
  EXPECT_EQ(ghost.fly.fuel_content, ac.fly.fuel_content);
  // Only on the 64-step ticks.
  ac.fly.fuel_content[0] = 50;
  while ((m.StepCount & 63) != 0) {
    RealBase(m, ac);
    ASSERT_EQ(ghost.fly.fuel_content[0], 100);
  }
  RealBase(m, ac);
  EXPECT_EQ(ghost.fly.fuel_content[0], 50);
  // The novice step copies the stores, not the fuel.
  AirStruc novice, novicesGhost;
  Persons2::PlayerGhostAC = &novicesGhost;
  Place(novice, 500000, 0, true);
  novice.stores.store[1].weight = 12000;
  novice.fly.fuel_content = {100, 200, 300, 400};
  ArcadeBase(*novice.fly.pModel, novice);
  EXPECT_EQ(novicesGhost.stores.store[1].weight, 12000);
  EXPECT_EQ(novicesGhost.fly.fuel_content[0], 0);
  Persons2::PlayerGhostAC = nullptr;
}

TEST_F(FlightModelTest, BuffetNoiseReadsTheSineTableAtTheModelsRatePhase) {
  AirStruc ac;
  ac.uniqueID.count = 1;
  // (0 x 4 + 1 x 64) x 16 = 1024: entry 128, sin 45 degrees.
  EXPECT_EQ(ac.BuffetNoise(), static_cast<SByte>(23169 >> 8));
  ac.fly.pModel->BuffetRate = 8;  // (8 x 4 + 64) x 16 = 1536: entry 192
  const SWord entry = static_cast<SWord>(std::sin(192 * 2 * 3.14159265358979 / 1024) * 32767);
  EXPECT_EQ(ac.BuffetNoise(), static_cast<SByte>(entry >> 8));
  EXPECT_EQ(ac.BuffetNoiseWord(), entry / 2);
  ac.uniqueID.count = 0x3FFF;  // the phase keeps to 16 bits
  ac.fly.pModel->BuffetRate = 0xFFFF;
  EXPECT_EQ(ac.BuffetNoise(), SineByte(static_cast<UWord>((0xFFFF * 4 + 0x3FFF * 64) * 16)));
  Persons2::PlayerGhostAC = &ac;
  EXPECT_EQ(ac.BuffetNoise(), 0);
  Persons2::PlayerGhostAC = nullptr;
}

// The model state a step leaves, as bytes.
std::vector<unsigned char> StateBytes(const Model& m, const AirStruc& ac) {
  std::vector<unsigned char> out;
  auto add = [&out](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    out.insert(out.end(), b, b + n);
  };
  add(&m.Pos, sizeof m.Pos);
  add(&m.Orient, sizeof m.Orient);
  add(&m.Vel, sizeof m.Vel);
  add(&m.RotVel, sizeof m.RotVel);
  add(&m.AirVel, sizeof m.AirVel);
  add(&m.WorldAcc, sizeof m.WorldAcc);
  add(&m.GustVec, sizeof m.GustVec);
  add(&m.AmbDensity, sizeof m.AmbDensity);
  add(&ac.World, sizeof ac.World);
  const UWord angles[3] = {ac.hdg, ac.pitch, ac.roll};
  add(angles, sizeof angles);
  return out;
}

TEST_F(FlightModelTest, TwoRunsGiveTheSameBitsEveryStep) {
  auto run = []() {
    ResetAll();
    g_options[5] = g_options[6] = true;  // wind and gusts
    CurrentWeather().gustStrength = 3.0f;
    CurrentWeather().GenerateWinds(1);
    AirStruc ac;
    ac.hdg = static_cast<Angles>(0x1234);
    ac.pitch = static_cast<Angles>(0x0400);
    ac.roll = static_cast<Angles>(0x2000);
    Place(ac, 20000, 800000, true);
    Model& m = *ac.fly.pModel;
    m.Inertia = {1e6f, 2e6f, 3e6f};
    m.RotVel = {0.001f, -0.002f, 0.003f};
    std::vector<std::vector<unsigned char>> states;
    for (int i = 0; i < 300; ++i) {
      ACMBase(m, ac);
      states.push_back(StateBytes(m, ac));
    }
    return states;
  };
  const auto a = run();
  const auto b = run();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "step " << i;
  EXPECT_NE(a.front(), a.back());
}

TEST(FlightModelLibrary, CallsNoLibraryTranscendental) {
  const std::string cmd = std::string("nm -u ") + ZV_FLIGHT_LIBRARY;
  std::FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  const char* banned[] = {"sin",    "cos",     "tan",  "atan",  "atan2",  "pow",  "exp",  "log",
                          "sinf",   "cosf",    "tanf", "atanf", "atan2f", "powf", "expf", "logf",
                          "sincos", "sincosf", "asin", "acos",  "hypot",  "cbrt", "log10"};
  char line[512];
  int symbols = 0;
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string name = line;
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    const size_t space = name.find_last_of(' ');
    if (space != std::string::npos) name = name.substr(space + 1);
    if (const size_t at = name.find('@'); at != std::string::npos) name.resize(at);
    ++symbols;
    for (const char* b : banned) EXPECT_NE(name, b) << "zv_flight calls " << name;
  }
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_GT(symbols, 10) << "nm listed the library's undefined symbols";
}

// ---- Hand-over: the pen and the fuel ------------------------------------------------------

// A model generator that gives every model a resting attitude, as a model file's Model line
// does for the player's.
void RestingModel(AirStruc& ac, ULong) {
  ac.fly.pModel->RestingPitch = 1200;
  ac.fly.pModel->RestingHeight = 185;
}

TEST_F(FlightModelTest, ThePenPlacementTakesTheRestingAttitudeOfTheModelJustBuilt) {
  ComplexPlaneInit type(6);
  type.SetModelGenerator(&RestingModel);
  CampaignHooks campaign = GetCampaignHooks();
  campaign.takeOffAirfield = [] { return SLong{13173}; };
  SetCampaignHooks(campaign);
  TLX_Values.START_FROM_PEN = true;
  AirStruc ac;
  ac.classtype = &type;
  // The model holds no resting attitude before InitModel rebuilds it.
  ASSERT_EQ(ac.fly.pModel->RestingPitch, 0);
  Place(ac, 0, 0, true);
  EXPECT_EQ(ac.World.X, 30791249);
  EXPECT_EQ(ac.World.Z, 40148279);
  EXPECT_EQ(ac.World.Y, 185 + 10475);
  // The attitude goes through the model and back: within one unit.
  EXPECT_NEAR(static_cast<UWord>(ac.pitch), 1200, 1);
  EXPECT_NEAR(static_cast<UWord>(ac.hdg), 34588, 1);
  EXPECT_TRUE(flight_model::ParkedAtPen());
  // The model starts from where the pen put the aircraft.
  EXPECT_NEAR(ac.fly.pModel->Pos.x, 30791249.0, 1000.0);
  // An AI aircraft is never put at the pen.
  AirStruc other;
  other.classtype = &type;
  Place(other, 0, 0, false);
  EXPECT_EQ(other.World.X, 1000000);
  TLX_Values.START_FROM_PEN = false;
}

std::vector<double> g_burns;

// A type whose fuel consumption a test sets.
struct ThirstyType : ComplexPlaneInit {
  explicit ThirstyType(double consumption) : ComplexPlaneInit(6) {
    SetDefaults();
    VFields().FuelConsumption = consumption;
  }
};

TEST_F(FlightModelTest, The64StepWorkBurnsTheTypesConsumptionScaledByTheEnginesLoad) {
  SimHooks sim;
  sim.useFuel = [](AirStruc&, double burnt) { g_burns.push_back(burnt); };
  SetSimHooks(sim);
  g_burns.clear();
  ThirstyType type(0.65);
  AirStruc ac;
  ac.classtype = &type;
  Place(ac, 300000, 1000000);
  Model& m = *ac.fly.pModel;
  // One engine at half its revolutions and half throttle: a load of a quarter.
  auto* e = new Engine(m, Engine::PISTON);
  e->SetRating(1050, 2100, 400, 30000000);
  e->currentPower = 100000.0f;
  e->omega = 1050.0f / 954.93f;
  e->ThrottleSetting = 50;
  ACMBase(m, ac);  // the first step does the 64-step work
  ASSERT_EQ(g_burns.size(), 1u);
  EXPECT_NEAR(g_burns[0], 0.65 * 0.25, 1e-6);
  while ((m.StepCount & 63) != 0) ACMBase(m, ac);
  EXPECT_EQ(g_burns.size(), 1u);
  ACMBase(m, ac);
  EXPECT_EQ(g_burns.size(), 2u);
  // Without a class type nothing is burnt.
  AirStruc bare;
  Place(bare, 300000, 1000000);
  ACMBase(*bare.fly.pModel, bare);
  EXPECT_EQ(g_burns.size(), 2u);
}

}  // namespace
