// The 3D battlefield loader: its load cycle, static items, ground groups and the placing steps
// shared with the air groups (persons3_air_groups.cpp, persons3_end_load.cpp).

#include "sim/load/persons3.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/error_reporter.h"
#include "core/file_man.h"

#include "sim/host/instance_3d.h"
#include "sim/load/persons3_placing.h"
#include "world/ai_hooks.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/expr_tree.h"
#include "world/global_vars.h"
#include "world/ground_item.h"
#include "world/info_records.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"
#include "world/world_sectors.h"

namespace {

using persons3_internal::kPitchUnset;
using persons3_internal::LookUp;

// Vehicles of one ground group, at most (the count comes from the file).
constexpr SLong kMaxVehicles = 256;
constexpr SLong kDefaultGroundSpeed = 51477;
constexpr ShapeNum kAnimatedItemShape = 690;
// Items of this band, like those of the animated shape, are not made in a running multiplayer game
// whose type is below kMultiplayerGameTypeOfItems.
constexpr UniqueID kLeftOutBand = 0x3200;
constexpr SLong kMultiplayerGameTypeOfItems = 2;

// The pending marker is ruled out before the item's size is read, and the size is what makes the
// callers' casts to WayPoint valid.
bool IsWorldWaypoint(const item* it) {
  return it != nullptr && it != Persons2::PendingRef() && it->Status.size == WAYPOINTSIZE &&
         it->sectorlink != item::NeverInSector();
}

SLong ValueOr(const ExprHolder& h, SLong fallback) {
  const SLong v = h.Value();
  return v == EXPR_UNSET ? fallback : v;
}

}  // namespace

// An expression is evaluated for the given member, so the vehicles of one group can get different
// values; without an expression every member gets the stored value.
SLong Persons3::ValueFor(const ExprHolder& h, SLong member, SLong fallback) {
  const SLong v = h.HasExpr() ? h.GetExpr()->EvalValue(member) : h.StoredValue();
  return v == EXPR_UNSET ? fallback : v;
}

// A walk along a route is cut off after this many steps, so a route that loops back on itself
// still ends. A longer walk than the UID table has entries would be repeating waypoints.
static_assert(Persons3::kMaxRouteSteps == UID_TABLE_SIZE);

// Shared by all loaders and indexed by vehicle type. The constructor rebuilds it only when the
// number of types differs, so the counters carry over from one loader to the next.
std::vector<Persons3::SagExpansionCounter> Persons3::sagexpcounts;
SLong Persons3::SagExpansionCounter::totalexpanded = 0;

const std::array<UWord, 37> Persons3::kCommonShapes = {
    257, 265, 274, 275, 276, 277, 283, 284, 292, 293, 294, 295, 296, 297, 299, 300, 301, 303, 305,
    307, 308, 310, 313, 315, 316, 323, 343, 352, 353, 364, 365, 366, 367, 5,   15,  181, 258};

void Persons3::ResetForTests() {
  sagexpcounts.clear();
  SagExpansionCounter::totalexpanded = 0;
}

Persons3::Persons3(World* w, Inst3d* instance) : Persons2(w, 0), instance_(instance) {
  inst = instance;
  const SLong types = Vehicle_Manager.Count();
  groupedpertype.assign(static_cast<size_t>(types), 0);
  singlepertype.assign(static_cast<size_t>(types), 0);
  if (sagexpcounts.size() != static_cast<size_t>(types)) {
    sagexpcounts.assign(static_cast<size_t>(types), SagExpansionCounter{});
    for (SLong t = 0; t < types; ++t) {
      const VehicleInit* type = Vehicle_Manager.TypeAt(t);
      // Null for an empty slot and for a type that is not a plane; the cast is made only after
      // IsPlane has agreed.
      const auto* plane =
          type != nullptr && type->IsPlane() ? static_cast<const SimplePlaneInit*>(type) : nullptr;
      if (plane != nullptr && plane->IsRoleType1() && plane->SideStatbin() != 8) {
        sagexpcounts[static_cast<size_t>(t)].upper = 500000;
      }
    }
  }
  SetGlobalVar(GLOBAL_ROUTE_START, 0);
}

Persons3::~Persons3() = default;

// In any mode but 0 the loader makes nothing and only notes whether the file holds a matching
// item, so the file's assignments must not reach the globals then.
void Persons3::SetGlobal(const SetValEntry& entry) {
  if (mode == 0) Persons2::SetGlobal(entry);
}

void Persons3::SetInstanceClock(SLong centiseconds) {
  // The start time comes from the battlefield globals: only a time of day is taken.
  constexpr SLong kDay = 8640000;
  // The limit is 24 x 3600 x 100 centiseconds, so 8639999 is the last time taken; a negative or
  // later value leaves the clock as it was.
  if (instance_ != nullptr && centiseconds >= 0 && centiseconds < kDay) {
    instance_->clock.store(centiseconds);
  }
}

// Picks the next battlefield file. The session may supply both the position and the file;
// otherwise the load's own sequence chooses them and the session is told of the choice. The
// special globals are unmarked for the duration and marked again on the way out, whichever source
// was used.
FileNum Persons3::NextBattlefield(ULong& position) {
  const NetHooks& net = GetNetHooks();
  UWord file = 0;
  UnmarkSpecialGlobals();
  // Refreshed on each call, because the player's aircraft may have been made by a file loaded
  // since the last one.
  sequence_.playerAircraft = playerac;
  if (!net.takeBattlefield(position, file)) {
    file = sequence_.Next(position);
    net.recordBattlefield(position, file);
  }
  MarkSpecialGlobals();
  return file;
}

// Clears what an earlier load left behind: load tables, flags, special globals, list heads, AI
// state and the records of made items and waypoints. It must run before the first file, since the
// makers append to these records and lists.
void Persons3::BeginLoad() {
  const PlayerFlightValues player = GetCampaignHooks().playerFlight();
  Pack_PlayerSquad = player.squad;
  // A place below 0 names no aircraft: none is marked as the player's while the load makes them.
  Pack_PlayerPos = player.pos >= 0 ? player.pos : -2;
  GetCampaignHooks().clearLoadTables();
  loadflags.fill(1);
  ClearSpecialGlobals();
  std::fill(std::begin(workarea), std::end(workarea), 0);
  // Only the list heads are dropped; no item is deleted here.
  MobileItem::ACList = nullptr;
  MobileItem::SAGList = nullptr;
  MobileItem::MobileList = nullptr;
  GetAiHooks().resetAI();
  playerac = nullptr;
  filesread = 0;
  awaitedhomes_.clear();
  made_.clear();
  madewaypoints_.clear();
  sequence_ = BattlefieldSequence{};
}

// Every mode restarts the formation slot, but the counters, the squadron memory and the shape
// table belong to a making load only.
void Persons3::BeginFile() {
  formationslot = 0;
  if (mode != 0) return;
  ++filesread;
  lastsquadron = nullptr;
  lastsquadnum = -1;
  // The makers set this global only while it holds the unset mark, so after the file it names the
  // file's first item, not the latest.
  SetGlobalVar(G_FIRST_ITEM, kFirstItemUnset);
  filetable.fill(0);
}

// Finishes a file in making mode: the role ranges are resolved first, then the common shapes join
// those the file's items marked, and the whole table is loaded in one call and emptied for the
// next file.
SLong Persons3::EndFile() {
  if (mode != 0) return 0;
  ResolveRoleRanges();
  for (UWord shape : kCommonShapes) MarkShape(shape);
  GetEngine3dHooks().loadMarkedShapes(filetable.data());
  filetable.fill(0);
  return 0;
}

// One bit per shape number: shape 257 is bit 1 of byte 32. Numbers outside the table, negative
// ones included, are ignored.
void Persons3::MarkShape(SLong shape) {
  if (shape < 0 || shape >= kFileTableBytes * 8) return;
  filetable[static_cast<size_t>(shape >> 3)] |= static_cast<UByte>(1u << (shape & 7));
}

// Makes the waypoint through the route code, then in making mode records it with its battlefield
// and brings it onto the map. A UID of 0 or UID_NULL means that no waypoint came of it.
UniqueID Persons3::make_waypoint(InfoWaypoint& info) {
  const UniqueID uid = MakeRouteWaypoint(info);
  if (mode == 0 && uid != 0 && uid != UID_NULL) {
    madewaypoints_.push_back(MadeWaypoint{uid, bfindex});
    if (item* wp = ItemFromUID(uid); IsWorldWaypoint(wp)) KeepWaypointOnMap(*wp, bfindex);
  }
  return uid;
}

// Moves an item from outside the map to its edge and reports it. A pending position is left alone,
// because it holds only an offset until its base is known.
void Persons3::KeepOnMap(item& it) {
  if (IsPositionPending(it) || persons3_internal::InsideWorld(it.World)) return;
  // The sector is worked out from the position, so the item must leave its old sector before World
  // changes; afterwards the old sector could no longer be found from it.
  if (world != nullptr) world->RemoveFromSector(&it, SectorOfItem(&it));
  it.World = persons3_internal::OnMap(it.World);
  AddToWorld(it);
  WarnLoad(bfindex, "position outside the map brought to its edge:", it.UID());
}

void Persons3::KeepWaypointOnMap(item& it, SLong battlefield) {
  auto& wp = static_cast<WayPoint&>(it);
  if (IsPositionPending(wp)) return;
  using persons3_internal::kWorldExtent;
  Coords3D bounded;
  if (wp.target == nullptr) {
    bounded = persons3_internal::OnMap(wp.World);
  } else {
    // An offset from its target: within the map's size either way.
    bounded = {std::clamp<SLong>(wp.World.X, -kWorldExtent, kWorldExtent),
               std::clamp<SLong>(wp.World.Y, -kWorldExtent, kWorldExtent),
               std::clamp<SLong>(wp.World.Z, -kWorldExtent, kWorldExtent)};
  }
  // Nothing is written or reported for a waypoint that was within bounds already.
  if (bounded.X == wp.World.X && bounded.Y == wp.World.Y && bounded.Z == wp.World.Z) return;
  wp.World = bounded;
  WarnLoad(battlefield, "waypoint outside the map brought to its edge:", wp.UID());
}

// The makers call this only after the last point where they may still delete the item, so made_
// gets no pointer to a discarded one.
void Persons3::NoteMade(item& it) {
  made_.push_back(MadeItem{&it, bfindex});
}

SLong Persons3::AircraftCount() const {
  SLong n = 0;
  for (SLong c : singlepertype) n += c;
  for (SLong c : groupedpertype) n += c;
  return n;
}

// Names a battlefield for messages, by the best means available: the file's name without its
// directory, else its number in hex, else its index in the load. File number 512 without a known
// file gives "battlefield 0200".
std::string Persons3::BattlefieldName(SLong index) {
  char text[64];
  const SLong file =
      index >= 0 && index < UID_LIST_SIZE ? BattlefieldInSlot(static_cast<int>(index)) : 0;
  if (file > 0 && file <= 0xFFFF) {
    const auto number = static_cast<FileNum>(file);
    if (File_Man.existnumberedfile(number)) {
      std::string path;
      File_Man.namenumberedfile(number, path);
      const size_t slash = path.find_last_of("\\/");
      std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
      if (!name.empty()) return name;
    }
    std::snprintf(text, sizeof text, "battlefield %04lx", static_cast<unsigned long>(file));
    return text;
  }
  std::snprintf(text, sizeof text, "battlefield %ld of the load", static_cast<long>(index));
  return text;
}

// The value is printed in hex without a prefix: UID 512 appears as 200.
void Persons3::WarnLoad(SLong battlefield, const char* what, SLong value) {
  _Error.AppendErrorText("%s: %s %lx\n", BattlefieldName(battlefield).c_str(), what,
                         static_cast<unsigned long>(static_cast<ULong>(value)));
}

void Persons3::WriteBackAndFinish() {
  // The snapshot is taken while the routes still exist; FreeRoutes comes after it.
  GetCampaignHooks().takeSnapshot(instance_);
  if (world != nullptr) FreeRoutes(*world);
}

namespace {

// What ChooseUID passes through the session's untyped context pointer to P3OrdinaryUID. It lives
// on ChooseUID's stack, so it is valid only during that call.
struct P3UidChoice {
  SLong uidValue;
  SLong band;
  UniqueID defaultBand;
};

// Chooses an ID by the local rules. A UID in range is used if free; if taken, a new one comes from
// its own band, or 0 when it has no band. Without a usable UID the given band decides, and a band
// out of range falls back to the default.
UniqueID P3OrdinaryUID(void* context) {
  const auto& c = *static_cast<const P3UidChoice*>(context);
  if (c.uidValue > 0 && c.uidValue < UID_TABLE_SIZE) {
    const auto uid = static_cast<UniqueID>(c.uidValue);
    if (ItemFromUID(uid) == nullptr) return uid;
    const UniqueID own = GetBandFromUID(uid);
    return own == UID_NULL ? 0 : NewUID(own);
  }
  const UniqueID b =
      c.band > 0 && c.band < UID_TABLE_SIZE ? static_cast<UniqueID>(c.band) : c.defaultBand;
  return NewUID(b);
}

}  // namespace

// Returns 0 when no ID could be had, and the callers then make no item. The taken flag is set only
// if the file asked for a UID in range and got a different, nonzero one.
UniqueID Persons3::ChooseUID(SLong uidValue, SLong band, UniqueID defaultBand, bool* taken) {
  P3UidChoice choice{uidValue, band, defaultBand};
  SLong recordBand = band > 0 && band < UID_TABLE_SIZE ? band : SLong{defaultBand};
  // Every item's ID goes through the session: a guest takes the host's, in the host's order.
  const UniqueID uid = GetNetHooks().battlefieldUID(recordBand, P3OrdinaryUID, &choice);
  // The file's UID was taken by another item: this one was numbered in that UID's band.
  if (taken != nullptr)
    *taken = uid != 0 && uidValue > 0 && uidValue < UID_TABLE_SIZE && uid != uidValue;
  return uid;
}

// A negative UID value names a global: -12 stores the item's UID in global 12, then settles the
// fix-ups waiting under that value. Positive values, the unset value and numbers beyond the
// globals do nothing.
void Persons3::NameByGlobal(SLong uidValue, item& it) {
  if (uidValue >= 0 || uidValue == EXPR_UNSET || uidValue <= -GLOBAL_VAR_COUNT) return;
  SetGlobalVar(static_cast<ULong>(-uidValue), it.UID());
  ResolveFixUps(&it, uidValue);
}

// ---- Static items ----

void Persons3::make_item(InfoItem& info, int loadFlag) {
  if (loadFlag == 0) return;
  const SLong uidValue = info.uid.Value();
  // Outside making mode a UID that is not negative only reports the item as found.
  if (mode != 0) {
    if (uidValue >= 0) found = 1;
    return;
  }
  const SLong band = ValueOr(info.band, ItemBAND);
  const SLong shape = info.shape.Value();
  const NetHooks& net = GetNetHooks();
  if (net.isRunning() && net.gameType() < kMultiplayerGameTypeOfItems &&
      (band == kLeftOutBand || shape == kAnimatedItemShape)) {
    return;
  }
  // A UID the file gives that is already taken numbers the item in that UID's band instead, as
  // ground groups do; two items never share one table entry.
  const UniqueID uid = ChooseUID(uidValue, band, ItemBAND, nullptr);
  if (uid == 0) return;
  if (shape == EXPR_UNSET) {
    ReportLoad(__LINE__, "Shape not set in item");
    return;
  }
  // Until EnterItem the item belongs to this method, which must delete it if it is given up.
  auto* it = new item;
  it->SGT = info.SGT;
  it->uniqueID.count = uid;
  it->shape = static_cast<ShapeNum>(shape);
  MarkShape(shape);
  if (shape == kAnimatedItemShape) GetEngine3dHooks().allocAnimData(it);
  PlaceItem(*it, info.position, true);
  // A pending position cannot be judged yet, so it passes here.
  if (!IsPositionPending(*it) && !persons3_internal::InsideWorld(it->World)) {
    // A damaged position: the item is left out, before anything can refer to it.
    if (world != nullptr) world->RemoveFromSector(it, SectorOfItem(it));
    WarnLoad(bfindex, "item outside the map left out:", uid);
    delete it;
    return;
  }
  EnterItem(*it);
  NoteMade(*it);
  NameByGlobal(uidValue, *it);
  if (GlobalVarValue(G_FIRST_ITEM) == kFirstItemUnset) SetGlobalVar(G_FIRST_ITEM, uid);
}

// ---- Ground groups ----

SLong Persons3::TakeFromPool(SLong divisor) {
  const auto pool = static_cast<ULong>(GlobalVarValue(G_VEHICLE_POOL));
  const ULong n = pool / static_cast<ULong>(divisor);
  if (n >= 4) return static_cast<SLong>(std::min<ULong>(n, kMaxVehicles));
  const ULong taken = std::min<ULong>(8, pool);
  ULong left = pool - taken;
  ULong count = taken;
  if (left != 0 && left < taken) {
    count = (taken + left) / 2;
    left = taken + left - count;
  }
  SetGlobalVar(G_VEHICLE_POOL, static_cast<SLong>(left));
  return static_cast<SLong>(count);
}

// Makes the vehicles of a ground group in order, each linked behind the one before. For each
// vehicle the ID comes first, then route and place, then heading, and only then is it entered and
// put on the list. Later vehicles rely on the leader's position and heading, so the order matters.
void Persons3::make_grndgrp(InfoGrndGrp& info) {
  const SLong uidValue = info.uid.Value();
  if (mode != 0) {
    if (uidValue >= 0) found = 1;
    return;
  }
  SLong count = ValueOr(info.count, 1);
  // A negative count is a divisor of the vehicle pool: -3 with a pool of 30 asks for 10 vehicles.
  if (count < 0) count = count == EXPR_UNSET ? 1 : TakeFromPool(-count);
  count = std::min(count, kMaxVehicles);
  route.airgroupcounter = -1;
  if (count == 0) return;

  FormationItem* groupLeader = nullptr;
  const SLong leaderValue = info.leader.Value();
  if (leaderValue != EXPR_UNSET) {
    item* l = LookUp(leaderValue);
    // The leader must already exist and be large enough for the cast to FormationItem. If not, the
    // group is still made and its first vehicle leads it.
    if (l == nullptr || l->Status.size < FORMATIONSIZE) {
      ReportLoad(__LINE__, "Specified Lead truck not yet defined.");
    } else {
      groupLeader = static_cast<FormationItem*>(l);
    }
  }
  // Vehicles of a type not loaded stand where they are put, with no shape of their own: the
  // battle goes on, and the battlefield and type are told.
  const SLong typeIndex = ValueOr(info.type, Vehicle_Manager.FindVehicleType("Truck"));
  VehicleInit* const groupType = Vehicle_Manager.TypeAt(typeIndex);
  if (groupType == nullptr) {
    _Error.AppendErrorText("%s: ground group of vehicle type %ld, which is not loaded\n",
                           BattlefieldName().c_str(), static_cast<long>(typeIndex));
  }
  // With a named leader the first new vehicle is linked behind it like any other follower;
  // otherwise prev is null and that vehicle starts the group.
  FormationItem* prev = groupLeader;
  const SLong damagedTarget = GlobalVarValue(G_DAMAGED_TARGET);
  bool damagedConvoy = false;
  SLong member = 0;
  for (SLong v = 0; v < count; ++v) {
    auto* veh = new GroundItem;  // vehicles and men alike: men are driven as ground items
    veh->SGT = info.SGT;
    if (prev != nullptr) {
      veh->leader = groupLeader;
      prev->follower = veh;
      veh->formation = static_cast<UByte>(prev->formation + 16);
    }
    veh->SetNationality(ValueFor(info.nationality, member, 1));
    veh->formpos = static_cast<UWord>(ValueOr(info.formation, 1));
    const SLong memberUid = ValueFor(info.uid, member, EXPR_UNSET);
    bool taken = false;
    const UniqueID uid =
        ChooseUID(memberUid, ValueOr(info.band, GroundGroupBAND), GroundGroupBAND, &taken);
    // The previous vehicle already points to this one, so the link is cut before the delete. The
    // vehicles made so far stay.
    if (uid == 0) {
      if (prev != nullptr) prev->follower = nullptr;
      delete veh;
      break;
    }
    veh->uniqueID.count = uid;
    // The vehicle could not have the UID the file gave, so its SGT keeps that number unless the
    // file set one.
    if (taken && info.SGT == 0) veh->SGT = static_cast<UWord>(memberUid);
    if (!taken && memberUid == damagedTarget && memberUid > 0) {
      damagedConvoy = true;
      // The percentage is a global that any battlefield may set: one below 0 is no damage.
      const int64_t p = std::max<SLong>(GlobalVarValue(G_DAMAGE_PERCENT), 0);
      // Shortens the loop while it runs: with 10 vehicles and 50 percent damage, 51 x 10 / 100 + 1
      // leaves 6. From 100 percent on, one vehicle remains.
      count = p < 100
                  ? static_cast<SLong>(std::min<int64_t>(kMaxVehicles, (101 - p) * count / 100 + 1))
                  : 1;
    }
    veh->classtype = groupType;
    const SLong shape = info.shape.Value();
    if (shape != EXPR_UNSET) {
      veh->shape = static_cast<ShapeNum>(shape);
    } else if (veh->classtype != nullptr) {
      veh->shape = static_cast<ShapeNum>(veh->classtype->Visible());
    }
    MarkShape(veh->shape);
    veh->SetMoveCode(ValueOr(info.movecode, GlobalVarValue(GLOBAL_DEFAULT_MOVECODE)));
    veh->vel_ = ValueOr(info.speed, kDefaultGroundSpeed);
    // The route may come later in the load, in which case the waypoint holds the pending marker
    // until it is found.
    if (info.route != 0 && info.route != UID_NULL) FindOrDefer(*veh, veh->waypoint, info.route);
    // Marks the heading as not settled. Followers put off their placing and facing while their
    // leader has this pitch, so it must be set before any of them looks.
    veh->pitch = kPitchUnset;
    veh->roll = ANGLES_0Deg;
    if (damagedConvoy) {
      // The convoy has already passed some of its waypoints.
      // Past the end of the route every further step would only repeat the end's settings.
      const SLong passed = GlobalVarValue(G_PASSED_WAYPOINTS);
      for (SLong s = 0; s < passed && s < kMaxRouteSteps; ++s) {
        if (!IsWorldWaypoint(veh->waypoint)) break;
        auto* wp = static_cast<WayPoint*>(veh->waypoint);
        // Steps on to the next waypoint while there is one. At the route's end the vehicle gets
        // movecode 1 and faces the way the last leg runs, or 90 degrees if there was no earlier
        // waypoint.
        if (wp->nextwp != nullptr) {
          veh->waypoint = wp->nextwp;
          continue;
        }
        veh->SetMoveCode(1);
        veh->pitch = ANGLES_0Deg;
        veh->hdg = ANGLES_90Deg;
        if (wp->prevwp != nullptr) {
          persons3_internal::AimOnMap(wp->prevwp->World, wp->World);
          veh->hdg = Intercept().hdg;
        }
        break;
      }
    }
    // A formation byte of 0 means the vehicle has no place behind another and takes the position
    // from the file or the campaign.
    if (veh->formation != 0) {
      PlaceInFormation(*veh);
    } else if (damagedConvoy) {
      // Where the campaign left it, at the height its position gives (on the ground without
      // one).
      Coords3D given{};
      const bool placed = info.position.EvalPosition(given) == EXPR_DONE;
      veh->World.X = GlobalVarValue(G_CONVOY_X);
      veh->World.Z = GlobalVarValue(G_CONVOY_Z);
      veh->World.Y = placed ? given.Y : 0;
      // A negative height is measured upwards from the ground: -50 puts the vehicle 50 above it. X
      // and Z must be set first, because the ground level is read at that point.
      if (veh->World.Y < 0) {
        veh->World.Y = expr_tree::Sub(GetLandscapeHooks().groundLevelAt(veh->World), given.Y);
      }
      AddToWorld(*veh);
      KeepOnMap(*veh);
    } else {
      PlaceItem(*veh, info.position, true);
      KeepOnMap(*veh);
    }
    Angles hdg = ANGLES_0Deg;
    Angles pitch = ANGLES_0Deg;
    // Angles given by the file win over everything set before. Otherwise the route decides, unless
    // the pitch was already settled, as at the end of a damaged convoy's route.
    if (info.heading.EvalAngles(hdg, pitch) == EXPR_DONE) {
      veh->hdg = hdg;
      veh->pitch = pitch;
    } else if (veh->pitch == kPitchUnset) {
      FaceRoute(*veh);
    }
    EnterItem(*veh);
    NoteMade(*veh);
    NameByGlobal(memberUid, *veh);
    veh->PushOnList();
    if (groupLeader == nullptr) groupLeader = veh;
    prev = veh;
    // Member numbers run from 0 to 16 and then start again at 1, so only the first vehicle is ever
    // member 0.
    member = (member & 15) + 1;
  }
  // If the file named a leader, it is that leader's UID that is stored, not the first new
  // vehicle's.
  if (groupLeader != nullptr && GlobalVarValue(G_FIRST_ITEM) == kFirstItemUnset) {
    SetGlobalVar(G_FIRST_ITEM, groupLeader->UID());
  }
}

// ---- Placing and facing ----

void Persons3::FaceRoute(item& it) {
  auto& v = static_cast<FormationItem&>(it);
  if (v.formation != 0 && v.leader != nullptr) {
    if (v.leader->pitch == kPitchUnset) {
      AddFixUp(v, v.leader->UID(), FIXUP_FACE_ROUTE);
      return;
    }
    v.hdg = v.leader->hdg;
    v.pitch = v.leader->pitch;
  } else if (v.waypoint == PendingRef()) {
    AddFixUp(v, v.UID(), FIXUP_FACE_ROUTE);
    return;
  } else if (IsWorldWaypoint(v.waypoint)) {
    const auto* wp = static_cast<const WayPoint*>(v.waypoint);
    if (wp->target == PendingRef() || IsPositionPending(*wp)) {
      AddFixUp(v, wp->UID(), FIXUP_FACE_ROUTE);
      return;
    }
    Coords3D to = wp->World;
    // With a target, the waypoint's position is an offset: X 100 from a target at 5000 aims at
    // 5100.
    if (wp->target != nullptr) {
      to.X = expr_tree::Add(to.X, wp->target->World.X);
      to.Z = expr_tree::Add(to.Z, wp->target->World.Z);
    }
    persons3_internal::AimOnMap(v.World, to);
    v.hdg = Intercept().hdg;
    v.pitch = Intercept().pitch;
  } else {
    v.pitch = ANGLES_0Deg;
  }
  if (v.roll == kPitchUnset) v.roll = ANGLES_0Deg;
}

// Places a follower relative to its leader and does nothing without one. The leader's heading has
// to be settled first, because the place is turned by it; until then a fix-up waits on the leader.
void Persons3::PlaceInFormation(item& it) {
  auto& v = static_cast<FormationItem&>(it);
  FormationItem* leader = v.leader;
  if (leader == nullptr) return;
  if (leader->pitch == kPitchUnset) {
    AddFixUp(v, leader->UID(), FIXUP_PLACE_IN_FORMATION);
    return;
  }
  const Angles before = v.hdg;
  // A leader whose own position still waits holds only its offset; the member then holds only
  // its place in the layout, and the leader's position is added when it is known.
  const bool leaderPending = IsPositionPending(*leader);
  Coords3D place;
  if (v.Status.size == AIRSTRUCSIZE) {
    auto& ac = static_cast<AirStruc&>(v);
    // FormationPos gives a point in the world, so the leader's position is taken off again to
    // leave the offset alone, which is all that may be stored while the leader is pending.
    const Coords3D at = ac.FormationPos(static_cast<AirStruc*>(leader)).pos;
    place = {expr_tree::Sub(at.X, leader->World.X), expr_tree::Sub(at.Y, leader->World.Y),
             expr_tree::Sub(at.Z, leader->World.Z)};
  } else {
    // A vehicle takes its place in the group's layout, turned by its leader's heading.
    Coords3D offset;
    // The low six bits of formpos choose the layout and the high nibble of the formation byte the
    // place in it: 32 is place 2.
    GetCampaignHooks().formationLayout(FORMATION_SLOT, v.formpos & 0x3F, v.formation >> 4, offset);
    RotateXZ(offset.X, offset.Y, offset.Z, leader->hdg, place);
  }
  if (leaderPending) {
    v.World = place;
  } else {
    v.World.X = expr_tree::Add(leader->World.X, place.X);
    v.World.Y = expr_tree::Add(leader->World.Y, place.Y);
    v.World.Z = expr_tree::Add(leader->World.Z, place.Z);
  }
  // If finding the place also changed the heading, the heading counts as settled, so the unset
  // mark gives way to level.
  if (v.hdg != before) v.pitch = ANGLES_0Deg;
  // A member with only an offset must not enter a sector yet; the fix-up adds the leader's
  // position later.
  if (leaderPending) {
    AddBasePositionFixUp(v, leader->UID(), true);
  } else {
    AddToWorld(v);
  }
}

// Places an aircraft by its lead flight, waiting while that one's heading is open. An aircraft
// without a lead flight, or leading itself, stays where it is.
void Persons3::PlaceOnLeadFlight(item& it) {
  auto& ac = static_cast<AirStruc&>(it);
  AirStruc* lead = ac.fly.leadflight;
  if (lead == nullptr || lead == &ac) return;
  if (lead->pitch == kPitchUnset) {
    AddFixUp(ac, lead->UID(), FIXUP_PLACE_ON_LEAD_FLIGHT);
    return;
  }
  const Angles before = ac.hdg;
  ac.World = ac.FormationPos(nullptr).pos;
  if (ac.hdg != before) ac.pitch = ANGLES_0Deg;
  if (IsPositionPending(*lead)) {
    AddBasePositionFixUp(ac, lead->UID(), true);
  } else {
    AddToWorld(ac);
  }
}

// Gives an aircraft its lead flight's heading and pitch, or aims it at its destination if it has
// no lead flight to follow.
void Persons3::FaceLeadFlight(item& it) {
  auto& ac = static_cast<AirStruc&>(it);
  if (ac.formation != 0 && ac.fly.leadflight != nullptr && ac.fly.leadflight != &ac) {
    AirStruc* lead = ac.fly.leadflight;
    // Here roll is the mark of an unsettled heading. The placing steps may already have levelled
    // the pitch, but they leave roll alone, and only the end of this method clears it.
    if (lead->roll == kPitchUnset) {
      AddFixUp(ac, lead->UID(), FIXUP_FACE_LEAD_FLIGHT);
      return;
    }
    ac.hdg = lead->hdg;
    ac.pitch = lead->pitch;
  } else {
    if (ac.waypoint == PendingRef()) {
      AddFixUp(ac, ac.UID(), FIXUP_FACE_LEAD_FLIGHT);
      return;
    }
    if (IsWorldWaypoint(ac.waypoint)) {
      const auto* wp = static_cast<const WayPoint*>(ac.waypoint);
      if (wp->target == PendingRef() || IsPositionPending(*wp)) {
        AddFixUp(ac, wp->UID(), FIXUP_FACE_LEAD_FLIGHT);
        return;
      }
    }
    const Coords3D to = ac.CurrentDesPos().pos;
    persons3_internal::AimOnMap(ac.World, to);
    ac.hdg = Intercept().hdg;
    const auto p = static_cast<SWord>(Intercept().pitch);
    // The pitch is read as signed, so 65000 counts as -536 and is kept, while 3000 is too steep
    // and becomes level.
    ac.pitch = p >= -1820 && p <= 1821 ? Intercept().pitch : ANGLES_0Deg;
  }
  if (ac.roll == kPitchUnset) ac.roll = ANGLES_0Deg;
  // An aircraft with no speed gets a cpitch of 0, whatever its pitch.
  ac.fly.cpitch = ac.vel_ == 0 ? 0 : static_cast<UWord>(ac.pitch);
}
