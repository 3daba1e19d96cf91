// Curve evaluation and the registry.

#include "flight/curve.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/error_reporter.h"

namespace {

// Checks and copies curve data into one process-wide registry, finds curves by name and evaluates
// them by linear interpolation. The vector owns the curves, while head, tail and each curve's next
// chain them in order of creation; growth of the vector moves only the owning pointers, so the
// addresses handed out stay valid. Searches follow the chain, so the earliest match wins.
// ResetForTests ends the life of every curve, and pointers kept from before must not be used
// afterwards.
struct Registry {
  std::vector<std::unique_ptr<Curve>> owned;
  Curve* head = nullptr;
  Curve* tail = nullptr;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

bool IsFiniteValue(float v) {
  return std::fabs(v) <= 3.4028234663852886e+38f;  // false for NaN and infinities
}

void CopyName(char (&dst)[Curve::NAME_LENGTH], const char* src) {
  std::memset(dst, 0, sizeof dst);
  if (src != nullptr) std::memcpy(dst, src, strnlen(src, Curve::NAME_LENGTH));
}

// A stored name begins with the given one, compared over its length up to 20 characters.
bool PrefixMatch(const char (&stored)[Curve::NAME_LENGTH], const char* given) {
  // The given name may be shorter than the stored one, so "Wing" finds "WingCl" and an empty name
  // matches everything. It must not be null.
  const size_t n = strnlen(given, Curve::NAME_LENGTH);
  return std::strncmp(stored, given, n) == 0;
}

bool ExactMatch(const char (&stored)[Curve::NAME_LENGTH], const char* given) {
  // Measuring one character past the limit tells a name of exactly 20 from a longer one, which can
  // never match. At exactly 20 there is no terminator to look at.
  const size_t n = strnlen(given, Curve::NAME_LENGTH + 1);
  if (n > Curve::NAME_LENGTH) return false;
  return std::strncmp(stored, given, n) == 0 && (n == Curve::NAME_LENGTH || stored[n] == '\0');
}

}  // namespace

float Curve::Evaluate(float x) const {
  if (valid == 0 || count < 2) return 0.0f;
  const CurvePoint* p = points.get();
  const ULong n = count;
  if (!IsFiniteValue(x)) x = min;
  if (x < min || x > max) {
    if (kind == WRAP) {
      // Within one step whatever the distance: a loop of additions would never end for a huge
      // x, whose sum no longer changes.
      x = static_cast<float>(min + std::fmod(static_cast<double>(x) - min, range));
      // The remainder takes the sign of the distance from min, so an x below min lands one range
      // too low: over 0 to 360, -370 becomes -10 and then 350.
      if (x < min) x += range;
      if (x > max) x -= range;
    } else {
      x = x < min ? min : max;
    }
  }
  if (kind == WRAP) {
    const float x0 = p[0].x;
    const float xn = p[n - 1].x;
    // The points of a wrap curve need not reach min and max, and this bridges the gap. With points
    // at 10 (y 1) and 350 (y 3) over 0 to 360, an x of 355 becomes -5, the last point moves to
    // -10, and the result is 3 - 2 * 5 / 20 = 2.5.
    if (x < x0 || x > xn) {
      if (x > xn) x -= range;
      const float start = xn - range;
      const float span = x0 - start;
      if (!(span > 0)) return p[0].y;
      return static_cast<float>(p[n - 1].y + (static_cast<double>(p[0].y) - p[n - 1].y) *
                                                 (static_cast<double>(x) - start) / span);
    }
  }
  ULong d, e;
  // The search starts from the nearer end of the domain. The halves differ where two points share
  // an x: exactly there, the lower half gives the later point's y and the upper half the earlier
  // one's. On a limit curve whose points stop short of min or max, the end segment is extended in
  // a straight line.
  if (x < (min + max) / 2) {
    e = 1;
    while (e < n - 1 && !(p[e].x > x)) ++e;
    d = e - 1;
  } else {
    d = n - 2;
    while (d > 0 && !(p[d].x < x)) --d;
    e = d + 1;
  }
  const double dx = static_cast<double>(p[e].x) - p[d].x;
  if (dx == 0) return p[d].y;
  return static_cast<float>(p[d].y + (static_cast<double>(p[e].y) - p[d].y) *
                                         (static_cast<double>(x) - p[d].x) / dx);
}

const char* CurveFaultText(CurveFault fault) {
  switch (fault) {
    case CurveFault::NONE:
      return "no fault";
    case CurveFault::TOO_FEW_POINTS:
      return "fewer than 2 points";
    case CurveFault::NOT_FINITE:
      return "a number is not finite";
    case CurveFault::EMPTY_DOMAIN:
      return "min not below max";
    case CurveFault::NOT_ASCENDING:
      return "x not ascending";
  }
  return "unknown fault";
}

CurveFault CheckCurve(ULong count, float min, float max, const CurvePoint* points) {
  if (count < 2 || points == nullptr) return CurveFault::TOO_FEW_POINTS;
  // The difference is checked as well because it becomes the range, and two finite bounds such as
  // -3e38 and 3e38 can overflow it.
  if (!IsFiniteValue(min) || !IsFiniteValue(max) || !IsFiniteValue(max - min))
    return CurveFault::NOT_FINITE;
  for (ULong i = 0; i < count; ++i) {
    if (!IsFiniteValue(points[i].x) || !IsFiniteValue(points[i].y)) return CurveFault::NOT_FINITE;
  }
  if (!(min < max)) return CurveFault::EMPTY_DOMAIN;
  for (ULong i = 1; i < count; ++i) {
    // Equal neighbours are accepted, so a curve can contain a vertical step.
    if (points[i].x < points[i - 1].x) return CurveFault::NOT_ASCENDING;
  }
  return CurveFault::NONE;
}

Curve* CreateCurve(const char* group, const char* name, ULong count, float min, float max,
                   SWord kind, const CurvePoint* points, CurveFault* fault) {
  const CurveFault f = CheckCurve(count, min, max, points);
  // The fault is written on success too, as NONE.
  if (fault != nullptr) *fault = f;
  if (f != CurveFault::NONE) {
    _Error.AppendErrorText("Curve %.20s %.20s refused: %s\n", group != nullptr ? group : "",
                           name != nullptr ? name : "", CurveFaultText(f));
    return nullptr;
  }
  auto curve = std::make_unique<Curve>();
  curve->points.reset(new (std::nothrow) CurvePoint[count]);
  if (curve->points == nullptr) {
    _Error.SetErrorLocation("MOVECODE\\curves", __LINE__)
        .FatalError("No Curve Memory %ld", static_cast<long>(count * sizeof(CurvePoint)));
    return nullptr;
  }
  std::memcpy(curve->points.get(), points, count * sizeof(CurvePoint));
  curve->count = count;
  curve->min = min;
  curve->max = max;
  curve->range = max - min;
  curve->kind = kind;
  CopyName(curve->groupName, group);
  CopyName(curve->curveName, name);
  curve->valid = 1;
  Registry& r = TheRegistry();
  // The plain pointer is taken first, because the move into the registry leaves curve null.
  Curve* raw = curve.get();
  r.owned.push_back(std::move(curve));
  if (r.tail != nullptr) {
    r.tail->next = raw;
  } else {
    r.head = raw;
  }
  r.tail = raw;
  return raw;
}

Curve* FindCurve(const char* group, const char* name) {
  for (Curve* c = TheRegistry().head; c != nullptr; c = c->next) {
    if (PrefixMatch(c->groupName, group) && PrefixMatch(c->curveName, name)) return c;
  }
  _Error.SetErrorLocation("MOVECODE\\curves", __LINE__)
      .FatalError("Failed to Find Requested Curve %s %s", group, name);
  return nullptr;
}

Curve* FindCurveExact(const char* group, const char* name) {
  for (Curve* c = TheRegistry().head; c != nullptr; c = c->next) {
    if (ExactMatch(c->groupName, group) && ExactMatch(c->curveName, name)) return c;
  }
  return nullptr;
}

Curve* FirstCurve() {
  return TheRegistry().head;
}

int CurveCount() {
  return static_cast<int>(TheRegistry().owned.size());
}

namespace curves {
void ResetForTests() {
  Registry& r = TheRegistry();
  r.owned.clear();
  r.head = r.tail = nullptr;
}
}  // namespace curves
