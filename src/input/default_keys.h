#pragma once
// The shipped key bindings ("KEYBOARD\default.txt"): the commands the flight, weapons and view
// code read, on the keys a player of the period's simulators expects.

#include <span>

#include "core/types.h"

class Command_Mapping;

struct DefaultKeyBinding {
  SLong commandId;
  SLong keyCode;
  SLong modifierKey;  // scan code of the modifier key, 0 for none
};

namespace default_keys {

std::span<const DefaultKeyBinding> Bindings();
// The mapping's bindings replaced by the defaults.
void Apply(Command_Mapping& mapping);

}  // namespace default_keys
