/*
 * Creates the contact points that hang on a model's part list, fills in their leg geometry, spring
 * and friction values, and ties a contact to the device that carries it. The constructor hands the
 * new contact to its owner's list, so creating one is enough to register it and the model must
 * exist first.
 */
#include "flight/ground_contact.h"

#include <cmath>

#include "flight/device_aero.h"
#include "flight/surface_aero.h"

ContactPoint::ContactPoint(Model& owner, SLong contactKind) : kind(contactKind), model(&owner) {
  surface_aero::AppendPart(owner, Model::GROUND_CONTACTS, this);
}

void ContactPoint::SetGeometry(const FVec3& attachment, const FVec3& ground) {
  attach = attachment;
  groundPoint = ground;
  const float dx = ground.x - attachment.x;
  const float dy = ground.y - attachment.y;
  const float dz = ground.z - attachment.z;
  strutLength = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Coincident ends would divide by zero here, so the direction becomes zero beside the zero
  // length.
  if (strutLength > 0.0f) {
    strutDir = {dx / strutLength, dy / strutLength, dz / strutLength};
  } else {
    strutDir = FVec3{};
  }
}

void ContactPoint::SetSuspension(float stiffnessValue, float dampingValue) {
  stiffness = stiffnessValue;
  damping = dampingValue;
}

void ContactPoint::SetFriction(float rollingResistance, float frictionCoefficient,
                               float brakePower) {
  rollRes = rollingResistance;
  friction = frictionCoefficient;
  brakeForce = brakePower;
}

ContactPoint* AddContactPoint(Model& model, SLong kind) {
  return new ContactPoint(model, kind);
}

ContactPoint* FirstContact(const Model& model) {
  return static_cast<ContactPoint*>(model.parts[Model::GROUND_CONTACTS]);
}

bool BindContactDevice(ContactPoint& contact, SLong deviceType, SLong identifier) {
  if (contact.model == nullptr) return false;
  for (AeroDevice* d = FirstDevice(*contact.model); d != nullptr; d = d->Next()) {
    if (d->type == deviceType && d->animByte == identifier) {
      contact.device = d;
      return true;
    }
  }
  // A search without a match also drops a link made earlier; when several devices match, the first
  // in list order wins.
  contact.device = nullptr;
  return false;
}
