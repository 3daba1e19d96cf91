#pragma once
// A drag cylinder: a length of fuselage that resists air flowing across it (never along it).
// Lengths and diameters cm, body axes (x right, y up, z forward).

#include "core/types.h"
#include "world/flight_model_record.h"

class Cylinder : public ModelPart {
 public:
  // A cylinder of length and the two diameters across it (cm) at position, its axis along the
  // frame's z turned from the body's by the angles in degrees (about z, y, then x); at the tail
  // of the model's drag bodies.
  Cylinder(Model& owner, float length, float diax, float diay, const FVec3& at,
           const FVec3& degrees);

  // One step: the force of the air across it.
  void Process();

  Model* model = nullptr;
  FVec3 position;
  FMatrix3 frame;  // body to cylinder axes
  float length = 0.0f;
  float diax = 0.0f;
  float diay = 0.0f;
  FVec3 force;
};
