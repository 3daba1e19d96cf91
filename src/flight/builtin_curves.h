#pragma once
// The curves created by code when "models/curves.dat" is missing or lacks them.

#include <span>

#include "core/types.h"
#include "flight/curve.h"

struct BuiltInCurve {
  const char* group;
  const char* name;
  SWord kind;
  float min;
  float max;
  int count;
  const CurvePoint* points;
};

// In creation order: the common curves of group "COMM" ("WingCl", "Power0", "Power1",
// "TailCd").
std::span<const BuiltInCurve> BuiltInCurveTable();

namespace builtin_models {
// In creation order: the curve sets of the five full built-in models, groups "SPITFIRE",
// "HURRICANE", "Bf109", "Bf110" and "JU87B" (builtin_models/type_curves.cpp). They come before
// the common curves in the registry.
std::span<const BuiltInCurve> TypeCurveTable();
}  // namespace builtin_models
