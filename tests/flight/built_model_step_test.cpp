// A built-in model as the program builds and steps it: what its write-back leaves on the item
// (the flight-path pitch, the views' last attitude), the path-pitch law that reads it, the
// engines' start state of the first step, what a step and a rebuild clear, and the devices'
// travel.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "flight/device_aero.h"
#include "test_autopilot.h"
#include "world/aircraft_anim.h"
#include "world/landscape_hooks.h"
#include "world/persons2.h"

namespace {

using namespace trials;

constexpr double UNITS_PER_RADIAN = 65536.0 / (2.0 * 3.14159265358979);

// The pitch of the item's flight path (angle units): its vertical speed against its
// horizontal speed.
double PathPitchUnits(const AirStruc& ac) {
  const double across = std::hypot(static_cast<double>(ac.vel_x), static_cast<double>(ac.vel_z));
  return std::atan2(static_cast<double>(ac.vel_y), across) * UNITS_PER_RADIAN;
}

double SignedUnits(UWord angle) {
  return static_cast<double>(static_cast<SWord>(angle));
}

TEST(WriteBackTest, TheFlightPathPitchOfASteadyClimbGoesToTheItem) {
  TrialAircraft plane(PT_Spitfire1B, 1000.0f, 80.0f);
  TestAutopilot pilot(plane);
  pilot.mode = TestAutopilot::HOLD_SPEED;
  pilot.targetSpeedMs = 80.0f;
  pilot.throttle = 100;
  AirStruc& ac = plane.aircraft();
  for (int t = 0; t < 2250; ++t) pilot.Step();  // 90 s: the climb has settled
  double worst = 0.0, nose = 0.0;
  for (int t = 0; t < 250; ++t) {
    pilot.Step();
    worst = std::max(worst, std::fabs(SignedUnits(ac.fly.cpitch) - PathPitchUnits(ac)));
    nose = std::max(nose, std::fabs(SignedUnits(ac.fly.cpitch) - SignedUnits(ac.pitch)));
  }
  // Climbing: the path rises by degrees (several hundred units).
  EXPECT_GT(SignedUnits(ac.fly.cpitch), 500.0);
  EXPECT_LE(worst, 1.0);
  // It is the path's pitch, not the nose's: the wing's angle of attack lies between them.
  EXPECT_GT(nose, 100.0);
}

TEST(WriteBackTest, ADescendingPathGivesANegativePitch) {
  TrialAircraft plane(PT_Bf109E4, 3000.0f, 120.0f);
  TestAutopilot pilot(plane);
  pilot.throttle = 0;
  pilot.targetHeightM = 2000.0f;
  AirStruc& ac = plane.aircraft();
  for (int t = 0; t < 500; ++t) pilot.Step();
  EXPECT_LT(SignedUnits(ac.fly.cpitch), -100.0);
  EXPECT_NEAR(SignedUnits(ac.fly.cpitch), PathPitchUnits(ac), 1.0);
}

std::vector<std::array<Angles, 3>> saved_attitudes;

TEST(WriteBackTest, ThePlayersSeenAircraftLeavesItsLastAttitudeForTheViews) {
  TrialAircraft plane(PT_Hurricane1B, 2000.0f, 100.0f);
  LandscapeHooks landscape;
  landscape.savePlayerAttitude = [](Angles h, Angles p, Angles r) {
    saved_attitudes.push_back({h, p, r});
  };
  SetLandscapeHooks(landscape);
  saved_attitudes.clear();
  AirStruc& ac = plane.aircraft();
  TestAutopilot pilot(plane);
  pilot.targetBankRad = 30.0f * DEG;
  pilot.Step();
  EXPECT_TRUE(saved_attitudes.empty()) << "only the player's seen aircraft";

  Persons2::PlayerSeenAC = &ac;
  for (int t = 0; t < 50; ++t) {
    const std::array<Angles, 3> before = {ac.hdg, ac.pitch, ac.roll};
    pilot.Step();
    ASSERT_EQ(saved_attitudes.size(), static_cast<size_t>(t + 1));
    EXPECT_EQ(saved_attitudes.back(), before);
  }
  // Rolling into the bank, the attitude moved on from the one kept.
  EXPECT_NE(saved_attitudes.back()[2], ac.roll);
  Persons2::PlayerSeenAC = nullptr;
  SetLandscapeHooks(LandscapeHooks{});
}

// The path-pitch law steers the flight path, read from the item, to the asked pitch.
TEST(WriteBackTest, ThePathPitchLawHoldsTheAskedClimb) {
  TrialAircraft plane(PT_Bf109E4, 3000.0f, 110.0f);
  Model& m = plane.model();
  AirStruc& ac = plane.aircraft();
  ACMRecord& laws = m.controlLaws;
  for (int t = 0; t < 2000; ++t) {
    laws.thrustRequest = 100;
    laws.Raise(ACMRecord::THRUST);
    laws.CtrlPitch = 5.0f * DEG;
    laws.Raise(ACMRecord::VEL_PITCH);
    laws.CtrlRoll = 0.0f;
    laws.Raise(ACMRecord::ROLL);
    ACMBase(m, ac);
  }
  EXPECT_NEAR(PathPitchUnits(ac) / UNITS_PER_RADIAN / DEG, 5.0, 1.0);
  EXPECT_LT(std::fabs(plane.RollRad()), 5.0f * DEG);
}

// ---- The first step and the rebuild ----

TEST(StartStateTest, AnAirborneStartSetsEveryEngineGoing) {
  for (const Variant& v : kFullModels) {
    TrialAircraft plane(v.type, 2000.0f, 100.0f);
    Model& m = plane.model();
    EXPECT_EQ(m.EngineControlMode, 0) << v.name;
    ACMBase(m, plane.aircraft());
    EXPECT_EQ(m.EngineControlMode, 2) << v.name;
    int engines = 0;
    for (Engine* e = FirstEngine(m); e != nullptr; e = NextEngine(*e), ++engines) {
      EXPECT_EQ(e->state, 3) << v.name;
      EXPECT_EQ(e->fuelFlow, 100.0f) << v.name;
      // The running values take the speed of the start.
      EXPECT_NEAR(e->runValues[0], 100.0f, 0.5f) << v.name;
      EXPECT_EQ(e->runValues[1], e->runValues[0]) << v.name;
      EXPECT_GT(e->currentPower, 0.0f) << v.name;
    }
    EXPECT_GE(engines, 1) << v.name;
  }
}

std::vector<AirStruc*> refreshed;

TEST(StartStateTest, ARebuildRefreshesTheShapeAndAStepStartsWithoutATurn) {
  TrialAircraft plane(PT_Spitfire1A, 1500.0f, 90.0f);
  AirStruc& ac = plane.aircraft();
  Engine3dHooks engine3d = GetEngine3dHooks();
  engine3d.refreshAircraftShape = [](AirStruc* a) { refreshed.push_back(a); };
  SetEngine3dHooks(engine3d);
  refreshed.clear();
  ac.fly.turnstep = 321.0;
  InitModel(plane.model(), ac, false);
  EXPECT_EQ(refreshed, std::vector<AirStruc*>{&ac});
  EXPECT_EQ(ac.fly.turnstep, 0.0);

  ac.fly.turnstep = -45.0;
  SubBase(plane.model(), ac);
  EXPECT_EQ(ac.fly.turnstep, 0.0);
}

// ---- The devices' travel ----

// Ticks of the AI's device pass until the device reaches its target.
int TicksToTarget(AeroDevice& d, AirStruc& ac) {
  int ticks = 0;
  while (d.position != d.target && ticks < 1000) {
    d.Action(ac, true, false);
    ++ticks;
  }
  return ticks;
}

TEST(DeviceTravelTest, AFlapGoingInTruncatesItsPositionNotItsStep) {
  TrialAircraft plane(PT_Spitfire1A, 1500.0f, 60.0f);
  AirStruc& ac = plane.aircraft();
  ac.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
  AeroDevice* flaps = FirstDeviceOfType(plane.model(), AeroDevice::FLAPS);
  ASSERT_NE(flaps, nullptr);
  // The Spitfire's flaps run on the engine (actuator 4): a damaged engine moves them at
  // 155 / 255 of their 220 a tick, 133.7.
  aircraft_anim::SetByte(ac, aircraft_anim::ENGINELEFT, 100);
  flaps->target = AeroDevice::OUT;
  EXPECT_EQ(TicksToTarget(*flaps, ac), 124);  // 133 a tick out: 123 ticks leave 25 to go
  EXPECT_EQ(flaps->position, AeroDevice::OUT);
  flaps->target = 0;
  flaps->Action(ac, true, false);
  EXPECT_EQ(flaps->position, AeroDevice::OUT - 134);
  EXPECT_EQ(TicksToTarget(*flaps, ac), 122);  // 134 a tick in: 123 in all
  EXPECT_EQ(flaps->position, 0);
  ac.Anim.Release();
}

}  // namespace
