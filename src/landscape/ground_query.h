#pragma once
// GroundQuery's least form: the ground under an aircraft's lowest contact point, and the
// contact test of an aircraft with the ground, from the ground heights and surface types the
// landscape hooks give.

#include "core/types.h"

class AirStruc;
struct Coords3D;
struct LandscapeHooks;

namespace ground_query {

// The ground height under the lowest ground point of the aircraft's contacts (at the model's
// attitude; under the item without a model or contacts). 0 above 100000 cm.
SLong ContactGroundLevel(const AirStruc& aircraft);
// The contact of an aircraft over the point whose wheels reach down to `wheels` and whose
// airframe to `airframe`: 0 none, 1 touching, else the crash kind (surface_kind::Contact).
SLong AircraftContact(const Coords3D& point, SLong wheels, SLong airframe);
// Both into the hooks.
void Install(LandscapeHooks& hooks);

}  // namespace ground_query
