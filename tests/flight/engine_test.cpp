// The piston engine: power from its curves and throttle, fuel in the pipes and misfires,
// negative g, the magnetos, damage and seizing, overheating, the start and stop sounds, the
// engines that cannot work, the load fraction, the engine-only instruments, and the engine
// step inside the model's AI step.

#include "flight/engine_part.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "flight/flight_model.h"
#include "flight/flight_options.h"
#include "flight/fm_maths.h"
#include "flight/instruments_engine.h"
#include "flight/model_parts.h"
#include "flight/thrust_point.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"
#include "engine_models.h"
#include "flight_options_stand_in.h"

namespace {

using engine_models::FlyingAircraft;

using engine_models::RAD_PER_CS_PER_RPM;

using flighttest::g_options;
std::vector<std::array<SLong, 3>> g_sounds;  // {sound, volume, kind: 0 aircraft, 1 sample}
std::vector<std::array<SLong, 2>> g_damage;  // {byte, level}
int g_starts = 0;

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_models::InstallModelHooks();
    engine_models::CreateEngineCurves();
    g_sounds.clear();
    g_damage.clear();
    g_starts = 0;
    CampaignHooks campaign = flighttest::FlightOptionHooks();
    campaign.effectsVolume = [] { return SLong{90}; };
    SetCampaignHooks(campaign);
    SoundHooks sound;
    sound.playSound = [](AirStruc*, SLong id, SLong volume) {
      g_sounds.push_back({id, volume, 0});
    };
    sound.playSample = [](SLong id, SLong volume, SLong) { g_sounds.push_back({id, volume, 1}); };
    SetSoundHooks(sound);
    Engine3dHooks engine3d;
    engine3d.playItemImpactSound = [](AirStruc*) { ++g_starts; };
    engine3d.damageElement = [](AirStruc* ac, SLong byte, SLong level) {
      g_damage.push_back({byte, level});
      aircraft_anim::SetByte(*ac, byte, static_cast<UByte>(level));
    };
    SetEngine3dHooks(engine3d);
  }

  // A Bf109 engine at speed on an aircraft with its animation block, running at 75 % rpm.
  struct Running {
    FlyingAircraft f;
    Engine* e;
    explicit Running(float speed = 100.0f) : f(speed) {
      f.aircraft->Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
      e = engine_models::BuildBf109Engine(*f.model);
      e->ThrottleSetting = 100;
      e->FuelInPipes = 1.0f;
      e->omega = e->maxrpm * 0.75f * RAD_PER_CS_PER_RPM;
    }
    AirStruc& ac() { return *f.aircraft; }
  };
};

// Step 11: the throttle spans 12.5 % (closed, the idle stop) to 100 % of the way from the
// closed-throttle curve to the full-throttle one; an engine that does not fire gives the
// closed-throttle curve alone, negative (it brakes).
TEST_F(EngineTest, PowerComesFromTheCurvesTheThrottleAndTheHeight) {
  struct Case {
    SWord throttle;
    bool fuel;
    double height;  // cm
    double share;   // of the way from Power0 to Power100
  } cases[] = {
      {100, true, 0, 1.0},      {0, true, 0, 0.125}, {50, true, 0, 0.5625},
      {100, true, 400000, 1.0}, {0, false, 0, 0.0},  {100, false, 350000, 0.0},
  };
  for (const Case& c : cases) {
    Running r;
    r.f.model->Pos.y = c.height;
    r.e->ThrottleSetting = c.throttle;
    if (!c.fuel) {
      r.e->FuelInPipes = 0.0f;
      r.ac().fly.use_this_tank[0] = 0;
    }
    r.e->ProcessPistonEngine(r.ac());
    const float x = (r.e->maxrpm * 0.75f * RAD_PER_CS_PER_RPM) * 954.9297f / r.e->maxrpm;
    const double p0 = r.e->Power0Curve->Evaluate(x), p100 = r.e->Power1Curve->Evaluate(x);
    EXPECT_FLOAT_EQ(r.e->Power0, p0);
    EXPECT_FLOAT_EQ(r.e->Power100, p100);
    const double alt = r.e->PowerAltCurve->Evaluate(static_cast<float>(c.height * 0.01));
    const double expected = (p0 + (p100 - p0) * c.share) * alt * 1050 * 745.7;
    EXPECT_NEAR(r.e->currentPower, expected, 1e-4 * std::fabs(expected))
        << c.throttle << " " << c.fuel << " " << c.height;
    if (!c.fuel) {
      EXPECT_LT(r.e->currentPower, 0.0f);
    }
  }
}

TEST_F(EngineTest, FuelInThePipesFeedsTheEngineOrStarvesItByHalves) {
  struct Case {
    float pipes;
    int lowest, highest;  // running steps of 2000
  } cases[] = {
      {0.10f, 0, 0}, {0.24f, 0, 0}, {0.5f, 900, 1100}, {0.7f, 1700, 1900}, {0.8f, 2000, 2000}};
  for (const Case& c : cases) {
    Math_Lib.ResetForTests();
    Running r;
    int running = 0;
    for (int i = 0; i < 2000; ++i) {
      // Fed this step: the pipes gain 0.02, so start 0.02 short of the level under test.
      r.e->FuelInPipes = c.pipes - 0.02f;
      float run = -1.0f, extra = 0.0f;
      r.e->ComplexEngineProcess(r.ac(), 1.0f, run, extra);
      ASSERT_NEAR(r.e->FuelInPipes, c.pipes, 1e-6);
      ASSERT_TRUE(run == 0.0f || run == 1.0f);
      running += run == 1.0f ? 1 : 0;
    }
    EXPECT_GE(running, c.lowest) << c.pipes;
    EXPECT_LE(running, c.highest) << c.pipes;
  }
  // The same draws give the same misfires.
  auto pattern = [] {
    Math_Lib.ResetForTests();
    Running r;
    std::vector<int> out;
    for (int i = 0; i < 200; ++i) {
      r.e->FuelInPipes = 0.48f;
      float run = 0.0f, extra = 0.0f;
      r.e->ComplexEngineProcess(r.ac(), 1.0f, run, extra);
      out.push_back(static_cast<int>(run));
    }
    return out;
  };
  EXPECT_EQ(pattern(), pattern());
}

TEST_F(EngineTest, NoSelectedTankWithFuelDrainsThePipes) {
  Running r;
  r.ac().fly.fuel_content[0] = 0;
  float run = 0.0f, extra = 0.0f;
  r.e->ComplexEngineProcess(r.ac(), 1.0f, run, extra);
  EXPECT_NEAR(r.e->FuelInPipes, 0.96f, 1e-6);
  r.ac().fly.fuel_content[2] = 1000;  // fuel, but in a tank not selected
  r.e->ComplexEngineProcess(r.ac(), 1.0f, run, extra);
  EXPECT_NEAR(r.e->FuelInPipes, 0.92f, 1e-6);
  r.ac().fly.use_this_tank[2] = 1;
  r.e->ComplexEngineProcess(r.ac(), 1.0f, run, extra);
  EXPECT_NEAR(r.e->FuelInPipes, 0.94f, 1e-6);
}

TEST_F(EngineTest, TheSpitfiresUpperTankTopsUpTheLowerOne) {
  Running r;
  r.f.type->PFields().Cockpit = 1;
  r.f.type->VehicleInitFields::FuelTankCap[1] = 200;  // 200000 thousandths
  auto& fuel = r.ac().fly.fuel_content;
  fuel = {150000, 120000, 0, 0};
  r.ac().fly.use_this_tank = {0, 1, 0, 0};
  float run = 0.0f, extra = 0.0f;
  r.e->ComplexEngineProcess(r.ac(), 1.0f, run, extra);
  EXPECT_EQ(fuel[0], 70000);
  EXPECT_EQ(fuel[1], 200000);
  fuel = {30000, 120000, 0, 0};
  r.e->ComplexEngineProcess(r.ac(), 1.0f, run, extra);
  EXPECT_EQ(fuel[0], 0);
  EXPECT_EQ(fuel[1], 150000);
}

TEST_F(EngineTest, EachBf110EngineDrinksFromItsOwnSide) {
  Running r;
  r.f.type->PFields().Cockpit = 4;
  ThrustPoint* right =
      new ThrustPoint(*r.f.model, ThrustPoint::PROPELLER, {235, 0, 100}, 0.0f, 0.0f);
  Engine* second = engine_models::BuildBf109Engine(*r.f.model);
  LinkEngine(*second, right);
  r.ac().fly.fuel_content = {0, 0, 5000, 0};
  r.ac().fly.use_this_tank = {1, 1, 1, 1};
  float run = 0.0f, extra = 0.0f;
  r.e->ComplexEngineProcess(r.ac(), 1.0f, run, extra);
  second->ComplexEngineProcess(r.ac(), 1.0f, run, extra);
  EXPECT_NEAR(r.e->FuelInPipes, 0.96f, 1e-6);  // left: tanks 1 and 2 are dry
  EXPECT_FLOAT_EQ(second->FuelInPipes, 0.02f);
}

TEST_F(EngineTest, NegativeGStarvesAFloatCarburettorFourHundredthsAStep) {
  struct Case {
    bool cutout;
    float g;
    bool disabled;
    float drop;
  } cases[] = {{true, -0.5f, false, 0.04f},
               {true, 0.2f, false, 0.0f},
               {false, -0.5f, false, 0.0f},
               {true, -0.5f, true, 0.0f}};
  for (const Case& c : cases) {
    Running r;
    r.f.type->PFields().EngineCutout = c.cutout ? 1 : 0;
    TLX_Values.KAV_DISABLE_ENGINE_CUTOUT = c.disabled;
    float lastPipes = 1.0f;
    int stoppedAt = -1, firstMisfire = -1;
    for (int step = 0; step < 30; ++step) {
      r.f.model->Inst.I_NormalAcc = c.g;
      r.e->ProcessPistonEngine(r.ac());
      const float expected = std::max(0.0f, lastPipes - c.drop);
      ASSERT_NEAR(r.e->FuelInPipes, expected, 1e-5) << step;
      if (r.e->running == 0.0f && firstMisfire < 0) firstMisfire = step;
      if (r.e->FuelInPipes < 0.25f && stoppedAt < 0) stoppedAt = step;
      if (stoppedAt >= 0) {
        ASSERT_EQ(r.e->running, 0.0f);
      }
      lastPipes = r.e->FuelInPipes;
    }
    TLX_Values.KAV_DISABLE_ENGINE_CUTOUT = false;
    if (c.drop > 0.0f) {
      EXPECT_GE(r.e->FuelInPipes, 0.0f);
      // Misfires only start below 0.75 (after the sixth step), and it stops below 0.25.
      EXPECT_GE(firstMisfire, 6);
      EXPECT_EQ(stoppedAt, 18);
    } else {
      EXPECT_EQ(firstMisfire, -1);
    }
  }
}

TEST_F(EngineTest, TheSeenAircraftsMagnetosGateTheRunningFactorUnderManualManagement) {
  struct Case {
    SWord magnetos;
    bool manual;
    float running;
  } cases[] = {
      {3, true, 1.0f}, {2, true, 0.9f}, {1, true, 0.9f}, {0, true, 0.0f}, {0, false, 1.0f}};
  for (const Case& c : cases) {
    Running r;
    Persons2::PlayerSeenAC = &r.ac();
    g_options[flight_options::MANUAL_ENGINE] = c.manual;
    r.e->magnetos = c.magnetos;
    r.e->temperature = 100.0f;
    float run = 0.0f, extra = 0.0f;
    r.e->ComplexEngineProcess(r.ac(), 1.0f, run, extra);
    EXPECT_FLOAT_EQ(run, c.running) << c.magnetos;
    if (!c.manual) {
      EXPECT_EQ(r.e->magnetos, 3);  // automatic management switches both on
    }
    Persons2::PlayerSeenAC = nullptr;
  }
}

TEST_F(EngineTest, ManualManagementIdlesStartsAndWarms) {
  Running r;
  Persons2::PlayerSeenAC = &r.ac();
  g_options[flight_options::MANUAL_ENGINE] = true;
  r.e->magnetos = 3;
  r.e->temperature = 60.0f;
  float run = 0.0f, extra = 0.0f;
  // Below the idle limit (0.4 - 60 x 0.0025 = 0.25 of maxrpm) a running engine dies.
  r.e->omega = 0.2f * r.e->maxrpm * RAD_PER_CS_PER_RPM;
  r.e->ComplexEngineProcess(r.ac(), 1.0f, run, extra);
  EXPECT_EQ(run, 0.0f);
  // Just after a start the limit is 0.15.
  r.e->startBoost = 1.0f;
  r.e->ComplexEngineProcess(r.ac(), 1.0f, run, extra);
  EXPECT_EQ(run, 1.0f);
  EXPECT_NEAR(r.e->startBoost, 1.0f - 16 * 0.2f * 0.0075f, 1e-5);
  // The inertia starter winds up while engaged and gives its energy back when released.
  r.e->starterEngaged = 1;
  extra = 0.0f;
  r.e->ComplexEngineProcess(r.ac(), 1.0f, run, extra);
  EXPECT_EQ(extra, 0.0f);
  EXPECT_NEAR(r.e->storedEnergy, 16.0f / 400.0f, 1e-6);
  r.e->starterEngaged = 0;
  extra = 0.0f;
  r.e->ComplexEngineProcess(r.ac(), 1.0f, run, extra);
  EXPECT_NEAR(extra, r.e->power * 0.4f * 0.04f, 1e-2);
  EXPECT_NEAR(r.e->storedEnergy, 0.04f - 16 * 0.04f / 400.0f, 1e-6);
  // A direct starter pushes while engaged.
  r.e->Starter = 1;
  r.e->starterEngaged = 1;
  extra = 0.0f;
  r.e->ComplexEngineProcess(r.ac(), 1.0f, run, extra);
  EXPECT_FLOAT_EQ(extra, r.e->power * 0.075f);
  // Full throttle is 99 and warms the engine towards 118.
  r.e->ThrottleSetting = 100;
  r.e->Power100 = 1.0f;
  r.e->temperature = 100.0f;
  r.e->ComplexEngineProcess(r.ac(), 1.0f, run, extra);
  EXPECT_EQ(r.e->ThrottleSetting, 99);
  EXPECT_NEAR(r.e->temperature, 100.0f + 16 * 18 * 0.00005f, 1e-4);
  Persons2::PlayerSeenAC = nullptr;
}

TEST_F(EngineTest, DamageMisfiresAndASeizedEngineStops) {
  Running r;
  aircraft_anim::SetByte(r.ac(), aircraft_anim::ENGINELEFT, 128);  // health about 0.5
  int misfires = 0;
  for (int i = 0; i < 1000; ++i) {
    float run = 0.0f, extra = 0.0f;
    r.e->FuelInPipes = 1.0f;
    const float health = 1.0f - 128.0f / 255.0f;
    r.e->ComplexEngineProcess(r.ac(), health, run, extra);
    misfires += run == 0.0f ? 1 : 0;
  }
  // Full throttle at health h: r in 0..199 below 200 - 200 h (about 100).
  EXPECT_GT(misfires, 400);
  EXPECT_LT(misfires, 600);
  // At a throttle no more than 200 h - 100 (50 at h = 0.75) it never misfires; above that
  // it misfires when r < throttle + 100 - 200 h (a quarter of the draws at full throttle).
  for (const SWord throttle : {SWord{50}, SWord{100}}) {
    r.e->ThrottleSetting = throttle;
    misfires = 0;
    for (int i = 0; i < 1000; ++i) {
      float run = 0.0f, extra = 0.0f;
      r.e->FuelInPipes = 1.0f;
      r.e->ComplexEngineProcess(r.ac(), 0.75f, run, extra);
      misfires += run == 0.0f ? 1 : 0;
    }
    if (throttle == 50) {
      EXPECT_EQ(misfires, 0);
    }
    if (throttle == 100) {
      EXPECT_NEAR(misfires, 250, 60);
    }
  }

  // 254 (the nose intact) seizes it: no speed, whatever the air does.
  aircraft_anim::SetByte(r.ac(), aircraft_anim::ENGINELEFT, 254);
  r.e->ProcessPistonEngine(r.ac());
  EXPECT_EQ(r.e->omega, 0.0f);
  r.e->ProcessPistonEngine(r.ac());
  EXPECT_EQ(r.e->omega, 0.0f);
}

TEST_F(EngineTest, AnEngineRightOfTheCentreLineReadsItsOwnDamageByte) {
  Running r;
  aircraft_anim::SetByte(r.ac(), aircraft_anim::ENGINELEFT, 254);
  aircraft_anim::SetByte(r.ac(), aircraft_anim::FRONT, 200);
  r.e->thrustPoint->position.x = 235;
  r.e->ProcessPistonEngine(r.ac());
  EXPECT_GT(r.e->omega, 0.0f);  // ENGINERIGHT is 0
  EXPECT_EQ(r.e->DamageByte(), aircraft_anim::ENGINERIGHT);
  // Left of it the nose's damage joins the engine's: 255 - 55 x 2 / 255 = 255 in integers,
  // an engine that never fires, but only 254 is seized.
  r.e->thrustPoint->position.x = -235;
  aircraft_anim::SetByte(r.ac(), aircraft_anim::ENGINELEFT, 253);
  r.e->ProcessPistonEngine(r.ac());
  EXPECT_GT(r.e->omega, 0.0f);
  EXPECT_EQ(r.e->running, 0.0f);
}

TEST_F(EngineTest, AHotEngineOfTheSeenAircraftDamagesItselfUntilItSeizes) {
  Running r;
  Persons2::PlayerSeenAC = &r.ac();
  g_options[flight_options::MANUAL_ENGINE] = true;
  r.e->magnetos = 3;
  aircraft_anim::SetByte(r.ac(), aircraft_anim::ENGINELEFT, 250);
  int steps = 0;
  for (; steps < 100000 && r.e->engineDamage < 254; ++steps) {
    r.e->temperature = 150.0f;  // 50 above 100 in a draw of 0..1023
    float run = 0.0f, extra = 0.0f;
    r.e->ComplexEngineProcess(r.ac(), 1.0f, run, extra);
  }
  EXPECT_EQ(r.e->engineDamage, 254);
  ASSERT_EQ(g_damage.size(), 4u);
  EXPECT_EQ(g_damage[0], (std::array<SLong, 2>{aircraft_anim::ENGINELEFT, 251}));
  EXPECT_EQ(g_damage[3], (std::array<SLong, 2>{aircraft_anim::ENGINELEFT, 254}));
  ASSERT_FALSE(g_sounds.empty());
  EXPECT_EQ(g_sounds.back(), (std::array<SLong, 3>{0x7342, 128, 1}));
  Persons2::PlayerSeenAC = nullptr;
}

TEST_F(EngineTest, StartingPlaysTheStartSoundAndStoppingTheSeenAircraftsStopSound) {
  Running r;
  r.e->currentPower = 0.0f;
  r.e->ProcessPistonEngine(r.ac());
  EXPECT_EQ(g_starts, 1);
  r.ac().fly.use_this_tank[0] = 0;
  r.e->FuelInPipes = 0.0f;
  r.e->ProcessPistonEngine(r.ac());  // stops, but the aircraft is not the one seen
  EXPECT_TRUE(g_sounds.empty());
  r.ac().fly.use_this_tank[0] = 1;
  r.e->FuelInPipes = 1.0f;
  r.e->ProcessPistonEngine(r.ac());
  EXPECT_EQ(g_starts, 2);
  Persons2::PlayerSeenAC = &r.ac();
  r.ac().fly.use_this_tank[0] = 0;
  r.e->FuelInPipes = 0.0f;
  r.e->ProcessPistonEngine(r.ac());
  ASSERT_EQ(g_sounds.size(), 1u);
  EXPECT_EQ(g_sounds[0], (std::array<SLong, 3>{0x731B, 90, 0}));
  Persons2::PlayerSeenAC = nullptr;
}

TEST_F(EngineTest, AnEngineThatCannotTurnGivesNothing) {
  for (int which = 0; which < 3; ++which) {
    Running r;
    if (which == 0) r.e->inertia = 0.0f;
    if (which == 1) r.e->maxrpm = 0.0f;
    if (which == 2) r.e->inertia = -5.0f;
    for (int i = 0; i < 10; ++i) r.e->ProcessPistonEngine(r.ac());
    EXPECT_EQ(r.e->omega, 0.0f) << which;
    EXPECT_EQ(r.e->thrust, 0.0f) << which;
    EXPECT_EQ(r.e->torque, 0.0f) << which;
    EXPECT_EQ(r.e->currentPower, 0.0f) << which;
    EXPECT_EQ(EngineLoadFraction(*r.f.model), 0.0f) << which;
  }
}

// A generic model's engine: no thrust point, curves or propeller.
TEST_F(EngineTest, AnEngineWithoutThrustPointWorksAtTheOrigin) {
  FlyingAircraft f(80.0f);
  auto* e = new Engine(*f.model, Engine::PISTON);
  e->SetRating(990, 2600, 450, 30000000);
  e->ThrottleSetting = 100;
  e->FuelInPipes = 1.0f;
  e->omega = 2000 * RAD_PER_CS_PER_RPM;
  f.model->RotVel = {0.01f, 0.02f, 0.03f};
  EXPECT_EQ(e->ThrustPosition().x, 0.0f);
  EXPECT_EQ(e->ThrustPosition().z, 0.0f);
  for (int i = 0; i < 50; ++i) e->ProcessPistonEngine(*f.aircraft);
  // Turning at the origin adds nothing to the axial speed; with no propeller the wake is it.
  EXPECT_FLOAT_EQ(e->inflow, 80.0f);
  EXPECT_EQ(e->thrust, 0.0f);
  // Without curves the power is 0 whatever the throttle.
  EXPECT_EQ(e->currentPower, 0.0f);
  EXPECT_TRUE(std::isfinite(e->omega));
}

TEST_F(EngineTest, TheAxialSpeedTakesTheTurnAtTheThrustPoint) {
  // A yaw rate at a thrust point 235 cm to the right moves the disc backwards.
  Running a, b;
  a.e->thrustPoint->position = {235, 0, 100};
  b.e->thrustPoint->position = {235, 0, 100};
  b.f.model->RotVel = {0, 0.02f, 0};
  for (int i = 0; i < 400; ++i) {
    a.e->ProcessPistonEngine(a.ac());
    b.e->ProcessPistonEngine(b.ac());
  }
  // (p x w).z = x w.y: 235 x 0.02 = 4.7 m/s more air through b's disc.
  EXPECT_GT(b.e->inflow, a.e->inflow + 2.0f);
}

TEST_F(EngineTest, TorqueReactsAgainstTheTurnAndTheGyroWaitsForTheOption) {
  Running r;
  r.f.model->RotVel = {0.01f, 0, 0};
  r.e->ProcessPistonEngine(r.ac());
  EXPECT_LT(r.e->torque, 0.0f);  // dir +1: the airframe is turned the other way
  EXPECT_EQ(r.e->gyroMoment.x, 0.0f);
  EXPECT_EQ(r.e->gyroMoment.y, 0.0f);
  g_options[flight_options::TORQUE] = true;
  r.e->ProcessPistonEngine(r.ac());
  // Pitching a right-turning disc: -(L x w) with L = (ixx wx, iyy wy, izz (wz + omega)).
  const double wz = r.e->omega;
  EXPECT_NEAR(r.e->gyroMoment.y, -(30000000.0 * wz * 0.01 - 15000000.0 * 0.01 * wz),
              1e-3 * 15000000.0 * 0.01 * wz);
  EXPECT_NEAR(r.e->gyroMoment.x, 0.0, 1e-6);
  r.e->dir = -1.0f;
  r.e->ProcessPistonEngine(r.ac());
  EXPECT_GT(r.e->torque, 0.0f);
  EXPECT_GT(r.e->gyroMoment.y, 0.0f);
}

TEST_F(EngineTest, TheLoadFractionAveragesTheRunningEngines) {
  Running r;
  Engine* second = engine_models::BuildBf109Engine(*r.f.model);
  r.e->omega = 1050 * RAD_PER_CS_PER_RPM;
  r.e->currentPower = 1000.0f;
  r.e->ThrottleSetting = 80;
  second->omega = 2100 * RAD_PER_CS_PER_RPM;
  second->currentPower = 1000.0f;
  second->ThrottleSetting = 5;  // counts as 10 %
  EXPECT_NEAR(EngineLoadFraction(*r.f.model), (0.5 * 0.8 + 1.0 * 0.1) / 2, 1e-4);
  second->currentPower = 0.0f;  // stopped: left out
  EXPECT_NEAR(EngineLoadFraction(*r.f.model), 0.5 * 0.8, 1e-4);
  r.e->currentPower = -10.0f;
  EXPECT_EQ(EngineLoadFraction(*r.f.model), 0.0f);
}

TEST_F(EngineTest, TheEngineOnlyInstrumentsKeepRpmAndNormalAcceleration) {
  Running r;
  Model& m = *r.f.model;
  Engine* second = engine_models::BuildBf109Engine(m);
  r.e->omega = 0.2f;
  second->omega = 0.1f;
  MatrixIdentity(m.Orient);
  m.Acc = {0, 0.098065f, 0};  // a 2 g pull-up
  InstrumentsUpdate(m, r.ac(), false);
  EXPECT_NEAR(m.Inst.I_EngineRpm[0], 0.2 * 954.93, 1e-2);
  EXPECT_NEAR(m.Inst.I_EngineRpm[1], 0.1 * 954.93, 1e-2);
  EXPECT_FLOAT_EQ(m.EngineSpeeds[1], m.Inst.I_EngineRpm[1]);
  EXPECT_NEAR(m.Inst.I_NormalAcc, 2.0, 1e-5);
  // Inverted and falling free: 0 g.
  m.Orient.m[1][1] = -1.0f;
  m.Acc = {0, 0.098065f, 0};
  EngineInstrumentsUpdate(m);
  EXPECT_NEAR(m.Inst.I_NormalAcc, 0.0, 1e-5);
  m.DeleteParts();
  EngineInstrumentsUpdate(m);
  EXPECT_EQ(m.Inst.I_EngineRpm[0], 0.0f);
}

// The AI step runs the engines on its first step and on even steps, and leaves the normal
// acceleration for the next engine step.
TEST_F(EngineTest, TheAIStepRunsTheEnginesEverySecondStep) {
  FlyingAircraft f(100.0f);
  AirStruc& ac = *f.aircraft;
  ac.World = {1000000, 300000, 2000000};
  ac.vel_ = 1000000;
  InitModel(*f.model, ac, false);
  Engine* e = engine_models::BuildBf109Engine(*f.model);
  e->ThrottleSetting = 100;
  e->FuelInPipes = 1.0f;
  e->omega = 1500 * RAD_PER_CS_PER_RPM;
  f.model->StepCount = 1;  // even after the increment: the first step runs the engine
  int changes = 0;
  for (int step = 0; step < 10; ++step) {
    const float before = e->omega;
    ACMBase(*f.model, ac);
    const bool ran = e->omega != before;
    EXPECT_EQ(ran, (f.model->StepCount & 1) == 0 || step == 0) << step;
    changes += ran ? 1 : 0;
  }
  EXPECT_EQ(changes, 5);
  // No lift yet: the model falls free and feels no g.
  EXPECT_NEAR(f.model->Inst.I_NormalAcc, 0.0, 1e-3);
  EXPECT_NEAR(f.model->Inst.I_EngineRpm[0], e->Rpm(), 1e-3);
}

}  // namespace
