#pragma once
// A thrust point: where an engine's propeller (or jet) pushes the airframe, and in which
// direction. Each step it takes its engine's thrust along its direction and, with the
// "Torque/Slipstreaming" option, the propeller's torque and gyroscopic moment. The wing and tail
// sections in its slipstream read the engine's disc inflow, slipstream and swirl through it.

#include "core/types.h"
#include "world/flight_model_record.h"

class AirStruc;

// What a thrust point and the parts in its slipstream read of the engine that drives it, as its
// last engine step left them. The engine record implements it.
class ThrustSource {
 public:
  virtual ~ThrustSource() = default;
  // A piston engine (only these turn a propeller with torque and slipstream).
  virtual bool IsPiston() const = 0;
  virtual float Thrust() const = 0;  // N, along the thrust point's direction
  virtual float Torque() const = 0;  // reaction on the airframe, signed by the direction
  virtual FVec3 GyroMoment() const = 0;
  virtual float Inflow() const = 0;      // axial air speed through the disc, m/s
  virtual float Slipstream() const = 0;  // far-wake air speed, m/s
  virtual float Swirl() const = 0;       // rotational speed of the slipstream
  virtual float Dir() const = 0;         // direction of rotation, +1 or -1
};

class ThrustPoint : public ModelPart {
 public:
  static constexpr SLong JET = 0;
  static constexpr SLong PROPELLER = 1;

  // A point at position (cm, body axes) pushing along the unit z axis turned by pitch and then
  // by yaw (radians), at the tail of the model's thrust points; without an engine until the
  // generator pairs one.
  ThrustPoint(Model& owner, SLong kind, const FVec3& at, float pitch, float yaw);

  // Force (and moment) from the engine; nothing without one.
  void Process();

  Model* model = nullptr;
  SLong kind = PROPELLER;
  FVec3 position;
  FVec3 direction{0.0f, 0.0f, 1.0f};
  ThrustSource* engine = nullptr;
  FVec3 force;
  FVec3 moment;
};
