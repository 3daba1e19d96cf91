/*
 * Halts ground people and slows aircraft whose wheels touch the ground. The two stops clear the
 * velocity on every call and request their animation until it has ended as the current one, so
 * they can be called repeatedly.
 */
#include "world/ground_item.h"

#include "core/math_lib.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"

namespace {

void ClearVelocity(MovingItem& it) {
  it.vel_x = 0;
  it.vel_y = 0;
  it.vel_z = 0;
  it.vel_ = 0;
}

// The sequence is the current one and has played to its end.
bool Finished(item* man, SLong sequence) {
  const Engine3dHooks& engine = GetEngine3dHooks();
  return !engine.blokeAnimationRunning(man, sequence) &&
         !engine.blokeAnimationDiffers(man, sequence);
}

}  // namespace

void GroundItem::Stop() {
  ClearVelocity(*this);
  if (!Finished(this, SEQUENCE_STAND)) GetEngine3dHooks().setBlokeAnimation(this, SEQUENCE_STAND);
}

void GroundItem::StopAndFace() {
  ClearVelocity(*this);
  if (!Finished(this, SEQUENCE_TALK)) {
    const FormationItem* other = leader != nullptr ? leader : follower;
    // With neither a leader nor a follower, Intercept().hdg keeps its earlier value and the turn
    // below uses that.
    if (other != nullptr) {
      // The table arc tangent, so that every machine turns the same way.
      Intercept().hdg = Math_Lib.ArcTan2(other->World.X - World.X, other->World.Z - World.Z);
    }
    GetEngine3dHooks().setBlokeAnimation(this, SEQUENCE_TALK);
  }
  // The signed difference turns the shorter way: from 350 degrees towards 10 it is +20, so the
  // heading becomes 0.
  hdg = ANGLES(hdg + (AngleSigned(ANGLES(Intercept().hdg - hdg)) >> 1));
}

SLong AirStruc::SlowOnGround(SLong value) {
  using namespace aircraft_anim;
  // One wheel byte that is not zero is enough to slow the aircraft.
  if (Byte(*this, LEFTWHEEL) == 0 && Byte(*this, RIGHTWHEEL) == 0) return value;
  vel_ = static_cast<SLong>(vel_ * 0.98);
  return static_cast<SLong>(value * 0.98);
}
