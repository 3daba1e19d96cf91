#include "sim/weapons/collisions.h"

#include <algorithm>
#include <cstdlib>

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/weapons/collision_search.h"
#include "sim/damage/hit_effects.h"
#include "sim/player/manual_pilot.h"
#include "sim/movement/movecode.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "sim/host/world_events.h"
#include "world/ai_hooks.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/world_sectors.h"

namespace {

using namespace collisions;
using collisions::detail::BOX_KIND;

// The game option that lets hits and collisions reach the player's own aircraft.
constexpr int kOptionPlayerHits = 5;
// Transients of at least this strength hit the items of the protected UID ranges.
constexpr SLong kStrongHitter = 8;
// The guns whose volley a round's strength stands for (the shapes' collision bytes).
constexpr SLong kGunsOfAStrength = 2;
// Second chance: the target lies below the hitter by less than this.
constexpr SLong kSecondChanceDrop = 15000;
constexpr int kMaxBoxes = 32;
// The volume of the hit samples.
constexpr UByte kHitSampleVolume = 128;

HitterState g_state;
bool g_running = false;
HitEvent g_events[HIT_EVENT_MAX];
int g_event_count = 0;
Coords3D g_ring[HIT_RING_SIZE];

bool InProtectedRange(UWord uid) {
  return (uid >= 14464 && uid <= 14543) || (uid >= 14704 && uid <= 14751) ||
         (uid >= 14976 && uid <= 15423);
}

// A transient by its size class (the item is never null here).
bool HasTransientSize(const item* it) {
  return it->Status.size == TRANSIENTSIZE;
}

// The destroyed look of a single shape's head byte: itemstate 3, or bit 3 unlike bit 6. A group
// shape's block starts with its first element's state byte, which says nothing of the others:
// the group takes each hit on the element it falls by.
bool LooksDestroyed(const item& target) {
  if (!target.Anim.Holds(0)) return false;
  if (detail::HeaderOf(target).IsGroup()) return false;
  const UByte head = *target.Anim.At(0);
  return ((head >> 4) & 3) == 3 || ((head >> 3) & 1) != ((head >> 6) & 1);
}

SLong BlockBytes(const item& it) {
  if (it.Status.size == AIRSTRUCSIZE) return aircraft_anim::AIRCRAFT_ANIM_SIZE;
  return GetEngine3dHooks().shapeAnimSize(it.shape);
}

SLong BoxesOf(item& target, CollisionBox* boxes) {
  SLong n = GetEngine3dHooks().collisionBoxes(&target, boxes, kMaxBoxes);
  if (n > 0) return std::min<SLong>(n, kMaxBoxes);
  // Without the engine's answer: one box from the header's half extents.
  const ShapeHeader& header = detail::HeaderOf(target);
  boxes[0] = CollisionBox{};
  boxes[0].halfX = SLong{header.halfX} * 16;
  boxes[0].halfY = SLong{header.halfY} * 16;
  boxes[0].halfZ = SLong{header.halfZ} * 16;
  boxes[0].damageByte = header.damageBytes;
  return 1;
}

Coords3D VelocityOf(const item* it) {
  if (it == nullptr || it->Status.size < MOVINGSIZE) return {};
  const auto* m = static_cast<const MovingItem*>(it);
  return {m->vel_x, m->vel_y, m->vel_z};
}

// The pair test's own quick reject of a boxed shape, made before the filters when the test would
// change nothing of the target first (it has its height and its block): the many aircraft of a
// crowded sector then cost a few compares each.
bool OutOfBoxReach(const item& hitter, const item& target) {
  if (target.World.Y == 0 || target.Anim.IsNull()) return false;
  const ShapeHeader& header = detail::HeaderOf(target);
  if (header.collisionSubType != BOX_KIND) return false;
  const SQuad extent = SQuad{std::max(header.halfX, header.halfZ)} * 20 + 5000;
  return std::llabs(SQuad{target.World.X} - hitter.World.X) > extent ||
         std::llabs(SQuad{target.World.Z} - hitter.World.Z) > extent;
}

// The point under a hit where its effects meet the ground: the item's own position, on the
// ground below the hit point when the item has no height. A moving item may be in the air: its
// effects meet the ground below the hit, never the air where it was.
Coords3D ImpactPoint(const item* hit, const Coords3D& point) {
  if (hit == nullptr) return point;
  Coords3D impact = hit->World;
  if (impact.Y == 0 || hit->Status.size >= MOVINGSIZE) {
    impact.Y = GetLandscapeHooks().groundLevelAt(point);
  }
  return impact;
}

// Candidate filters of the sector scans, in order.
bool IsCandidate(const item& hitter, const item& it, bool ownSector) {
  const CampaignHooks& campaign = GetCampaignHooks();
  if (&it == Manual_Pilot.ControlledAC2 && !campaign.optionBit(kOptionPlayerHits)) return false;
  if (hitter.World.Y >= HIGH_HITTER && it.World.Y < HIGH_HITTER) return false;
  if (!ownSector && detail::HeaderOf(it).collisionSubType != BOX_KIND) return false;
  if (detail::IsAircraft(&it) && static_cast<const AirStruc&>(it).MoveCode() == AUTO_RESURRECT) {
    return false;
  }
  if (&it == &hitter || &it == g_state.owner || HasTransientSize(&it)) return false;
  if (detail::IsAircraft(&it) && !detail::IsAircraft(&hitter) && hitter.Status.size >= MOBILESIZE &&
      !TLX_Values.Friendly_Fire &&
      static_cast<const MobileItem&>(hitter).Nationality() ==
          static_cast<const MobileItem&>(it).Nationality()) {
    return false;
  }
  if (InProtectedRange(it.UID()) &&
      !(HasTransientSize(&hitter) && g_state.strength >= kStrongHitter)) {
    return false;
  }
  return true;
}

// The damage a hit does until the shapes' damage streams do it: the hit box's byte (or one the
// engine picks) raised by the hitter's strength, capped at 255. A round's strength is that of a
// pair of guns; the round of an AI burst stands for the volley of all the guns of its kind (eight
// Brownings, two MG 17s, two cannon) and strikes in proportion.
void DamageHit(item& target) {
  if (g_state.owner == nullptr) return;
  SLong increment = std::max<SLong>(g_state.strength, 1);
  if (g_state.hitter != nullptr && HasTransientSize(g_state.hitter)) {
    const SLong guns = static_cast<const TransientItem*>(g_state.hitter)->volleyguns;
    if (guns > 0) increment = increment * guns / kGunsOfAStrength;
  }
  const Engine3dHooks& engine = GetEngine3dHooks();
  // A group of buildings takes the hit on the element it falls by.
  const SLong group = engine.damageGroupAt(&target, g_state.owner, g_state.lastHit, increment);
  if (group >= 0) {
    g_state.damageDone = group > 0;
    g_state.elementDestroyed = group == 2;
    return;
  }
  if (g_state.damageByte != nullptr) {
    const SLong level = std::min<SLong>(SLong{*g_state.damageByte} + increment, 255);
    g_state.damageDone =
        engine.updateDamageState(&target, g_state.owner, g_state.damageByte, level, 4, 0);
  } else {
    g_state.damageDone = engine.damageItem(&target, g_state.owner, 0, increment) != 255;
  }
  // The kill goes to whoever damaged the aircraft last.
  if (g_state.damageDone && detail::IsAircraft(&target)) {
    static_cast<AirStruc&>(target).ai.lasthitter =
        static_cast<UWord>(g_state.owner->UID() & 0x3fff);
  }
}

void NoteHit(item& target) {
  const SLong owner = g_state.owner != nullptr ? g_state.owner->UID() : 0;
  const SLong where = g_state.damageOffset != 0 ? g_state.damageOffset : g_state.box;
  world_events::Note("hit", target.UID(), owner, where);
}

// A hit found by a search that damages: the damage, the hit's effects and the event.
item* Strike(item& target, Coords3D* point, SLong* box) {
  DamageHit(target);
  NoteHit(target);
  if (g_state.owner != nullptr) {
    // The hit's sample and effect are those of the shape struck.
    const ShapeHeader& shape = detail::HeaderOf(target);
    const UByte side[2] = {};
    if (shape.hitSample != 0) {
      QueueHitEvent(HIT_SOUND, shape.hitSample, shape.hitSampleSpread, 0, &target, -1, side);
    }
    if (HasTransientSize(g_state.hitter)) {
      // An element of a group of buildings that the hit destroys gives way: dust and fire near
      // the viewer, a mark on the ground beyond.
      const SLong anim = g_state.elementDestroyed ? SLong{ANIM_SMALLCOLLAPSE} : shape.hitAnim;
      QueueHitEvent(HIT_EFFECT, anim, 0, g_state.strength, &target, RingIndex(), side);
    }
    QueueHitEvent(HIT_REACTION, 0, 0, 0, &target, -1, side);
  }
  ProcessHitEffects(&target);
  if (point != nullptr) *point = g_state.lastHit;
  if (box != nullptr) *box = g_state.box;
  return &target;
}

World* SearchWorld() {
  World* world = Transient_Manager.WalkWorld();
  return world != nullptr ? world : CurrentWorld();
}

// The sector scan: the nine sectors around the hitter, row by row, their non-transients in list
// order; the first candidate the pair test hits.
item* ScanSectors(item& hitter, bool aircraftOnly) {
  World* world = SearchWorld();
  if (world == nullptr) return nullptr;
  UWord column;
  UWord row;
  World::SectorXZ(&hitter, column, row);
  for (int dr = -1; dr <= 1; ++dr) {
    for (int dc = -1; dc <= 1; ++dc) {
      const UWord sector =
          World::SectorNumber(static_cast<UWord>(column + dc), static_cast<UWord>(row + dr));
      const bool own = dr == 0 && dc == 0;
      for (size_t i = 0;; ++i) {
        item* it = world->SolidAt(sector, i);
        if (it == nullptr) break;
        if (aircraftOnly && !detail::IsAircraft(it)) continue;
        if (OutOfBoxReach(hitter, *it)) continue;
        if (!IsCandidate(hitter, *it, own)) continue;
        if (detail::HitTest(hitter, *it)) return it;
      }
    }
  }
  return nullptr;
}

// Runs a search for a hitter: the state set up and torn down around it.
class Search {
 public:
  explicit Search(item* hitter) : ok_(hitter != nullptr && detail::BeginSearch(hitter)) {}
  ~Search() {
    if (ok_) detail::EndSearch();
  }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

}  // namespace

namespace collisions::detail {

HitterState& MutableState() {
  return g_state;
}

void SetRingPoint(int n, const Coords3D& point) {
  g_ring[n & (HIT_RING_SIZE - 1)] = point;
}

const ShapeHeader& HeaderOf(const item& it) {
  return *GetEngine3dHooks().getShapeData(it.shape);
}

bool BeginSearch(item* hitter) {
  if (g_running) return false;
  ResetHitState();
  g_running = true;
  ResetFrame();
  g_state.hitter = hitter;
  g_state.owner = hitter;
  if (HasTransientSize(hitter)) {
    const auto* t = static_cast<const TransientItem*>(hitter);
    g_state.owner = (t->transflags & TRANS_LOCAL) != 0 ? t->launcher : nullptr;
  }
  SLong sum = 0;
  const Strength s = HitStrength(*hitter, sum);
  g_state.strength = s.strength;
  g_state.size = s.size;
  g_state.heavy = s.heavy;
  g_state.destroying = s.destroying;
  g_state.start = hitter->World;
  const Coords3D v = VelocityOf(hitter);
  g_state.end = {hitter->World.X + static_cast<SLong>((SQuad{v.X} * 7) >> 14),
                 hitter->World.Y + static_cast<SLong>((SQuad{v.Y} * 7) >> 14),
                 hitter->World.Z + static_cast<SLong>((SQuad{v.Z} * 7) >> 14)};
  return true;
}

void EndSearch() {
  g_running = false;
}

bool HitTest(item& hitter, item& target) {
  const Engine3dHooks& engine = GetEngine3dHooks();
  // Keep the relative positions within the reach of one step before any products.
  const SQuad dx = SQuad{target.World.X} - hitter.World.X;
  const SQuad dz = SQuad{target.World.Z} - hitter.World.Z;
  if (std::llabs(dx) > (SQuad{1} << 24) || std::llabs(dz) > (SQuad{1} << 24)) return false;
  if (target.World.Y == 0) target.World.Y = GetLandscapeHooks().groundLevelAt(target.World);
  if (target.Anim.IsNull()) engine.allocAnimData(&target);
  const ShapeHeader& header = HeaderOf(target);
  g_state.box = -1;
  g_state.damageByte = nullptr;
  g_state.damageOffset = 0;
  g_state.secondChance = false;
  CollisionBox boxes[kMaxBoxes];

  if (header.collisionSubType != BOX_KIND) {
    if (LooksDestroyed(target)) return false;
    BoxesOf(target, boxes);
    if (SegmentHitsItem(hitter, target, boxes[0])) return true;
    if ((HeaderOf(hitter).kind & GROUND_CONTACT_BIT) == 0) return false;
    const SQuad drop = SQuad{hitter.World.Y} - target.World.Y;
    if (drop < 0 || drop >= kSecondChanceDrop) return false;
    const Coords3D hv = VelocityOf(&hitter);
    const Coords3D tv = VelocityOf(&target);
    const SQuad ex = SQuad{hitter.World.X} + ((SQuad{hv.X} * 7) >> 14) - ((SQuad{tv.X} * 7) >> 14);
    const SQuad ez = SQuad{hitter.World.Z} + ((SQuad{hv.Z} * 7) >> 14) - ((SQuad{tv.Z} * 7) >> 14);
    const SQuad reach = SQuad{header.size} * 16;
    if (std::llabs(ex - target.World.X) > reach || std::llabs(ez - target.World.Z) > reach) {
      return false;
    }
    g_state.secondChance = true;
    g_state.lastHit = target.World;
    return true;
  }

  const SQuad extent = SQuad{std::max(header.halfX, header.halfZ)} * 20 + 5000;
  if (std::llabs(dx) > extent || std::llabs(dz) > extent) return false;
  const SLong n = BoxesOf(target, boxes);
  if (IsAircraft(&target) && static_cast<AirStruc&>(target).fly.numinsag > 0 &&
      hitter.Status.size >= MOBILESIZE) {
    // A group record stands for numinsag aircraft: a path through it meets one of them with
    // odds numinsag / 64.
    auto& group = static_cast<AirStruc&>(target);
    CollisionBox whole;
    whole.halfX = SLong{header.halfX} * 16;
    whole.halfY = SLong{header.halfY} * 16;
    whole.halfZ = SLong{header.halfZ} * 16;
    if (!SegmentHitsItem(hitter, target, whole)) return false;
    if (Math_Lib.rnd(64) >= group.fly.numinsag) return false;
    return GetAiHooks().groupHitCheck(&group, &hitter);
  }
  for (SLong i = 0; i < n; ++i) {
    const CollisionBox& box = boxes[i];
    UByte* byte = nullptr;
    if (box.damageByte > 0 && box.damageByte < BlockBytes(target) &&
        target.Anim.Holds(static_cast<size_t>(box.damageByte))) {
      byte = target.Anim.At(static_cast<size_t>(box.damageByte));
      if (*byte >= aircraft_anim::PART_GONE) continue;
    }
    if (!SegmentHitsItem(hitter, target, box)) continue;
    g_state.box = i;
    g_state.damageByte = byte;
    g_state.damageOffset = byte != nullptr ? box.damageByte : 0;
    return true;
  }
  // A round of another aircraft that passed close by: the AI's near-miss reaction.
  if (IsAircraft(&target) && HasTransientSize(&hitter)) {
    const auto& round = static_cast<const TransientItem&>(hitter);
    if (IsAircraft(round.launcher) && round.launcher != &target) {
      CollisionBox nearby;
      nearby.halfX = SLong{header.halfX} * 64;
      nearby.halfY = SLong{header.halfY} * 64;
      nearby.halfZ = SLong{header.halfZ} * 64;
      if (SegmentHitsItem(hitter, target, nearby)) {
        g_state.hitCount -= 1;  // a near miss keeps no hit point
        GetAiHooks().nearMiss(&static_cast<AirStruc&>(target), &hitter);
      }
    }
  }
  return false;
}

}  // namespace collisions::detail

namespace collisions {

const HitterState& State() {
  return g_state;
}

bool SearchRunning() {
  return g_running;
}

void ClearSearchRunning() {
  g_running = false;
}

bool QueueHitEvent(UByte kind, SLong number, SLong spread, SLong value, item* it, SLong index,
                   const UByte side[2]) {
  if (g_event_count >= HIT_EVENT_MAX) return false;
  HitEvent& e = g_events[g_event_count++];
  e.kind = kind;
  e.number = number;
  e.spread = spread;
  e.value = value;
  e.it = it;
  e.index = index;
  e.side[0] = side != nullptr ? side[0] : UByte{0};
  e.side[1] = side != nullptr ? side[1] : UByte{0};
  return true;
}

int QueuedHitEvents() {
  return g_event_count;
}

const HitEvent& QueuedHitEvent(int n) {
  return g_events[std::clamp(n, 0, HIT_EVENT_MAX - 1)];
}

void ProcessHitEffects(item* hit) {
  const Coords3D velocity = VelocityOf(g_state.hitter);
  for (int i = 0; i < g_event_count; ++i) {
    const HitEvent& e = g_events[i];
    switch (e.kind) {
      case HIT_SOUND: {
        const SLong offset = e.spread > 0 ? Math_Lib.rnd(e.spread) : 0;
        GetSoundHooks().playItemSample(e.number + offset, hit, kHitSampleVolume);
        break;
      }
      case HIT_EFFECT: {
        const bool stored = e.index >= 0 && e.index < HIT_RING_SIZE;
        HitEffectEvent event;
        event.hit = hit;
        event.hitter = g_state.owner != nullptr ? g_state.owner : g_state.hitter;
        event.memberShape = hit != nullptr ? hit->shape : 0;
        event.point = stored ? g_ring[e.index] : g_state.lastHit;
        event.world = SearchWorld();
        event.code = e.number;
        event.count = e.value;
        event.mark = event.point;
        event.impact = ImpactPoint(hit, event.point);
        event.strength =
            g_state.hitter != nullptr ? detail::HeaderOf(*g_state.hitter).collisionType : 0;
        event.partByte = g_state.damageOffset != 0 ? g_state.damageOffset : -1;
        event.hitterStart = g_state.start;
        event.hitterVelocity = velocity;
        HitEffect(event);
        break;
      }
      case HIT_REACTION:
        // A damage stream names the reaction's kind; the search's own hit names none.
        if (e.number != 0) {
          GetEngine3dHooks().hitReactionEvent(hit, g_state.owner, e.number);
        } else {
          GetEngine3dHooks().hitReaction(hit, g_state.owner);
        }
        break;
      case HIT_MARK:
        GetLandscapeHooks().addMarkPoint(g_state.lastHit, e.number);
        break;
      default:
        break;
    }
  }
  g_event_count = 0;
}

void ProcessWalkReactions(item* hit, item* hitter) {
  for (int i = 0; i < g_event_count; ++i) {
    const HitEvent& e = g_events[i];
    if (e.kind != HIT_REACTION || hitter == nullptr) continue;
    if (e.number != 0) {
      GetEngine3dHooks().hitReactionEvent(hit, hitter, e.number);
    } else {
      GetEngine3dHooks().hitReaction(hit, hitter);
    }
  }
  g_event_count = 0;
}

const Coords3D& RingPoint(int n) {
  return g_ring[n & (HIT_RING_SIZE - 1)];
}

int RingIndex() {
  return static_cast<int>(g_state.hitCount & (HIT_RING_SIZE - 1));
}

void ResetForTests() {
  g_state = HitterState{};
  g_running = false;
  g_event_count = 0;
  for (Coords3D& p : g_ring) p = Coords3D{};
  detail::ResetFrame();
}

}  // namespace collisions

void ResetHitState() {
  if (!g_running) {
    const ULong count = g_state.hitCount;
    g_state = HitterState{};
    g_state.hitCount = count;
  }
  g_state.strength = 0;
  g_state.hitKind = 2;
}

item* FindHitItem(item* hitter, Coords3D* point, SLong* box) {
  Search search(hitter);
  if (!search.ok()) return nullptr;
  item* hit = ScanSectors(*hitter, false);
  return hit != nullptr ? Strike(*hit, point, box) : nullptr;
}

item* FindHitAircraft(item* hitter) {
  Search search(hitter);
  if (!search.ok()) return nullptr;
  item* hit = ScanSectors(*hitter, true);
  if (hit == nullptr) return nullptr;
  NoteHit(*hit);
  ProcessHitEffects(hit);
  // The aircraft runs into the falling part.
  BashHitter(static_cast<AirStruc*>(hit), hitter, g_state.lastHit, g_state.box,
             g_state.secondChance);
  return hit;
}

item* FindAircraftCollision(AirStruc* aircraft) {
  Search search(aircraft);
  if (!search.ok()) return nullptr;
  item* hit = ScanSectors(*aircraft, false);
  if (hit == nullptr) return nullptr;
  NoteHit(*hit);
  ProcessHitEffects(hit);
  BashHitter(aircraft, hit, g_state.lastHit, g_state.box, g_state.secondChance);
  return hit;
}

item* FindPlayerHit(item* hitter) {
  if (!GetCampaignHooks().optionBit(kOptionPlayerHits)) return nullptr;
  AirStruc* player = Persons2::PlayerSeenAC;
  if (player == nullptr || player == hitter) return nullptr;
  Search search(hitter);
  if (!search.ok()) return nullptr;
  if (!detail::HitTest(*hitter, *player)) return nullptr;
  return Strike(*player, nullptr, nullptr);
}

item* FindHitTarget(item* hitter, item* target) {
  if (target == nullptr || target == hitter) return nullptr;
  Search search(hitter);
  if (!search.ok()) return nullptr;
  if (!detail::HitTest(*hitter, *target)) return nullptr;
  return Strike(*target, nullptr, nullptr);
}
