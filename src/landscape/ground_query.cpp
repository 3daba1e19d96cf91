#include "landscape/ground_query.h"

#include "core/math_lib.h"
#include "flight/fm_maths.h"
#include "flight/ground_contact.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/surface_kind.h"

namespace {
constexpr SLong HIGHEST_QUERY = 100000;  // cm: above it there is no contact to look for
}  // namespace

namespace ground_query {

SLong ContactGroundLevel(const AirStruc& aircraft) {
  if (aircraft.World.Y > HIGHEST_QUERY) return 0;
  const LandscapeHooks& land = GetLandscapeHooks();
  Coords3D under = aircraft.World;
  if (const Model* model = aircraft.fly.pModel) {
    bool any = false;
    float lowest = 0.0f;
    for (const ContactPoint* c = FirstContact(*model); c != nullptr; c = c->Next()) {
      FVec3 w;
      ToWorld(c->groundPoint, w, model->Orient);
      if (any && w.y >= lowest) continue;
      any = true;
      lowest = w.y;
      under = {math_lib::SaturateToLong(aircraft.World.X + static_cast<double>(w.x)),
               aircraft.World.Y,
               math_lib::SaturateToLong(aircraft.World.Z + static_cast<double>(w.z))};
    }
  }
  SLong surface = 0;
  return land.groundLevelWithSurface(under, surface);
}

SLong AircraftContact(const Coords3D& point, SLong wheels, SLong airframe) {
  SLong surface = 0;
  const SLong ground = GetLandscapeHooks().groundLevelWithSurface(point, surface);
  return surface_kind::ContactKind(wheels, airframe, ground, surface);
}

void Install(LandscapeHooks& hooks) {
  hooks.contactGroundLevel = ContactGroundLevel;
  hooks.aircraftContact = AircraftContact;
}

}  // namespace ground_query
