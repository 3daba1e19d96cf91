#pragma once
// What the wheel step and the ground check share: the ground under a point as the wheels probe
// it, a main wheel's side and damage, and the game's "Ground Collisions" option.

#include "core/types.h"

class AirStruc;
class ContactPoint;

namespace wheel_ground {

// A leg carries its wheel from this position to fully out; below it the leg counts as up.
inline constexpr SWord LEG_DOWN = 0x3000;

// The probe's height for a point at height y: 5000 cm lower, or 0 when that is below 5001
// (a probe from under a bridge or a roof finds the ground beneath).
SLong ProbeHeight(double y);
// The ground height under the world point (cm) and its surface type.
SLong GroundUnder(double x, double y, double z, SLong& surface);
// The wheel sits at negative body x (the pilot's left); a wheel on the centre line goes by its
// gear line.
bool OnLeftSide(const ContactPoint& contact);
// The damage byte of the main wheel's side (0 intact, 255 shot away).
UByte WheelDamage(const AirStruc& aircraft, const ContactPoint& contact);
// The game option "Ground Collisions".
bool GroundCollisionsOn();

}  // namespace wheel_ground
