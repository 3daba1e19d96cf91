// The engines' push on the airframe.

#include "flight/thrust_point.h"

#include "flight/flight_options.h"
#include "flight/fm_maths.h"
#include "flight/surface_aero.h"
#include "core/math_lib.h"

// Fixes a push direction from two angles, joins the model's list of thrust points, and at each
// Process call turns the paired engine's latest figures into a force and a moment.
ThrustPoint::ThrustPoint(Model& owner, SLong pointKind, const FVec3& at, float pitch, float yaw)
    : model(&owner), kind(pointKind), position(at) {
  double sp = 0.0, cp = 1.0, sy = 0.0, cy = 1.0;
  MathLib::SineCosine(pitch, sp, cp);
  MathLib::SineCosine(yaw, sy, cy);
  direction = {static_cast<float>(cp * sy), static_cast<float>(sp), static_cast<float>(cp * cy)};
  surface_aero::AppendPart(owner, Model::THRUST_POINTS, this);
}

void ThrustPoint::Process() {
  force = FVec3{};
  moment = FVec3{};
  if (engine == nullptr) return;
  force = surface_aero::Scaled(direction, engine->Thrust());
  // Only a propeller on a piston engine twists the airframe; otherwise the moment keeps the zero
  // set above.
  if (kind == PROPELLER && engine->IsPiston() && flight_options::On(flight_options::TORQUE)) {
    Vec3Add(surface_aero::Scaled(direction, engine->Torque()), engine->GyroMoment(), moment);
  }
}
