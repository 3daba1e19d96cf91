// The ground check of every stepped model: the ground height cache, the landscape's contact
// test with the lowest points of the wheels and the airframe, touch-down and crash.

#include "flight/wheel_ground.h"

#include <algorithm>

#include "core/math_lib.h"
#include "flight/device_aero.h"
#include "flight/fm_maths.h"
#include "flight/ground_contact.h"
#include "flight/model_parts.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/sim_hooks.h"
#include "world/sound_hooks.h"
#include "world/surface_kind.h"

namespace {

constexpr double PROXIMITY_HEIGHT = 30480.0;  // 1000 ft above the ground
constexpr UWord CACHE_EVERY = 0xff;           // the cache's refresh above it: every 256 steps
constexpr int OPTION_GROUND_COLLISIONS = 6;

}  // namespace

namespace wheel_ground {

SLong ProbeHeight(double y) {
  const double probe = y - 5000.0;
  return probe < 5001.0 ? 0 : math_lib::SaturateToLong(probe);
}

SLong GroundUnder(double x, double y, double z, SLong& surface) {
  const Coords3D probe{math_lib::SaturateToLong(x), ProbeHeight(y), math_lib::SaturateToLong(z)};
  surface = 0;
  return GetLandscapeHooks().groundLevelWithSurface(probe, surface);
}

bool OnLeftSide(const ContactPoint& contact) {
  if (contact.groundPoint.x < 0.0f) return true;
  if (contact.groundPoint.x > 0.0f) return false;
  return contact.kind == ContactPoint::LEFT;
}

UByte WheelDamage(const AirStruc& aircraft, const ContactPoint& contact) {
  return aircraft_anim::Byte(
      aircraft, OnLeftSide(contact) ? aircraft_anim::LEFTWHEEL : aircraft_anim::RIGHTWHEEL);
}

bool GroundCollisionsOn() {
  return GetCampaignHooks().optionBit(OPTION_GROUND_COLLISIONS);
}

}  // namespace wheel_ground

void GroundProximityCheck(Model& model, AirStruc& aircraft) {
  // A model flown by the AI has no wheel step to forget an earlier crash at its start.
  if (model.FirstCycle != 0 && model.Controlled == 0) model.GroundCrashKind = 0;
  const LandscapeHooks& land = GetLandscapeHooks();
  const Coords3D at{math_lib::SaturateToLong(model.Pos.x), math_lib::SaturateToLong(model.Pos.y),
                    math_lib::SaturateToLong(model.Pos.z)};
  const SLong ground = land.groundLevelAt(at);
  if (model.Pos.y > ground + PROXIMITY_HEIGHT) {
    if ((model.StepCount & CACHE_EVERY) == 0) {
      model.GroundLevelCache = land.groundLevelAt(aircraft.World);
    }
    return;
  }
  // Low down the cache follows the ground, so that the wheels know the hill they roll on.
  model.GroundLevelCache = ground;
  // The lowest wheel and the lowest point of the airframe (a leg's top); a leg that is up or
  // has lost its wheel reaches no lower than its top.
  double wheels = model.Pos.y, airframe = model.Pos.y;
  bool any = false;
  for (const ContactPoint* c = FirstContact(model); c != nullptr; c = c->Next()) {
    FVec3 top, bottom;
    ToWorld(c->attach, top, model.Orient);
    ToWorld(c->groundPoint, bottom, model.Orient);
    const bool up = c->device != nullptr && c->device->position < wheel_ground::LEG_DOWN;
    const bool gone = (c->kind == ContactPoint::LEFT || c->kind == ContactPoint::RIGHT) &&
                      wheel_ground::WheelDamage(aircraft, *c) == 255;
    const double a = model.Pos.y + top.y;
    const double w = up || gone ? a : model.Pos.y + bottom.y;
    if (!any) {
      wheels = w;
      airframe = a;
      any = true;
    } else {
      wheels = std::min(wheels, w);
      airframe = std::min(airframe, a);
    }
  }
  const SLong kind = land.aircraftContact(at, math_lib::SaturateToLong(wheels),
                                          math_lib::SaturateToLong(airframe));
  if (kind == surface_kind::NO_CONTACT) return;
  if (model.GearTouched != 0 && GetSimHooks().isPlayerAircraft(aircraft)) {
    GetSoundHooks().touchDown(math_lib::SaturateToLong(model.Speed * 100.0f), model.WheelContact);
  }
  if (kind == surface_kind::TOUCHING || kind == model.GroundCrashKind) return;
  model.GroundCrashKind = kind;
  GetSimHooks().crashAircraft(aircraft, kind);
}
