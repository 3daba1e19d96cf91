#include "sim/world_tick.h"

void MoveFrame(SLong, World*) {
  // The parts of the world that move (the AI, collisions, the movecodes, the guns, the
  // transient items, the player's aircraft) join here in their order.
}
