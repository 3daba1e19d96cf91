// The fuselage's cross-flow drag.

#include "flight/cylinder.h"

#include "flight/fm_maths.h"
#include "flight/surface_aero.h"

// Hangs a cylinder on its model's drag bodies and, at each Process, turns the local air flow into
// a force across its axis.
Cylinder::Cylinder(Model& owner, float cylinderLength, float diameterX, float diameterY,
                   const FVec3& at, const FVec3& degrees)
    : model(&owner), position(at), length(cylinderLength), diax(diameterX), diay(diameterY) {
  surface_aero::FrameFromDegrees(frame, degrees.x, degrees.y, degrees.z);
  surface_aero::AppendPart(owner, Model::DRAG_BODIES, this);
}

void Cylinder::Process() {
  const FVec3 v = surface_aero::LocalAirVelocity(*model, position);
  FVec3 u;
  ToBody(v, u, frame);
  // f carries one factor of speed and u.x or u.y the second, so drag grows with the square.
  const float f = model->AmbDensity * 0.5f * length * 0.75f * Length3(u);
  ToWorld(FVec3{diay * f * u.x, diax * f * u.y, 0.0f}, force, frame);
}
