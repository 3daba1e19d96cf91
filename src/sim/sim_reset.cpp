/*
 * Puts the simulation's units back to their start-up state by calling each one's own reset in a
 * fixed sequence, the 3D master ahead of the rest. It holds no state itself and returns nothing,
 * so a caller gets no report of how a reset went.
 */
#include "sim/sim_reset.h"

#include "sim/weapons/collisions.h"
#include "sim/movement/formation_keeping.h"
#include "sim/host/frame_loop.h"
#include "sim/transients/generated_objects.h"
#include "sim/host/host_state.h"
#include "sim/damage/landed_effect.h"
#include "sim/damage/loss_hooks.h"
#include "sim/player/manual_pilot.h"
#include "sim/host/master_3d.h"
#include "sim/transients/move_trans_item.h"
#include "sim/movement/movecode_table.h"
#include "sim/load/persons3.h"
#include "sim/routes/route_following.h"
#include "sim/routes/routes.h"
#include "sim/transients/transient_manager.h"
#include "sim/host/world_digest.h"
#include "sim/host/world_events.h"
#include "sim/transients/world_services.h"
#include "sim/host/world_tick.h"

namespace sim {

// The calls below keep their qualifiers because a bare ResetForTests() in here would name this
// function and recurse without end.
void ResetForTests() {
  // The master first: it deletes the instances and stops its timer.
  Master_3d.ResetForTests();
  // These follow the master's reset so that its timer and instances cannot change state already
  // cleared.
  host_state::ResetForTests();
  world_tick::ResetForTests();
  frame_loop::ResetForTests();
  movecode_table::ResetForTests();
  formation_keeping::ResetForTests();
  manual_pilot::ResetForTests();
  Persons3::ResetForTests();
  world_digest::ResetForTests();
  world_events::ResetForTests();
  routes::ResetForTests();
  route_following::ResetForTests();
  transient_manager::ResetForTests();
  move_trans_item::ResetForTests();
  collisions::ResetForTests();
  landed_effect::ResetForTests();
  loss_hooks::ResetForTests();
  world_services::ResetForTests();
  // A unit that gains state of its own needs a call in this list, or one test's leftovers reach
  // the next.
  generated_objects::ResetForTests();
}

}  // namespace sim
