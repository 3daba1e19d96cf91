/*
 * Steps the world on the old clock before storing the new.
 */
#include "sim/frame_loop.h"

#include "sim/instance_3d.h"
#include "sim/world_tick.h"
#include "world/aircraft_helpers.h"
#include "world/net_hooks.h"

void WinMoveFrame(Inst3d& instance, World* world) {
  const SLong clock = instance.clock.load();
  MoveFrame(clock, world);
  SLong next = clock + FrameTime();
  // With a step of 4, 8639998 becomes 2, but exactly 8640000 stays.
  if (!GetNetHooks().isMultiplayer() && next > kCentisecondsPerDay) next -= kCentisecondsPerDay;
  instance.clock.store(next);
}
