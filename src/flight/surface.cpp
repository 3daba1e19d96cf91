// The tailplane halves and fins.

#include "flight/surface.h"

#include <algorithm>
#include <cmath>

#include "flight/control_input.h"
#include "flight/curve.h"
#include "flight/flight_options.h"
#include "flight/fm_maths.h"
#include "flight/main_plane.h"
#include "flight/parts_trace.h"
#include "flight/surface_aero.h"
#include "flight/surface_control.h"
#include "flight/thrust_point.h"
#include "world/aircraft_anim.h"
#include "world/item_air_struc.h"

// Builds the local airflow at a tail surface and turns it into a force and a moment. The
// constructor links the surface into its owner's list, and Process then corrects the model's air
// velocity for downwash, rotation and slipstream before reading the curves. It uses whatever
// downwash, inflow and swirl the wing and engine hold at that moment, so the order in which parts
// are processed matters.
Surface::Surface(Model& owner, SLong surfaceType, SLong surfaceDescription, float surfaceArea,
                 float surfaceSpan)
    : model(&owner),
      type(surfaceType),
      description(surfaceDescription),
      area(surfaceArea),
      span(surfaceSpan) {
  MatrixIdentity(frame);
  surface_aero::AppendPart(owner, Model::SURFACES, this);
}

Surface::~Surface() {
  NewCtrl::DeleteList(ownedControls);
}

void Surface::SetOrientation(const FVec3& degrees) {
  surface_aero::FrameFromDegrees(frame, degrees.x, degrees.y, degrees.z);
}

void Surface::Process(AirStruc& aircraft) {
  Model& m = *model;
  // The wing's downwash on this side bends the air down over the tail; a surface on the centre
  // line gets none.
  FVec3 air = m.AirVel;
  if (const MainPlane* wing = main_plane::First(m); wing != nullptr && position.x != 0.0f) {
    // Downwash acts as a small angle: 0.05 with AirVel.z at -100 lowers air.y by 5.
    air.y += wing->downwash[position.x > 0.0f ? 0 : 1] * m.AirVel.z;
  }
  FVec3 turn, v;
  Vec3Cross(position, m.RotVel, turn);
  Vec3Sub(air, turn, v);

  float slipRoll = 0.0f;
  if (slipThrust != nullptr && slipThrust->engine != nullptr && slipThrust->engine->IsPiston() &&
      flight_options::On(flight_options::TORQUE)) {
    const ThrustSource& e = *slipThrust->engine;
    const float a = e.Inflow(), b = e.Slipstream();
    float c = 0.0f;
    // The tests keep the division and the root valid. A share of 80 with inflow 81 and slipstream
    // 100 gives c = 0.8 * 0.9 = 0.72.
    if (b > 0.0f && a / b > 0.0f) c = std::min(1.0f, slipShare * 0.01f * std::sqrt(a / b));
    FVec3 d, swirl;
    Vec3Sub(position, slipThrust->position, d);
    // An arm in cm times swirl in radians per centisecond is already m/s.
    Vec3Cross(d, FVec3{0.0f, 0.0f, e.Dir() * e.Swirl()}, swirl);
    v.x += c * swirl.x;
    v.y += c * swirl.y;
    // Slipstream is positive rearwards but v.z is negative in forward flight, hence the minus.
    // With c 0.72, b 100 and v.z -60 the blend is -88.8.
    v.z = c * -b + (1.0f - c) * v.z;
    slipRoll = e.Swirl() * span * m.AmbDensity * 74.5f * b * area * e.Dir() * c * c;
  }

  FVec3 u;
  ToBody(v, u, frame);
  const float speed = Length3(u);
  const float alpha = surface_aero::AngleOfAttack(u);

  float dAlpha = 0.0f, dCl = 0.0f;
  if (control != nullptr) control->Process(aircraft, dAlpha, dCl, false);
  if (u.z > 0.0f) {  // the air comes from behind
    dAlpha = -dAlpha;
    dCl = 0.0f;
  }
  const float alphaNew = alpha + dAlpha;
  const float cl = dCl + curves::ValueAt(clCurve, alphaNew);
  const float cd = curves::ValueAt(cdCurve, alphaNew);

  const float q = m.AmbDensity * 0.5f * speed * speed;
  float lift = q * cl * area;
  float drag = q * cd * area;

  // Stays -1 for other descriptions, which then keep full lift and unchanged drag.
  int damageByte = -1;
  if (description == FIN) {
    damageByte = position.x > 0.0f ? aircraft_anim::FINRIGHT : aircraft_anim::FINLEFT;
  } else if (description == TAILPLANE) {
    damageByte = aircraft_anim::TAIL;
  }
  UByte damage = 0;
  if (damageByte >= 0) {
    damage = surface_aero::DamageByte(aircraft, damageByte);
    if (damage == 255) {
      lift = drag = 0.0f;
    } else {
      // Damage 128 gives k = 0.25, so lift falls to 75 % and drag rises to 125 %. At 254 about
      // half the lift remains; 255 removes both forces.
      const float k = damage / 512.0f;
      lift *= 1.0f - k;
      drag *= 1.0f + k;
    }
  }

  // Both directions are built from v in body axes, so the force needs no turning; the roll, about
  // the surface's own z axis, does.
  Vec3Add(surface_aero::Scaled(surface_aero::LiftDirection(v, surface_aero::Row(frame, 1)), lift),
          surface_aero::Scaled(surface_aero::DragDirection(v), drag), force);
  ToWorld(FVec3{0.0f, 0.0f, slipRoll}, moment, frame);
  if (parts_trace::Wanted(parts_trace::SURFACE_CHANNEL) && parts_trace::SixthCall(traceCount)) {
    parts_trace::Surface({description, position.x, alpha, dAlpha, cl, cd, lift, drag, damage});
  }
}
