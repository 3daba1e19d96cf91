// The flight model's per-step costs: curve evaluation, the deterministic sine, cosine, arc
// tangent and power against the C library's, the table square root, and one step of a model
// without parts.

#include <benchmark/benchmark.h>

#include <cmath>

#include "core/math_lib.h"
#include "core/math_lib_fast_sqrt.h"
#include "flight/curve.h"
#include "flight/curves_file.h"
#include "flight/flight_model.h"
#include "world/flight_hooks.h"
#include "world/item_air_struc.h"

namespace {

void BM_CurveEvaluate(benchmark::State& state) {
  curves::ResetForTests();
  AddBuiltInCurves();
  const Curve* wing = FindCurveExact("COMM", "WingCl");
  float x = -1.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(wing->Evaluate(x));
    x += 0.01f;
    if (x > 8.0f) x = -1.0f;
  }
  curves::ResetForTests();
}
BENCHMARK(BM_CurveEvaluate);

template <double (*F)(double)>
void Sweep(benchmark::State& state, double from, double step) {
  double x = from;
  for (auto _ : state) {
    benchmark::DoNotOptimize(F(x));
    x += step;
    if (x > -from) x = from;
  }
}

double LibSin(double x) {
  return std::sin(x);
}
double LibAtan(double x) {
  return std::atan(x);
}
double LibPow(double x) {
  return std::pow(x, 4.14);
}
double OwnPow(double x) {
  return MathLib::Power(x, 4.14);
}
double OwnAtan2(double x) {
  return MathLib::ArcTangent2(x, 0.7);
}
double LibAtan2(double x) {
  return std::atan2(x, 0.7);
}

void BM_SineOwn(benchmark::State& s) {
  Sweep<MathLib::Sine>(s, -10.0, 0.0137);
}
void BM_SineLibrary(benchmark::State& s) {
  Sweep<LibSin>(s, -10.0, 0.0137);
}
void BM_ArcTangentOwn(benchmark::State& s) {
  Sweep<MathLib::ArcTangent>(s, -10.0, 0.0137);
}
void BM_ArcTangentLibrary(benchmark::State& s) {
  Sweep<LibAtan>(s, -10.0, 0.0137);
}
void BM_ArcTangent2Own(benchmark::State& s) {
  Sweep<OwnAtan2>(s, -10.0, 0.0137);
}
void BM_ArcTangent2Library(benchmark::State& s) {
  Sweep<LibAtan2>(s, -10.0, 0.0137);
}
void BM_PowerOwn(benchmark::State& s) {
  Sweep<OwnPow>(s, -1.0, 0.000137);
}
void BM_PowerLibrary(benchmark::State& s) {
  Sweep<LibPow>(s, -1.0, 0.000137);
}
BENCHMARK(BM_SineOwn);
BENCHMARK(BM_SineLibrary);
BENCHMARK(BM_ArcTangentOwn);
BENCHMARK(BM_ArcTangentLibrary);
BENCHMARK(BM_ArcTangent2Own);
BENCHMARK(BM_ArcTangent2Library);
BENCHMARK(BM_PowerOwn);
BENCHMARK(BM_PowerLibrary);

void BM_FastSqrt(benchmark::State& state) {
  float v = 1.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FastSqrt(v));
    v += 0.37f;
  }
}
BENCHMARK(BM_FastSqrt);

void BM_PartlessModelStep(benchmark::State& state) {
  FlightHooks hooks;
  hooks.createModel = CreateModel;
  hooks.deleteModel = DeleteModel;
  SetFlightHooks(hooks);
  AirStruc ac;
  ac.World = {1000000, 2000000000, 1000000};
  ac.vel_ = 1000000;
  InitModel(*ac.fly.pModel, ac, false);
  for (auto _ : state) {
    ACMBase(*ac.fly.pModel, ac);
    if (ac.World.Y < 100000) {
      ac.World.Y = 2000000000;
      InitModel(*ac.fly.pModel, ac, false);
    }
  }
  SetFlightHooks(FlightHooks{});
}
BENCHMARK(BM_PartlessModelStep);

}  // namespace
