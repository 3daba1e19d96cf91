#pragma once
// Small helpers that the simulation's rooms and the AI share: the aircraft behind an item, its
// type's aerobatic class, and a radio call queued with the sound.

#include "world/item_air_struc.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"

namespace sim_items {

// The item as an aircraft record, or null when it is none.
inline AirStruc* AsAircraft(item* it) {
  return it != nullptr && it->Status.size == AIRSTRUCSIZE ? static_cast<AirStruc*>(it) : nullptr;
}

// The aerobatic class of the aircraft's type (0, a bomber, without a type).
inline SLong AerobaticFactor(const AirStruc& aircraft) {
  return aircraft.classtype != nullptr ? aircraft.classtype->AerobaticClass() : 0;
}

// Queues a radio message: script, kind word, who speaks, about what, to whom.
inline void Radio(SLong script, SLong kind, item* caller, item* target, item* callee) {
  RadioCall call;
  call.script = script;
  call.kind = kind;
  call.caller = caller;
  call.target = target;
  call.callee = callee;
  GetSoundHooks().queueRadioMessage(call);
}

}  // namespace sim_items
