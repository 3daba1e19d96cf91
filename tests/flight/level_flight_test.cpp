// Level flight and determinism of the full models. Each model with control-law gains, trimmed
// on its first step, is flown ten simulated minutes by its own control laws, with the requests
// the AI raises to hold a height (a pitch from the height error) and the wings level: it keeps
// its height, speed and bank, stays finite and its attitude stays a rotation. And every full
// model, in each kind of step, flies the same bits twice.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine_models.h"
#include "flight/engine_part.h"
#include "test_autopilot.h"

namespace {

using namespace trials;

// How far the attitude matrix is from a rotation: the largest error of a row's length or of
// two rows' dot product.
float OrthonormalError(const FMatrix3& o) {
  float worst = 0.0f;
  for (int i = 0; i < 3; ++i) {
    for (int j = i; j < 3; ++j) {
      float dot = 0.0f;
      for (int k = 0; k < 3; ++k) dot += o.m[i][k] * o.m[j][k];
      worst = std::max(worst, std::fabs(dot - (i == j ? 1.0f : 0.0f)));
    }
  }
  return worst;
}

// ---- Level flight ----

struct LevelFlight {
  float worstHeightM = 0.0f;  // from the start
  float worstSpeed = 0.0f;    // share of the start speed
  float worstBankDeg = 0.0f;
  float worstOrthonormal = 0.0f;
  float endSpeed = 0.0f;
  float endBankDeg = 0.0f;
  bool finite = true;
};

constexpr float LEVEL_HEIGHT_M = 3000.0f;
constexpr int TEN_MINUTES = 15000;
constexpr float START_BANK_DEG = 4.0f;  // the laws level the wings

// Full throttle at 3,000 m; each step the pitch request holds the height (a climb of a tenth of
// the height error, at most 5 m/s, turned into a flight-path angle and added to the pitch that
// flies level now), and the roll-level request.
LevelFlight FlyLevel(const Variant& v, float start, int steps, float bankDeg = 0.0f) {
  TrialAircraft plane(v.type, LEVEL_HEIGHT_M, start, false, bankDeg);
  Model& m = plane.model();
  LevelFlight f;
  for (int t = 0; t < steps; ++t) {
    ACMRecord& laws = m.controlLaws;
    laws.thrustRequest = 100;
    laws.Raise(ACMRecord::THRUST);
    const float speed = std::max(m.Speed, 1.0f);
    const float wanted = std::clamp((LEVEL_HEIGHT_M - plane.HeightM()) * 0.1f, -5.0f, 5.0f);
    const float path = std::asin(std::clamp(m.Vel.y / speed, -1.0f, 1.0f));
    laws.CtrlPitch = plane.PitchRad() - path + std::asin(wanted / speed);
    laws.Raise(ACMRecord::PITCH);
    laws.Raise(ACMRecord::ROLL_LEVEL);
    ACMBase(m, plane.aircraft());

    f.finite = f.finite && engine_models::ModelFinite(m);
    if (!f.finite) break;
    f.worstHeightM = std::max(f.worstHeightM, std::fabs(plane.HeightM() - LEVEL_HEIGHT_M));
    f.worstSpeed = std::max(f.worstSpeed, std::fabs(m.AirSpeed / start - 1.0f));
    f.worstBankDeg = std::max(f.worstBankDeg, std::fabs(plane.RollRad()) / DEG);
    f.worstOrthonormal = std::max(f.worstOrthonormal, OrthonormalError(m.Orient));
  }
  f.endSpeed = m.AirSpeed;
  f.endBankDeg = std::fabs(plane.RollRad()) / DEG;
  return f;
}

// The speed the model settles at under the laws at full throttle (from its type's top speed at
// 3 km, four minutes): the ten minutes start from it, trimmed there on their first step.
float SettledSpeed(const Variant& v) {
  const float table = static_cast<float>(BuiltInTypeRecords(v.type)->complex.MaxVelsl[3]) * 0.0001f;
  return FlyLevel(v, table, 6000).endSpeed;
}

TEST(LevelFlightTest, TheLawsHoldEveryModelLevelForTenMinutes) {
  for (const Variant& v : kFullModels) {
    if (!v.gains) continue;
    const float start = SettledSpeed(v);
    const LevelFlight f = FlyLevel(v, start, TEN_MINUTES, START_BANK_DEG);
    std::printf(
        "%-12s level 10 min from %.1f m/s and %.0f deg of bank: height within %.1f m, "
        "speed within %.1f %% (end %.1f m/s), bank within %.2f deg\n",
        v.name, start, START_BANK_DEG, f.worstHeightM, f.worstSpeed * 100.0f, f.endSpeed,
        f.worstBankDeg);
    ASSERT_TRUE(f.finite) << v.name;
    EXPECT_LE(f.worstHeightM, 100.0f) << v.name;
    EXPECT_LE(f.worstSpeed, 0.05f) << v.name;
    EXPECT_LE(f.worstBankDeg, 5.0f) << v.name;
    EXPECT_LT(f.endBankDeg, 0.5f) << v.name << ": the wings are level";
    EXPECT_LT(f.worstOrthonormal, 1e-5f) << v.name;
  }
}

// The fault that made a model's inertia a millionth of its airframe's: trimmed, with the
// controls at rest, a built-in model turns at a few degrees a second at most in its first
// second (each one spun at the clamp of a turn a second, its attitude flipping every step).
TEST(LevelFlightTest, ATrimmedModelLeftAloneTurnsSlowly) {
  for (const Variant& v : kFullModels) {
    TrialAircraft plane(v.type, LEVEL_HEIGHT_M, 120.0f);
    Model& m = plane.model();
    float worst = 0.0f;
    for (int t = 0; t < 25; ++t) {
      ACMBase(m, plane.aircraft());
      for (int i = 0; i < 3; ++i) worst = std::max(worst, std::fabs(m.RotVel[i]) * 100.0f);
    }
    EXPECT_LT(worst, 20.0f * DEG) << v.name << " turns at " << worst / DEG << " deg/s";
  }
}

// ---- Determinism ----

enum StepKind { AI_STEP, REALISTIC_STEP, NOVICE_STEP };

// The state after 10 s: the model's, its engines' and the aircraft item's, as bytes.
std::vector<unsigned char> FlyAndRecord(const Variant& v, StepKind kind) {
  // The player's steps fly the player's model; the AI step an AI one.
  TrialAircraft plane(v.type, LEVEL_HEIGHT_M, 110.0f, kind != AI_STEP);
  Model& m = plane.model();
  AirStruc& ac = plane.aircraft();
  TestAutopilot pilot(plane);
  pilot.targetBankRad = 20.0f * DEG;  // a turn, to move every axis
  for (int t = 0; t < 250; ++t) {
    switch (kind) {
      case AI_STEP:
        pilot.Step();
        break;
      case REALISTIC_STEP:
        RealBase(m, ac);  // the stick at rest
        break;
      case NOVICE_STEP:
        ArcadeBase(m, ac);
        break;
    }
  }
  std::vector<unsigned char> bytes;
  auto add = [&bytes](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    bytes.insert(bytes.end(), b, b + n);
  };
  add(&m.Pos, sizeof m.Pos);
  add(&m.Vel, sizeof m.Vel);
  add(&m.RotVel, sizeof m.RotVel);
  add(&m.Orient, sizeof m.Orient);
  add(&m.Force, sizeof m.Force);
  add(&m.Moment, sizeof m.Moment);
  add(&m.Mass, sizeof m.Mass);
  for (Engine* e = FirstEngine(m); e != nullptr; e = NextEngine(*e)) {
    add(&e->omega, sizeof e->omega);
    add(&e->bladePitch, sizeof e->bladePitch);
    add(&e->thrust, sizeof e->thrust);
  }
  add(&ac.World, sizeof ac.World);
  const SLong item[] = {ac.vel_, ac.vel_x, ac.vel_y, ac.vel_z, ac.hdg, ac.pitch, ac.roll};
  add(item, sizeof item);
  return bytes;
}

TEST(DeterminismTest, EveryModelAndStepKindFliesTheSameBitsTwice) {
  for (const Variant& v : kFullModels) {
    for (StepKind kind : {AI_STEP, REALISTIC_STEP, NOVICE_STEP}) {
      const std::vector<unsigned char> first = FlyAndRecord(v, kind);
      const std::vector<unsigned char> second = FlyAndRecord(v, kind);
      ASSERT_EQ(first.size(), second.size());
      EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size()), 0)
          << v.name << ", step kind " << kind;
    }
  }
}

}  // namespace
