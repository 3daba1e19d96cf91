// The control laws flying a whole aircraft: a Bf109 built by hand from its model-file lines
// (wing, tailplane, fin, fuselage, engine and its control-law gains), flown only by the
// requests the AI's manoeuvres raise. It banks to 60 degrees and back at no less than half its
// type's roll rate, holds its pitch for a minute, stays finite, and two runs give the same bits.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine_models.h"
#include "flight/control_input.h"
#include "flight/control_laws.h"
#include "flight/curve.h"
#include "flight/flight_model.h"
#include "flight/fm_maths.h"
#include "flight/model_integration.h"
#include "wing_test_support.h"
#include "world/builtin_types.h"

namespace {

using wingtest::DEG;

constexpr float TICK_S = 0.04f;  // one model step
constexpr double ANGLE_UNITS_TO_DEG = 360.0 / 65536.0;

struct Flight {
  float rollInS = -1.0f;    // from the bank request to 60 degrees
  float rollOutS = -1.0f;   // from the level request back within 2 degrees of level
  float peakBank = 0.0f;    // degrees, the overshoot of the bank
  float bankSpread = 0.0f;  // degrees from 60 over the last 5 s of the bank
  float worstPitch = 0.0f;  // degrees from the held pitch over the minute
  float worstRoll = 0.0f;   // degrees from level over the minute
  float minSpeed = 1e9f, maxSpeed = 0.0f;
  bool finite = true;
  DVec3 pos;
  FMatrix3 orient;
  FVec3 vel, rotVel;
};

// The aircraft, its model and the controls its parts carry (the parts do not own them).
class Bf109 {
 public:
  explicit Bf109(float rollRateDps) : flying(120.0f) {
    flying.type->PFields().MaxRollRate = world::DegreesPerSecond(rollRateDps);
    AirStruc& ac = aircraft();
    ac.World = {1000000, 300000, 1000000};
    ac.vel_ = 1200000;
    InitModel(model(), ac, false);
    Build();
  }
  ~Bf109() {
    for (NewCtrl*& head : heads) NewCtrl::DeleteList(head);
  }
  Bf109(const Bf109&) = delete;
  Bf109& operator=(const Bf109&) = delete;

  AirStruc& aircraft() { return *flying.aircraft; }
  Model& model() { return *flying.model; }
  Engine* engine = nullptr;

 private:
  NewCtrl* Control(LiftControl*& carrier, ModelPart* wing, ModelPart* surface, NewCtrl::Input input,
                   float scalepos, float scaleneg, UWord chord) {
    NewCtrl*& head = heads[used++];
    new NewCtrl(&head, wing, surface, model(), input, scalepos, scaleneg, 1.0f, chord);
    carrier = head;
    return head;
  }

  void Build() {
    Model& m = model();
    const wingtest::Bf109Curves c = wingtest::MakeBf109Curves();
    // "Thrustpoint { prop 0 0 -25 0 0 }" and its engine, running at three quarters of its
    // revolutions with fuel in the pipes and the first tank's cock open.
    engine = engine_models::BuildBf109Engine(m);
    engine->FuelInPipes = 1;
    engine->omega = 0.75f * 2100.0f * 0.001047197f;
    m.FuelCockTable[0][0] = 1;
    auto* prop = static_cast<ThrustPoint*>(m.parts[Model::THRUST_POINTS]);

    MainPlane* wing = wingtest::MakeBf109Wing(m, c);
    wing->slipThrust[0] = wing->slipThrust[1] = prop;
    wing->slipShare = 32;
    Control(wing->control, wing, nullptr, NewCtrl::AILERON, 0.33f, 0.45f, 25);

    Surface* tail[3];
    wingtest::MakeBf109Tail(m, c, tail);
    for (int i = 0; i < 2; ++i) {
      tail[i]->slipThrust = prop;
      tail[i]->slipShare = 95;
      Control(tail[i]->control, nullptr, tail[i], NewCtrl::ELEVATOR, 0.27f, 0.33f, 40);
    }
    tail[2]->slipThrust = prop;
    tail[2]->slipShare = 100;
    Control(tail[2]->control, nullptr, tail[2], NewCtrl::RUDDER, 0.25f, 0.25f, 45);
    wingtest::MakeBf109Fuselage(m);

    // The built-in Bf109's weights, its tanks filled as a battle's loader fills them, and
    // "MassInertias { 13537 19675 7716 }": the mass follows from them as in any model.
    engine_models::TakeBf109Weights(flying);
    SetBaseInertia(m, aircraft(), 13537.0f, 19675.0f, 7716.0f);

    // The type's "ACM { ... }" block.
    ACMRecord& laws = m.controlLaws;
    laws.pitchmodifier = 1e5f;
    laws.turnmodifier = 4e5f;
    laws.aoamodifier = 2e6f;
    laws.MaxElevatorForTightTurn = 22500.0f;
    laws.rollmodifier = 5e4f;
    laws.MaxAileron = 32767.0f;
    laws.yawmodifier = 1e10f;
    laws.maxdeltaforclosework = 0.1f;
  }

  engine_models::FlyingAircraft flying;
  std::array<NewCtrl*, 4> heads{};
  size_t used = 0;
};

float RollDegrees(const Model& m) {
  return static_cast<float>(WrapPi(m.Roll)) / DEG;
}

float PitchRadians(const AirStruc& ac) {
  return static_cast<float>(WrapPi(AngleToRadians(static_cast<UWord>(ac.pitch))));
}

// Full throttle and the held pitch every step, with a roll request.
Flight Fly(float rollRateDps) {
  curves::ResetForTests();
  engine_models::CreateEngineCurves();
  Bf109 plane(rollRateDps);
  AirStruc& ac = plane.aircraft();
  Model& model = plane.model();
  Flight f;
  const float heldPitch = 0.0f;
  auto step = [&](int rollFlag, float roll) {
    ACMRecord& laws = model.controlLaws;
    laws.thrustRequest = 100;
    laws.Raise(ACMRecord::THRUST);
    laws.CtrlPitch = heldPitch;
    laws.Raise(ACMRecord::PITCH);
    laws.CtrlRoll = roll;
    laws.Raise(rollFlag);
    ACMBase(model, ac);
    f.finite = f.finite && engine_models::ModelFinite(model);
  };
  for (int t = 0; t < 250; ++t) step(ACMRecord::ROLL_LEVEL, 0.0f);  // 10 s to settle
  for (int t = 0; t < 250; ++t) {
    step(ACMRecord::ROLL, 60.0f * DEG);
    if (f.rollInS < 0.0f && RollDegrees(model) >= 60.0f) f.rollInS = (t + 1) * TICK_S;
    f.peakBank = std::max(f.peakBank, RollDegrees(model));
    if (t >= 125) f.bankSpread = std::max(f.bankSpread, std::fabs(RollDegrees(model) - 60.0f));
  }
  for (int t = 0; t < 250; ++t) {
    step(ACMRecord::ROLL_LEVEL, 0.0f);
    if (f.rollOutS < 0.0f && std::fabs(RollDegrees(model)) <= 2.0f) f.rollOutS = (t + 1) * TICK_S;
  }
  for (int t = 0; t < 1500; ++t) {  // a minute
    step(ACMRecord::ROLL_LEVEL, 0.0f);
    f.worstPitch = std::max(f.worstPitch, std::fabs(PitchRadians(ac) - heldPitch) / DEG);
    f.worstRoll = std::max(f.worstRoll, std::fabs(RollDegrees(model)));
    f.minSpeed = std::min(f.minSpeed, model.Speed);
    f.maxSpeed = std::max(f.maxSpeed, model.Speed);
  }
  EXPECT_EQ(plane.engine->ThrottleSetting, 100);  // the thrust request reached the engine
  f.pos = model.Pos;
  f.orient = model.Orient;
  f.vel = model.Vel;
  f.rotVel = model.RotVel;
  return f;
}

TEST(ClosedLoopTest, TheLawsBankABf109AndHoldItsPitch) {
  engine_models::InstallModelHooks();
  constexpr float ROLL_RATE_DPS = 85.0f;
  const Flight first = Fly(ROLL_RATE_DPS);
  ASSERT_TRUE(first.finite);
  // Half the type's roll rate: 60 degrees in no more than 60 / 42.5 s, either way.
  const float halfRate =
      static_cast<float>(world::DegreesPerSecond(ROLL_RATE_DPS) * ANGLE_UNITS_TO_DEG * 0.5);
  ASSERT_GT(first.rollInS, 0.0f);
  EXPECT_LE(first.rollInS, 60.0f / halfRate);
  ASSERT_GT(first.rollOutS, 0.0f);
  EXPECT_LE(first.rollOutS, 60.0f / halfRate);
  // The roll law is proportional: it overshoots (73 degrees at the peak) and stands a little
  // off the bank asked for (about 2 degrees); levelling goes straight in.
  EXPECT_LT(first.peakBank, 60.0f + 15.0f);
  EXPECT_LE(first.bankSpread, 3.0f);
  EXPECT_LE(first.worstRoll, 2.0f);
  EXPECT_LE(first.worstPitch, 2.0f);
  EXPECT_GT(first.minSpeed, 60.0f) << "still flying";

  const Flight second = Fly(ROLL_RATE_DPS);
  EXPECT_EQ(std::memcmp(&first.pos, &second.pos, sizeof(DVec3)), 0);
  EXPECT_EQ(std::memcmp(&first.orient, &second.orient, sizeof(FMatrix3)), 0);
  EXPECT_EQ(std::memcmp(&first.vel, &second.vel, sizeof(FVec3)), 0);
  EXPECT_EQ(std::memcmp(&first.rotVel, &second.rotVel, sizeof(FVec3)), 0);
}

// The built-in type's figures: 2010 kg empty and 288 kg of fuel.
constexpr float BF109_KG = 2010.0f + 288.0f;

TEST(ClosedLoopTest, TheBuiltInBf109FallsAtGAndItsWingCarriesItsWeight) {
  engine_models::InstallModelHooks();
  curves::ResetForTests();
  engine_models::CreateEngineCurves();
  {
    // A model without parts: only its weight acts, and it falls at g for a second.
    engine_models::FlyingAircraft bare(0.0f);
    bare.type->VehicleInitFields::WeightEmpty = BuiltInTypeRecords(PT_Bf109E4)->vehicle.WeightEmpty;
    AirStruc& ac = *bare.aircraft;
    ac.World = {1000000, 300000, 1000000};
    ac.vel_ = 0;
    InitModel(*bare.model, ac, false);
    SetBaseInertia(*bare.model, ac, 13537.0f, 19675.0f, 7716.0f);
    for (int t = 0; t < 25; ++t) ACMBase(*bare.model, ac);
    EXPECT_NEAR(bare.model->Vel.y, -9.80665f, 0.01f);                       // m/s after 1 s
    EXPECT_NEAR(bare.model->Pos.y, 300000.0 - 0.5 * 980.665 * 1.04, 10.0);  // cm
  }

  // The whole airframe trimmed for level flight at 120 m/s on its first step: its surfaces
  // lift its weight in newtons at a small angle of attack.
  Bf109 plane(85.0f);
  Model& m = plane.model();
  EXPECT_FLOAT_EQ(m.Mass, BF109_KG * 100.0f);
  const float weightN = BF109_KG * 9.80665f;
  ACMBase(m, plane.aircraft());
  EXPECT_NEAR(m.Force.y, weightN, 0.01f * weightN);
  const float aoa = (m.WingAoa[0] + m.WingAoa[2]) * 0.5f;
  EXPECT_GT(aoa, 0.0f);
  EXPECT_LT(aoa, 6.0f * DEG);
}

}  // namespace
