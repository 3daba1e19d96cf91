#pragma once
// Objects the drawing code makes as it goes: the generated objects scattered over landscape
// triangles by the surface's row of the generated-object table, and the sparks and dirt of a
// burning object's shape instruction.
//
// Threads: both run on the draw thread inside the frame drawer. A burning object never launches
// from there: its launches wait in a queue (guarded by its own lock, taken last: nothing is taken
// under it; the transient flush takes it under the instance lock) until the next
// move cycle runs them (RunQueuedBurningLaunches), and its chances come from its own generator,
// so the shared generator of the move cycle keeps its order.

#include <cstddef>

#include "core/types.h"
#include "world/item.h"

class World;

// ScatterObjectsOnTriangle: the triangle of vertices index-2, index-1 and index (each relative to
// the origin, x and z used) is covered by a grid of spacing TEMP_AG_DIST when the surface's row
// of TEMP_AG_SN has any shape; at each grid point inside it the running counter advances and
// picks a column; a nonzero shape there is placed (AddObjectAdd, heading 0, origin -8) at the
// point moved by the counter's low bits. A surface outside 0-31, or an index whose triangle lies
// outside the array, places nothing. The index is remembered.
void ScatterObjectsOnTriangle(SLong surface, SLong vertexIndex, const Coords3D* vertices,
                              size_t vertexCount, const Coords3D& origin);

// The state of a burning object's instruction: the item burning and its countdown
// (centiseconds).
struct BurningRecord {
  item* it = nullptr;
  SLong countdown = 0;
};
// BurningObjectStep: unless the drawer ran no tick this frame, the countdown runs down by the
// frame time; at 0, now and then a spark (over the footprint, up to 200 above the item) or small
// dirt (over twice the footprint) is queued at the item, now and then the crackle (29459) plays,
// and the next countdown is 20 + r(50).
void BurningObjectStep(BurningRecord& record);

// A launch that a burning object queued.
struct BurningLaunch {
  item* it = nullptr;
  Coords3D point;
  bool spark = false;
};
// The move cycle's side: every queued launch is made at its point (the item moved there for the
// launch and put back); a killed transient's launches are skipped. Returns how many ran.
SLong RunQueuedBurningLaunches(World& world);

namespace generated_objects {

constexpr size_t MAX_QUEUED_LAUNCHES = 64;
constexpr SLong ADD_ORIGIN = -8;

// The running counter and the count of objects placed.
ULong Counter();
SLong GeneratedCount();
SLong LastVertex();
// How many launches wait for the next move cycle.
size_t QueuedLaunches();
// Forgets the queued launches (the world is cleared: their items go).
void DropQueuedLaunches();
// Forgets the queued launches of the items the test picks: the flush drops those of the killed
// transients before it frees them, so that no launch outlives its item.
void DropQueuedLaunchesIf(bool (*drop)(const item*));
// The burning objects' own generator: a 16-bit value, and one in 0 to range-1.
UWord Rnd();
SLong rnd(SLong range);
void SeedRandom(ULong seed);

void ResetForTests();

}  // namespace generated_objects
