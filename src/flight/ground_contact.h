#pragma once
// A ground contact: a wheel, tail wheel or skid on the end of a sprung leg, on the model's
// contact list. The model generator makes one per gear line of a model file (or of a built-in
// model) with its geometry from the aircraft shape's launchers; the wheel step gives it
// suspension and friction forces on the ground. Lengths cm, body axes (x right, y up, z
// forward), relative to the model's reference point.

#include "core/types.h"
#include "world/flight_model_record.h"

class AeroDevice;

class ContactPoint : public ModelPart {
 public:
  // The contact kinds: the model file's "nose", "tail", "port" and "stbd".
  enum Kind : SLong { NOSE = 0, TAIL = 1, LEFT = 2, RIGHT = 3 };

  ContactPoint(Model& owner, SLong contactKind);

  // The leg's attachment point and the point that touches the ground; they give the strut's
  // direction and length. A leg whose ends coincide has no strut (length 0).
  void SetGeometry(const FVec3& attachment, const FVec3& ground);
  void SetSuspension(float stiffnessValue, float dampingValue);
  void SetFriction(float rollingResistance, float frictionCoefficient, float brakePower);

  ContactPoint* Next() const { return static_cast<ContactPoint*>(next); }

  SLong kind = NOSE;
  Model* model = nullptr;
  AeroDevice* device = nullptr;  // the undercarriage leg that carries it, or null
  float damping = 0.0f, stiffness = 0.0f;
  float frictionState = 0.0f;  // 0 rolling, 2 the wheel is broken
  float brokenTimer = 0.0f;
  float brakeForce = 0.0f;  // the brake power of the gear line
  float rollRes = 0.0f;     // rolling resistance
  float friction = 0.0f;    // friction coefficient
  FVec3 attach;
  FVec3 groundPoint;
  FVec3 strutDir;  // unit, from the attachment point to the ground point
  float strutLength = 0.0f;
  FVec3 force, moment;
  FVec3 wheelAxis;
  float compression = 0.0f, prevCompression = 0.0f;
  float restCompression = 0.0f;
  float groundHeight = 0.0f, prevGroundHeight = 0.0f;
  SLong loaded = 0;
  // From the gear line: the leg retracts, and the key that moves it (308 the undercarriage
  // key, 1022 none).
  bool retractable = false;
  SLong key = 1022;
};

// A new, cleared contact of the kind at the tail of the model's contact list.
ContactPoint* AddContactPoint(Model& model, SLong kind);
// The first contact of the model's list; null without one.
ContactPoint* FirstContact(const Model& model);
// Links the contact to the first device of the model with the type and identifier (the
// device's animation byte); false, unlinked, when there is none.
bool BindContactDevice(ContactPoint& contact, SLong deviceType, SLong identifier);
