/*
 * Swaps a SAG between one record standing for a formation and real aircraft taken from the spare
 * pool of its type. CheckSAGExpansion and CheckSAGCollapse compare the distance to the player with
 * the type's radius, middle, and call ExpandSAG or CollapseSAG. While a SAG is expanded, its
 * fly.expandedsag points at its first aircraft, theirs point back at it, and its aircraft table
 * holds their UIDs by element. Code that takes or returns aircraft must keep numactive and
 * totalexpanded in step, since the room test and the limits rely on them.
 */
#include "campaign/sag_expand.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/groups/group_removal.h"
#include "campaign/formation_slots.h"
#include "campaign/sag_checks.h"
#include "campaign/sag_group.h"
#include "campaign/sag_layout.h"
#include "core/math_lib.h"
#include "sim/host/world_events.h"
#include "sim/load/persons3.h"
#include "sim/movement/movecode.h"
#include "sim/routes/takeoff_landing.h"
#include "sound/sound_engine.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/flight_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/unique_id.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"

namespace sag {

namespace {

using Counter = Persons3::SagExpansionCounter;

// Pool UIDs searched for a spare outside the pool itself.
constexpr SLong kSpareSearchFirst = 4608;
// Inclusive: TakeSpareAircraft adds 1 to get the end of its last range.
constexpr SLong kSpareSearchLast = 4863;
// A type whose pool has fewer free aircraft is left out of the first expansion.
constexpr SLong kInitialFreeSpares = 16;
// The SAG table of the first expansion, and the shape numbers it may hand out.
constexpr int kSagTable = 128;
constexpr SLong kLastFreeShape = 927;

// Null when the aircraft has no type or its type index lies outside the table; callers then treat
// the type as having no pool.
Counter* CounterOf(const AirStruc& a) {
  if (a.classtype == nullptr) return nullptr;
  const SLong t = a.classtype->TypeIndex();
  if (t < 0 || static_cast<size_t>(t) >= Persons3::sagexpcounts.size()) return nullptr;
  return &Persons3::sagexpcounts[static_cast<size_t>(t)];
}

// Asks for the SAG's full numinsag, even if some elements are wrecks. With 20 spares and 14
// active, a SAG of 6 fits and one of 7 does not.
bool PoolHasRoom(const Counter& c, const AirStruc& group) {
  return c.numspares - c.numactive >= group.fly.numinsag;
}

SLong AerobaticClassOf(const AirStruc& a) {
  return a.classtype != nullptr ? a.classtype->AerobaticClass() : 0;
}

bool Attacked(const AirStruc& a) {
  return a.ai.attacker != nullptr;
}

// std::clamp is undefined when its upper bound is below its lower one, so the inner max makes
// lower win in that case.
void KeepRadius(Counter& c) {
  c.middle = std::clamp(c.middle, c.lower, std::max(c.lower, c.upper));
}

// The flight model holds its own copy of the position, so it has to be brought in line after World
// is written.
void SetModelPosition(AirStruc& a) {
  if (a.fly.pModel == nullptr) return;
  a.fly.pModel->Pos.x = a.World.X;
  a.fly.pModel->Pos.y = a.World.Y;
  a.fly.pModel->Pos.z = a.World.Z;
}

// The first expanded aircraft of an expanded SAG without an attacker and not dying; the SAG
// itself when there is none.
item* FreeAircraftOf(AirStruc& group) {
  for (AirStruc* a : ExpandedAircraft(group)) {
    if (a->ai.attacker == nullptr && !IsDying(*a)) return a;
  }
  return &group;
}

// The gear of a new aircraft: down while waiting, early in the take-off and on the approach,
// otherwise up.
void SetUpGear(AirStruc& a) {
  const int mc = a.MoveCode();
  const SLong phase = takeoff_landing::Step(a);
  const bool down = mc == AUTO_WAIT4TIME || (mc == AUTO_TAKEOFF && phase < 5) ||
                    (mc == AUTO_LANDING && phase > 1);
  // Only retractable gear has leg bytes to set, 0 for down and 255 for up; the flight hook below
  // is called for either kind.
  if (takeoff_landing::HasRetractableGear(a)) {
    const UByte leg = down ? UByte{0} : UByte{255};
    aircraft_anim::SetByte(a, takeoff_landing::ANIM_GEAR_LEFT, leg);
    aircraft_anim::SetByte(a, takeoff_landing::ANIM_GEAR_RIGHT, leg);
  }
  if (down) {
    GetFlightHooks().extendGear(a);
  } else {
    GetFlightHooks().retractGear(a);
  }
}

// Moves the aircraft by up to about 500 m either way in X and Z and 250 m in Y, as coordinates are
// in centimetres.
void ScatterAircraft(AirStruc& a) {
  a.World.X += Math_Lib.rnd(100000) - 50000;
  a.World.Z += Math_Lib.rnd(100000) - 50000;
  a.World.Y += Math_Lib.rnd(50000) - 25000;
  a.pitch = ANGLES(Math_Lib.rnd(16384) - 8192);
  a.hdg = ANGLES(Math_Lib.rnd(65354));
  a.roll = ANGLES(Math_Lib.rnd(65354));
  // With a target, the random heading gives way to one pointing at it from the new position, so
  // this must follow the move.
  if (a.ai.unfriendly != nullptr) {
    const item& t = *a.ai.unfriendly;
    a.hdg = Math_Lib.ArcTan2(t.World.X - a.World.X, t.World.Z - a.World.Z);
  }
  SetModelPosition(a);
  PutIntoWorld(a);
}

}  // namespace

// kSagFollowWp50 counts as combat here in spite of its name, as it does in ExpandedSAGMoveCode.
// Codes not listed fall back to following the route.
int ExpandedAircraftMoveCode(int mc) {
  switch (mc) {
    case AUTO_WAIT4TIME:
    case AUTO_TAKEOFF:
    case AUTO_DEATHGLIDE:
    case AUTO_BOMB:
    case AUTO_PRECOMBAT:
    case AUTO_LANDING:
      return mc;
    case kSagLand48:
      return AUTO_LANDING;
    case kSagCombat49:
    case kSagFollowWp50:
    case AUTO_COMBAT:
      return AUTO_COMBAT;
    case kSagBombDone51:
      return AUTO_BOMB;
    default:
      return AUTO_FOLLOWWP;
  }
}

// The choice matters later: kSagFollowCombat makes CheckSAGCollapse count the SAG as four times
// nearer, so a fight stays expanded farther out.
int ExpandedSAGMoveCode(int mc) {
  switch (mc) {
    case AUTO_PRECOMBAT:
    case kSagCombat49:
    case kSagFollowWp50:
    case AUTO_COMBAT:
      return kSagFollowCombat;
    default:
      return kSagFollow;
  }
}

// Combat codes survive only with a target. AUTO_BOMB becomes kSagBombDone51, which
// ExpandedAircraftMoveCode turns back into AUTO_BOMB if the SAG expands again.
int CollapsedSAGMoveCode(int mc, bool hasTarget) {
  switch (mc) {
    case AUTO_PRECOMBAT:
    case AUTO_COMBAT:
      return hasTarget ? mc : AUTO_FOLLOWWP;
    case AUTO_FOLLOWWP:
    case AUTO_WAIT4TIME:
    case AUTO_TAKEOFF:
    case AUTO_DEATHGLIDE:
    case AUTO_LANDING:
      return mc;
    case AUTO_BOMB:
      return kSagBombDone51;
    default:
      // The SAG's own handlers know no other: it takes up its route.
      return AUTO_FOLLOWWP;
  }
}

// Does at most one thing a call: widens the type's radius, shrinks it, or expands the SAG. A SAG
// that is already expanded or stands for no aircraft is left alone.
void CheckSAGExpansion(AirStruc& group, bool close) {
  if (group.fly.expandedsag != nullptr || group.fly.numinsag == 0) return;
  const double distSq = DistanceSqFromPlayer(group);
  if (!(distSq < kExpandReachSq)) return;
  Counter* c = CounterOf(group);
  if (c == nullptr) return;
  // Dividing the square by 16 quarters the distance: a close SAG at 12 km counts as 3 km and so
  // lies inside a radius of 4 km.
  const double d = close ? distSq / 16 : distSq;
  const double radiusSq = static_cast<double>(c->middle) * c->middle;
  const bool room = PoolHasRoom(*c, group);
  if (d >= radiusSq) {
    // Outside the radius, the radius grows by a tenth a call while spares remain, so it creeps out
    // towards the SAG. The min keeps the result within SLong before the cast.
    if (Counter::totalexpanded < kGrowBelow && room) {
      c->middle = static_cast<SLong>(std::min(1.1 * c->middle, 2147483647.0));
    }
  } else if (!room) {
    // The pool cannot supply this SAG, so the radius shrinks to its distance. At the same distance
    // it then counts as outside, unless KeepRadius raises the radius to lower.
    c->middle = static_cast<SLong>(std::sqrt(d));
  } else if (Counter::totalexpanded < kMostExpanded) {
    ExpandSAG(group);
  } else {
    // At the overall limit the radius of every type shrinks by 5 percent, not just this one's, so
    // that distant SAGs of other types can collapse and free aircraft.
    for (Counter& each : Persons3::sagexpcounts) {
      each.middle = std::max(each.lower, static_cast<SLong>(0.95 * each.middle));
    }
  }
  KeepRadius(*c);
}

AirStruc* TakeSpareAircraft(AirStruc& group) {
  Counter* c = CounterOf(group);
  SagGroup* g = GroupOf(group);
  if (c == nullptr || g == nullptr || c->numspares <= 0) return nullptr;
  const SLong first = c->firstuid;
  const SLong end = first + c->numspares;
  // Tried in order: the part of the pool past the active count, the whole pool, then the UIDs
  // below and above it. With firstuid 4700, 20 spares and 5 active, that is 4705 to 4719, 4700 to
  // 4719, 4608 to 4699 and 4720 to 4863. The first range is only a guess, as aircraft come back in
  // any order.
  const std::pair<SLong, SLong> ranges[] = {
      {first + std::clamp<SLong>(c->numactive, 0, c->numspares), end},
      {first, end},
      {kSpareSearchFirst, first},
      {end, kSpareSearchLast + 1}};
  AirStruc* found = nullptr;
  for (const auto& [from, to] : ranges) {
    for (SLong uid = std::max<SLong>(from, 1); uid < to && uid < UID_TABLE_SIZE && found == nullptr;
         ++uid) {
      AirStruc* a = AircraftRecord(ItemFromUID(static_cast<UniqueID>(uid)));
      // AUTO_SPAREAC marks a free aircraft. The type is compared too, because the wider ranges can
      // hold aircraft of other types.
      if (a != nullptr && a->MoveCode() == AUTO_SPAREAC && a->fly.numinsag == 0 &&
          a->classtype == group.classtype) {
        found = a;
      }
    }
    if (found != nullptr) break;
  }
  if (found == nullptr) return nullptr;
  AirStruc& a = *found;
  // Unlinked before World is overwritten, so that the sector lookup still sees the old position.
  TakeOutOfWorld(a);
  // Only the overall count is raised here; the caller raises the type's numactive, as ExpandSAG
  // does.
  ++Counter::totalexpanded;
  a.classtype = group.classtype;
  if (g->elementShape != 0) a.shape = g->elementShape;
  a.World = group.World;
  a.hdg = group.hdg;
  a.pitch = group.pitch;
  a.roll = group.roll;
  a.vel_ = group.vel_;
  a.CalcVelXYZ();
  a.fly.fuel_content = group.fly.fuel_content;
  a.ai.manoeuvre = group.ai.manoeuvre;
  a.ai.ManStep = group.ai.ManStep;
  a.manoeuvretime = group.manoeuvretime;
  a.waypoint = group.waypoint;
  a.formationword = group.formationword;
  a.formation = group.formation;
  a.SetNationality(group.Nationality());
  a.ai.combatskill = group.ai.combatskill;
  // Its home is the group's: without one its landing finds no airfield to fly to.
  a.ai.homebase = group.ai.homebase;
  // Links from an earlier use are dropped here; ExpandSAG builds the new ones.
  a.ai.unfriendly = nullptr;
  a.ai.attacker = nullptr;
  a.leader = nullptr;
  a.follower = nullptr;
  a.fly.leadflight = nullptr;
  a.fly.nextflight = nullptr;
  a.fly.expandedsag = nullptr;
  a.Status.deadtime = 0;
  // Bit 0x40 is set when an aircraft goes back to the pool and cleared when it is taken.
  aircraft_anim::SetByte(a, aircraft_anim::ANIM_HEAD,
                         aircraft_anim::Byte(a, aircraft_anim::ANIM_HEAD) & ~0x40);
  // The aircraft still has AUTO_SPAREAC and is out of the world. The caller must give it a
  // movecode before the next call, or the same aircraft would be found again, and must then put it
  // into the world.
  return &a;
}

void ExpandSAG(AirStruc& group) {
  DoSAGChecks(group);
  DoAllSAGChecks(&group);
  Counter* c = CounterOf(group);
  SagGroup* g = GroupOf(group);
  // Tested before anything changes, so a refused SAG stays as it was.
  if (c == nullptr || g == nullptr || group.fly.expandedsag != nullptr || !PoolHasRoom(*c, group)) {
    return;
  }
  // word9 counts the type's expanded SAGs: it is taken back below if no aircraft was found, and
  // otherwise on collapse or when the last aircraft leaves.
  ++c->word9;
  const int sagMc = group.MoveCode();
  const int aircraftMc = ExpandedAircraftMoveCode(sagMc);
  const SlotTable& rows = SlotTableList(SLOT_TABLE_ROWS + (FormationCode(group) & 7));
  // The number of places in a row, kept at 1 or more because it is a divisor below.
  const SLong a = std::max<SLong>(1, PickDivisorDigit(rows.size, group.fly.numinsag));
  AirStruc* firstAc = nullptr;
  AirStruc* rowLeader = nullptr;
  AirStruc* previous = nullptr;
  SLong previousRow = -1;
  // The SAG's target, or, for an expanded SAG, one of its aircraft.
  item* target = group.ai.unfriendly;
  if (AirStruc* t = AircraftRecord(target);
      t != nullptr && t->fly.numinsag != 0 && t->fly.expandedsag != nullptr) {
    target = FreeAircraftOf(*t);
  }
  g->aircraft = {};
  for (SLong e = 1; e < kGroupElements; ++e) {
    SagElement& el = g->elements[static_cast<size_t>(e)];
    if (!el.Visible()) continue;
    if (!el.Counts()) {
      // A wreck takes no aircraft; an expanded SAG shows none of its elements.
      el.anim |= kElementHidden;
      continue;
    }
    AirStruc* ac = TakeSpareAircraft(group);
    if (ac == nullptr) break;
    el.anim |= kElementHidden;
    ++c->numactive;
    g->aircraft[static_cast<size_t>(e)] = ac->UID();
    const SLong k = e - 1;
    // i is the place within the row and j the row. With 4 places a row, element 7 has k = 6, so i
    // = 2, j = 1 and the formation byte is 33.
    const SLong i = k % a;
    const SLong j = k / a;
    ac->formation = static_cast<UByte>(16 * i + j);
    if (firstAc == nullptr) {
      firstAc = ac;
      group.fly.expandedsag = ac;
      // The first aircraft stands in for the SAG in the larger formation, so it alone takes over
      // the SAG's flight leader.
      ac->fly.leadflight = group.fly.leadflight;
      ac->formation = 0;
      rowLeader = ac;
    } else if (j != previousRow) {
      rowLeader->fly.nextflight = ac;
      ac->fly.leadflight = firstAc;
      // A row's leader leads a flight: its place byte names the row.
      ac->formation = static_cast<UByte>(j);
      rowLeader = ac;
    } else {
      // Aircraft of one row are chained by follower and the row leaders by nextflight;
      // ExpandedAircraft walks these links to find the whole SAG.
      previous->follower = ac;
      ac->leader = previous;
      ac->fly.leadflight = firstAc;
    }
    previous = ac;
    previousRow = j;
    ac->World.X = group.World.X + el.x;
    ac->World.Y = group.World.Y + el.y;
    ac->World.Z = group.World.Z + el.z;
    SetModelPosition(*ac);
    ac->fly.expandedsag = &group;
    ac->SetMoveCode(aircraftMc);
    if (target != nullptr) {
      ac->ai.unfriendly = target;
      // The back link is made only to a single aircraft nobody attacks yet, so the first new
      // aircraft gets it and the later ones leave it alone.
      if (AirStruc* t = AircraftRecord(target);
          t != nullptr && t->fly.numinsag == 0 && t->ai.attacker == nullptr) {
        t->ai.attacker = ac;
      }
    }
    // Has to come after SetMoveCode, because the gear position depends on the movecode.
    SetUpGear(*ac);
    PutIntoWorld(*ac);
  }
  if (firstAc == nullptr) {
    --c->word9;
    return;
  }
  group.SetMoveCode(ExpandedSAGMoveCode(sagMc));
  // Whoever chased the SAG now chases one of its aircraft.
  if (AirStruc* att = AircraftRecord(group.ai.attacker); att != nullptr && att->fly.numinsag == 0) {
    group.ai.attacker = nullptr;
  }
  // The free aircraft is looked up afresh for each chaser, because each one engages its target:
  // three chasers spread over the first three free aircraft.
  for (MobileItem* m = MobileItem::ACList; m != nullptr; m = m->nextmobile) {
    AirStruc* o = AircraftRecord(m);
    if (o == nullptr || o->fly.expandedsag == &group || o->ai.unfriendly != &group) continue;
    // An aircraft never chases an expanded SAG: with every new aircraft already engaged it
    // takes the first.
    item* chosen = FreeAircraftOf(group);
    if (chosen == &group) chosen = firstAc;
    o->ai.unfriendly = chosen;
    if (AirStruc* t = AircraftRecord(chosen); t != nullptr && t->ai.attacker == nullptr) {
      t->ai.attacker = o;
    }
  }
  world_events::Note("sag-expanded", group.UID(), firstAc->UID());
  DoSAGChecks(group);
  DoAllSAGChecks(&group);
}

void CheckSAGCollapse(AirStruc& group) {
  if (group.fly.expandedsag == nullptr) return;
  const std::vector<AirStruc*> aircraft = ExpandedAircraft(group);
  const AirStruc* ghost = Persons2::PlayerGhostAC;
  for (const AirStruc* a : aircraft) {
    // The player's own aircraft, or the one being watched, keeps the whole SAG expanded at any
    // distance.
    if (a == ghost || a == Persons2::PlayerSeenAC) return;
    const SLong cls = AerobaticClassOf(*a);
    // A living aircraft of class 1 or 2 and another nationality also prevents collapse while
    // within 16 km of the player.
    if (ghost != nullptr && (cls == 1 || cls == 2) && !IsDying(*a) &&
        a->Nationality() != ghost->Nationality() && DistanceSqFromPlayer(*a) < kExpandReachSq) {
      return;
    }
  }
  const double own = DistanceSqFromPlayer(group);
  // Beyond 16 km the radius no longer matters. With no player the distance is the largest double,
  // so this applies as well.
  if (own >= kExpandReachSq) {
    CollapseSAG(group);
    return;
  }
  double d = own;
  bool someFree = false;
  for (const AirStruc* a : aircraft) {
    // The nearest of the SAG and its aircraft counts, so one straggler close to the player can
    // keep the rest expanded.
    d = std::min(d, DistanceSqFromPlayer(*a));
    someFree = someFree || a->ai.manoeuvre == 0;
  }
  if (group.MoveCode() == kSagFollowCombat || Attacked(group)) d /= 16;
  const Counter* c = CounterOf(group);
  const double radius = c != nullptr ? static_cast<double>(c->middle) : 0.0;
  if (d <= radius * radius) return;
  // The band up to twice the radius stops a SAG from flipping back and forth. With a radius of 4
  // km it stays at 3 km, stays at 6 km only while some aircraft has manoeuvre 0, and collapses at
  // 9 km.
  if (d <= 4 * radius * radius && someFree) return;
  CollapseSAG(group);
}

void CollapseSAG(AirStruc& group) {
  SagGroup* g = GroupOf(group);
  if (g == nullptr || group.fly.expandedsag == nullptr) return;
  DoAllSAGChecks(&group);
  // Listed once at the start, since the links that ExpandedAircraft follows are cleared below.
  const std::vector<AirStruc*> mine = ExpandedAircraft(group);
  const auto isMine = [&mine](const item* it) {
    return it != nullptr && std::find(mine.begin(), mine.end(), it) != mine.end();
  };
  // Links from outside must leave these aircraft before they become spares, or others would go on
  // following or chasing pooled aircraft. Formation and target links move to the SAG, while
  // attacker links are dropped.
  for (MobileItem* list : {MobileItem::ACList, MobileItem::SAGList}) {
    for (MobileItem* m = list; m != nullptr; m = m->nextmobile) {
      AirStruc* o = AircraftRecord(m);
      if (o == nullptr || o == &group || isMine(o)) continue;
      if (isMine(o->fly.leadflight)) o->fly.leadflight = &group;
      if (isMine(o->fly.nextflight)) o->fly.nextflight = &group;
      if (isMine(o->ai.unfriendly)) o->ai.unfriendly = &group;
      if (isMine(o->ai.attacker)) o->ai.attacker = nullptr;
    }
  }
  if (AirStruc* t = AircraftRecord(group.ai.unfriendly); t != nullptr && isMine(t)) {
    group.ai.unfriendly = nullptr;
  }
  if (AirStruc* t = AircraftRecord(group.ai.unfriendly);
      t != nullptr && t->fly.numinsag != 0 && t->ai.attacker == nullptr) {
    t->ai.attacker = &group;
  }
  if (isMine(group.ai.attacker)) group.ai.attacker = nullptr;
  // The SAG takes its state from the first aircraft, which must happen before the loop below turns
  // that aircraft into a spare.
  AirStruc* first = group.fly.expandedsag;
  const bool hasTarget = group.ai.unfriendly != nullptr;
  group.SetMoveCode(CollapsedSAGMoveCode(first->MoveCode(), hasTarget));
  group.ai.manoeuvre = first->ai.manoeuvre;
  group.ai.ManStep = first->ai.ManStep;
  group.manoeuvretime = first->manoeuvretime;
  group.fly.fuel_content = first->fly.fuel_content;
  group.Status.deadtime = first->Status.deadtime;
  for (SLong e = 1; e < kGroupElements; ++e) {
    const UWord uid = g->aircraft[static_cast<size_t>(e)];
    g->aircraft[static_cast<size_t>(e)] = 0;
    AirStruc* a = AircraftRecord(uid != 0 ? ItemFromUID(uid) : nullptr);
    // Elements whose aircraft has already gone back to the pool have UID 0 and keep their state.
    if (a == nullptr || !isMine(a)) continue;
    SagElement& el = g->elements[static_cast<size_t>(e)];
    // A lost aircraft leaves a wreck on the shape, which no longer counts as one of the squad's.
    el.anim = IsDying(*a) ? kElementDead : UByte{0};
  }
  Counter* c = CounterOf(group);
  for (AirStruc* a : mine) {
    GetViewsHooks().forgetItem(a);
    a->leader = nullptr;
    a->follower = nullptr;
    a->fly.leadflight = nullptr;
    a->fly.nextflight = nullptr;
    a->ai.unfriendly = nullptr;
    a->ai.attacker = nullptr;
    a->fly.expandedsag = nullptr;
    a->SetMoveCode(AUTO_SPAREAC);
    aircraft_anim::SetByte(*a, aircraft_anim::ANIM_HEAD,
                           aircraft_anim::Byte(*a, aircraft_anim::ANIM_HEAD) | 0x40);
    // Out of the world before World is zeroed, then in again: a spare stays in the world, at the
    // origin.
    TakeOutOfWorld(*a);
    a->World = Coords3D{};
    SetModelPosition(*a);
    PutIntoWorld(*a);
    if (Counter* ac = CounterOf(*a); ac != nullptr) --ac->numactive;
    --Counter::totalexpanded;
  }
  if (c != nullptr) --c->word9;
  group.fly.expandedsag = nullptr;
  LayoutSAGByFormation(group);
  world_events::Note("sag-collapsed", group.UID(), 0);
  DoAllSAGChecks(&group);
}

void ReturnToPool(AirStruc& a) {
  // A second call for the same aircraft stops here, so the counters are not lowered twice. A SAG
  // itself is refused as well.
  if (a.MoveCode() == AUTO_SPAREAC || a.fly.numinsag != 0) return;
  AirStruc* group = a.fly.expandedsag;
  if (group != nullptr && group->fly.expandedsag == &a) {
    // The SAG's first aircraft goes: the next one leads what is left.
    AirStruc* next = AircraftRecord(a.follower);
    // The rest of the first row comes before the next row. The choice is made while the aircraft's
    // links are still in place.
    if (next == nullptr) next = a.fly.nextflight;
    group->fly.expandedsag = next;
  }
  if (a.leader != nullptr || a.follower != nullptr || a.fly.leadflight != nullptr ||
      a.fly.nextflight != nullptr || a.ai.unfriendly != nullptr || a.ai.attacker != nullptr) {
    ai_groups::RemoveAcFromGroup(&a);
  }
  if (group != nullptr) {
    if (SagGroup* g = GroupOf(*group); g != nullptr) {
      // Clearing the entry stops a later collapse from treating this element as still having an
      // aircraft.
      for (UWord& uid : g->aircraft) {
        if (uid == a.UID()) uid = 0;
      }
    }
    if (group->fly.expandedsag == nullptr) {
      // Its last aircraft has gone: the SAG has nothing left to show.
      if (Counter* c = CounterOf(*group); c != nullptr) --c->word9;
      group->SetMoveCode(kSagDestroyed);
    }
  }
  GetViewsHooks().forgetItem(&a);
  if (Counter* c = CounterOf(a); c != nullptr) --c->numactive;
  --Counter::totalexpanded;
  a.SetMoveCode(AUTO_SPAREAC);
  a.fly.expandedsag = nullptr;
  aircraft_anim::SetByte(a, aircraft_anim::ANIM_HEAD,
                         aircraft_anim::Byte(a, aircraft_anim::ANIM_HEAD) | 0x40);
  TakeOutOfWorld(a);
  a.World = Coords3D{};
  SetModelPosition(a);
  PutIntoWorld(a);
  DoAllSAGChecks(&a);
  _Sound.StopItemSounds(&a);
}

AirStruc* ExpandPlayerSAG(AirStruc& group, SLong place) {
  if (group.fly.numinsag == 0) return nullptr;
  // Does nothing for a SAG that is already expanded; the code below then works on the aircraft
  // already out.
  ExpandSAG(group);
  AirStruc* first = group.fly.expandedsag;
  if (first == nullptr) return nullptr;
  if (first->MoveCode() == AUTO_COMBAT) {
    for (AirStruc* a : ExpandedAircraft(group)) ScatterAircraft(*a);
  }
  const SagGroup* g = GroupOf(group);
  if (g != nullptr && place >= 0 && place + 1 < kGroupElements) {
    // Element 0 holds no aircraft, so place 0 is element 1.
    if (AirStruc* at = AircraftRecord(ItemFromUID(g->aircraft[static_cast<size_t>(place + 1)]))) {
      return at;
    }
  }
  return first;
}

void InitialSAGExpansion(SLong firstShape) {
  std::vector<AirStruc*> table;
  for (UWord uid = kFirstUID; uid <= kLastUID && table.size() < kSagTable; ++uid) {
    AirStruc* a = AsSAG(ItemFromUID(uid));
    if (a != nullptr && a->fly.numinsag != 0) table.push_back(a);
  }
  // Each SAG that shares its shape with a later one gets a shape of its own, so that both can
  // be laid out; the fighters first.
  // None free (0): every SAG keeps its shape.
  SLong next = firstShape;
  for (SLong cls : {2, 1, 0}) {
    if (next <= 0) break;
    for (size_t n = 0; n < table.size() && next <= kLastFreeShape; ++n) {
      AirStruc& s = *table[n];
      if (AerobaticClassOf(s) != cls) continue;
      bool shared = false;
      // Only later SAGs are compared, so the last one sharing a shape keeps it. Three SAGs of one
      // class with shape 300 and a next number of 900 end up with 900, 901 and 300.
      for (size_t m = n + 1; m < table.size() && !shared; ++m) shared = table[m]->shape == s.shape;
      if (!shared) continue;
      // The layout data is copied while s.shape still names the old shape.
      ShapeDataOf(static_cast<ShapeNum>(next)) = ShapeDataOf(s.shape);
      s.shape = static_cast<ShapeNum>(next++);
    }
  }
  struct Candidate {
    AirStruc* group;
    double d;
  };
  std::vector<Candidate> candidates;
  for (AirStruc* s : table) {
    if (s->fly.expandedsag != nullptr || s->MoveCode() == kSagOffMap62) continue;
    double d = DistanceSqFromPlayer(*s);
    // Class 0 counts as twice as far and a fight as four times nearer. A class 0 SAG at 5 km
    // counts as 10 km and is left out, but in combat it counts as 2.5 km.
    if (AerobaticClassOf(*s) == 0) d *= 4;
    if (s->MoveCode() == AUTO_COMBAT || Attacked(*s)) d /= 16;
    if (d > kInitialReachSq) continue;
    candidates.push_back({s, d});
  }
  // The limit is tested before each SAG, so the last one may pass it: 190 aircraft and a SAG of 12
  // give 202.
  while (Counter::totalexpanded < kInitialMost) {
    // Repeated on each pass, because every expansion uses up spares of its type.
    std::erase_if(candidates, [](const Candidate& cand) {
      const Counter* c = CounterOf(*cand.group);
      return c == nullptr || c->numspares - c->numactive < kInitialFreeSpares;
    });
    if (candidates.empty()) break;
    auto nearest =
        std::min_element(candidates.begin(), candidates.end(),
                         [](const Candidate& x, const Candidate& y) { return x.d < y.d; });
    AirStruc& s = *nearest->group;
    ExpandSAG(s);
    if (s.fly.expandedsag != nullptr && s.fly.expandedsag->MoveCode() == AUTO_COMBAT) {
      for (AirStruc* a : ExpandedAircraft(s)) ScatterAircraft(*a);
    }
    if (Counter* c = CounterOf(s); c != nullptr) {
      // SAGs are taken nearest first, so the type's radius ends at the weighted distance of its
      // last one handled here.
      c->middle = static_cast<SLong>(std::sqrt(nearest->d));
    }
    // Removed even if ExpandSAG did nothing, which guarantees that the loop ends.
    candidates.erase(nearest);
  }
}

}  // namespace sag
