// The air over the airframe's parts and the directions of lift and drag.

#include "flight/surface_aero.h"

#include "flight/fm_maths.h"
#include "world/aircraft_anim.h"
#include "world/item_air_struc.h"
#include "world/vehicle_types.h"

namespace surface_aero {

// Works out the air at one point of a turning airframe, and from it the angle and unit directions
// that forces need; the other helpers serve part frames, part lists and aircraft data, and keep no
// state.
FVec3 LocalAirVelocity(const Model& model, const FVec3& p) {
  FVec3 turn, v;
  Vec3Cross(p, model.RotVel, turn);
  Vec3Sub(model.AirVel, turn, v);
  return v;
}

float AngleOfAttack(const FVec3& u) {
  float h = Hypot2(u.x, u.z);
  // Air moving towards +z comes from behind, so the negative length carries the angle past a
  // quarter turn.
  if (u.z > 0.0f) h = -h;
  return static_cast<float>(WrapPi(Atan2Full(h, u.y)));
}

void FrameFromDegrees(FMatrix3& frame, float x, float y, float z) {
  MatrixIdentity(frame);
  RotateAboutZ(frame, Degs2Rads(z));
  RotateAboutY(frame, Degs2Rads(y));
  RotateAboutX(frame, Degs2Rads(x));
}

FVec3 LiftDirection(const FVec3& air, const FVec3& liftAxis) {
  FVec3 across, square, unit;
  Vec3Cross(air, liftAxis, across);
  // This leaves the share of the lift axis square to the air: air (0, 0, -10) and axis (0, 1, 0)
  // give (0, 100, 0).
  Vec3Cross(across, air, square);
  if (!Normalise3(square, unit)) return FVec3{};
  return unit;
}

FVec3 DragDirection(const FVec3& air) {
  FVec3 unit;
  if (!Normalise3(air, unit)) return FVec3{};
  return unit;
}

FVec3 Row(const FMatrix3& frame, int i) {
  return {frame.m[i][0], frame.m[i][1], frame.m[i][2]};
}

FVec3 Scaled(const FVec3& a, float scale) {
  return {a.x * scale, a.y * scale, a.z * scale};
}

// The part must not be in the list already: appending the tail again would link it to itself.
void AppendPart(Model& model, Model::PartList list, ModelPart* part) {
  ModelPart** link = &model.parts[list];
  while (*link != nullptr) link = &(*link)->next;
  part->next = nullptr;
  *link = part;
}

UByte DamageByte(const AirStruc& aircraft, int n) {
  return aircraft_anim::Byte(aircraft, n);
}

SLong CockpitKind(const AirStruc& aircraft) {
  const VehicleInit* type = aircraft.classtype;
  if (type == nullptr || !type->IsPlane()) return 0;
  return static_cast<const SimplePlaneInit*>(type)->Cockpit();
}

}  // namespace surface_aero
