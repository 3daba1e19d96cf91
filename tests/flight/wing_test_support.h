/*
 * Gives flight tests the parts of one airframe from fixed numbers, with no aircraft record to
 * load. The curves are made first, because the wing and tail builders store pointers to them; the
 * builders then attach parts to the caller's Model. The fake engine and control are plain fields
 * that a test sets before the part under test reads them, and AirFromAhead supplies the air to
 * feed in. Orientations are given in degrees, while curve angles and the wing's angle limits are
 * in radians.
 */
#pragma once
// Test fixtures of the airframe's parts: the Bf109's wing, tail, fin and fuselage curves and
// parts as the built-in Bf109 gives them (positions less its CoG of -255 cm), a thrust point's
// engine and a control whose outputs a test sets, and air arriving at a chosen angle.

#include <cmath>

#include "flight/builtin_curves.h"
#include "flight/curve.h"
#include "flight/cylinder.h"
#include "flight/main_plane.h"
#include "flight/surface.h"
#include "flight/surface_control.h"
#include "flight/thrust_point.h"
#include "world/flight_model_record.h"

namespace wingtest {

// 1.225 kg/m^3 times 0.0001, the scale the flight code uses for density.
constexpr float SEA_LEVEL_DENSITY = 0.0001225f;
// Pi / 180: a figure in degrees times DEG is in radians.
constexpr float DEG = 0.01745329252f;

// An engine whose outputs the test writes.
class FakeEngine : public ThrustSource {
 public:
  // The getters hand back the fields as they stand, so a test may change an output between two
  // calls on the same engine.
  bool IsPiston() const override { return piston; }
  float Thrust() const override { return thrust; }
  float Torque() const override { return torque; }
  FVec3 GyroMoment() const override { return gyro; }
  float Inflow() const override { return inflow; }
  float Slipstream() const override { return slipstream; }
  float Swirl() const override { return swirl; }
  float Dir() const override { return dir; }

  bool piston = true;
  float thrust = 0.0f, torque = 0.0f;
  FVec3 gyro;
  float inflow = 0.0f, slipstream = 0.0f, swirl = 0.0f, dir = 1.0f;
};

// A control that adds fixed increments and remembers how it was called.
class FakeControl : public LiftControl {
 public:
  // Adds to what the caller passes instead of replacing it, and a mirrored call flips both signs:
  // with dAngle 0.1 an angle of 0.3 becomes 0.4, or 0.2 when mirrored.
  void Process(const AirStruc&, float& angle, float& coefficient, bool isMirrored) override {
    angle += isMirrored ? -dAngle : dAngle;
    coefficient += isMirrored ? -dCoefficient : dCoefficient;
    ++calls;
    lastMirrored = isMirrored ? 1 : 0;
  }
  float dAngle = 0.0f, dCoefficient = 0.0f;
  int calls = 0;
  // -1 until the first call, then 0 or 1, so a test can tell an unmirrored call from no call at
  // all.
  int lastMirrored = -1;
};

// The Bf109's wing, tail and fin curves (lift, drag, moment over the angle of attack) and the
// common tail drag.
struct Bf109Curves {
  const Curve* cl = nullptr;
  const Curve* cd = nullptr;
  const Curve* cm = nullptr;
  const Curve* tailCl = nullptr;
  const Curve* finCl = nullptr;
  const Curve* tailCd = nullptr;
};

// The range is one full turn in radians, so a negative angle is entered from the top end: -10
// degrees is the point at 6.1087. Points must stay in rising order of angle.
inline const Curve* MakeWrapCurve(const char* name, std::initializer_list<CurvePoint> points) {
  return CreateCurve("Bf109", name, static_cast<ULong>(points.size()), 0.0f, 6.2832f, Curve::WRAP,
                     points.begin());
}

inline Bf109Curves MakeBf109Curves() {
  Bf109Curves c;
  // Lift at 10, 12.5, 15 and 17.5 degrees. The same names are used negated at the mirrored angles,
  // which keeps the curve odd: cc at 0.2618 peaks at 1.0, and 6.0214 holds -1.0.
  const float a = 0.7395f, b = 0.8971f, cc = 1.0f, d = 0.9f;
  c.cl = MakeWrapCurve("Cl", {{0.1745f, a},
                              {0.2182f, b},
                              {0.2618f, cc},
                              {0.3054f, d},
                              {0.4363f, 0.7f},
                              {0.6109f, 0.7f},
                              {0.9599f, 0.6f},
                              {1.5708f, 0.0f},
                              {2.8798f, a},
                              {3.4034f, -a},
                              {4.7124f, 0.0f},
                              {5.3233f, -0.6f},
                              {5.6723f, -0.7f},
                              {5.8469f, -0.7f},
                              {5.9778f, -d},
                              {6.0214f, -cc},
                              {6.065f, -b},
                              {6.1087f, -a}});
  const float da = 0.0679f, db = 0.0897f, dc = 0.1162f;
  // Drag is even about zero, so mirrored angles carry the same sign: 0.1162 stands at both 0.2618
  // and 6.0214. It peaks at 1.0 with the air square to the wing, at 1.5708 and 4.7124.
  c.cd = MakeWrapCurve("Cd", {{0.1745f, da},
                              {0.2182f, db},
                              {0.2618f, dc},
                              {0.3054f, 0.3007f},
                              {0.6981f, 0.6428f},
                              {1.0472f, 0.866f},
                              {1.5708f, 1.0f},
                              {2.0944f, 0.866f},
                              {2.9671f, 0.1736f},
                              {3.1416f, 0.1f},
                              {3.3161f, 0.1736f},
                              {4.1888f, 0.866f},
                              {4.7124f, 1.0f},
                              {5.236f, 0.866f},
                              {5.5851f, 0.6428f},
                              {5.9778f, 0.3007f},
                              {6.0214f, dc},
                              {6.065f, db},
                              {6.1087f, da}});
  // Zero up to 10 degrees either side of straight ahead and straight behind, and odd elsewhere:
  // -0.1 at 20 degrees, 0.1 at -20.
  c.cm = MakeWrapCurve("Cm", {{0.1745f, 0.0f},
                              {0.2182f, -0.01f},
                              {0.3054f, -0.09f},
                              {0.3491f, -0.1f},
                              {2.7925f, -0.1f},
                              {2.9671f, 0.0f},
                              {3.3161f, 0.0f},
                              {3.4907f, 0.1f},
                              {5.9341f, 0.1f},
                              {5.9778f, 0.09f},
                              {6.065f, 0.01f},
                              {6.1087f, 0.0f}});
  // Tailplane and fin differ only in lift at 10, 15 and 20 degrees and the points that reuse those
  // values; from 35 to 90 degrees they share the same figures.
  auto tail = [](const char* name, float ta, float tb, float tc) {
    return MakeWrapCurve(name, {{0.1745f, ta},
                                {0.2618f, tb},
                                {0.3491f, tc},
                                {0.6109f, 0.7f},
                                {0.9599f, 0.6f},
                                {1.5708f, 0.0f},
                                {2.8798f, ta},
                                {3.4034f, -ta},
                                {4.7124f, 0.0f},
                                {5.3233f, -0.6f},
                                {5.6723f, -0.7f},
                                {5.9341f, -tc},
                                {6.0214f, -tb},
                                {6.1087f, -ta}});
  };
  c.tailCl = tail("TailCl", 0.5494f, 0.7494f, 0.8f);
  c.finCl = tail("FinCl", 0.3801f, 0.5551f, 0.7f);
  for (const BuiltInCurve& b : BuiltInCurveTable()) {
    // Compares the text of the names, not their addresses. If the table has no such entry, tailCd
    // stays null.
    if (std::string_view(b.group) == "COMM" && std::string_view(b.name) == "TailCd") {
      c.tailCd =
          CreateCurve(b.group, b.name, static_cast<ULong>(b.count), b.min, b.max, b.kind, b.points);
    }
  }
  return c;
}

// The Bf109's main plane (no slipstream, no control).
inline MainPlane* MakeBf109Wing(Model& model, const Bf109Curves& c) {
  MainPlane* wing = new MainPlane(model, 58125, 197, 310, 22663, 127, 185);
  // The z terms leave the inner station 8 cm and the outer one 9 cm ahead of the CoG.
  wing->SetPositions({120, -34, -247 + 255}, {386, -7, -246 + 255});
  wing->SetOrientations({2.5f, 0, 6.0f}, {2.5f, 0, 6.0f});
  wing->cd0 = 0.02933f;
  wing->l = 0.070578f;
  wing->SetCurves(c.cl, c.cd, nullptr, nullptr, c.cm);
  wing->buffetAoa0 = 10.0f * DEG;
  wing->buffetAoa1 = 17.5f * DEG;
  wing->buffetM0 = wing->buffetM1 = 1.0f;
  // 15 degrees is also where the Cl curve above peaks, so a change to that curve's points should
  // be matched here.
  wing->ACMmaxaoa = 15.0f * DEG;
  return wing;
}

// The Bf109's tailplane halves (starboard first) and fin.
inline void MakeBf109Tail(Model& model, const Bf109Curves& c, Surface* out[3]) {
  // The caller's array takes the halves at 0 and 1 and the fin at 2. The halves differ only in the
  // sign of x; both sit 515 cm behind the CoG.
  for (int side = 0; side < 2; ++side) {
    Surface* half = new Surface(model, 1, Surface::TAILPLANE, 13050, 145);
    half->position = {side == 0 ? 52.0f : -52.0f, 75, -770 + 255};
    half->SetOrientation({1.25f, 0, 0});
    half->clCurve = c.tailCl;
    half->cdCurve = c.tailCd;
    out[side] = half;
  }
  Surface* fin = new Surface(model, 1, Surface::FIN, 15000, 120);
  fin->position = {0, 66, -752 + 255};
  // A roll of -90 degrees stands the surface upright, so sideslip meets it the way angle of attack
  // meets the tailplane.
  fin->SetOrientation({0, 0, -90});
  fin->clCurve = c.finCl;
  fin->cdCurve = c.tailCd;
  out[2] = fin;
}

// The Bf109's three fuselage cylinders.
inline void MakeBf109Fuselage(Model& model) {
  // Centres lie 90 cm ahead of the CoG, then 168 and 420 cm behind it.
  new Cylinder(model, 260, 85, 108, {0, 4, -165 + 255}, {0, 0, 0});
  new Cylinder(model, 255, 75, 128, {0, 21, -423 + 255}, {0, 0, 0});
  new Cylinder(model, 250, 40, 73, {0, 31, -675 + 255}, {0, 0, 0});
}

// Still air from ahead at speed (m/s) meeting the body axes at angle of attack alpha and
// sideslip beta (radians; positive alpha from below, positive beta from starboard).
inline FVec3 AirFromAhead(float speed, float alpha, float beta = 0.0f) {
  // The vector is the air's own motion, hence the minus on z for air flowing aft and on x for air
  // moving to port. Its length stays equal to speed: 100 m/s at alpha 0.1 and no sideslip gives
  // about (0, 9.98, -99.5).
  return {-speed * std::sin(beta), speed * std::sin(alpha) * std::cos(beta),
          -speed * std::cos(alpha) * std::cos(beta)};
}

}  // namespace wingtest
