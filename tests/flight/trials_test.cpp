// The full models against the published 1940 trials: each type with a full built-in model,
// flown in the AI's step by the test autopilot, reaches its top level speed at its rated
// height and stalls clean at idle as the trials did; it climbs at full throttle and its best
// climbing speed in the time its own data give; and the reference table of those trials agrees
// with the built-in type records. Each figure and its ratio to the published one is printed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "test_autopilot.h"
#include "trial_figures.h"

namespace {

using namespace trials;

constexpr double KMH_PER_MS = 3.6;

const BuiltInTypeRecord& Record(ReferenceType type) {
  return *BuiltInTypeRecords(type);
}

// The equivalent air speed (m/s): the indicated speed of a perfect instrument.
float Eas(const Model& m) {
  return m.AirSpeed * std::sqrt(m.AmbDensity / 0.0001225f);
}

bool Finite(const Model& m) {
  bool ok = std::isfinite(m.Pos.x) && std::isfinite(m.Pos.y) && std::isfinite(m.Pos.z);
  for (int i = 0; i < 3; ++i) ok = ok && std::isfinite(m.Vel[i]) && std::isfinite(m.RotVel[i]);
  return ok;
}

// ---- The reference table ----

TEST(TrialFiguresTest, EveryFullModelHasItsTrialFigures) {
  for (const Variant& v : kFullModels) {
    const TrialFigures* f = FiguresOf(v.type);
    ASSERT_NE(f, nullptr) << v.name;
    EXPECT_GT(f->topKmh, 300.0) << v.name;
    EXPECT_GT(f->topHeightM, 0.0) << v.name;
    EXPECT_GT(f->stallKmh, 80.0) << v.name;
    EXPECT_EQ(f->climbToM > 0.0, f->climbMin > 0.0)
        << v.name << ": a climb has a height and a time";
  }
}

TEST(TrialFiguresTest, TheTableEqualsTheTypeRecordsWhereBothHaveAFigure) {
  for (const TrialFigures& f : kTrialFigures) {
    const BuiltInTypeRecord& r = Record(f.type);
    EXPECT_EQ(r.wheeled.Maxvel, world::KmhToVel(f.topKmh)) << r.name;
    EXPECT_EQ(r.wheeled.Minvel, world::KmhToVel(f.stallKmh)) << r.name;
    // The record's level speeds by height rise to the top speed at the rated height and fall
    // above it: the fastest kilometre is one on either side of it, and none is faster.
    const SLong* speeds = r.complex.MaxVelsl;
    const auto fastest = std::max_element(speeds, speeds + 21) - speeds;
    EXPECT_LE(speeds[fastest], r.wheeled.Maxvel) << r.name;
    EXPECT_NEAR(static_cast<double>(fastest), f.topHeightM / 1000.0, 1.0) << r.name;
    // Its rated height lies between the two kilometres whose blend is nearest the top speed.
    const int below = static_cast<int>(f.topHeightM / 1000.0);
    EXPECT_LE(speeds[below], r.wheeled.Maxvel) << r.name;
    EXPECT_GE(speeds[below + 1] + speeds[below], r.wheeled.Maxvel) << r.name;
  }
}

// ---- The autopilot ----

// What the trials rely on: in a turn the autopilot holds its bank and its height, through the
// elevator and aileron demands alone.
TEST(TestAutopilotTest, HoldsABankAndAHeightThroughTheDemands) {
  for (const Variant& v : kFullModels) {
    TrialAircraft plane(v.type, 2000.0f, 110.0f);
    TestAutopilot pilot(plane);
    pilot.targetBankRad = 30.0f * DEG;
    float worstBank = 0.0f, worstHeight = 0.0f;
    for (int t = 0; t < 1500; ++t) {
      pilot.Step();
      if (t < 750) continue;  // 30 s to roll in and settle
      worstBank = std::max(worstBank, std::fabs(plane.RollRad() / DEG - 30.0f));
      worstHeight = std::max(worstHeight, std::fabs(plane.HeightM() - 2000.0f));
    }
    EXPECT_LT(worstBank, 2.0f) << v.name;
    EXPECT_LT(worstHeight, 10.0f) << v.name;
    EXPECT_NE(plane.model().controlLaws.elevatorDemand, 0) << v.name;
  }
}

// ---- The flights ----

struct TopSpeed {
  float kmh = 0.0f;  // true air speed, the mean of the last 10 s
  float driftKmhPerMin = 0.0f;
  float worstHeightM = 0.0f;  // from the rated height, after the first minute
  bool finite = true;
};

// Full throttle at the rated height from the published speed, holding height, until the speed
// settles (four minutes).
TopSpeed FlyTopSpeed(const TrialFigures& f) {
  const float height = static_cast<float>(f.topHeightM);
  TrialAircraft plane(f.type, height, static_cast<float>(f.topKmh / KMH_PER_MS));
  TestAutopilot pilot(plane);
  pilot.throttle = 100;
  TopSpeed result;
  constexpr int STEPS = 6000, LAST = 250;
  float sum = 0.0f, before = 0.0f;
  for (int t = 0; t < STEPS; ++t) {
    pilot.Step();
    const Model& m = plane.model();
    result.finite = result.finite && Finite(m);
    if (t >= 1500) {
      result.worstHeightM = std::max(result.worstHeightM, std::fabs(plane.HeightM() - height));
    }
    if (t == STEPS - 1500) before = m.AirSpeed;
    if (t >= STEPS - LAST) sum += m.AirSpeed;
  }
  result.kmh = static_cast<float>(sum / LAST * KMH_PER_MS);
  result.driftKmhPerMin = static_cast<float>((plane.model().AirSpeed - before) * KMH_PER_MS);
  return result;
}

// At idle from 1.8 times the published stall speed, holding height at 1,000 m while the speed
// bleeds away (about 0.6 m/s each second, the rate of a stall trial): the equivalent air speed
// at which the height can no longer be held (sinking faster than 1.5 m/s, or 15 m lost) once
// the first 10 s have settled the start.
float FlyStallKmh(const TrialFigures& f) {
  constexpr float HEIGHT = 1000.0f;
  const float stall = static_cast<float>(f.stallKmh / KMH_PER_MS);
  const float start = stall * 1.8f / std::sqrt(StandardDensity(HEIGHT) / 1.225f);
  TrialAircraft plane(f.type, HEIGHT, start);
  TestAutopilot pilot(plane);
  pilot.throttle = 0;
  for (int t = 0; t < 6000; ++t) {
    pilot.Step();
    if (t < 250) continue;
    if (plane.ClimbMs() < -1.5f || plane.HeightM() < HEIGHT - 15.0f) {
      return static_cast<float>(Eas(plane.model()) * KMH_PER_MS);
    }
  }
  return 0.0f;  // never stalled
}

struct Climb {
  float minutes = 0.0f;            // to the height (0: not reached in 20 minutes)
  float worstPowerShare = 0.0f;    // the largest climb rate / (shaft power / weight)
  float lowestRpmShare = 9.0f;     // the lowest engine speed / rated speed after the first 30 s
  float finestPropSetting = 0.0f;  // the largest propeller setting (1 fine) of the climb
  bool finite = true;
};

// The type's best climbing speed (true, m/s) at a height, between its kilometre entries.
float BestClimbSpeed(const BuiltInTypeRecord& r, float heightM) {
  const float km = std::clamp(heightM / 1000.0f, 0.0f, 19.99f);
  const int k = static_cast<int>(km);
  const float a = static_cast<float>(r.complex.BestClimbSpeed[k]) * 0.0001f;
  const float b = static_cast<float>(r.complex.BestClimbSpeed[k + 1]) * 0.0001f;
  return a + (b - a) * (km - static_cast<float>(k));
}

// Full throttle from 50 m at the best climbing speed to the trial's height (6,000 m when the
// sources give none).
Climb FlyClimb(const TrialFigures& f) {
  const BuiltInTypeRecord& r = Record(f.type);
  constexpr float START = 50.0f;
  const float top = f.climbToM > 0.0 ? static_cast<float>(f.climbToM) : 6000.0f;
  TrialAircraft plane(f.type, START, BestClimbSpeed(r, START));
  TestAutopilot pilot(plane);
  pilot.mode = TestAutopilot::HOLD_SPEED;
  pilot.throttle = 100;
  Climb result;
  for (int t = 0; t < 30000; ++t) {
    pilot.targetSpeedMs = BestClimbSpeed(r, plane.HeightM());
    pilot.Step();
    result.finite = result.finite && Finite(plane.model());
    for (Engine* e = FirstEngine(plane.model()); e != nullptr; e = NextEngine(*e)) {
      result.finestPropSetting = std::max(result.finestPropSetting, e->PropSetting);
      if (t >= 750) result.lowestRpmShare = std::min(result.lowestRpmShare, e->Rpm() / e->maxrpm);
    }
    // In the steady climb (after the first 30 s) the rate of climb takes only part of the
    // shaft power.
    const float share = plane.ShaftPower() / plane.WeightN();
    if (t >= 750 && share > 0.0f) {
      result.worstPowerShare = std::max(result.worstPowerShare, plane.ClimbMs() / share);
    }
    if (plane.HeightM() >= top) {
      result.minutes = static_cast<float>((t + 1) * TICK_S / 60.0);
      break;
    }
  }
  return result;
}

// ---- The trials ----

TEST(TrialsTest, TopLevelSpeedAtTheRatedHeightIsWithinFivePercentOfTheTrial) {
  for (const Variant& v : kFullModels) {
    const TrialFigures& f = *FiguresOf(v.type);
    const TopSpeed s = FlyTopSpeed(f);
    const double ratio = s.kmh / f.topKmh;
    std::printf(
        "%-12s top speed %5.1f km/h at %4.0f m, trial %3.0f km/h: %+.1f %% (drift %.2f km/h in the "
        "last minute)\n",
        v.name, s.kmh, f.topHeightM, f.topKmh, (ratio - 1.0) * 100.0, s.driftKmhPerMin);
    ASSERT_TRUE(s.finite) << v.name;
    EXPECT_LT(s.worstHeightM, 5.0f) << v.name << ": the autopilot held the height";
    EXPECT_LT(std::fabs(s.driftKmhPerMin), 1.0f) << v.name << ": the speed settled";
    EXPECT_GE(ratio, 0.95) << v.name;
    EXPECT_LE(ratio, 1.05) << v.name;
  }
}

TEST(TrialsTest, CleanStallAtIdleIsWithinMinusFiveToPlusTwentyFivePercentOfTheTrial) {
  for (const Variant& v : kFullModels) {
    const TrialFigures& f = *FiguresOf(v.type);
    const float kmh = FlyStallKmh(f);
    const double ratio = kmh / f.stallKmh;
    std::printf("%-12s stall %5.1f km/h (equivalent), trial %3.0f km/h: %+.1f %%\n", v.name, kmh,
                f.stallKmh, (ratio - 1.0) * 100.0);
    ASSERT_GT(kmh, 0.0f) << v.name << " never stalled";
    EXPECT_GE(ratio, 0.95) << v.name;
    EXPECT_LE(ratio, 1.25) << v.name;
  }
}

// What the models' own data give for the climb of the trials (minutes to the trial's height,
// 6,000 m without one). The engines' power and propeller data climb the constant-speed and
// variable-pitch types 17 to 28 % faster than their trials (while their top speeds match within
// 2 %), and the two-pitch types, which climb in coarse pitch (below), about as fast as theirs
// or slower. The time is bounded on both sides: 5 % either way is a change in the data or in
// the model, not in the way the test flies.
struct ClimbFigure {
  ReferenceType type;
  double minutes;
};
constexpr ClimbFigure kDataClimbs[] = {
    {PT_Spitfire1A, 9.30}, {PT_Spitfire1B, 6.38}, {PT_Hurricane1A, 10.77}, {PT_Hurricane1B, 6.81},
    {PT_Bf109E4, 5.60},    {PT_Bf110C4, 7.86},    {PT_Ju87B2, 10.38},
};

TEST(TrialsTest, TimeToHeightAtFullThrottleIsWithinFivePercentOfWhatTheDataGive) {
  for (const ClimbFigure& expected : kDataClimbs) {
    const TrialFigures& f = *FiguresOf(expected.type);
    const char* name = Record(expected.type).name;
    const Climb c = FlyClimb(f);
    ASSERT_TRUE(c.finite) << name;
    ASSERT_GT(c.minutes, 0.0f) << name << " did not reach the height in 20 minutes";
    EXPECT_LT(c.worstPowerShare, 1.0f) << name << ": climbing on more than the shaft power";
    if (f.climbMin > 0.0) {
      std::printf(
          "%-12s climb to %4.0f m in %5.2f min, trial %5.2f min: x %.2f (climb rate at most "
          "%.0f %% of power / weight)\n",
          name, f.climbToM, c.minutes, f.climbMin, c.minutes / f.climbMin,
          c.worstPowerShare * 100.0f);
    } else {
      std::printf(
          "%-12s climb to 6000 m in %5.2f min, no trial figure (climb rate at most %.0f %% of "
          "power / weight)\n",
          name, c.minutes, c.worstPowerShare * 100.0f);
    }
    EXPECT_GE(c.minutes, expected.minutes * 0.95) << name;
    EXPECT_LE(c.minutes, expected.minutes * 1.05) << name;
  }
}

// A two-pitch airscrew starts an airborne model in coarse pitch, and its automatic control
// goes to fine only below 70 % of the rated engine speed (and back to coarse above 115 %):
// at full throttle the climb never turns the engine that slowly, so the whole climb is flown in
// coarse pitch on about three quarters of the rated speed. That is why the two-pitch types
// climb slower than the others, the Hurricane slower than its trial, where the pilot chose
// fine pitch for the climb.
TEST(TrialsTest, TwoPitchAirscrewsClimbInCoarsePitch) {
  for (ReferenceType type : {PT_Spitfire1A, PT_Hurricane1A}) {
    const Climb c = FlyClimb(*FiguresOf(type));
    EXPECT_EQ(c.finestPropSetting, 0.0f) << Record(type).name;
    EXPECT_GT(c.lowestRpmShare, 0.7f) << Record(type).name;
    EXPECT_LT(c.lowestRpmShare, 0.8f) << Record(type).name;
  }
}

}  // namespace
