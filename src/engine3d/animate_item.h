#pragma once
// The per-frame animation of drawn items (Common3d::AnimateItem): propellers, gun flashes, the
// cockpit clock, windsocks, turning aerials, fire crackle, gun poses, smoke sources, people,
// random launchers and smoke columns, chosen by the shape's animation type and trail class.
//
// Threads: it runs on the draw thread while the move tick may run between frames. It writes
// animation bytes and the drawn object only. Its chances come from a generator of its own, never
// the shared one; whatever would change the world (transients, trails started or released) is
// queued here and made by the next move cycle (RunQueuedItemLaunches, through
// Engine3dHooks::runQueuedItemLaunches), under the instance lock.

#include <cstddef>
#include <vector>

#include "core/types.h"
#include "world/item.h"

class ThreeDObject;
class World;

namespace animate_item {

// What the frame drawer hands the per-frame animation for the frame it draws.
struct FrameContext {
  SLong frameTime = 0;       // the view's frame time, centiseconds
  bool accelerated = false;  // the instance runs in accelerated time
  bool ticking = true;       // the instance ticked since the last frame
  SLong instanceClock = 0;   // centiseconds of the day
  bool multiplayer = false;
};
FrameContext& Frame();

// The trail table's side of the animation; the trail table installs it (do nothing until then).
struct TrailCalls {
  // The emitter-live flag of the trails' update.
  void (*setEmitterLive)(bool live) = [](bool) {};
  // A trail item's trail aged and drawn (animation type 20).
  void (*updateTrailItem)(item* it) = [](item*) {};
  // The particle trails of a shape of trail class 1 or 3.
  void (*updateItemEffectTrails)(item* it) = [](item*) {};
  // The smoke column's slot of a handle: its reference position set and its emission countdown
  // to run down (null without a slot).
  SWord* (*smokeColumnCountdown)(SLong handle, const Coords3D& position) =
      [](SLong, const Coords3D&) -> SWord* { return nullptr; };
};
TrailCalls& Trails();

// The emission interval of a smoke column at a distance (centiseconds): 16 within 40000, then
// growing by 100 per 80000, at most 150.
SLong SmokeColumnInterval(SLong distance);

// The rotor step of a frame: engine speed x 10000 (rounded) x frame time >> 13, at most 160.
SLong RotorStep(float engineSpeed, SLong frameTime);

// The cockpit clock's three bytes (159, 160, 161) for an instance clock in centiseconds.
void CockpitClock(SLong centiseconds, UByte& hours, UByte& minutes, UByte& seconds);

// The cockpit's countdown of byte 246 (negative: stopped).
SWord& CockpitCountdown();

// A world change that the animation asks the next move cycle to make.
struct QueuedLaunch {
  enum Kind : UByte {
    kTransient,     // shape at point, movecode code
    kSmokePuff,     // puff kind shape at point (size in life)
    kStartSmoke,    // trail launcher record 0 of the item: duration 100, pitch -1
    kReleaseSmoke,  // the item's trails released with a fade of 6000
  };
  Kind kind = kTransient;
  item* it = nullptr;
  Coords3D point{};
  SLong shape = 0;
  SLong life = 0;
  UByte code = 0;
};
constexpr size_t MAX_QUEUED_LAUNCHES = 64;
// The launches waiting (a copy) and how many.
std::vector<QueuedLaunch> QueuedLaunches();
// Forgets every queued launch (the world is cleared: their items go), or those of one item.
void DropQueuedLaunches();
void DropQueuedLaunchesOf(const item* it);
// Forgets those whose item the test picks; a null test forgets every one.
void DropQueuedLaunchesIf(bool (*drop)(const item*));
// The move cycle's side: makes every queued launch; returns how many ran.
SLong RunQueuedItemLaunches(World& world);

// The animation's own generator (16-bit values), and one from 0 to range - 1.
UWord Rnd();
SLong rnd(SLong range);
void SeedRandom(ULong seed);

// Everything back to the start: the frame context, the queue, the generator, the countdown.
void ResetForTests();

}  // namespace animate_item
