#include "landscape/ground_hooks_install.h"

#include "landscape/ground_query.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/surface_kind.h"

namespace {

// The movement code's heights may read a missing cell (never while a frame draws).
SLong HookGroundLevelAt(const Coords3D& point) {
  return GroundLevelAt(point, nullptr, true);
}

// The surface's type only: the movement code tells water and hard ground by it.
SLong HookGroundLevelWithSurface(const Coords3D& point, SLong& surface) {
  UByte byte = 0;
  const SLong height = GroundLevelAt(point, &byte, true);
  surface = byte & surface_kind::TYPE_BITS;
  return height;
}

void HookGroundAttitude(const Coords3D& point, Angles heading, Angles& pitch, Angles& roll) {
  Coords3D at = point;
  GroundQuery::GroundAttitude(at, heading, pitch, roll);
}

// Judged against the ground's own attitude under the aircraft.
SLong HookContactGroundLevel(const AirStruc& aircraft) {
  Coords3D at = aircraft.World;
  Angles pitch = ANGLES_0Deg, roll = ANGLES_0Deg;
  GroundQuery::GroundAttitude(at, aircraft.hdg, pitch, roll);
  return GroundQuery::ContactGroundLevel(aircraft, pitch, roll);
}

SLong HookAircraftContact(const Coords3D& point, SLong wheels, SLong airframe) {
  SLong surface = 0;
  const SLong ground = HookGroundLevelWithSurface(point, surface);
  return surface_kind::ContactKind(wheels, airframe, ground, surface);
}

SLong HookGroundContact(AirStruc* aircraft) {
  if (aircraft == nullptr) return NOTTOUCHED;
  // The move tick judges by the contact points against the ground under them.
  return GroundQuery::GroundContact(*aircraft, false);
}

}  // namespace

namespace ground_hooks {

void Fill(LandscapeHooks& landscape, Engine3dHooks& engine) {
  landscape.groundLevelAt = &HookGroundLevelAt;
  landscape.groundLevelWithSurface = &HookGroundLevelWithSurface;
  landscape.groundAttitude = &HookGroundAttitude;
  landscape.contactGroundLevel = &HookContactGroundLevel;
  landscape.aircraftContact = &HookAircraftContact;
  landscape.cachedGroundLevel = &GroundQuery::CachedGroundLevel;
  engine.groundContact = &HookGroundContact;
}

void Install() {
  LandscapeHooks landscape = GetLandscapeHooks();
  Engine3dHooks engine = GetEngine3dHooks();
  Fill(landscape, engine);
  SetLandscapeHooks(landscape);
  SetEngine3dHooks(engine);
}

}  // namespace ground_hooks
