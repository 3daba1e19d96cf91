#pragma once
// What an aircraft's touch of the ground or the water comes to: a safe landing, a belly landing,
// a ditching, a nose-over or flip, a crash that destroys it, or the final impact of an aircraft
// that was already going down. The outcome picks the crash movecode that the crash sequences
// then play, the damage display, the flight model's crash code, the player's fate and event
// camera, and the dust, splash, fire and wreck effects.
//
// Called by the ground check of the movement code (with the ground query's contact kind), by
// the death and crash movecodes, and (forced) by the multiplayer code, on the move-cycle thread
// or on the UI thread while the move cycle is held off.

#include "core/types.h"

class AirStruc;

// LandedEffect: the outcome of a contact of a kind (1 to 8). send: a touch-down of the player's
// aircraft is reported to the other machines and the recording; forced: the outcome comes from
// elsewhere (a network message, the replay), so the aircraft's own state is not reset. A kind-1
// touch of a flying aircraft on land needs no outcome: it is reported once per aircraft to
// "test29.txt" and nothing changes.
void LandedEffect(AirStruc& aircraft, SLong kind, bool send = true, bool forced = false);
// The multiplayer code's form: not reported, forced.
void LandedEffectForced(AirStruc& aircraft, SLong kind);

namespace landed_effect {
// True while an outcome is being worked out (from the ground query on to its end).
bool Busy();
void ResetForTests();
}  // namespace landed_effect
