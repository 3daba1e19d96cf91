#include "campaign/snapshot.h"

#include <algorithm>
#include <cstdint>

#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/map_actions.h"
#include "campaign/node_data.h"
#include "campaign/package_refs.h"
#include "campaign/packages.h"
#include "campaign/routes.h"
#include "sim/host/instance_3d.h"
#include "sim/movement/movecode.h"
#include "world/global_vars.h"
#include "world/info_records.h"
#include "world/item_air_struc.h"
#include "world/unique_id.h"
#include "world/waypoint.h"

namespace {

// The ground groups the campaign tracks (convoys and their like).
constexpr UniqueID kGroundGroupFirst = 0x2A80;
constexpr UniqueID kGroundGroupLast = 0x2B7F;
// A walk along the links of a route takes at most this many steps: no route has more waypoints
// than the UID table has entries, so a route that a damaged file closed into a ring ends there.
constexpr SLong kMaxRouteSteps = UID_TABLE_SIZE;
// Fuel contents are kept in thousandths of a weight unit; the squad's fuel in units of this.
constexpr SLong kFuelUnit = 100000;
// The uid value of the waypoint that stands for the target (battlefield global 20).
constexpr SLong kTargetWaypointUID = -20;
// An item record at or past this damage is not damaged further by a snapshot.
constexpr UByte kDamageDestroyed = 100;

// Squad states the 3D results give (the status byte of the squad entry), named after the
// movecodes that give them.
enum SquadState : UByte {
  SQUAD_WAITING = 8,
  SQUAD_TAKING_OFF = 13,
  SQUAD_TO_TARGET = 15,
  SQUAD_BOMBING = 16,
  SQUAD_IN_COMBAT = 18,
  SQUAD_PAST_TARGET = 19,
  SQUAD_LANDING = 21,
  SQUAD_STATE_OF_48 = 22,
  SQUAD_FINISHED = 23,
};

std::unique_ptr<SnapshotTable> current;

bool IsAircraft(const item* it) {
  return it != nullptr && it->Status.size == AIRSTRUCSIZE &&
         it->sectorlink != item::NeverInSector();
}

// A record of the world (not a battlefield information record).
bool IsWorldItem(const item* it) {
  return it != nullptr && it->sectorlink != item::NeverInSector();
}

// The waypoints before wp along its prev links; none when there is no waypoint.
SLong RouteIndex(const item* wp, SLong none) {
  if (wp == nullptr || wp->Status.size != WAYPOINTSIZE) return none;
  SLong n = 0;
  for (const WayPoint* w = static_cast<const WayPoint*>(wp)->prevwp;
       w != nullptr && n < kMaxRouteSteps; w = w->prevwp) {
    ++n;
  }
  return n;
}

// The item an aircraft attacks, as the campaign names it: a member of an expanded group stands
// for its group record.
UWord TargetOf(const AirStruc& group) {
  const item* target = group.ai.unfriendly;
  if (target == nullptr && group.fly.expandedsag != nullptr) {
    target = group.fly.expandedsag->ai.unfriendly;
  }
  if (target == nullptr) return 0;
  if (IsAircraft(target)) {
    const auto* ac = static_cast<const AirStruc*>(target);
    if (ac->fly.expandedsag != nullptr && ac->fly.numinsag == 0) target = ac->fly.expandedsag;
  }
  return target->UID();
}

SnapshotEntry EntryOf(const AirStruc& group) {
  SnapshotEntry e;
  e.x = group.World.X;
  e.y = group.World.Y;
  e.z = group.World.Z;
  e.waypointIndex = static_cast<UWord>(RouteIndex(group.waypoint, SNAPSHOT_NO_WAYPOINT));
  long long fuel = 0;
  for (SLong tank : group.fly.fuel_content) fuel += tank;
  // The entry's word holds at most 0xFFFF units; more is kept as the most it holds.
  e.fuel = static_cast<UWord>(std::clamp(fuel / kFuelUnit, 0LL, 0xFFFFLL));
  e.target = TargetOf(group);
  const AirStruc* expanded = group.fly.expandedsag;
  e.movecode = expanded != nullptr ? expanded->MoveCode() : group.MoveCode();
  return e;
}

// A tracked ground group's record tells the campaign where it stands and what it suffered.
void UpdateGroundRecord(const item& it) {
  const UWord owner = it.SGT != 0 ? it.SGT : it.UID();
  ItemInfoRecord* record = Node_Data.ItemInfo(owner);
  if (record == nullptr) return;
  const bool hasLeader =
      it.Status.size >= FORMATIONSIZE && static_cast<const FormationItem&>(it).leader != nullptr;
  if (!hasLeader) {
    record->x = it.World.X;
    record->z = it.World.Z;
    const item* wp =
        it.Status.size >= MOBILESIZE ? static_cast<const MobileItem&>(it).waypoint : nullptr;
    record->passed = RouteIndex(wp, SNAPSHOT_GROUND_NO_WAYPOINT);
  }
  if (it.Status.deadtime != 0 && record->damage < kDamageDestroyed) {
    const int d = record->damage;
    record->damage = static_cast<UByte>((d - d / 8 + 13) | 1);
  }
  record->damage2 = record->damage;
}

// The waypoint record of the campaign's records under uid, or null.
InfoWaypoint* SnapshotWaypointRecord(ULong uid) {
  if (uid == 0 || uid >= UID_TABLE_SIZE) return nullptr;
  item* it = ItemFromUID(static_cast<UniqueID>(uid));
  if (it == nullptr || it->Status.size != WAYPOINTSIZE || IsWorldItem(it)) return nullptr;
  return static_cast<InfoWaypoint*>(it);
}

// The air-group record the campaign loader made for a squad leader, or null.
InfoAirGrp* SnapshotAirGroupRecord(UWord uid) {
  item* it = ItemFromUID(uid);
  if (it == nullptr || it->Status.size != AIRSTRUCSIZE || IsWorldItem(it)) return nullptr;
  return static_cast<InfoAirGrp*>(it);
}

// The squad's aircraft in the air, split over three records: half, half of the rest, the rest.
void SplitLoss(PackageSquad& squad) {
  const ULong n = static_cast<ULong>(squad.InAirCount());
  const ULong first = n / 2;
  const ULong second = (n - first) / 2;
  const ULong third = n - first - second;
  squad.aircraft = (squad.aircraft & ~0xFFFF0u) | first << 8 | second << 12 | third << 16;
}

}  // namespace

void SnapshotForCampaign(Inst3d* instance) {
  if (instance == nullptr) return;
  SnapshotOfWorld(instance->clock.load());
}

void SnapshotOfWorld(SLong instanceClock) {
  SetGlobalVar(GLOBAL_CAMPAIGN_TIME, instanceClock / 100);

  current = std::make_unique<SnapshotTable>();
  for (int i = 0; i < SNAPSHOT_ENTRIES; ++i) {
    const item* it = ItemFromUID(static_cast<UniqueID>(RENUMBER_FIRST + i));
    if (!IsAircraft(it)) continue;
    (*current)[static_cast<std::size_t>(i)] = EntryOf(static_cast<const AirStruc&>(*it));
  }

  for (SLong uid = kGroundGroupFirst; uid <= kGroundGroupLast; ++uid) {
    const item* it = ItemFromUID(static_cast<UniqueID>(uid));
    if (IsWorldItem(it)) UpdateGroundRecord(*it);
  }
  campaign_calls::Record(CampaignCall::STORE_WORLD_DAMAGE);
}

void KeepSnapshot(const SnapshotTable& table) {
  current = std::make_unique<SnapshotTable>(table);
}

const SnapshotTable* CurrentSnapshot() {
  return current.get();
}

void FreeSnapshot() {
  current.reset();
}

void ApplySnapshot(PackageList& list) {
  if (current == nullptr) return;
  Campaign::CurrentTime = GlobalVarValue(GLOBAL_CAMPAIGN_TIME);

  for (int i = 0; i < PACKAGE_COUNT; ++i) {
    Package& p = list.pack[static_cast<std::size_t>(i)];
    for (int j = 0; j < p.squads.Count(); ++j) {
      const UWord leader = p.squads.Entry(j).leader;
      if (leader < RENUMBER_FIRST || leader > RENUMBER_LAST) continue;
      InfoAirGrp* group = SnapshotAirGroupRecord(leader);
      if (group == nullptr) continue;
      const SnapshotEntry& entry = (*current)[static_cast<std::size_t>(leader - RENUMBER_FIRST)];
      if (ApplySnapshotEntry(entry, *group, p, j, p.route) < 0) {
        campaign_calls::Record(CampaignCall::SQUAD_RETURNS, leader, 0x4000 + 32 * i + j);
        ReplaceTarget(leader, static_cast<ULong>(0x4000 + 32 * i + j));
      }
    }
  }
  for (int i = 0; i < PACKAGE_COUNT; ++i) {
    if (!list.pack[static_cast<std::size_t>(i)].squads.Empty()) {
      DistributePackageDamage(list.pack[static_cast<std::size_t>(i)]);
      campaign_calls::Record(CampaignCall::UPDATE_PACKAGE, i);
      list.pack[static_cast<std::size_t>(i)].UpdateStatus();
    }
  }
  FreeSnapshot();
  campaign_calls::Record(CampaignCall::APPLY_WORLD_DAMAGE);
}

SLong ApplySnapshotEntry(const SnapshotEntry& entry, InfoAirGrp& group, Package& package, int squad,
                         ULong routeStart) {
  if (entry.waypointIndex == SNAPSHOT_NOT_THERE) return 0;
  if (squad < 0 || squad >= package.squads.Count()) return 0;
  PackageSquad& s = package.squads.Entry(squad);

  group.World = Coords3D{entry.x, entry.y, entry.z};
  group.lastX = entry.x;
  group.lastY = entry.y;
  group.lastZ = entry.z;
  group.position.MakeXyzPosition(entry.y);
  group.position.SetWorldPosition(entry.x, entry.y, entry.z);

  // Along the route as far as the group came; a ring in a damaged route ends at the step bound.
  bool targetPassed = false;
  ULong reached = routeStart;
  const InfoWaypoint* wp = SnapshotWaypointRecord(routeStart);
  for (SLong step = 0; wp != nullptr && step < entry.waypointIndex && step < kMaxRouteSteps;
       ++step) {
    if (wp->uid.Value() == kTargetWaypointUID) targetPassed = true;
    const InfoWaypoint* next = SnapshotWaypointRecord(static_cast<ULong>(wp->next));
    if (next == nullptr) break;
    wp = next;
    reached = wp->UID();
  }

  group.movecode.SetValue(entry.movecode);
  bool resultGiven = false;
  SLong result = 0;
  switch (entry.movecode) {
    case AUTO_FOLLOWWP:
    case 47:
      s.status = targetPassed ? SQUAD_PAST_TARGET : SQUAD_TO_TARGET;
      break;
    case AUTO_WAIT4TIME:
      s.status = SQUAD_WAITING;
      return 0;
    case AUTO_TAKEOFF:
      s.status = SQUAD_TAKING_OFF;
      return 0;
    case AUTO_DEATHGLIDE:
    case 52:
      result = -s.InAirCount();
      resultGiven = true;
      SplitLoss(s);
      campaign_calls::Record(CampaignCall::SQUAD_LOSS_SPLIT, Campaign_Packages.IndexOf(package),
                             squad);
      break;
    case AUTO_BOMB:
    case 51:
      s.status = SQUAD_BOMBING;
      break;
    case AUTO_PRECOMBAT:
    case 49:
    case 50:
    case AUTO_COMBAT:
      s.status = SQUAD_IN_COMBAT;
      break;
    case AUTO_LANDING:
      s.status = SQUAD_LANDING;
      break;
    case 48:
      s.status = SQUAD_STATE_OF_48;
      break;
    case 62:
      s.status = SQUAD_FINISHED;
      break;
    default:
      break;
  }

  group.route = static_cast<SLong>(reached);
  group.target.SetValue(entry.target);
  // A full word of fuel units is more than the squad's range word holds: it keeps the most.
  s.range = static_cast<SLong>(
      std::min<long long>(static_cast<long long>(entry.fuel) * kFuelUnit, INT32_MAX));
  return resultGiven ? result : s.InAirCount();
}

namespace snapshot {
void ResetForTests() {
  FreeSnapshot();
}
}  // namespace snapshot
