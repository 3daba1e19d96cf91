#pragma once
// Named piecewise-linear curves: lift over angle of attack, tail drag over angle, engine power
// over speed and height and the like. Every curve of the run lives in one registry, addressed
// by a group name and a curve name (group "COMM", curve "WingCl"); model generators look them
// up once and keep the pointers, the engine, wing and surface code evaluate them every step.
// The registry is filled at start-up from "models/curves.dat" (curves_file.h).
//
// Curves are never removed during a run; curves::ResetForTests() frees them all.

#include <memory>

#include "core/types.h"

struct CurvePoint {
  float x = 0.0f;
  float y = 0.0f;
};

class Curve {
 public:
  static constexpr int NAME_LENGTH = 20;
  static constexpr SWord WRAP = 1;   // periodic over [min, max]
  static constexpr SWord LIMIT = 2;  // clamped to [min, max]

  // The value at x: x is first brought into [min, max] (wrapped or clamped); a wrap curve
  // joins its last point, shifted down by the range, to its first; NaN or infinite x gives
  // the value at min; an invalid curve gives 0.
  float Evaluate(float x) const;

  SLong valid = 0;
  ULong count = 0;
  std::unique_ptr<CurvePoint[]> points;
  float min = 0.0f;
  float max = 0.0f;
  float range = 0.0f;
  SWord kind = LIMIT;
  char groupName[NAME_LENGTH] = {};  // zero-padded, not necessarily terminated
  char curveName[NAME_LENGTH] = {};
  Curve* next = nullptr;  // registry order
};

// Why CreateCurve refused a curve.
enum class CurveFault {
  NONE,
  TOO_FEW_POINTS,  // fewer than 2
  NOT_FINITE,      // min, max or a point is infinite or NaN
  EMPTY_DOMAIN,    // min not below max (a wrap over it would never end)
  NOT_ASCENDING,   // a point's x below the one before it
};
const char* CurveFaultText(CurveFault fault);

// Checks a curve's data without creating it.
CurveFault CheckCurve(ULong count, float min, float max, const CurvePoint* points);

// Creates a curve from count points (copied; names cut to 20 characters) and appends it to
// the registry. Refuses data that CheckCurve faults: reports the fault as a warning and
// returns null (fault, when given, tells which).
Curve* CreateCurve(const char* group, const char* name, ULong count, float min, float max,
                   SWord kind, const CurvePoint* points, CurveFault* fault = nullptr);

// The first curve in registry order whose group and curve names begin with the given ones
// (compared over the given length, at most 20 characters). Reports the fatal error "Failed to
// Find Requested Curve %s %s" and returns null when there is none.
Curve* FindCurve(const char* group, const char* name);
// The curve with exactly these names, or null; reports nothing.
Curve* FindCurveExact(const char* group, const char* name);
// The first curve of the registry (follow next).
Curve* FirstCurve();
int CurveCount();

namespace curves {
// The curve's value at x; 0 without a curve.
inline float ValueAt(const Curve* curve, float x) {
  return curve != nullptr ? curve->Evaluate(x) : 0.0f;
}
// Frees every curve.
void ResetForTests();
}  // namespace curves
