/*
 * Returns the world library to its start-up state for tests by calling the reset of one unit after
 * another, keeping no state of its own.
 */
#include "world/world_reset.h"

#include "world/aircraft_helpers.h"
#include "world/deferred_frees.h"
#include "world/flight_model_record.h"
#include "world/global_vars.h"
#include "world/ground_marks.h"
#include "world/item_anim_data.h"
#include "world/map_grid.h"
#include "world/mobile_lists.h"
#include "world/player_aircraft.h"
#include "world/quick_missions.h"
#include "world/target_damage.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"
#include "world/vehicle_types.h"
#include "world/world_hooks.h"
#include "world/world_sectors.h"

namespace world {

// The default item deleters come back with world_sectors and the default hooks with world_hooks,
// so the resets placed before those calls still run with whatever was installed.
void ResetForTests() {
  deferred_frees::ResetForTests();
  unique_id::ResetForTests();
  map_grid::ResetForTests();
  mobile_lists::ResetForTests();
  Vehicle_Manager.ResetForTests();
  VehicleInit::ResetForTests();
  world_sectors::ResetForTests();
  aircraft_helpers::ResetForTests();
  model_list::ResetForTests();
  AnimPool::ResetForTests();
  Persons2::ResetForTests();
  quick_missions::ResetForTests();
  global_vars::ResetForTests();
  target_damage::ResetForTests();
  world_hooks::ResetForTests();
  ground_marks::ResetForTests();
}

}  // namespace world
