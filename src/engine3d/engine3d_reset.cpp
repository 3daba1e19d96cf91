/*
 * Returns the engine's shared state to its start between tests by asking each module in turn to
 * reset its own part, so a module that gains state lasting beyond a test needs its reset added
 * here.
 */
#include "engine3d/engine3d_reset.h"
#include "engine3d/launchers.h"

#include "engine3d/animate_item.h"
#include "engine3d/common3d_frame.h"
#include "engine3d/damage.h"
#include "engine3d/damage_walk.h"
#include "engine3d/hit_reactions.h"
#include "engine3d/draw3d.h"
#include "engine3d/object_adds.h"
#include "engine3d/shape_interp.h"
#include "engine3d/shape_table.h"
#include "engine3d/speed_test.h"
#include "engine3d/sprite_instructions.h"
#include "engine3d/trail_calls.h"
#include "engine3d/weapons_table.h"

namespace engine3d {

void ResetForTests() {
  Shape_Table.ResetForTests();
  trail_calls::ResetForTests();
  common3d_frame::ResetForTests();
  Draw_3d.ResetForTests();
  // Clears the slots in place, since they live outside Draw_3d and its reset does not reach them.
  Common3d::ClearModelSlots();
  object_adds::ResetForTests();
  speed_test::ResetForTests();
  weapons_table::ResetForTests();
  launchers::ResetGunPositionForTests();
  damage_walk::ResetForTests();
  damage::ResetForTests();
  hit_reactions::ResetForTests();
  animate_item::ResetForTests();
  sprite_instructions::ResetWhiteOut();
}

}  // namespace engine3d
