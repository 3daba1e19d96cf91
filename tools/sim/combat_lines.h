#pragma once
// The fight's lines of the headless battle's account, one per event as the AI decides it, each
// with the tick and UIDs in hexadecimal:
//   tick 1234 combat sighting 0x1301 sees 0x1401
//   tick 1240 combat engagement 0x1401 attacks 0x1301 manoeuvre MANOEUVRE_LAGPURSUIT
//   tick 1800 combat kill 0x1401 downs 0x1301      ("?" when nobody is known to have hit it)
//   tick 1900 combat break-off 0x1402 from 0x1301

#include <string>

#include "ai/engagement/combat_events.h"
#include "core/types.h"

namespace simtool {

std::string CombatLine(long tick, const ai::combat_events::Event& event);
// The loss of an aircraft booked with the aircraft whose rounds struck it last; the downed
// aircraft itself (or 0) when none is known.
std::string KillLine(long tick, UWord downed, UWord by);

}  // namespace simtool
