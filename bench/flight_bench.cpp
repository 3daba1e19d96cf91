// The flight model's per-step costs: curve evaluation, the deterministic sine, arc tangent
// and power against the C library's, the table square root against the exact one, and one
// step of a model without parts.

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

// F over from..to in steps, again and again.
template <typename T, T (*F)(T)>
void Sweep(benchmark::State& state, T from, T to, T step) {
  T x = from;
  for (auto _ : state) {
    benchmark::DoNotOptimize(F(x));
    x += step;
    if (x > to) x = from;
  }
}
template <double (*F)(double)>
void Sweep(benchmark::State& state, double from, double step) {
  Sweep<double, F>(state, from, -from, step);
}

double LibSin(double x) {
  return std::sin(x);
}
double LibAtan(double x) {
  return std::atan(x);
}
// The atmosphere's power: a base in 0..1 to 4.14.
double LibPow(double x) {
  return std::pow(x, 4.14);
}
double OwnPow(double x) {
  return MathLib::Power(x, 4.14);
}
float LibPowF(float x) {
  return std::pow(x, 4.14f);
}
float OwnPowF(float x) {
  return MathLib::PowF(x, 4.14f);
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
// Far beyond any angle of the world: the reduction against 2/pi's long expansion.
void BM_SineOwnHugeArgument(benchmark::State& s) {
  Sweep<double, MathLib::Sine>(s, 1e20, 2e20, 1.37e15);
}
void BM_SineLibraryHugeArgument(benchmark::State& s) {
  Sweep<double, LibSin>(s, 1e20, 2e20, 1.37e15);
}
void BM_PowerOwn(benchmark::State& s) {
  Sweep<double, OwnPow>(s, 0.0001, 1.0, 0.000137);
}
void BM_PowerLibrary(benchmark::State& s) {
  Sweep<double, LibPow>(s, 0.0001, 1.0, 0.000137);
}
void BM_PowerFloatOwn(benchmark::State& s) {
  Sweep<float, OwnPowF>(s, 0.0001f, 1.0f, 0.000137f);
}
void BM_PowerFloatLibrary(benchmark::State& s) {
  Sweep<float, LibPowF>(s, 0.0001f, 1.0f, 0.000137f);
}
BENCHMARK(BM_SineOwn);
BENCHMARK(BM_SineLibrary);
BENCHMARK(BM_ArcTangentOwn);
BENCHMARK(BM_ArcTangentLibrary);
BENCHMARK(BM_ArcTangent2Own);
BENCHMARK(BM_ArcTangent2Library);
BENCHMARK(BM_SineOwnHugeArgument);
BENCHMARK(BM_SineLibraryHugeArgument);
BENCHMARK(BM_PowerOwn);
BENCHMARK(BM_PowerLibrary);
BENCHMARK(BM_PowerFloatOwn);
BENCHMARK(BM_PowerFloatLibrary);

float LibSqrtF(float v) {
  return std::sqrt(v);
}
void BM_FastSqrt(benchmark::State& s) {
  Sweep<float, FastSqrt>(s, 1.0f, 1e6f, 0.37f);
}
void BM_FastInvSqrt(benchmark::State& s) {
  Sweep<float, FastInvSqrt>(s, 1.0f, 1e6f, 0.37f);
}
void BM_SqrtLibrary(benchmark::State& s) {
  Sweep<float, LibSqrtF>(s, 1.0f, 1e6f, 0.37f);
}
BENCHMARK(BM_FastSqrt);
BENCHMARK(BM_FastInvSqrt);
BENCHMARK(BM_SqrtLibrary);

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
