#pragma once
// A lifting surface: a tailplane half or a fin. Each step it takes the air over it, bent down
// by the main plane's downwash on its side and swept by the propeller's slipstream, adds its
// control's increments (the elevator or rudder), and gives lift and drag from its curves,
// weakened by damage.
//
// Lengths cm, areas cm^2, angles radians, body axes (x right, y up, z forward).

#include "core/types.h"
#include "world/flight_model_record.h"

class AirStruc;
class Curve;
class LiftControl;
class NewCtrl;
class ThrustPoint;

class Surface : public ModelPart {
 public:
  static constexpr SLong NOT_PROCESSED = 2;  // type of a surface the step leaves alone
  static constexpr SLong TAILPLANE = 8;      // description: damaged through TAIL
  static constexpr SLong FIN = 9;            // description: damaged through FINLEFT or FINRIGHT

  // A surface of the type and description with area (cm^2) and span (cm), at the tail of the
  // model's surfaces; at the origin in the body's own frame, with no curve, control or
  // slipstream until the generator gives them.
  Surface(Model& owner, SLong type, SLong description, float area, float span);
  // Frees the controls made for it.
  ~Surface() override;

  // The frame from its angles in degrees (turned about z, y, then x).
  void SetOrientation(const FVec3& degrees);

  // One step: force and moment.
  void Process(AirStruc& aircraft);

  Model* model = nullptr;
  SLong type = 1;
  SLong description = 0;
  SLong spare = 0;
  LiftControl* control = nullptr;  // the elevator or rudder (only the first acts)
  NewCtrl* controls = nullptr;     // the controls it owns (a model file's Control lines)
  FVec3 position;
  FMatrix3 frame;  // body to surface axes; row 1 the lift axis
  SLong flags = 0;
  float area = 0.0f;
  float span = 0.0f;
  ThrustPoint* slipThrust = nullptr;  // whose slipstream reaches it
  SByte slipShare = 0;                // percent
  const Curve* clCurve = nullptr;
  const Curve* cdCurve = nullptr;
  FVec3 force;
  FVec3 moment;
  SWord traceCount = 0;  // the surface's debug channel counts the calls
};
