/*
 * Keeps smoke, fuel, mud and contrail trails as linked lists of world points, taken from one fixed
 * pool and held by numbered slots. Launcher records in an item's animation block name their slot
 * by a handle; the emit functions add points at the head of its list, and DrawTrails ages the
 * points and makes draw objects. ReleaseTrail either hands a slot to a trail item or puts it on
 * the dead list. Slots, pool, queues and settings share one static table. Releases and dead slots
 * take effect later, in ProcessTrailReleases and ClearAllTrails, so those must run regularly for
 * slots and points to come back.
 */
#include "engine3d/smoke_trails.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "core/error_reporter.h"
#include "engine3d/animate_item.h"
#include "engine3d/contact_points.h"
#include "engine3d/draw3d.h"
#include "engine3d/launchers.h"
#include "engine3d/maths3d.h"
#include "engine3d/shape_headers.h"
#include "engine3d/view_point.h"
#include "sim/transients/trail_state.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_launch.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/views_hooks.h"

namespace smoke_trails {
namespace {

constexpr const char* kTrailSource = "3D\\3dcom";

// The launcher records of an item's block.
constexpr size_t kRecordFirst = 1;
// Records follow the single head byte without gaps, so record i starts at 1 + 20 * i; record 2
// starts at byte 41.
constexpr size_t kRecordBytes = 20;
constexpr size_t kRecordHandle = 0;
constexpr size_t kRecordEntry = 4;
constexpr size_t kRecordType = 5;
constexpr size_t kRecordLaunchTime = 6;
constexpr size_t kRecordInitial = 8;
constexpr size_t kRecordRemaining = 10;
// The head byte's low three bits are the record count, so an item has at most seven.
constexpr UByte kHeadRecords = 0x07;
constexpr UByte kEntryIndex = 0x1F;
// A remaining count with this value is not counted down by EmitTrailPoint.
constexpr UWord kForever = 0xFFFF;

// Trail launcher types.
constexpr UByte kTypeFuel = 0x80;
constexpr UByte kTypeContrail = 0x82;
constexpr UByte kTypeInternalFuel = 0x83;
constexpr UByte kTypeMud = 0x85;
constexpr UByte kTypeEngineSmoke = 0x88;
constexpr SLong kMudSpacing = 100;
constexpr SLong kHeavySmokeDamage = 170;
constexpr SLong kHeavySmokeRow = 18;
constexpr SLong kContrailRow = 0;
constexpr SLong kFuelRow = 2;
// ReleaseTrail tests its duration argument just for being nonzero, so this value and the next one
// have the same effect there.
constexpr SLong kChainRelease = 6000;
constexpr SLong kDeadAircraftRelease = 500;

// The wings' damage bytes by animation type (1 aircraft, 2 wreck).
constexpr SLong kLeftWingAircraft = 145;
constexpr SLong kRightWingAircraft = 147;
constexpr SLong kLeftWingWreck = 25;
constexpr SLong kRightWingWreck = 27;
// Compared with the launcher entry's own x, before any shape scale is applied.
constexpr SLong kWingLostX = 180;

struct Release {
  SLong kind = 0;  // 0 a trail item's points back, 1 a slot's trail to its trail item
  SLong slot = 0;
  item* it = nullptr;
};

// The state behind every function here. A point belongs to one list at a time: the free list, a
// slot's first or removed list, or a trail item's list. Breaking that would let two trails change
// each other's links.
struct TrailTableState {
  std::array<TrailSlot, SLOT_COUNT> slots{};
  std::array<TrailPoint, POOL_POINTS> pool{};
  SLong freeHead = NO_POINT;
  SLong freeCount = 0;
  std::array<SLong, DEAD_LIST_SIZE> dead{};
  SLong deadCount = 0;
  std::array<Release, MAX_TRAIL_ITEMS> releases{};
  SLong releaseCount = 0;
  std::array<TrailItem, MAX_TRAIL_ITEMS> items{};
  bool viewExists = false;
  bool objectsEnabled = true;
  bool emitterLive = false;
  SLong threshold = 0;
  SLong overflow = 0;
  TrailClock clock;
  CreateTrailItemFn create = nullptr;
  bool built = false;
};

// The pool is threaded into the free list on the first call, so no separate start-up call is
// needed.
TrailTableState& Table() {
  static TrailTableState table;
  if (!table.built) {
    table.built = true;
    for (SLong i = 0; i < POOL_POINTS; ++i) {
      table.pool[static_cast<size_t>(i)].next = i + 1 < POOL_POINTS ? i + 1 : NO_POINT;
    }
    table.freeHead = 0;
    table.freeCount = POOL_POINTS;
  }
  return table;
}

// Null for an index outside the pool. Callers pass a list head without testing it first, so
// NO_POINT has to lie outside the pool's range.
TrailPoint* PointAt(SLong index) {
  if (index < 0 || index >= POOL_POINTS) return nullptr;
  return &Table().pool[static_cast<size_t>(index)];
}

// Pops the head of the free list and resets the point, because FreeList leaves the old contents in
// place. NO_POINT means the pool is used up.
SLong TakePoint() {
  TrailTableState& t = Table();
  const SLong p = t.freeHead;
  if (p == NO_POINT) return NO_POINT;
  t.freeHead = t.pool[static_cast<size_t>(p)].next;
  --t.freeCount;
  t.pool[static_cast<size_t>(p)] = TrailPoint{};
  return p;
}

// A whole list back to the free list (bounded by the pool, whatever the links say).
void FreeList(SLong first) {
  TrailTableState& t = Table();
  SLong steps = 0;
  while (first != NO_POINT && steps++ < POOL_POINTS) {
    TrailPoint* p = PointAt(first);
    if (p == nullptr) break;
    // The link is read first, as the next line overwrites it with the free list's head.
    const SLong next = p->next;
    p->next = t.freeHead;
    t.freeHead = first;
    ++t.freeCount;
    first = next;
  }
}

// An installed clock goes before the view's own; with neither a clock nor a view the time stands
// at 0.
SLong NowCs() {
  const TrailTableState& t = Table();
  if (t.clock.now != nullptr) return t.clock.now();
  return Draw_3d.view != nullptr ? GetViewsHooks().instanceClock(Draw_3d.view) : 0;
}

SLong FrameTimeCs() {
  const TrailTableState& t = Table();
  if (t.clock.frameTime != nullptr) return t.clock.frameTime();
  return Draw_3d.view != nullptr ? static_cast<SLong>(Draw_3d.view->centiseconds) : 0;
}

// Low byte first and sign-extended, so the bytes FF FF read as -1. Negative handles depend on
// this.
SWord GetS16(const UByte* p) {
  return static_cast<SWord>(p[0] | (p[1] << 8));
}

void PutS16(UByte* p, SLong v) {
  p[0] = static_cast<UByte>(v & 0xFF);
  p[1] = static_cast<UByte>((v >> 8) & 0xFF);
}

// Accepts the scratch slot as well as the table's slots; callers that must not touch the scratch
// slot compare with TABLE_SLOTS themselves.
TrailSlot* SlotAt(SLong slot) {
  if (slot < 0 || slot >= SLOT_COUNT) return nullptr;
  return &Table().slots[static_cast<size_t>(slot)];
}

// The count shares its word with flags in the low five bits. Those are kept and everything above
// them is replaced.
void SetCount(TrailSlot& s, SLong count) {
  if (count < 0) count = 0;
  s.countWord = static_cast<UWord>((s.countWord & 0x1F) | (count << COUNT_SHIFT));
}

// The class is the top four bits of the shape's first word: 0x3000 gives 3. No item gives 0.
SLong TrailClass(const item* it) {
  if (it == nullptr) return 0;
  return shape_headers::GetShapeData(it->shape)->firstWord >> 12;
}

SLong RecordCount(const item* it) {
  if (it == nullptr || !it->Anim.Holds(0)) return 0;
  return *it->Anim.At(0) & kHeadRecords;
}

// Null unless the block holds all 20 bytes of the record, so callers may read any field of a
// record they get.
UByte* RecordOf(const item* it, SLong i) {
  const size_t at = kRecordFirst + static_cast<size_t>(i) * kRecordBytes;
  if (it == nullptr || !it->Anim.Holds(at, kRecordBytes)) return nullptr;
  return it->Anim.At(at);
}

// The types 0x80 to 0x8F are trails; records of other launchers in the same block are passed over.
bool IsTrailType(UByte type) {
  return (type & 0xF0) == 0x80;
}

TrailItem* FindTrailItem(const item* it) {
  // Free entries have a null item, so searching for null would return one of them.
  if (it == nullptr) return nullptr;
  for (TrailItem& r : Table().items) {
    if (r.it == it) return &r;
  }
  return nullptr;
}

// An item has one entry. If it already has one, that entry comes back unchanged, with its old
// slot; null means the table is full.
TrailItem* NewTrailItem(item* it, SLong slot) {
  if (it == nullptr) return nullptr;
  if (TrailItem* r = FindTrailItem(it)) return r;
  for (TrailItem& r : Table().items) {
    if (r.it == nullptr) {
      r = TrailItem{};
      r.it = it;
      r.slot = slot;
      return &r;
    }
  }
  return nullptr;
}

// Frees the points before the reset, because the reset drops the only link to them. The entry can
// then be taken again.
void ForgetTrailItem(TrailItem* r) {
  if (r == nullptr) return;
  FreeList(r->first);
  *r = TrailItem{};
}

// Releases wait here until ProcessTrailReleases. When the queue is full the request is not stored.
void QueueRelease(SLong kind, SLong slot, item* it) {
  TrailTableState& t = Table();
  if (t.releaseCount >= MAX_TRAIL_ITEMS) return;
  t.releases[static_cast<size_t>(t.releaseCount++)] = Release{kind, slot, it};
}

item* CreateTrailItemDefault(item* owner, const Coords3D& at, SLong slot, SLong life,
                             ShapeNum shape) {
  return LaunchTrailCarrier(owner, at.X, at.Y, at.Z, slot, life, shape);
}

// The largest remaining life among a slot's live points.
SLong LargestRemaining(const TrailSlot& s) {
  // Dead points are left out, so 0 means that nothing in the slot is still alive.
  SLong most = 0;
  SLong steps = 0;
  for (SLong p = s.first; p != NO_POINT && steps++ < POOL_POINTS;) {
    const TrailPoint* pt = PointAt(p);
    if (pt == nullptr) break;
    if (!pt->Dead()) most = std::max(most, pt->Remaining());
    p = pt->next;
  }
  return most;
}

// The slot's oldest point unlinked and freed (a trail that keeps growing at its cap).
void DropOldest(TrailSlot& s) {
  // New points go in at the head, so the oldest is the tail, and finding it takes a walk over the
  // whole list with its predecessor remembered.
  SLong prev = NO_POINT;
  SLong p = s.first;
  SLong steps = 0;
  while (p != NO_POINT && steps++ < POOL_POINTS) {
    const TrailPoint* pt = PointAt(p);
    if (pt == nullptr || pt->next == NO_POINT) break;
    prev = p;
    p = pt->next;
  }
  if (p == NO_POINT) return;
  // No predecessor means the slot had a single point, and its list becomes empty.
  if (prev == NO_POINT) {
    s.first = NO_POINT;
  } else {
    PointAt(prev)->next = NO_POINT;
  }
  // FreeList takes a whole list, so the point must end its own before it is passed on.
  PointAt(p)->next = NO_POINT;
  FreeList(p);
  SetCount(s, s.Count() - 1);
}

// Makes the kind-5 draw object of a trail whose live points have the centre and radius given.
void MakeDrawObject(const TrailSlot& s, SLong kindRow, const double centre[3], double radius) {
  TrailTableState& t = Table();
  if (!t.objectsEnabled) return;
  Draw3d& d = Draw_3d;
  // A full draw list is counted in overflow and the trail is not drawn this time; its points are
  // unaffected.
  if (d.objectCount > DrawList::MAX_NODES - 1) {
    ++t.overflow;
    return;
  }
  ThreeDObject* o = d.NextObject();
  if (o == nullptr) {
    ++t.overflow;
    return;
  }
  const TrailKind& kind = KindRow(kindRow);
  // The camera position is cut to whole units before the subtraction, as in the point table entry
  // below, so both share one origin.
  const float rel[3] = {
      static_cast<float>(centre[0] - static_cast<double>(static_cast<SLong>(d.cameraPosition[0]))),
      static_cast<float>(centre[1] - static_cast<double>(static_cast<SLong>(d.cameraPosition[1]))),
      static_cast<float>(centre[2] - static_cast<double>(static_cast<SLong>(d.cameraPosition[2])))};
  const double distance =
      std::sqrt(static_cast<double>(rel[0]) * rel[0] + static_cast<double>(rel[1]) * rel[1] +
                static_cast<double>(rel[2]) * rel[2]);
  std::copy(rel, rel + 3, o->centre);
  std::copy(rel, rel + 3, o->position);
  o->kind = ThreeDObject::KIND_POINT;
  o->shape = static_cast<ShapeNum>(kind.shape);
  o->radius = static_cast<float>(radius);
  o->distance = static_cast<float>(distance);
  o->key = static_cast<ULong>(distance);
  // No item: the item pass must not animate the emitter a second time for its trail.
  o->it = nullptr;
  o->animData = d.zeroBlock;
  o->animSize = sizeof d.zeroBlock;
  o->trailFirst = s.first;
  // The top bit is set beside the kind's alpha value in the same word.
  o->trailWord = static_cast<UWord>(0x8000u | kind.alpha);
  // The reference point: the camera less the emitter's interpolation offset, so that the trail
  // stays with its interpolated item.
  float offset[3] = {0.0f, 0.0f, 0.0f};
  // Items smaller than MOBILESIZE get no interpolation offset; their trails are placed from the
  // camera alone.
  if (s.emitter != nullptr && s.emitter->Status.size >= MOBILESIZE) {
    std::copy(d.interpolationOffset, d.interpolationOffset + 3, offset);
  }
  if (d.pointTable) {
    d.pointTable[o->pointIndex] = {
        static_cast<SLong>(d.cameraPosition[0]) - static_cast<SLong>(std::lround(offset[0])),
        static_cast<SLong>(d.cameraPosition[1]) - static_cast<SLong>(std::lround(offset[1])),
        static_cast<SLong>(d.cameraPosition[2]) - static_cast<SLong>(std::lround(offset[2]))};
  }
  d.objectsVisible = true;
  d.PushObject(o);
}

// The kind row of a trail record of an aircraft (or other item) from its launcher entry and
// damage; -1 for no trail. The type may change (engine smoke).
SLong ChooseKind(const item* it, const ShapeLauncher& entry, UByte& type) {
  // A damage byte offset of 0 means the launcher has no damage byte. It then counts as undamaged
  // and the threshold is not applied.
  const UWord damageAt = entry.damageByte;
  const SLong damage =
      damageAt != 0 && it->Anim.Holds(damageAt) ? static_cast<SLong>(*it->Anim.At(damageAt)) : 0;
  if (damageAt != 0 && damage >= entry.damageThreshold) return -1;
  const UByte rule = entry.trailRule;
  // Rules below 0x80 are a kind row themselves; 0x80 and above are decided from type and damage.
  if (rule < 0x80) return rule < KIND_COUNT ? rule : -1;
  if (rule == 0xFF) return type == kTypeFuel ? kFuelRow : -1;
  // The record may already carry a type set by an earlier call, so contrail and fuel are accepted
  // too; the launcher entry still tells that it is engine smoke.
  if (type == kTypeEngineSmoke || type == kTypeContrail || type == kTypeFuel) {
    if (entry.LauncherType == kTypeEngineSmoke && it->Status.size == AIRSTRUCSIZE) {
      // With a threshold of 255, damage 200 gives type 0x80 and row 18, and damage 100 gives type
      // 0x82 and row 0.
      if (damage >= kHeavySmokeDamage) {
        type = kTypeFuel;
        return kHeavySmokeRow;
      }
      type = kTypeContrail;
      return kContrailRow;
    }
  }
  return -1;
}

}  // namespace

// Remaining life and width share one word. The value is clamped to its field so that it can't
// spill into the width.
void TrailPoint::SetRemaining(SLong r) {
  if (r < 0) r = 0;
  if (r > static_cast<SLong>(REMAINING_MASK)) r = static_cast<SLong>(REMAINING_MASK);
  state = (state & ~REMAINING_MASK) | static_cast<ULong>(r);
}

void TrailPoint::SetWidth(SLong w) {
  if (w < 0) w = 0;
  if (w > static_cast<SLong>(WIDTH_MASK)) w = static_cast<SLong>(WIDTH_MASK);
  // The remaining life is kept and the rest of the word is replaced.
  state = (state & REMAINING_MASK) | (static_cast<ULong>(w) << WIDTH_SHIFT);
}

void SetTrailClock(const TrailClock& clock) {
  Table().clock = clock;
}

void SetCreateTrailItem(CreateTrailItemFn fn) {
  Table().create = fn;
}

// Without a view AllocTrail gives no slot and EmitTrailPoint adds nothing; existing trails still
// age.
void SetTrailsView(bool exists) {
  Table().viewExists = exists;
}

// Switches off the draw objects alone. UpdateTrail goes on ageing and unlinking points.
void SetTrailObjectsEnabled(bool enabled) {
  Table().objectsEnabled = enabled;
}

// While this is set, UpdateTrail marks the second newest live point of a trail as attached.
void SetEmitterLive(bool live) {
  Table().emitterLive = live;
}

// The distance a fuel trail's item must cover between points; 0 or less turns the wait off.
void SetTrailDistanceThreshold(SLong threshold) {
  Table().threshold = threshold;
}

// Returns a slot number, or 0 when there is no view or no free slot. Callers store the result
// straight into a record, where 0 means no trail.
SLong AllocTrail(item* it) {
  TrailTableState& t = Table();
  if (!t.viewExists) return 0;
  // Slot 0 is skipped because a handle of 0 stands for no trail.
  for (SLong n = 1; n < TABLE_SLOTS; ++n) {
    TrailSlot& s = t.slots[static_cast<size_t>(n)];
    if (s.first != NO_POINT || s.InUse()) continue;
    // Points still waiting on the removed list must go back to the pool before the reset, or they
    // would be lost to it.
    FreeList(s.removed);
    s = TrailSlot{};
    s.use = IN_USE_BIT;
    s.lastUpdate = NowCs();
    s.emitter = it;
    return n;
  }
  return 0;
}

void InitTrailLauncher(item*, UByte* record, SLong handle, SLong duration, UByte type) {
  if (record == nullptr) return;
  // A record that already names a trail is left as it is, so its slot is not orphaned and its
  // remaining time does not start again.
  if (GetS16(record + kRecordHandle) != 0) return;
  PutS16(record + kRecordHandle, handle);
  PutS16(record + 2, 0);
  PutS16(record + kRecordLaunchTime, 0);
  record[kRecordType] = type;
  PutS16(record + kRecordInitial, duration);
  PutS16(record + kRecordRemaining, duration);
}

// Gives back the running trail's handle or takes a new slot. The record is not written here; the
// caller has to store the handle, for example with InitTrailLauncher.
SLong StartTrail(item* owner, UByte* record, SLong, SLong, SLong) {
  if (record == nullptr) return 0;
  const SLong handle = GetS16(record + kRecordHandle);
  if (handle > 0) return handle;
  return AllocTrail(owner);
}

// Adds the point as the slot's newest. False means a slot number out of range or an empty pool.
bool AddTrailPoint(SLong slot, SLong x, SLong y, SLong z, SLong life, SLong extra) {
  TrailSlot* s = SlotAt(slot);
  if (s == nullptr) return false;
  // At the cap the oldest point goes first, which also frees a pool point for the one being added.
  if (s->Count() >= MAX_POINTS_PER_SLOT) DropOldest(*s);
  const SLong p = TakePoint();
  if (p == NO_POINT) return false;
  TrailPoint& pt = *PointAt(p);
  pt.x = x;
  pt.y = y;
  pt.z = z;
  // Life and extra are packed into one word, so life is clamped to its mask and extra is masked
  // before the shift.
  const SLong l = std::clamp<SLong>(life, 0, static_cast<SLong>(LIFE_MASK));
  pt.life = static_cast<ULong>(l) |
            ((static_cast<ULong>(std::max<SLong>(extra, 0)) & EXTRA_MASK) << EXTRA_SHIFT);
  pt.SetRemaining(l);
  pt.SetWidth(1);
  pt.next = s->first;
  s->first = p;
  SetCount(*s, s->Count() + 1);
  s->lastLife = l;
  return true;
}

// Ages a slot's points, unlinks those that died earlier and, if asked, makes the draw object. A
// kind row out of range keeps the slot's own kind. Returns the number of points still linked,
// including any just marked dead.
SLong UpdateTrail(SLong handle, SLong kindRow, bool keep, bool draw) {
  if (handle > SCRATCH_SLOT || handle < -SCRATCH_SLOT) {
    _Error.SetErrorLocation(kTrailSource, __LINE__)
        .FatalError("(DOSMKTRAIL)    Shouldn't be this : %d\n", static_cast<int>(handle));
    return 0;
  }
  // The sign is dropped: a trail item's negative handle and an emitter's positive one reach the
  // same slot.
  TrailSlot& s = *SlotAt(std::abs(handle));
  if (kindRow >= 0 && kindRow < KIND_COUNT) s.kind = kindRow;
  const SLong row = s.kind >= 0 ? s.kind : 0;
  const TrailKind& kind = KindRow(row);
  const SLong now = NowCs();
  // A clock that went back counts as no time passed, so points never gain life here.
  const SLong elapsed = std::max<SLong>(now - s.lastUpdate, 0);
  // On a frame without a tick points neither age nor leave the list, but the trail can still be
  // drawn.
  const bool ticking = !GetEngine3dHooks().noTickThisFrame();
  const bool live = Table().emitterLive;

  SLong prev = NO_POINT;
  SLong liveCount = 0;
  double sum[3] = {0, 0, 0};
  double base[3] = {0, 0, 0};
  SLong steps = 0;
  for (SLong p = s.first; p != NO_POINT && steps++ < POOL_POINTS;) {
    TrailPoint* pt = PointAt(p);
    if (pt == nullptr) break;
    // Taken before the point is relinked, since the removed list uses the same link field.
    const SLong next = pt->next;
    if (ticking) {
      if (pt->Dead()) {
        // Unlinked onto the removed list; it returns to the pool at the next clean-up.
        if (prev == NO_POINT) {
          s.first = next;
        } else {
          PointAt(prev)->next = next;
        }
        pt->next = s.removed;
        s.removed = p;
        SetCount(s, s.Count() - 1);
        p = next;
        continue;
      }
      pt->SetRemaining(pt->Remaining() - elapsed);
    }
    // A point that runs out is marked now and unlinked at the next ticking update, so it stays in
    // the list for one more round.
    if (pt->Remaining() == 0) pt->life |= DEAD_BIT;
    if (!pt->Dead()) {
      const SLong initial = pt->InitialLife();
      // A remaining life above the starting one is brought back to it, and the point gets the
      // kind's starting width.
      if (pt->Remaining() > initial) {
        pt->SetRemaining(initial);
        pt->SetWidth(kind.width);
      } else {
        const SLong age = initial - pt->Remaining();
        // A growth of 0 is read as 1 to avoid dividing by zero.
        const SLong growth = kind.growth != 0 ? kind.growth : 1;
        // The width grows evenly with age and has doubled when the age equals growth: width 4,
        // growth 100 and age 50 give 4 + 50 * 4 / 100 = 6.
        pt->SetWidth(kind.width + age * kind.width / growth);
      }
      // One live point has been passed already, so this is the second newest. With no live emitter
      // the mark is cleared again.
      if (liveCount == 1 && live) {
        pt->life |= ATTACHED_BIT;
      } else {
        pt->life &= ~ATTACHED_BIT;
      }
      // Sums are taken relative to the newest live point, which keeps them small however far the
      // trail is from the world's origin.
      if (liveCount == 0) {
        base[0] = static_cast<double>(pt->x);
        base[1] = static_cast<double>(pt->y);
        base[2] = static_cast<double>(pt->z);
      }
      sum[0] += static_cast<double>(pt->x) - base[0];
      sum[1] += static_cast<double>(pt->y) - base[1];
      sum[2] += static_cast<double>(pt->z) - base[2];
      ++liveCount;
    }
    prev = p;
    p = next;
  }
  // A trail that got no point since the last update, and was not released, loses its newest point.
  // While ticking it therefore shrinks from the emitter's end, one point per update.
  const bool fed = keep || s.fed;
  if (!fed && !s.Released()) {
    if (TrailPoint* newest = PointAt(s.first)) newest->life |= DEAD_BIT;
  }
  // One emission covers one update; the emitter must set it again.
  s.fed = false;
  s.lastUpdate = now;
  if (liveCount > 0 && draw) {
    double centre[3];
    for (int i = 0; i < 3; ++i) centre[i] = sum[i] / static_cast<double>(liveCount);
    double most = 0.0;
    steps = 0;
    for (SLong p = s.first; p != NO_POINT && steps++ < POOL_POINTS;) {
      const TrailPoint* pt = PointAt(p);
      if (pt == nullptr) break;
      if (!pt->Dead()) {
        const double dx = static_cast<double>(pt->x) - base[0] - centre[0];
        const double dy = static_cast<double>(pt->y) - base[1] - centre[1];
        const double dz = static_cast<double>(pt->z) - base[2] - centre[2];
        most = std::max(most, dx * dx + dy * dy + dz * dz);
      }
      p = pt->next;
    }
    // The centre becomes a world position only here, because the radius loop above works relative
    // to the base.
    for (int i = 0; i < 3; ++i) centre[i] += base[i];
    // The radius reaches the farthest live point plus four kind widths, so that the drawn
    // thickness fits in as well.
    MakeDrawObject(s, row, centre, std::sqrt(most) + kind.width * 4.0);
  }
  return s.Count();
}

// Lets a trail go. A positive handle comes from an emitter's record, a negative one from a trail
// item. Returns 0 when the caller need not wait, the largest remaining life when points still
// live, or -1 when the trail item's own points were queued for release.
SLong ReleaseTrail(item* it, SLong handle, SLong duration, bool keep) {
  // An item whose shape has no trail class hands nothing over; its slot is still let go (its
  // caller clears the handle, and a slot nobody names would stay taken for ever).
  const bool handsOver = it == nullptr || TrailClass(it) != 0 || FindTrailItem(it) != nullptr;
  if (handle > 0) {
    if (handle >= TABLE_SLOTS) {
      _Error.SetErrorLocation(kTrailSource, __LINE__)
          .FatalError("(KILL_VAPOUR)    Shouldn't be this : %d\n", static_cast<int>(handle));
      return 0;
    }
    TrailSlot& s = *SlotAt(handle);
    const TrailKind& kind = KindRow(s.kind >= 0 ? s.kind : 0);
    // A hand-over needs at least two points, as the holder is placed midway between the two ends.
    // Otherwise the slot goes to the dead list.
    if (handsOver && s.Count() >= 2 && duration != 0 && !keep && kind.handover != 0) {
      // Set before the hand-over so that UpdateTrail no longer eats the trail from its newest end.
      s.countWord |= RELEASED_BIT;
      const TrailPoint* newest = PointAt(s.first);
      const TrailPoint* oldest = newest;
      SLong steps = 0;
      while (oldest != nullptr && oldest->next != NO_POINT && steps++ < POOL_POINTS) {
        oldest = PointAt(oldest->next);
      }
      if (newest != nullptr && oldest != nullptr) {
        // The sum is made in 64 bits, since two large coordinates could overflow SLong before the
        // halving.
        const Coords3D mid{static_cast<SLong>((static_cast<int64_t>(newest->x) + oldest->x) / 2),
                           static_cast<SLong>((static_cast<int64_t>(newest->y) + oldest->y) / 2),
                           static_cast<SLong>((static_cast<int64_t>(newest->z) + oldest->z) / 2)};
        const CreateTrailItemFn create =
            Table().create != nullptr ? Table().create : &CreateTrailItemDefault;
        if (item* holder = create(it, mid, handle, TRAIL_ITEM_LIFE, TRAIL_ITEM_SHAPE)) {
          // The slot now belongs to the trail item and must stay off the dead list. If there is no
          // holder or no free entry, control falls through to the dead list below.
          if (NewTrailItem(holder, handle) != nullptr) return 0;
        }
      }
    }
    AddToVapourDeadList(handle);
    return 0;
  }
  if (handle < 0 && handsOver) {
    const SLong n = -handle;
    if (n >= TABLE_SLOTS) {
      _Error.SetErrorLocation(kTrailSource, __LINE__)
          .FatalError("(KILL_VAPOUR)    Shouldn't be this : %d\n", static_cast<int>(handle));
      return 0;
    }
    TrailItem* r = FindTrailItem(it);
    // A count here means ProcessTrailReleases has already moved the points to the item, so the
    // slot has nothing left to give and only the entry is to be forgotten.
    if (r != nullptr && r->count != 0) {
      QueueRelease(0, n, it);
      return -1;
    }
    if (keep) {
      AddToVapourDeadList(n);
      if (r != nullptr && !r->releaseRequested) ForgetTrailItem(r);
      return 0;
    }
    const SLong most = LargestRemaining(*SlotAt(n));
    if (most > 0) {
      // The move is queued once; later calls just report the life still left.
      if (r != nullptr && !r->releaseRequested) {
        r->releaseRequested = true;
        QueueRelease(1, n, it);
      }
      return most;
    }
    AddToVapourDeadList(n);
    // An entry with a queued release is kept, because ProcessTrailReleases looks it up by its
    // item.
    if (r != nullptr && !r->releaseRequested) ForgetTrailItem(r);
    return 0;
  }
  return 0;
}

// Lets go of everything an item has: first its trail item entry, then its launcher records. A
// positive answer is the longest remaining life, -1 means points were handed back, and 0 means
// nothing is left.
SLong StopItemTrails(item* it, SLong duration, bool keep) {
  if (it == nullptr) return 0;
  SLong answer = 0;
  bool handedBack = false;
  if (TrailItem* r = FindTrailItem(it)) {
    const SLong a = ReleaseTrail(it, -r->slot, duration, keep);
    if (a < 0) handedBack = true;
    answer = std::max(answer, a);
  }
  const SLong records = RecordCount(it);
  for (SLong i = 0; i < records; ++i) {
    UByte* record = RecordOf(it, i);
    if (record == nullptr || !IsTrailType(record[kRecordType])) continue;
    const SLong handle = GetS16(record + kRecordHandle);
    if (handle == 0) continue;
    // A negative handle without a trail item points at nothing, so it is just cleared.
    if (handle < 0 && FindTrailItem(it) == nullptr) {
      PutS16(record + kRecordHandle, 0);
      continue;
    }
    if (handle < 0) continue;  // answered through the trail item above
    const SLong a = ReleaseTrail(it, handle, duration, keep);
    answer = std::max(answer, a);
    PutS16(record + kRecordHandle, 0);
  }
  // Remaining life goes before the handed-back answer, so the caller waits for the longest trail.
  if (answer > 0) return answer;
  return handedBack ? -1 : 0;
}

void StopDeadAircraftTrails(item* it) {
  const SLong records = RecordCount(it);
  // At most the first four records are handled: three records give 3, six give 4.
  const SLong limit = records < 5 ? records : 4;
  for (SLong i = 0; i < limit; ++i) {
    UByte* record = RecordOf(it, i);
    if (record == nullptr || !IsTrailType(record[kRecordType])) continue;
    const SLong handle = GetS16(record + kRecordHandle);
    if (handle == 0) continue;
    ReleaseTrail(it, handle, kDeadAircraftRelease, false);
    PutS16(record + kRecordHandle, 0);
  }
}

void StopLostWingTrails(item* it) {
  if (it == nullptr || it->Status.size != AIRSTRUCSIZE) return;
  const ShapeHeader* header = shape_headers::GetShapeData(it->shape);
  // The damage bytes sit at different offsets in the two animation types; any other type has no
  // wing bytes to test.
  SLong leftAt = 0, rightAt = 0;
  if (header->AnimType == 1) {
    leftAt = kLeftWingAircraft;
    rightAt = kRightWingAircraft;
  } else if (header->AnimType == 2) {
    leftAt = kLeftWingWreck;
    rightAt = kRightWingWreck;
  } else {
    return;
  }
  const auto lost = [&](SLong at) {
    // 255 is the value that counts as a lost wing. A block too short to hold the byte counts as
    // not lost.
    return it->Anim.Holds(static_cast<size_t>(at)) && *it->Anim.At(static_cast<size_t>(at)) == 255;
  };
  const bool left = lost(leftAt);
  const bool right = lost(rightAt);
  if (!left && !right) return;
  const SLong records = RecordCount(it);
  for (SLong i = 0; i < records; ++i) {
    UByte* record = RecordOf(it, i);
    if (record == nullptr || !IsTrailType(record[kRecordType])) continue;
    const SLong handle = GetS16(record + kRecordHandle);
    if (handle <= 0) continue;
    const ShapeLauncher* entry =
        launchers::GetLauncherPos(it->shape, record[kRecordEntry] & kEntryIndex);
    if (entry == nullptr) continue;
    // With the left wing lost, a launcher at x = -200 loses its trail, while one at -100 keeps it.
    if ((left && entry->x < -kWingLostX) || (right && entry->x > kWingLostX)) {
      ReleaseTrail(it, handle, kChainRelease, false);
      PutS16(record + kRecordHandle, 0);
    }
  }
}

// Frees the slot at once, both its linked and its removed points. It doesn't clear handles in
// records, so callers must have done that.
void KillTrail(SLong slot) {
  if (slot < 0 || slot >= TABLE_SLOTS) {
    _Error.SetErrorLocation(kTrailSource, __LINE__)
        .FatalError("(KILL_VAPOUR)    Shouldn't be this : %d\n", static_cast<int>(slot));
    return;
  }
  TrailSlot& s = *SlotAt(slot);
  FreeList(s.first);
  FreeList(s.removed);
  s = TrailSlot{};
}

// Marks a slot to be freed by the next ClearAllTrails; until then its points stay linked and can
// be drawn.
void AddToVapourDeadList(SLong slot) {
  TrailTableState& t = Table();
  for (SLong i = 0; i < t.deadCount; ++i) {
    // A slot is listed once, so repeated releases don't use up the fixed list.
    if (t.dead[static_cast<size_t>(i)] == slot) return;
  }
  if (t.deadCount >= DEAD_LIST_SIZE) {
    _Error.SetErrorLocation(kTrailSource, __LINE__).FatalError("Vapour Dead List is full");
    return;
  }
  t.dead[static_cast<size_t>(t.deadCount++)] = slot;
}

// Live trails stay. It returns every slot's removed points to the pool and frees just the slots on
// the dead list.
void ClearAllTrails() {
  TrailTableState& t = Table();
  for (TrailSlot& s : t.slots) {
    FreeList(s.removed);
    s.removed = NO_POINT;
  }
  for (SLong i = 0; i < t.deadCount; ++i) KillTrail(t.dead[static_cast<size_t>(i)]);
  t.deadCount = 0;
}

// Carries out the queued releases. Kind 1 moves the points from the slot to the trail item and
// frees the slot, so that a long-lived remainder doesn't hold one.
void ProcessTrailReleases() {
  TrailTableState& t = Table();
  for (SLong i = 0; i < t.releaseCount; ++i) {
    const Release r = t.releases[static_cast<size_t>(i)];
    TrailItem* holder = FindTrailItem(r.it);
    if (r.kind == 0) {
      // The transient items remove the item itself (they asked for this release).
      ForgetTrailItem(holder);
      continue;
    }
    TrailSlot* s = SlotAt(r.slot);
    if (holder == nullptr || s == nullptr) continue;
    SLong count = s->Count();
    if (count >= 6) {
      // About six points stay: d = count / (count / 6) runs, each keeping its last point, and
      // the trail's oldest.
      const SLong d = count / (count / 6);
      const SLong run = std::max<SLong>(count / d, 1);
      SLong prev = NO_POINT;
      SLong k = 0;
      SLong steps = 0;
      for (SLong p = s->first; p != NO_POINT && steps++ < POOL_POINTS;) {
        TrailPoint* pt = PointAt(p);
        const SLong next = pt->next;
        ++k;
        // The last point has no next and is kept whatever its number, so the trail keeps its far
        // end.
        if (next != NO_POINT && k % run != 0) {
          if (prev == NO_POINT) {
            s->first = next;
          } else {
            PointAt(prev)->next = next;
          }
          pt->next = s->removed;
          s->removed = p;
          --count;
        } else {
          prev = p;
        }
        p = next;
      }
    }
    // The holder's former points are freed before its list head is replaced.
    FreeList(holder->first);
    holder->first = s->first;
    holder->count = count;
    holder->lastLife = s->lastLife;
    holder->kind = s->kind;
    holder->lastUpdate = s->lastUpdate;
    // Only the thinned-out points are freed. The linked ones now belong to the holder, so the slot
    // is reset without freeing its first list.
    FreeList(s->removed);
    *s = TrailSlot{};
  }
  t.releaseCount = 0;
}

// Empties the whole table. Queued moves are carried out first, so their points are freed with the
// trail items.
void EndTrails() {
  ProcessTrailReleases();
  TrailTableState& t = Table();
  for (TrailItem& r : t.items) ForgetTrailItem(&r);
  t.deadCount = 0;
  for (SLong n = 0; n < TABLE_SLOTS; ++n) KillTrail(n);
  // KillTrail refuses the scratch slot, so it is emptied by hand.
  FreeList(t.slots[SCRATCH_SLOT].first);
  FreeList(t.slots[SCRATCH_SLOT].removed);
  t.slots[SCRATCH_SLOT] = TrailSlot{};
  t.releaseCount = 0;
}

// Adds the launcher's current position to the record's trail, after the tests that may hold the
// point back. With mainEmitter set, the record's duration is counted down too. The record must
// already have a positive handle.
void EmitTrailPoint(item* it, UByte* record, SLong kindRow, bool mainEmitter) {
  TrailTableState& t = Table();
  if (it == nullptr || record == nullptr || !t.viewExists) return;
  const SLong handle = GetS16(record + kRecordHandle);
  if (handle <= 0 || handle >= TABLE_SLOTS) return;
  TrailSlot& s = *SlotAt(handle);
  const TrailKind& kind = KindRow(kindRow);
  s.kind = kindRow >= 0 && kindRow < KIND_COUNT ? kindRow : 0;
  s.emitter = it;
  // 1. Interval kinds add a point only when their countdown runs out.
  if (kind.interval != 0) {
    // With an interval of 10 and frames of 4 the countdown runs 6, 2, -2: the third frame adds a
    // point and sets it to 10 again.
    s.countdown = static_cast<SWord>(s.countdown - FrameTimeCs());
    if (s.countdown >= 0) return;
    s.countdown = static_cast<SWord>(kind.interval);
  }
  // 2. The record's duration.
  if (mainEmitter) {
    const UWord remaining = static_cast<UWord>(GetS16(record + kRecordRemaining));
    if (remaining != kForever) {
      // Counts one per call that gets this far, not per unit of time. A remaining value of 1 ends
      // the trail here without a further point.
      const SLong left = static_cast<SWord>(remaining) - 1;
      PutS16(record + kRecordRemaining, left);
      if (left <= 0) {
        PutS16(record + kRecordHandle, 0);
        ReleaseTrail(it, handle, kChainRelease, false);
        return;
      }
    }
  }
  const UByte type = record[kRecordType];
  // Fuel trails wait until the item has moved on far enough.
  if ((type == kTypeFuel || type == kTypeInternalFuel) && t.threshold > 0 && s.Count() > 0) {
    const SLong dx = it->World.X - s.ref[0];
    const SLong dy = it->World.Y - s.ref[1];
    const SLong dz = it->World.Z - s.ref[2];
    // The distance is measured from the item's position at the last point, not from the launcher.
    if (FastDistance(dx, dy, dz) <= t.threshold) return;
  }
  // 3. A chained trail starts from its predecessor's newest point.
  const SLong link = s.use & LINK_MASK;
  if (link != 0) {
    // The link is cleared at its first use so that the joint is added just once.
    s.use = static_cast<UByte>(s.use & ~LINK_MASK);
    const TrailSlot* older = SlotAt(link);
    if (older != nullptr && link < TABLE_SLOTS) {
      if (const TrailPoint* joint = PointAt(older->first)) {
        AddTrailPoint(handle, joint->x, joint->y, joint->z, kind.life, kind.extra);
      }
    }
  }
  // 4. The launcher's point in the world.
  const ShapeLauncher* entry =
      launchers::GetLauncherPos(it->shape, record[kRecordEntry] & kEntryIndex);
  Coords3D at = it->World;
  if (entry != nullptr) {
    const ShapeHeader* header = shape_headers::GetShapeData(it->shape);
    const int shapeType = (header->kind >> 5) & 3;
    // Launcher positions are stored in coarser units for shape types 1 and 2: x = 30 becomes 120
    // or 480 world units.
    const SLong scale = shapeType == 1 ? 4 : shapeType == 2 ? 16 : 1;
    at = contact_points::ItemToWorld(
        *it, Coords3D{entry->x * scale, entry->y * scale, entry->z * scale});
  }
  s.ref[0] = it->World.X;
  s.ref[1] = it->World.Y;
  s.ref[2] = it->World.Z;
  // Count and last position are copied before the new point goes in, because at the cap
  // AddTrailPoint frees and reuses points.
  const SLong before = s.Count();
  const TrailPoint* previous = PointAt(s.first);
  const Coords3D last = previous != nullptr ? Coords3D{previous->x, previous->y, previous->z} : at;
  if (!AddTrailPoint(handle, at.X, at.Y, at.Z, kind.life, kind.extra)) return;
  // Set even if the mud test below takes the point out again; otherwise UpdateTrail would start
  // eating a slow-moving item's trail.
  s.fed = true;
  if (type == kTypeMud && before > 0 &&
      FastDistance(at.X - last.X, at.Y - last.Y, at.Z - last.Z) < kMudSpacing) {
    // Mud keeps a point only at its spacing from the last one.
    const SLong p = s.first;
    // The new point has not been drawn yet, so it goes straight to the pool and not onto the
    // removed list.
    s.first = PointAt(p)->next;
    PointAt(p)->next = NO_POINT;
    FreeList(p);
    SetCount(s, s.Count() - 1);
    return;
  }
  // 5. A full trail chains on into a new slot from the same point.
  if (s.Count() > kind.maxPoints && kind.chain == 0) {
    s.countWord = static_cast<UWord>(s.countWord & ~COUNT_FLAGS);
    ReleaseTrail(it, handle, kChainRelease, false);
    const SLong next = AllocTrail(it);
    // Without a free slot this stores 0, and the record has no trail until a new one is started.
    PutS16(record + kRecordHandle, next);
    if (next != 0) {
      TrailSlot& n = *SlotAt(next);
      n.kind = s.kind;
      n.emitter = it;
      std::copy(s.ref, s.ref + 3, n.ref);
      // Starting at the old trail's newest point leaves no gap between the two.
      AddTrailPoint(next, at.X, at.Y, at.Z, kind.life, kind.extra);
    }
  }
}

// A negative kind row asks for the choice by launcher entry and damage. The type that ChooseKind
// may change is a local copy, so the record keeps its own.
void EmitTransientTrail(item* it, UByte* record, SLong kindRow) {
  if (it == nullptr || record == nullptr || !IsTrailType(record[kRecordType])) return;
  if (GetS16(record + kRecordHandle) <= 0) return;
  if (kindRow < 0) {
    const ShapeLauncher* entry =
        launchers::GetLauncherPos(it->shape, record[kRecordEntry] & kEntryIndex);
    // Without a launcher entry the trail is drawn as row 0.
    kindRow = 0;
    if (entry != nullptr) {
      UByte type = record[kRecordType];
      kindRow = ChooseKind(it, *entry, type);
      if (kindRow < 0) return;
    }
  }
  EmitTrailPoint(it, record, kindRow, true);
}

// Gives the caller the slot's own countdown to change in place, and moves the reference point to
// the given position. Null when the handle names no slot in use.
SWord* SmokeColumnCountdown(SLong handle, const Coords3D& position) {
  if (handle <= 0 || handle >= TABLE_SLOTS) return nullptr;
  TrailSlot& s = *SlotAt(handle);
  if (!s.InUse()) return nullptr;
  s.ref[0] = position.X;
  s.ref[1] = position.Y;
  s.ref[2] = position.Z;
  return &s.countdown;
}

void InstallAnimationTrailCalls() {
  animate_item::TrailCalls& calls = animate_item::Trails();
  calls.setEmitterLive = &SetEmitterLive;
  // A trail item's handed-over points are aged and drawn with every other trail by DrawTrails
  // after the item pass: nothing to do per item.
  calls.updateTrailItem = [](item*) {};
  calls.updateItemEffectTrails = &UpdateItemEffectTrails;
  calls.smokeColumnCountdown = &SmokeColumnCountdown;
}

// Runs through an aircraft's trail records: picks the kind from the damage, starts a trail where
// there is none and adds a point. The records' durations are not counted here.
void EmitAircraftTrails(item* it) {
  if (it == nullptr) return;
  const SLong records = RecordCount(it);
  for (SLong i = 0; i < records; ++i) {
    UByte* record = RecordOf(it, i);
    if (record == nullptr || !IsTrailType(record[kRecordType])) continue;
    const ShapeLauncher* entry =
        launchers::GetLauncherPos(it->shape, record[kRecordEntry] & kEntryIndex);
    if (entry == nullptr) continue;
    UByte type = record[kRecordType];
    const SLong row = ChooseKind(it, *entry, type);
    SLong handle = GetS16(record + kRecordHandle);
    // When engine damage reaches 170, for example, the type goes from 0x82 to 0x80: the contrail
    // is released and a fuel-type trail starts in a new slot.
    if (type != record[kRecordType]) {
      // A change of kind lets the old trail go.
      if (handle > 0) ReleaseTrail(it, handle, kChainRelease, false);
      PutS16(record + kRecordHandle, 0);
      record[kRecordType] = type;
      handle = 0;
    }
    // No kind means no new point. The trail is then unfed, and UpdateTrail lets it shrink away.
    if (row < 0) continue;
    if (handle == 0) {
      handle = AllocTrail(it);
      PutS16(record + kRecordHandle, handle);
      if (handle == 0) continue;
    }
    EmitTrailPoint(it, record, row, false);
  }
}

void VapourTrailCheck(AirStruc* aircraft) {
  // Nothing is emitted while the net state is 0.
  if (aircraft == nullptr || GetNetHooks().state() == 0) return;
  EmitAircraftTrails(aircraft);
}

const char* TrailEffectName(UByte type) {
  switch (type) {
    case 0x80:
      return "$TrailFuel";
    case 0x81:
      return "$TrailVapour";
    case 0x82:
      return "$TrailContrail";
    case 0x83:
      return "$TrailIntFuel";
    case 0x84:
      return "$TrailDust";
    case 0x85:
      return "$TrailMuddy";
    case 0x89:
      return "$TrailFunnel";
    // Other types have no named effect, among them 0x88 and the 0xD0 that UpdateItemEffectTrails
    // uses for none.
    default:
      return nullptr;
  }
}

// Reports an effect name and a world position for each trail record to the views hook. It adds no
// points and leaves the records unchanged, and it handles shapes of trail class 1 and 3 only.
void UpdateItemEffectTrails(item* it) {
  if (it == nullptr) return;
  const SLong trailClass = TrailClass(it);
  if (trailClass != 1 && trailClass != 3) return;
  const ViewsHooks& views = GetViewsHooks();
  const ShapeHeader* header = shape_headers::GetShapeData(it->shape);
  const int shapeType = (header->kind >> 5) & 3;
  const SLong scale = shapeType == 1 ? 4 : shapeType == 2 ? 16 : 1;
  const SLong records = RecordCount(it);
  // 0xD0 has no effect name, so a first record that inherits its type gets none.
  UByte previous = 0xD0;
  for (SLong i = 0; i < records; ++i) {
    UByte* record = RecordOf(it, i);
    if (record == nullptr || !IsTrailType(record[kRecordType])) continue;
    const ShapeLauncher* entry =
        launchers::GetLauncherPos(it->shape, record[kRecordEntry] & kEntryIndex);
    if (entry == nullptr) continue;
    const UWord damageAt = entry->damageByte;
    const SLong damage =
        damageAt != 0 && it->Anim.Holds(damageAt) ? static_cast<SLong>(*it->Anim.At(damageAt)) : 0;
    if (damageAt != 0 && damage >= entry->damageThreshold) {
      // A null name is still reported, so the hook hears that this launcher has no effect now.
      views.itemEffectTrail(it, i, nullptr, it->World);
      continue;
    }
    UByte type = record[kRecordType];
    const UByte rule = entry->trailRule;
    if (rule == 0xFF) {
      // Rule 0xFF follows the record before it, unless the record itself is a fuel type.
      if (type != kTypeFuel && type != kTypeInternalFuel) type = previous;
    } else if ((rule & 0x80) != 0) {
      if (entry->LauncherType != kTypeEngineSmoke) {
        type = 0xD0;
      } else if (it->Status.size == AIRSTRUCSIZE && damage < kHeavySmokeDamage) {
        type = kTypeContrail;
      } else {
        // Without a running trail the type is 0x88, which has no effect name; with one it takes
        // the fuel effect.
        type = GetS16(record + kRecordHandle) < 1 ? kTypeEngineSmoke : kTypeFuel;
      }
    }
    // Records skipped above don't change this, so the next one inherits from the last record that
    // was reported.
    previous = type;
    const char* name = TrailEffectName(type);
    const Coords3D at = contact_points::ItemToWorld(
        *it, Coords3D{entry->x * scale, entry->y * scale, entry->z * scale});
    views.itemEffectTrail(it, i, name, at);
  }
}

// Updates and draws each slot that has points, then the points held by trail items. It belongs
// after the emitters of the frame, since a trail not fed by then loses its newest point.
void DrawTrails() {
  TrailTableState& t = Table();
  for (SLong n = 1; n < TABLE_SLOTS; ++n) {
    const TrailSlot& s = t.slots[static_cast<size_t>(n)];
    if (s.first == NO_POINT) continue;
    // Row -1 keeps the slot's kind, and keep is false, so the fed mark decides whether the trail
    // shrinks.
    UpdateTrail(n, -1, false, true);
  }
  const bool live = t.emitterLive;
  // Points held by trail items have left their emitter, so none of them may be marked as attached;
  // the flag is put back at the end.
  t.emitterLive = false;
  for (TrailItem& r : t.items) {
    if (r.it == nullptr || r.count == 0 || r.first == NO_POINT) continue;
    // The item's points are lent to the scratch slot for the update.
    TrailSlot& scratch = t.slots[SCRATCH_SLOT];
    scratch = TrailSlot{};
    scratch.first = r.first;
    SetCount(scratch, r.count);
    // Together with the keep argument below, this stops the update from killing the newest point
    // of a trail that nobody feeds.
    scratch.countWord |= RELEASED_BIT;
    scratch.use = IN_USE_BIT;
    scratch.lastLife = r.lastLife;
    scratch.lastUpdate = r.lastUpdate;
    scratch.kind = r.kind;
    UpdateTrail(SCRATCH_SLOT, r.kind, true, true);
    // The update may have unlinked the first points, so the list head must be written back, not
    // just the count.
    r.first = scratch.first;
    r.count = scratch.Count();
    r.lastLife = scratch.lastLife;
    r.lastUpdate = scratch.lastUpdate;
    // The scratch slot is reset for the next item, so its removed points have to be freed now
    // instead of at the clean-up.
    FreeList(scratch.removed);
    scratch = TrailSlot{};
  }
  t.emitterLive = live;
}

// Saves each used slot and trail item as counts, life, kind and reference position. The points
// themselves are not written; WriteTrailSlot makes up for that.
void SaveTrails(std::vector<UByte>& out) {
  TrailTableState& t = Table();
  TrailBlock block;
  for (SLong n = 1; n < TABLE_SLOTS; ++n) {
    const TrailSlot& s = t.slots[static_cast<size_t>(n)];
    if (!s.InUse()) continue;
    TrailSlotState state;
    state.position = Coords3D{s.ref[0], s.ref[1], s.ref[2]};
    state.head = 0;
    state.points = static_cast<UWord>(std::min<SLong>(s.Count(), MAX_POINTS_PER_SLOT));
    state.age = s.lastLife;
    // 0xFF stands for no valid kind; WriteTrailSlot turns it back into -1.
    state.colour = s.kind >= 0 && s.kind < KIND_COUNT ? static_cast<UByte>(s.kind) : 0xFF;
    state.flags = static_cast<UByte>((s.countWord & 0x1F) | (s.use & IN_USE_BIT));
    block.slots.push_back(n);
    block.states.push_back(state);
  }
  for (const TrailItem& r : t.items) {
    if (r.it == nullptr || r.count == 0) continue;
    // The block takes a limited number of holders; further ones are left out.
    if (static_cast<SLong>(block.holders.size()) >= MAX_REPLAY_TRAIL_HOLDERS) break;
    TrailHolderState h;
    h.position = r.it->World;
    h.slot = r.slot;
    h.record.length = r.count;
    h.record.flags = r.releaseRequested ? 1 : 0;
    h.record.count = r.kind >= 0 ? static_cast<UByte>(r.kind) : 0xFF;
    h.record.time = r.lastUpdate;
    h.record.life = r.lastLife;
    block.holders.push_back(h);
  }
  WriteTrailBlock(block, out);
}

void WriteTrailSlot(SLong slot, const TrailSlotState& state) {
  if (slot <= 0 || slot >= TABLE_SLOTS) return;
  // Frees the slot's present points first, so that loading over a running trail doesn't lose them
  // to the pool.
  KillTrail(slot);
  TrailSlot& s = *SlotAt(slot);
  s.ref[0] = state.position.X;
  s.ref[1] = state.position.Y;
  s.ref[2] = state.position.Z;
  s.kind = state.colour < KIND_COUNT ? state.colour : -1;
  s.lastUpdate = NowCs();
  // The block carries no points of its own: the trail starts again from its reference point
  // with the points it had, each at the life of the last.
  const SLong points = std::min<SLong>(state.points, MAX_POINTS_PER_SLOT);
  const SLong extra = s.kind >= 0 ? KindRow(s.kind).extra : 0;
  for (SLong i = 0; i < points; ++i) {
    AddTrailPoint(slot, state.position.X, state.position.Y, state.position.Z, state.age, extra);
  }
  // Set again because AddTrailPoint does it only when there is at least one point.
  s.lastLife = std::clamp<SLong>(state.age, 0, static_cast<SLong>(LIFE_MASK));
  // The count built up by AddTrailPoint stays in the upper bits; just the five flag bits come from
  // the saved state.
  s.countWord = static_cast<UWord>((s.countWord & ~0x1F) | (state.flags & 0x1F));
  s.use = static_cast<UByte>(state.flags & IN_USE_BIT);
  s.fed = false;
}

const TrailSlot& Slot(SLong slot) {
  // A number out of range gets this shared empty slot, so the returned reference is valid for any
  // argument.
  static const TrailSlot none;
  const TrailSlot* s = SlotAt(slot);
  return s != nullptr ? *s : none;
}

const TrailPoint* Point(SLong index) {
  return PointAt(index);
}

TrailPoint* PointForTests(SLong index) {
  return PointAt(index);
}

// Copies of the slot's points, newest first, dead ones still linked included.
std::vector<TrailPoint> Points(SLong slot) {
  std::vector<TrailPoint> out;
  const TrailSlot* s = SlotAt(slot);
  if (s == nullptr) return out;
  SLong steps = 0;
  for (SLong p = s->first; p != NO_POINT && steps++ < POOL_POINTS;) {
    const TrailPoint* pt = PointAt(p);
    if (pt == nullptr) break;
    out.push_back(*pt);
    p = pt->next;
  }
  return out;
}

std::vector<SLong> DeadList() {
  const TrailTableState& t = Table();
  return std::vector<SLong>(t.dead.begin(), t.dead.begin() + t.deadCount);
}

const TrailItem* TrailItemOf(const item* it) {
  return FindTrailItem(it);
}

SLong TrailItemCount() {
  SLong n = 0;
  for (const TrailItem& r : Table().items) n += r.it != nullptr ? 1 : 0;
  return n;
}

SLong FreePoints() {
  return Table().freeCount;
}

SLong QueuedReleases() {
  return Table().releaseCount;
}

SLong DrawOverflow() {
  return Table().overflow;
}

void ResetForTests() {
  TrailTableState& t = Table();
  // The lists are dropped without freeing, as the loop below threads the whole pool into the free
  // list again.
  t.slots.fill(TrailSlot{});
  for (SLong i = 0; i < POOL_POINTS; ++i) {
    t.pool[static_cast<size_t>(i)] = TrailPoint{};
    t.pool[static_cast<size_t>(i)].next = i + 1 < POOL_POINTS ? i + 1 : NO_POINT;
  }
  t.freeHead = 0;
  t.freeCount = POOL_POINTS;
  t.deadCount = 0;
  t.releaseCount = 0;
  t.items.fill(TrailItem{});
  t.viewExists = false;
  t.objectsEnabled = true;
  t.emitterLive = false;
  t.threshold = 0;
  t.overflow = 0;
  t.clock = TrailClock{};
  t.create = nullptr;
}

}  // namespace smoke_trails
