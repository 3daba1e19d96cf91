/*
 * Writes an aircraft's engine-speed words and animation bytes, tests its type and whether it is
 * one of the player's records, and sends out its radio calls and events. The type tests check for
 * a missing type and for a complex plane before they cast, and that order must stay.
 */
#include "sim/routes/takeoff_landing.h"

#include <algorithm>

#include "sim/player/manual_pilot.h"
#include "sim/host/world_events.h"
#include "world/aircraft_anim.h"
#include "world/player_aircraft.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"

namespace takeoff_landing {
namespace {

// Cockpit kinds whose shapes animate their flaps: the Spitfire (1), the Hurricane (2), the Ju 87
// (5) and kind 7.
constexpr SLong kFlapKinds[] = {1, 2, 5, 7};

}  // namespace

bool IsPlayersRecord(const AirStruc& aircraft) {
  return &aircraft == Manual_Pilot.ControlledAC2 || &aircraft == Persons2::PlayerSeenAC ||
         &aircraft == Persons2::PlayerGhostAC;
}

void SetEngineWords(AirStruc& aircraft, SLong rpm) {
  // Bounded before narrowing: 40000 becomes 32767 instead of wrapping to a negative speed.
  const auto word = static_cast<SWord>(std::clamp<SLong>(rpm, -0x7FFF, 0x7FFF));
  aircraft.fly.enginespeed = word;
  aircraft.fly.enginespeed2 = word;
}

bool MovesFlapByte(const AirStruc& aircraft) {
  const VehicleInit* type = aircraft.classtype;
  if (type == nullptr || !type->IsComplexPlane()) return false;
  const SLong kind = static_cast<const SimplePlaneInit*>(type)->Cockpit();
  return std::find(std::begin(kFlapKinds), std::end(kFlapKinds), kind) != std::end(kFlapKinds);
}

bool HasRetractableGear(const AirStruc& aircraft) {
  const VehicleInit* type = aircraft.classtype;
  return type != nullptr && type->IsComplexPlane() &&
         static_cast<const ComplexPlaneInit*>(type)->RetractableGear();
}

void AnimByteToward(AirStruc& aircraft, int n, SLong target, SLong step) {
  const SLong now = aircraft_anim::Byte(aircraft, n);
  target = std::clamp<SLong>(target, 0, 255);
  // Stops at the target instead of passing it: from 250 towards 255 by 10 gives 255. The step must
  // not be negative, or the byte would move away from the target.
  const SLong next = now < target ? std::min(now + step, target) : std::max(now - step, target);
  aircraft_anim::SetByte(aircraft, n, static_cast<UByte>(next));
}

void Radio(AirStruc& aircraft, SLong script, SLong kind, item* target, item* callee) {
  RadioCall call;
  call.script = script;
  call.kind = kind;
  call.caller = &aircraft;
  call.target = target;
  call.callee = callee;
  GetSoundHooks().queueRadioMessage(call);
}

void NoteEvent(const char* kind, const AirStruc& aircraft) {
  const item* home = aircraft.ai.homebase;
  // A home base still marked as pending is not a readable item, so its UID is not asked for and
  // the event carries 0, as with no base.
  const bool known = home != nullptr && home != Persons2::PendingRef();
  world_events::Note(kind, aircraft.UID(), known ? home->UID() : 0, aircraft.vel_);
}

}  // namespace takeoff_landing
