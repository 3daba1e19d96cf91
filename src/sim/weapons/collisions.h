#pragma once
// Collisions and hits: whether a moving item (the hitter) struck one of the items around it,
// where and how hard; the hit's sounds and effects; aircraft that bump into things; and the
// world's clean-up. Searches do not nest: the hitter state is one global set, and a flag marks
// the search that runs. The searches run inside the move cycle only.

#include "core/types.h"
#include "world/engine3d_hooks.h"
#include "world/item.h"

class AirStruc;
class World;

// FindHitItem: every item of the 3 x 3 sectors around the hitter; the item hit (then damaged)
// or null, with the hit point and the hit box index.
item* FindHitItem(item* hitter, Coords3D* point = nullptr, SLong* box = nullptr);
// FindHitAircraft: aircraft of the 3 x 3 sectors; a hit aircraft is bashed.
item* FindHitAircraft(item* hitter);
// FindAircraftCollision: items of the 3 x 3 sectors around an aircraft; a hit is bashed.
item* FindAircraftCollision(AirStruc* aircraft);
// FindPlayerHit: only the player's seen aircraft, only with game option bit 5.
item* FindPlayerHit(item* hitter);
// FindHitTarget: the given target only.
item* FindHitTarget(item* hitter, item* target);
// ResetHitState: clears the hitter state when no search runs; always clears the strength and
// sets the hit kind to 2.
void ResetHitState();
// BashHitter: aircraft a ran into item b at the hit point (box: the hit box; secondChance:
// found by the second-chance test).
void BashHitter(AirStruc* a, item* b, const Coords3D& point, SLong box, bool secondChance);
// NearestContactPoint: the contact point (208-215) of the aircraft's shape nearest to a world
// point.
SLong NearestContactPoint(AirStruc* aircraft, const Coords3D& point);
// World::ClearWorld: every transient killed, then every item of the sectors released and
// deleted, then the unique-ID table cleared.
void ClearWorld(World& world);

namespace collisions {

constexpr int HIT_EVENT_MAX = 32;
constexpr int HIT_RING_SIZE = 32;
// The high-level line: a hitter at or above it ignores the ground items below it.
constexpr SLong HIGH_HITTER = 100000;

enum HitEventKind : UByte {
  HIT_SOUND = 0,
  HIT_EFFECT = 1,
  HIT_REACTION = 4,
  HIT_MARK = 5,
};

struct HitEvent {
  UByte kind = HIT_SOUND;
  SLong number = 0;  // sample or effect
  SLong spread = 0;  // the random range added to the sample
  SLong value = 0;
  item* it = nullptr;
  SLong index = -1;  // of the ring of hit points; -1 the last hit point
  UByte side[2] = {};
};

// The hitter state of the running (or last) search.
struct HitterState {
  item* hitter = nullptr;
  // The item whose hits count: the hitter, or a transient's launcher when the transient's
  // hits are counted here (flag bit 0); null when its hits do no damage.
  item* owner = nullptr;
  SLong size = 0;      // collision size, world units
  SLong strength = 0;  // hit strength
  bool heavy = false;
  bool destroying = false;
  Coords3D start;  // of this step
  Coords3D end;
  Coords3D lastHit;
  SLong box = -1;  // the hit box, -1 none
  UByte* damageByte = nullptr;
  SLong damageOffset = 0;
  bool damageDone = false;
  bool elementDestroyed = false;  // the hit destroyed an element of a group of buildings
  bool secondChance = false;      // the last hit came from HitTest's second chance
  UByte hitKind = 2;
  // Hits found since the start; unsigned so that a long session wraps it cleanly (the ring
  // index is its low 5 bits).
  ULong hitCount = 0;
};

const HitterState& State();
bool SearchRunning();
// The search-running flag cleared (an instance is built: no search can be running).
void ClearSearchRunning();

// The hit-event queue: false (dropped) when 32 are queued.
bool QueueHitEvent(UByte kind, SLong number, SLong spread, SLong value, item* it, SLong index,
                   const UByte side[2]);
int QueuedHitEvents();
const HitEvent& QueuedHitEvent(int n);
// Runs the queued events in order for the item hit and empties the queue.
void ProcessHitEffects(item* hit);
// The queue of a damage walk outside a search: its reactions run with the walk's hitter (none
// without one); its sounds, effects and marks, which need the search's hit point, are dropped.
// Empties the queue.
void ProcessWalkReactions(item* hit, item* hitter);

// The ring of the last 32 hit points and its index (0-31).
const Coords3D& RingPoint(int n);
int RingIndex();

// The strength of a hitter's hits (p: the running sum of blast bytes of the damage sources);
// the collision size and the heavy and destroying marks with it.
struct Strength {
  SLong strength = 0;
  SLong size = 0;
  bool heavy = false;
  bool destroying = false;
};
Strength HitStrength(const item& hitter, SLong& p);

// One end of a segment.
struct Point3 {
  SQuad v[3] = {};
};
// Clips the segment (a, b) to the slab [-s, s] on an axis: false when both ends lie beyond one
// face; an end outside is moved onto the face and its other two coordinates follow.
bool ClipToSlab(Point3& a, Point3& b, int axis, SQuad s);
// The segment against a box of half extents centred on the origin: true with the point where
// it enters.
bool SegmentHitsBox(Point3 a, Point3 b, const SQuad half[3], Point3& entry);

// Air_To_Air_Collision_Bubble_Size as the tests use it: 9-16 (the setting stays as set).
SLong BubbleSize();

void ResetForTests();

}  // namespace collisions
