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
// "TailCd"). The aircraft types' own curve sets join them with the built-in models.
std::span<const BuiltInCurve> BuiltInCurveTable();
