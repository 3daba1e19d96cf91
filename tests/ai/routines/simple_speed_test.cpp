// The simple executor's speed law: thrust from the model's engines (or the fixed power of an
// aircraft without them), drag from the first main plane with the lift capped at 9 g and by
// the wing's capacity, gravity along the path; and the speed step's truncation.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "ai/routines/simple_routines.h"
#include "flight/engine_part.h"
#include "flight/main_plane.h"
#include "sim/support/movement_test_support.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/flight_model_record.h"
#include "world/shape_header.h"

namespace {

using movetest::TestAircraft;

// 1000 hp.
constexpr float kPower = 745700.0f;
constexpr double kSeaLevel = 0.0001225;

struct SpeedCase {
  const char* name;
  SLong weight;      // WeightEmpty: mass 0.01 x this, kg
  SLong vel;         // vel_
  SLong vely;        // vel_y
  int engines;       // on the model; -1 no model at all
  bool wing;         // the model has a main plane (S 20 m^2, k 0.05, c0 0.02)
  UByte engineLeft;  // damage bytes
  UByte wingBytes;   // each of the four wing damage bytes
  float turnRate;    // the model's turn-rate cell, rad/cs
  double expected;   // m/s^2
};

// The expectations are worked out by hand from the wing, the engines and the state each case
// sets (T = P x 100 / vel_ x 105 at full throttle and sea level).
const SpeedCase kCases[] = {
    // m 2000, q = 122500 at 100 m/s; lift at 1 g 19600; D = 19600^2 x 0.05 / q + 0.02 q.
    {"OneEngineLevel", 200000, 1000000, 0, 1, true, 0, 0, 0.0f, (7829.85 - 2606.8) / 2000.0},
    {"TwoEngines", 200000, 1000000, 0, 2, true, 0, 0, 0.0f, (2 * 7829.85 - 2606.8) / 2000.0},
    // The left engine wrecked: the right one's power only.
    {"LeftEngineGone", 200000, 1000000, 0, 2, true, 255, 0, 0.0f, (7829.85 - 2606.8) / 2000.0},
    // A fifth of the left engine lost on a single-engined model.
    {"EngineDamaged", 200000, 1000000, 0, 1, true, 51, 0, 0.0f, (0.8 * 7829.85 - 2606.8) / 2000.0},
    // Every wing byte at 255: drag x 2044 / 1024.
    {"WingsDamaged", 200000, 1000000, 0, 1, true, 0, 255, 0.0f,
     (7829.85 - 2606.8 * 2044.0 / 1024.0) / 2000.0},
    // Climbing at 30 degrees: gravity takes 9.8065 x 0.5.
    {"Climbing", 200000, 1000000, 500000, 1, true, 0, 0, 0.0f,
     (7829.85 - 2606.8) / 2000.0 - 4.90325},
    // Without an engine list the power is fixed: 7457000000 / vel_ = 7457.
    {"NoEngines", 200000, 1000000, 0, 0, true, 0, 0, 0.0f, (7457.0 - 2606.8) / 2000.0},
    // m 1000; a turn of 0.1 rad/cs at 100 m/s asks 1000 m/s^2, held at 9 g (88.2): L 88200
    // (below q), D = 88200^2 x 0.05 / q + 2450.
    {"NineGCap", 100000, 1000000, 0, 1, true, 0, 0, 0.1f, (7829.85 - 5625.2) / 1000.0},
    // Slow and tight: 40 m/s, q = 19600 is less than the 4 g asked for (80000 N): the lift is
    // capped at q, D = 19600 x 0.05 + 0.02 x 19600 = 1372. T = P x 100 / 400000 x 105.
    {"LiftCappedByWing", 200000, 400000, 0, 1, true, 0, 0, 0.01f,
     (745700.0 * 100 / 400000 * 105 - 1372.0) / 2000.0},
    // A wing of no area (q = 0): no drag at all, not 0 / 0.
    {"NoWingArea", 200000, 1000000, 0, 1, false, 0, 0, 0.0f, 7829.85 / 2000.0},
    // Standing still: no drag; the fixed power divides by 1, not by 0.
    {"StandingStill", 200000, 0, 0, 0, false, 0, 0, 0.0f, 7457000000.0 / 2000.0},
};

class SimpleSpeedTest : public movetest::MovementTest,
                        public ::testing::WithParamInterface<SpeedCase> {
 protected:
  void SetUp() override {
    MovementTest::SetUp();
    medium_ = movetest::MakeType(1);
    // The aircraft's shape has the full damage animation.
    Engine3dHooks engine = GetEngine3dHooks();
    engine.getShapeData = [](ShapeNum) -> const ShapeHeader* {
      static const ShapeHeader full = [] {
        ShapeHeader h;
        h.AnimType = 1;
        return h;
      }();
      return &full;
    };
    SetEngine3dHooks(engine);
  }
  // An aircraft of the medium type at sea level with empty tanks and the model the case
  // describes.
  std::unique_ptr<TestAircraft> Make(const SpeedCase& c) {
    medium_->VehicleInitFields::WeightEmpty = c.weight;
    auto ac = std::make_unique<TestAircraft>(medium_.get(), 0x1200);
    Model& model = *ac->fly.pModel;
    model.AmbDensity = static_cast<float>(kSeaLevel);
    model.TurnRate = c.turnRate;
    for (int i = 0; i < c.engines; ++i) (new Engine(model, Engine::PISTON))->power = kPower;
    if (c.wing) {
      auto* wing = new MainPlane(model, 50000, 100, 100, 50000, 100, 100);
      wing->l = 0.05f;
      wing->cd0 = 0.02f;
    } else if (c.engines >= 0) {
      new MainPlane(model, 0, 100, 100, 0, 100, 100);
    }
    if (c.engines < 0) {
      delete ac->fly.pModel;
      ac->fly.pModel = nullptr;
    }
    ac->World = {0, 0, 0};
    ac->vel_ = c.vel;
    ac->vel_y = c.vely;
    ac->fly.thrustpercent = 100;
    ac->SetAnimByte(aircraft_anim::ENGINELEFT, c.engineLeft);
    for (int b = aircraft_anim::LEFTWINGOUT; b <= aircraft_anim::RIGHTWINGIN; ++b) {
      ac->SetAnimByte(b, c.wingBytes);
    }
    return ac;
  }

  std::unique_ptr<ComplexPlaneInit> medium_;
};

TEST_P(SimpleSpeedTest, AccelerationForSetInputs) {
  const SpeedCase& c = GetParam();
  auto ac = Make(c);
  const double a = ai::SimpleAcceleration(*ac);
  EXPECT_NEAR(a, c.expected, 1e-3 * std::max(1.0, std::fabs(c.expected))) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, SimpleSpeedTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class SimpleSpeedRules : public SimpleSpeedTest {};

TEST_F(SimpleSpeedRules, NoAccelerationForClassZeroOrACollapsedGroup) {
  auto ac = Make(kCases[0]);
  ASSERT_GT(ai::SimpleAcceleration(*ac), 1.0);
  ac->fly.numinsag = 3;
  EXPECT_EQ(ai::SimpleAcceleration(*ac), 0.0);
  ac->fly.numinsag = 0;
  medium_->PFields().AerobaticFactor = 0;
  EXPECT_EQ(ai::SimpleAcceleration(*ac), 0.0);
  const SLong before = ac->vel_;
  ai::SimpleSpeedStep(*ac);
  EXPECT_EQ(ac->vel_, before);
}

TEST_F(SimpleSpeedRules, ThrottleAndCeilingScaleTheEnginesThrust) {
  auto ac = Make(kCases[0]);
  // At 20 % throttle the engine gives nothing: only the drag is left.
  ac->fly.thrustpercent = 20;
  EXPECT_NEAR(ai::SimpleAcceleration(*ac), -2606.8 / 2000.0, 1e-3);
  // At full throttle three quarters of the way to the ceiling half the power is left.
  ac->fly.thrustpercent = 100;
  ac->World.Y = 750000;
  EXPECT_NEAR(ai::SimpleAcceleration(*ac), (0.5 * 7829.85 - 2606.8) / 2000.0, 1e-3);
  // The close-formation throttle of 200 gives 225 %.
  ac->World.Y = 0;
  ac->fly.thrustpercent = 200;
  EXPECT_NEAR(ai::SimpleAcceleration(*ac), (2.25 * 7829.85 - 2606.8) / 2000.0, 1e-3);
}

TEST_F(SimpleSpeedRules, WithoutAModelTheSpeedSettlesNearTheTypesTopSpeed) {
  SpeedCase c = kCases[6];
  c.engines = -1;
  auto ac = Make(c);
  ac->vel_ = medium_->Maxvel();
  EXPECT_NEAR(ai::SimpleAcceleration(*ac), 0.0, 1e-6);
  ac->vel_ = medium_->Maxvel() * 8 / 10;
  EXPECT_GT(ai::SimpleAcceleration(*ac), 0.5);
  ac->vel_ = medium_->Maxvel() * 12 / 10;
  EXPECT_LT(ai::SimpleAcceleration(*ac), -0.5);
  // Flown level at full throttle for a minute from 80 %, it ends within 2 % of Maxvel.
  ac->vel_ = medium_->Maxvel() * 8 / 10;
  for (int t = 0; t < 6000 / FrameTime(); ++t) ai::SimpleSpeedStep(*ac);
  EXPECT_NEAR(ac->vel_, medium_->Maxvel(), medium_->Maxvel() / 50);
}

TEST_F(SimpleSpeedRules, WithoutAModelTheLastMovesTurnLoadsTheWing) {
  SpeedCase c = kCases[6];
  c.engines = -1;
  auto ac = Make(c);
  ac->vel_ = 1000000;
  const double straight = ai::SimpleAcceleration(*ac);
  // A heading change of 400 units a tick at 100 m/s pulls 9 g.
  ac->fly.turnstep = 400;
  EXPECT_LT(ai::SimpleAcceleration(*ac), straight - 0.5);
}

TEST_F(SimpleSpeedRules, TheSpeedStepTruncatesTowardZero) {
  SetFrameTime(4);
  auto ac = Make(kCases[0]);
  // 4 x 2.611525 x 100 = 1044.6.
  ai::SimpleSpeedStep(*ac);
  EXPECT_EQ(ac->vel_, 1000000 + 1044);
  // Throttle closed: 4 x (-2606.8 / 2000 - 25 % of the thrust / 2000) x 100 = -912.9.
  ac->vel_ = 1000000;
  ac->fly.thrustpercent = 0;
  const double a = ai::SimpleAcceleration(*ac);
  ai::SimpleSpeedStep(*ac);
  EXPECT_EQ(ac->vel_, 1000000 + static_cast<SLong>(std::trunc(4 * a * 100)));
  EXPECT_LT(ac->vel_, 1000000);
  EXPECT_EQ(ac->vel_, 1000000 - 912);
}

TEST_F(SimpleSpeedRules, ANonFiniteTurnRateCountsAsFlyingStraight) {
  auto ac = Make(kCases[0]);
  ac->fly.pModel->TurnRate = std::nanf("");
  EXPECT_NEAR(ai::SimpleAcceleration(*ac), kCases[0].expected, 1e-3);
  ac->fly.pModel->TurnRate = std::numeric_limits<float>::infinity();
  const double a = ai::SimpleAcceleration(*ac);
  EXPECT_TRUE(std::isfinite(a));
  const SLong before = ac->vel_;
  ai::SimpleSpeedStep(*ac);
  EXPECT_EQ(ac->vel_, before + static_cast<SLong>(std::trunc(FrameTime() * a * 100)));
}

}  // namespace
