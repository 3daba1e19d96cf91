// Forest rim trees: a line of trees just outside the forest along one rim edge, placed as object
// adds of the rim-tree origin.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/tlx_values.h"
#include "engine3d/draw3d.h"
#include "engine3d/object_adds.h"
#include "landscape/ground_query.h"
#include "landscape/landscape.h"

namespace rim_trees {
namespace {

constexpr float kProbeReach = 500.0f;
constexpr float kFirstSpan = 1.8f * 3.14159265f;
// The search gives up, and the bisection stops, at 10 degrees.
constexpr float kPrecision = 0.17453294f;

struct Vec {
  float x = 0.0f, z = 0.0f;
};

// Forest at the probe: v turned by the angle, from the point.
bool Forest(Vec p, Vec v, float angle) {
  return GroundQuery::IsForestAt(v.x, v.z, -v.z, v.x, p.x, p.z, angle);
}

// The direction of the forest's boundary from p, searched about v; false when none is found.
bool BoundaryDirection(Vec p, Vec v, Vec& out) {
  float span = kFirstSpan;
  float lo = -span / 2.0f, hi = span / 2.0f;
  bool a = Forest(p, v, lo);
  bool b = Forest(p, v, hi);
  while (a == b) {
    span -= span / 10.0f;
    if (span < kPrecision) return false;
    lo = -span / 2.0f;
    hi = span / 2.0f;
    a = Forest(p, v, lo);
    b = Forest(p, v, hi);
  }
  while (hi - lo > kPrecision) {
    const float mid = (lo + hi) / 2.0f;
    if (Forest(p, v, mid) == a) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  const float angle = (lo + hi) / 2.0f;
  const float c = std::cos(angle), s = std::sin(angle);
  const float len = std::sqrt(v.x * v.x + v.z * v.z);
  out = {(v.x * c - v.z * s) / len, (v.z * c + v.x * s) / len};
  return true;
}

// The tree line's end: off the boundary by the distance, on the side away from the forest.
Vec LineEnd(Vec p, Vec boundary, float distance) {
  const Vec n{-boundary.z * distance, boundary.x * distance};
  if (GroundQuery::IsForestAt(n.x, n.z, 0.0f, 0.0f, p.x, p.z, 0.0f)) return {p.x - n.x, p.z - n.z};
  return {p.x + n.x, p.z + n.z};
}

void PlaceAsObjectAdd(ULong x, ULong z, ULong shape, const char* comment) {
  AddObjectAdd(x, z, 0.0f, shape, comment, object_adds::ORIGIN_RIM_TREE, false);
}

}  // namespace
}  // namespace rim_trees

SLong LandScape::PlaceRimTrees(float dx, float dz, float x, float z) {
  using rim_trees::Vec;
  const float spacing = TLX_Values.RIM_TREE_DIST_TO_NEXT_TREE;
  // A spacing of 0 (or nonsense) would put endless trees on one spot.
  if (!(spacing > 0.0f) || !std::isfinite(spacing)) return 0;
  const float length = std::sqrt(dx * dx + dz * dz);
  if (!(length > 0.0f) || !std::isfinite(length)) return 0;
  const Vec v{dx / length * rim_trees::kProbeReach, dz / length * rim_trees::kProbeReach};
  const Vec start{x, z};
  const Vec end{x + dx, z + dz};
  Vec d0, d1;
  if (!rim_trees::BoundaryDirection(start, v, d0) || !rim_trees::BoundaryDirection(end, v, d1))
    return 0;
  const float away = TLX_Values.RIM_TREE_DIST_TO_FOREST;
  const Vec a = rim_trees::LineEnd(start, d0, away);
  const Vec b = rim_trees::LineEnd(end, d1, away);
  const float lx = b.x - a.x, lz = b.z - a.z;
  const float line = std::sqrt(lx * lx + lz * lz);
  // A tiny spacing from the settings would ask for millions of trees on one spot (and a count
  // past any integer): one line places at most a pool's worth, more than the pool could draw.
  const double wanted = std::floor(static_cast<double>(line) / static_cast<double>(spacing));
  if (!(wanted >= 1.0)) return 0;
  const auto count = static_cast<SLong>(std::min<double>(wanted, Draw3d::POOL_SIZE));
  const TreePlacer place = treePlacer_ != nullptr ? treePlacer_ : &rim_trees::PlaceAsObjectAdd;
  const auto shape = static_cast<ULong>(TLX_Values.SHAPE_NUM_OF_FOREST_RIM_TREES);
  SLong placed = 0;
  for (SLong i = 0; i < count; ++i) {
    const float along = spacing / 2.0f + static_cast<float>(i) * spacing;
    const float tx = a.x + lx / line * along;
    const float tz = a.z + lz / line * along;
    // Object adds live on the map's grid: a tree off the map is not placed.
    if (!(tx >= 0.0f && tz >= 0.0f && tx < 2147483648.0f && tz < 2147483648.0f)) continue;
    ++treeCounter_;
    ++placed;
    std::snprintf(treeText_, sizeof treeText_, "#Tree: %04d", static_cast<int>(treeCounter_));
    place(static_cast<ULong>(tx), static_cast<ULong>(tz), shape, treeText_ + 1);
  }
  return placed;
}
