// The lifting surfaces: the wing's downwash on the tail (none for a fin on the centre line),
// damage by description and side, the elevator's increments, the slipstream, the surfaces the
// step leaves alone, and the moments their forces give about the reference point.

#include "flight/surface.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "flight/fm_maths.h"
#include "flight/model_parts.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "wing_test_support.h"
#include "flight_options_stand_in.h"

namespace {

using namespace wingtest;

using flighttest::g_options;

class SurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCampaignHooks(flighttest::FlightOptionHooks());
    aircraft.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
    model.AmbDensity = SEA_LEVEL_DENSITY;
    curves = MakeBf109Curves();
  }
  void TearDown() override { aircraft.Anim.Release(); }

  Surface* Tail(const FVec3& at, SLong description = Surface::TAILPLANE) {
    Surface* s = new Surface(model, 1, description, 13050, 145);
    s->position = at;
    s->clCurve = curves.tailCl;
    s->cdCurve = curves.tailCd;
    return s;
  }
  // The force of a lone surface like s at the origin, in the given air.
  FVec3 ForceInAir(const FVec3& air) {
    Model other;
    other.AmbDensity = SEA_LEVEL_DENSITY;
    other.AirVel = air;
    Surface* s = new Surface(other, 1, 0, 13050, 145);
    s->clCurve = curves.tailCl;
    s->cdCurve = curves.tailCd;
    s->Process(aircraft);
    return s->force;
  }

  Model model;
  AirStruc aircraft;
  Bf109Curves curves;
};

void ExpectVecNear(const FVec3& a, const FVec3& b, float tolerance) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tolerance) << "component " << k;
}

TEST_F(SurfaceTest, TheWingsDownwashReachesEachSideButNotTheCentreLine) {
  MainPlane* wing = new MainPlane(model, 58125, 197, 310, 22663, 127, 185);
  wing->downwash[0] = 0.05f;  // starboard
  wing->downwash[1] = 0.1f;   // port
  model.AirVel = AirFromAhead(100.0f, 0.1f);
  Surface* starboard = Tail({52, 75, -515});
  Surface* port = Tail({-52, 75, -515});
  Surface* centre = Tail({0, 66, -497});
  for (Surface* s : {starboard, port, centre}) s->Process(aircraft);
  const FVec3 air = model.AirVel;
  ExpectVecNear(starboard->force, ForceInAir({air.x, air.y + 0.05f * air.z, air.z}), 1e-2f);
  ExpectVecNear(port->force, ForceInAir({air.x, air.y + 0.1f * air.z, air.z}), 1e-2f);
  ExpectVecNear(centre->force, ForceInAir(air), 1e-2f);
  // The downwash lowers the tail's angle of attack, and with it the lift.
  EXPECT_LT(port->force.y, starboard->force.y);
  EXPECT_LT(starboard->force.y, centre->force.y);
}

struct SurfaceDamageCase {
  const char* name;
  SLong description;
  float x;
  int byte;
  UByte value;
  float liftFactor;
  float dragFactor;
};

void PrintTo(const SurfaceDamageCase& c, std::ostream* os) {
  *os << c.name;
}

class SurfaceDamageTest : public SurfaceTest,
                          public ::testing::WithParamInterface<SurfaceDamageCase> {};

TEST_P(SurfaceDamageTest, DamageByDescriptionAndSide) {
  const SurfaceDamageCase& c = GetParam();
  Surface* s = Tail({c.x, 70, -500}, c.description);
  model.AirVel = AirFromAhead(100.0f, 0.1f);
  s->Process(aircraft);
  const FVec3 intact = s->force;
  aircraft_anim::SetByte(aircraft, c.byte, c.value);
  s->Process(aircraft);
  // Along and across the air: drag and lift.
  const FVec3 d{model.AirVel.x / 100.0f, model.AirVel.y / 100.0f, model.AirVel.z / 100.0f};
  auto along = [&d](const FVec3& f) { return f.x * d.x + f.y * d.y + f.z * d.z; };
  const float drag0 = along(intact), drag = along(s->force);
  EXPECT_NEAR(drag, drag0 * c.dragFactor, std::fabs(drag0) * 1e-4f);
  EXPECT_NEAR(s->force.y - drag * d.y, (intact.y - drag0 * d.y) * c.liftFactor,
              std::fabs(intact.y) * 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SurfaceDamageTest,
    ::testing::Values(
        SurfaceDamageCase{"tail_half", Surface::TAILPLANE, 52, aircraft_anim::TAIL, 128, 0.75f,
                          1.25f},
        SurfaceDamageCase{"tail_gone", Surface::TAILPLANE, -52, aircraft_anim::TAIL, 255, 0.0f,
                          0.0f},
        SurfaceDamageCase{"tail_254", Surface::TAILPLANE, 52, aircraft_anim::TAIL, 254,
                          1.0f - 254.0f / 512.0f, 1.0f + 254.0f / 512.0f},
        // A fin on the centre line counts as the left one.
        SurfaceDamageCase{"centre_fin_left", Surface::FIN, 0, aircraft_anim::FINLEFT, 255, 0.0f,
                          0.0f},
        SurfaceDamageCase{"centre_fin_not_right", Surface::FIN, 0, aircraft_anim::FINRIGHT, 255,
                          1.0f, 1.0f},
        SurfaceDamageCase{"right_fin", Surface::FIN, 230, aircraft_anim::FINRIGHT, 255, 0.0f, 0.0f},
        SurfaceDamageCase{"left_fin_not_tail", Surface::FIN, -230, aircraft_anim::TAIL, 255, 1.0f,
                          1.0f},
        SurfaceDamageCase{"other_description", 1, 52, aircraft_anim::TAIL, 255, 1.0f, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SurfaceTest, TheElevatorIsNotMirroredAndGivesNoLiftWithAirFromBehind) {
  Surface* s = Tail({52, 75, -515});
  FakeControl elevator;
  elevator.dAngle = 0.05f;
  elevator.dCoefficient = 0.2f;
  s->control = &elevator;
  model.AirVel = AirFromAhead(100.0f, 0.0f);
  s->Process(aircraft);
  EXPECT_EQ(elevator.lastMirrored, 0);
  // Tail lift curve at 0.05 rad through the wrap, plus the control's 0.2.
  const float cl = 0.5494f * 0.05f / 0.1745f + 0.2f;
  const float q = SEA_LEVEL_DENSITY * 0.5f * 100.0f * 100.0f * 13050.0f;
  EXPECT_NEAR(s->force.y, q * cl, q * 1e-4f);

  model.AirVel = {0.0f, 0.0f, 100.0f};
  s->Process(aircraft);
  // From behind the angle of attack is pi, and the control's increment turns round to -0.05:
  // the curve 0.05 short of pi, and none of the control's lift.
  EXPECT_NEAR(s->force.y, q * 0.5494f * 0.05f / 0.2618f, q * 1e-3f);
}

TEST_F(SurfaceTest, TheSlipstreamSpeedsAndTurnsTheAirOverTheTail) {
  Surface* s = Tail({52, 75, -515});
  ThrustPoint* prop = new ThrustPoint(model, ThrustPoint::PROPELLER, {0, 0, 230}, 0, 0);
  FakeEngine engine;
  engine.inflow = 60.0f;
  engine.slipstream = 120.0f;
  engine.swirl = 0.02f;
  engine.dir = -1.0f;
  prop->engine = &engine;
  s->slipThrust = prop;
  s->slipShare = 95;
  model.AirVel = AirFromAhead(100.0f, 0.0f);

  s->Process(aircraft);  // the option is off
  ExpectVecNear(s->force, ForceInAir(model.AirVel), 1e-2f);
  EXPECT_EQ(s->moment.z, 0.0f);

  g_options[8] = true;
  s->Process(aircraft);
  const float c = std::fmin(1.0f, 0.95f * std::sqrt(60.0f / 120.0f));
  // d x (0, 0, dir x swirl) with d = (52, 75, -745): (75 w, -52 w, 0), w = -0.02.
  const float w = -0.02f;
  const FVec3 air{c * 75.0f * w, c * -52.0f * w, -c * 120.0f + (1.0f - c) * -100.0f};
  ExpectVecNear(s->force, ForceInAir(air), 1e-1f);
  const float roll = 0.02f * 145.0f * SEA_LEVEL_DENSITY * 74.5f * 120.0f * 13050.0f * -1.0f * c * c;
  EXPECT_NEAR(s->moment.z, roll, std::fabs(roll) * 1e-4f);

  engine.piston = false;
  s->Process(aircraft);
  ExpectVecNear(s->force, ForceInAir(model.AirVel), 1e-2f);
}

TEST_F(SurfaceTest, TheStepLeavesSurfacesOfType2Alone) {
  Surface* active = Tail({52, 75, -515});
  Surface* idle = new Surface(model, Surface::NOT_PROCESSED, Surface::TAILPLANE, 13050, 145);
  idle->position = {-52, 75, -515};
  idle->clCurve = curves.tailCl;
  model.AirVel = AirFromAhead(100.0f, 0.1f);
  PartsProcess(model, aircraft);
  EXPECT_GT(active->force.y, 0.0f);
  ExpectVecNear(idle->force, FVec3{}, 0.0f);
}

TEST_F(SurfaceTest, TailLiftPitchesTheNoseDownAboutTheReferencePoint) {
  Surface* s = Tail({0, 75, -515});
  model.AirVel = AirFromAhead(100.0f, 0.1f);
  PartsProcess(model, aircraft);
  FVec3 force, moment;
  AddPartForces(model, force, moment);
  ExpectVecNear(force, s->force, 1e-3f);
  // force x position: a tail behind the reference point lifting up gives a negative x moment,
  // which the integration turns into nose down.
  EXPECT_NEAR(moment.x, s->force.y * -515.0f - s->force.z * 75.0f, std::fabs(moment.x) * 1e-5f);
  EXPECT_LT(moment.x, 0.0f);
  FMatrix3 attitude;
  MatrixIdentity(attitude);
  RotateAboutX(attitude, moment.x * 1e-9f);
  EXPECT_LT(attitude.m[2][1], 0.0f);  // the nose (row 2) points down
}

}  // namespace
