#pragma once
// Smoke trails and vapour: the trail table. A trail launcher record (LauncherType 0x80-0x8F)
// owns a slot of the table; emitters drop points into the slot's list as the item moves, each
// point ages, widens and dies, and once a frame every live trail becomes a kind-5 draw object
// whose shape's dosmktrailno instruction paints it (trail_painter.h). A released trail may be
// handed to a transient trail item, which keeps a thinned copy of its points until they die.
//
// Handles (the record's hdg word): 0 none, 1-31 a slot, -n slot n held by a trail item. Slot 0
// is never handed out; slot 32 is the scratch slot a trail item's points are drawn through.
//
// Points live in one fixed pool and are linked by index, newest first; removed points return
// to the pool's free list at the next clean-up. Nothing here allocates after start-up, and
// every walk of a list is bounded by the pool, so a list changed under the draw thread (which
// paints without the instance lock) can never be walked for ever.
//
// Threads: emitters, releases and kills run on the move tick under the instance lock; the
// per-frame update (DrawTrails, UpdateTrail) runs on the draw thread.

#include <cstddef>
#include <vector>

#include "core/types.h"
#include "world/engine3d_hooks.h"
#include "world/item.h"

class AirStruc;

namespace smoke_trails {

constexpr SLong SLOT_COUNT = 33;
constexpr SLong SCRATCH_SLOT = 32;
// Slots 1-31 are handed out; the replay block's mask has room for 32.
constexpr SLong TABLE_SLOTS = 32;
// A slot never holds more: a trail whose kind keeps growing loses its oldest point instead.
constexpr SLong MAX_POINTS_PER_SLOT = 128;
constexpr SLong POOL_POINTS = 8192;
constexpr SLong NO_POINT = -1;
constexpr SLong KIND_COUNT = 23;
constexpr SLong DEAD_LIST_SIZE = 33;
// Transient trail items that hold a handed-over trail, at most (the transient items' own cap).
constexpr SLong MAX_TRAIL_ITEMS = 256;
// Trail kinds a release hands to: the trail item's shape.
constexpr ShapeNum TRAIL_ITEM_SHAPE = 15;
constexpr SLong TRAIL_ITEM_LIFE = 500;

// The life word of a point.
constexpr ULong LIFE_MASK = 0x3FFFF;
constexpr int EXTRA_SHIFT = 18;
constexpr ULong EXTRA_MASK = 0xFFF;
constexpr ULong DEAD_BIT = 1u << 30;
constexpr ULong ATTACHED_BIT = 1u << 31;
// The state word: remaining life and width.
constexpr ULong REMAINING_MASK = 0x3FFFF;
constexpr int WIDTH_SHIFT = 18;
constexpr ULong WIDTH_MASK = 0x3FFF;

// The slot's count word.
constexpr UWord COUNT_SHIFT = 5;
constexpr UWord RELEASED_BIT = 0x10;
constexpr UWord COUNT_FLAGS = 0x0F;
// The slot's use byte.
constexpr UByte IN_USE_BIT = 0x80;
constexpr UByte LINK_MASK = 0x7F;

struct TrailKind {
  SLong shape = 0;
  SLong life = 0;
  UWord spacing = 0;
  UWord growth = 0;
  UByte width = 0;
  SLong handover = 0;
  UWord interval = 0;
  UByte alpha = 0;
  UByte maxPoints = 0;
  SLong chain = 0;
  SLong extra = 0;
};
// Row 0-22 of the kind table; rows outside it answer row 0.
const TrailKind& KindRow(SLong row);

struct TrailPoint {
  SLong next = NO_POINT;
  SLong x = 0, y = 0, z = 0;
  ULong life = 0;
  ULong state = 0;

  SLong InitialLife() const { return static_cast<SLong>(life & LIFE_MASK); }
  SLong Extra() const { return static_cast<SLong>((life >> EXTRA_SHIFT) & EXTRA_MASK); }
  bool Dead() const { return (life & DEAD_BIT) != 0; }
  bool Attached() const { return (life & ATTACHED_BIT) != 0; }
  SLong Remaining() const { return static_cast<SLong>(state & REMAINING_MASK); }
  SLong Width() const { return static_cast<SLong>((state >> WIDTH_SHIFT) & WIDTH_MASK); }
  void SetRemaining(SLong r);
  void SetWidth(SLong w);
};

struct TrailSlot {
  SLong first = NO_POINT;
  UWord countWord = 0;
  SLong lastLife = 0;
  SLong ref[3] = {};
  UByte use = 0;
  SWord countdown = 0;
  SLong removed = NO_POINT;
  SLong kind = -1;  // the kind row, -1 none
  SLong spare = 0;
  SLong lastUpdate = 0;
  // An emitter added a point since the last update: the trail is still fed.
  bool fed = false;
  // The item whose emitter feeds it (its interpolation offset moves the drawn trail).
  item* emitter = nullptr;

  SLong Count() const { return countWord >> COUNT_SHIFT; }
  bool Released() const { return (countWord & RELEASED_BIT) != 0; }
  bool InUse() const { return (use & IN_USE_BIT) != 0; }
};

// A transient item holding a handed-over trail (AnimType 20): the slot it came from, its own
// thinned point list and what the slot knew of it.
struct TrailItem {
  item* it = nullptr;
  SLong slot = 0;
  SLong first = NO_POINT;
  SLong count = 0;
  SLong lastLife = 0;
  SLong lastUpdate = 0;
  SLong kind = -1;
  bool releaseRequested = false;
};

// Where the trails read the time: the view's clock (centiseconds of the day) and the view's
// frame time (centiseconds). Null members read the frame drawer's view.
struct TrailClock {
  SLong (*now)() = nullptr;
  SLong (*frameTime)() = nullptr;
};
void SetTrailClock(const TrailClock& clock);

// The transient items' CreateTrailItem: a trail item at the point holding the slot's trail for
// a life, of a shape; null when none could be made. Tests replace it.
using CreateTrailItemFn = item* (*)(item* owner, const Coords3D& at, SLong slot, SLong life,
                                    ShapeNum shape);
void SetCreateTrailItem(CreateTrailItemFn fn);

// ---- the table ----------------------------------------------------------------------------

// Whether a view exists: without one no slot is handed out.
void SetTrailsView(bool exists);
// Whether the trail draw objects are made (the game settings' detail bit 4); on by default.
void SetTrailObjectsEnabled(bool enabled);
// The emitter-live flag that the per-frame update gives a trail's second point.
void SetEmitterLive(bool live);
// Types 0x80 and 0x83 add a point only once the item moved further than this from the slot's
// reference position (world units); 0 by default.
void SetTrailDistanceThreshold(SLong threshold);

// AllocTrail: the first free slot from 1, in use, not released, no kind, updated now; 0 when all
// are taken or there is no view.
SLong AllocTrail(item* it);
// InitTrailLauncher: when the record's handle is 0 it becomes a trail launcher of the type: its
// handle and value words, the launch time 0, the type, the duration as its initial and
// remaining counts (0xFFFF never counts down).
void InitTrailLauncher(item* owner, UByte* record, SLong handle, SLong duration, UByte type);
// StartTrail (the transient items' SetUpItemTrailLauncher): a slot for the record when it has
// none; the slot, or 0.
SLong StartTrail(item* owner, UByte* record, SLong a, SLong b, SLong c);
// AddTrailPoint: a new newest point (remaining = life, width 1), counted, its life remembered.
// False when the slot is out of range or the pool is used up (the point is dropped).
bool AddTrailPoint(SLong slot, SLong x, SLong y, SLong z, SLong life, SLong extra);
// UpdateTrail: ages the slot's points and makes its draw object; the slot's point count.
// |handle| above 32 is reported ("(DOSMKTRAIL)    Shouldn't be this : %d\n").
SLong UpdateTrail(SLong handle, SLong kind, bool keep, bool draw);
// ReleaseTrail: a launcher lets go of its trail. For a trail item's own trail (negative
// handle) the time the item must live on while its trail fades, or -1 when its points were
// handed back; 0 otherwise.
SLong ReleaseTrail(item* it, SLong handle, SLong duration, bool keep);
// StopItemTrails: ReleaseTrail for every trail record of the item with a handle, handles
// cleared. The largest positive answer, else -1 when a trail item gave its points back, else 0.
SLong StopItemTrails(item* it, SLong duration, bool keep);
void StopDeadAircraftTrails(item* it);
// StopLostWingTrails: an aircraft that lost a wing (damage byte 255) releases the trails of the
// launchers on that side (x below -180 left, above 180 right).
void StopLostWingTrails(item* it);
void KillTrail(SLong slot);
void AddToVapourDeadList(SLong slot);
// ClearAllTrails: the removed points of every slot go back to the pool, and the slots on the
// dead list are killed.
void ClearAllTrails();
void ProcessTrailReleases();
// EndTrails: the session's end: everything freed, every slot cleared.
void EndTrails();

// The emitter: one call of the launcher record's emission with the kind row; mainEmitter
// counts the record's remaining duration down by one.
void EmitTrailPoint(item* it, UByte* record, SLong kindRow, bool mainEmitter);
// The emitter of a moving transient: a kind row of the table, or below 0 the row its launcher
// entry's trail rule names (row 0 for a shape without the entry; no point for a rule that
// gives none). The record's duration counts down.
void EmitTransientTrail(item* it, UByte* record, SLong kindRow);
// The smoke column's side: the slot of a live handle gets the item's position as its reference
// and answers its emission countdown; null for a handle without a slot in use.
SWord* SmokeColumnCountdown(SLong handle, const Coords3D& position);
// The per-frame animation's trail calls (animate_item::Trails) made over this table.
void InstallAnimationTrailCalls();
// The aircraft emitter (replays): the kind of each trail record chosen from its launcher entry
// and damage, then EmitTrailPoint.
void EmitAircraftTrails(item* it);
// VapourTrailCheck (the player's aircraft, each move): while a replay runs its trails are point
// trails that the replay carries, so the aircraft emitter drops their points; in ordinary play
// they are the particle effects of its effect list.
void VapourTrailCheck(AirStruc* aircraft);
// The per-frame update of every live trail and trail item (the frame's item pass).
void DrawTrails();
// UpdateItemEffectTrails: an item whose shape draws its trails as particles (trail class 1 or 3)
// has each trail record's effect chosen by its damage and moved to its launcher (the per-frame
// item animation, and items out of view).
void UpdateItemEffectTrails(item* it);
// The particle effect of a trail launcher type; null for a type without one.
const char* TrailEffectName(UByte type);

// Replays: the state of the table as the replay's trail block carries it, and a slot's state
// written back into the table.
void SaveTrails(std::vector<UByte>& out);
void WriteTrailSlot(SLong slot, const TrailSlotState& state);

// ---- reading (the painter, tests) ---------------------------------------------------------

const TrailSlot& Slot(SLong slot);
// A point of the pool; null outside it.
const TrailPoint* Point(SLong index);
// A point to change (tests: a replay's point whose life was pushed past its start).
TrailPoint* PointForTests(SLong index);
// The newest live points of a slot, newest first (tests).
std::vector<TrailPoint> Points(SLong slot);
// The slots waiting on the vapour dead list.
std::vector<SLong> DeadList();
// The trail items, and the one of an item (null when it holds none).
const TrailItem* TrailItemOf(const item* it);
SLong TrailItemCount();
SLong FreePoints();
SLong QueuedReleases();
// Draw objects not made because the pool was full.
SLong DrawOverflow();

void ResetForTests();

}  // namespace smoke_trails
