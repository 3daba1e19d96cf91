#pragma once
// What every lifting part and drag body shares: the air over a point of the airframe, the angle
// of attack of that air in a part's own frame, a part's frame from its three angles, the
// directions of lift and drag, the parts' place at the tail of their model list, and the
// damage byte that weakens them.

#include "core/types.h"
#include "world/flight_model_record.h"

class AirStruc;

namespace surface_aero {

// The air velocity at point p of the airframe (body axes, cm): AirVel less p x RotVel.
FVec3 LocalAirVelocity(const Model& model, const FVec3& p);
// The angle of attack of an air velocity given in a part's frame: the angle up from the part's
// chord line (radians, -pi..pi); near pi when the air comes from behind.
float AngleOfAttack(const FVec3& u);
// A part's frame (rows: the part's axes in body axes, row 1 the lift axis) from its angles in
// degrees: turned about z, then y, then x.
void FrameFromDegrees(FMatrix3& frame, float x, float y, float z);
// The lift direction: the lift axis made square to the air velocity (unit; zero when they are
// parallel or the air is still).
FVec3 LiftDirection(const FVec3& air, const FVec3& liftAxis);
// The drag direction: the air velocity's unit vector (zero for still air).
FVec3 DragDirection(const FVec3& air);
// Row i of a frame.
FVec3 Row(const FMatrix3& frame, int i);
// a x scale.
FVec3 Scaled(const FVec3& a, float scale);
// Puts a part at the tail of one of the model's lists.
void AppendPart(Model& model, Model::PartList list, ModelPart* part);
// Damage byte n of the aircraft's animation data (0 without any).
UByte DamageByte(const AirStruc& aircraft, int n);
// The cockpit kind of the aircraft's type (1 Spitfire .. 6 Tiger Moth); 0 when it has none.
SLong CockpitKind(const AirStruc& aircraft);

}  // namespace surface_aero
