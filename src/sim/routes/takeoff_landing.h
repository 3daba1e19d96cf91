#pragma once
// What the take-off and the landing handlers (AUTO_TAKEOFF, AUTO_LANDING) share: their step
// field, the animation bytes of the gear and flaps, the engine-speed words, the player's three
// records, and the world events they tell.
//
// Units: centimetres, speeds in 0.1 mm/s, angles 65536 a turn, centiseconds.

#include "core/types.h"
#include "sim/movement/manoeuvre_step.h"
#include "world/item_air_struc.h"

namespace takeoff_landing {

// The step of take-off and landing: bits 0-4 of ai.ManStep, the field every manoeuvre counts
// its steps in (Step and SetStep below).
constexpr UByte STEP_BITS = manoeuvre_step::kStepBits;
// Animation bytes of a single aircraft: the flaps (0 up, 255 down) and the two undercarriage
// legs (0 down, 255 up).
constexpr int ANIM_FLAPS = 111;
constexpr int ANIM_GEAR_LEFT = 115;
constexpr int ANIM_GEAR_RIGHT = 116;

using manoeuvre_step::SetStep;
using manoeuvre_step::Step;

// A record of one aircraft (not a group record standing for several).
inline bool IsSingle(const AirStruc& aircraft) {
  return aircraft.fly.numinsag == 0;
}
// One of the player's records: the controlled, seen or ghost aircraft.
bool IsPlayersRecord(const AirStruc& aircraft);

// The engine-speed words (fly.enginespeed and fly.enginespeed2, which the automatic throttle
// shows through the animation).
void SetEngineWords(AirStruc& aircraft, SLong rpm);

// The types whose flap byte the take-off and landing move (by their cockpit kind).
bool MovesFlapByte(const AirStruc& aircraft);
bool HasRetractableGear(const AirStruc& aircraft);
// Moves an animation byte toward a value by at most step.
void AnimByteToward(AirStruc& aircraft, int n, SLong target, SLong step);

// A radio call from the aircraft.
void Radio(AirStruc& aircraft, SLong script, SLong priority, item* target, item* callee);

// Tells the world events of the aircraft: the home base's UID and the speed go with it.
void NoteEvent(const char* kind, const AirStruc& aircraft);

}  // namespace takeoff_landing
