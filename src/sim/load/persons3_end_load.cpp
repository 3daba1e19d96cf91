// The end of a 3D load: unresolved references, the pool of spare aircraft, and the player's
// aircraft moved into a record of its own (the seen aircraft) beside the loaded one (the ghost).

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sim/player/manual_pilot.h"
#include "sim/load/persons3.h"
#include "sim/load/persons3_placing.h"
#include "core/error_reporter.h"
#include "world/ai_hooks.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_hooks.h"
#include "world/global_vars.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/vehicle_manager.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"
#include "world/world_sectors.h"

namespace {

constexpr SLong kSpareBudget = 384;
constexpr SLong kSpareShares = 432;
constexpr SLong kPlayerExtraSpares = 24;
constexpr SLong kAutoSpareAC = 39;
constexpr SLong kAfterLoadMovecode = 40;
// Share weights of the spare budget by SideStatbin.
constexpr std::array<double, 18> kSpareWeights = {0.5, 0.5, 0.1, 0.1, 0.1, 0.1, 0.5, 0.6, 0.3,
                                                  0.1, 0.1, 0.1, 0.1, 0,   0,   0,   0,   0};

double WeightOf(SLong type) {
  const SLong bin = Vehicle_Manager.GetSideStatbin(type);
  return bin >= 0 && bin < static_cast<SLong>(kSpareWeights.size())
             ? kSpareWeights[static_cast<size_t>(bin)]
             : 0.0;
}

}  // namespace

void Persons3::ShareSpareBudget(const std::vector<SLong>& singles, std::vector<SLong> grouped,
                                SLong playerType, bool playerInSag, SLong playerSide,
                                std::vector<SagExpansionCounter>& counts) {
  const size_t types = std::min({singles.size(), grouped.size(), counts.size()});
  if (types == 0) return;
  SLong a = kSpareBudget;
  const SLong share = kSpareShares / static_cast<SLong>(types);
  bool extraGiven = false;
  for (size_t t = 0; t < types; ++t) {
    SagExpansionCounter& c = counts[t];
    a -= singles[t];
    c.middle = (c.lower + c.upper) / 2;
    c.insags = grouped[t];
    c.numspares = share;
    if (!extraGiven && playerType >= 0) {
      const VehicleInit* type = Vehicle_Manager.TypeAt(static_cast<SLong>(t));
      if (type != nullptr && type->IsComplexPlane() &&
          static_cast<const SimplePlaneInit*>(type)->IsRoleType1() && grouped[t] > share &&
          type->NationalityOf() != playerSide) {
        c.numspares += kPlayerExtraSpares;
        extraGiven = true;
      }
    }
  }
  if (playerInSag && playerType >= 0 && static_cast<size_t>(playerType) < types) {
    counts[static_cast<size_t>(playerType)].numspares += kPlayerExtraSpares;
  }
  SLong sum = 0;
  for (size_t t = 0; t < types; ++t) {
    SagExpansionCounter& c = counts[t];
    if (grouped[t] < c.numspares) {
      c.numspares = grouped[t];
      grouped[t] = 0;
    } else {
      grouped[t] -= c.numspares;
    }
    a -= c.numspares;
    sum += grouped[t];
  }
  if (sum < a) {
    for (size_t t = 0; t < types; ++t) {
      counts[t].numspares += grouped[t];
      a -= grouped[t];
      grouped[t] = 0;
    }
    return;
  }
  for (;;) {
    double total = 0;
    for (size_t t = 0; t < types; ++t) total += WeightOf(static_cast<SLong>(t)) * grouped[t];
    if (total == 0 || a <= 0) return;
    const double factor = a / total;
    bool moved = false;
    for (size_t t = 0; t < types; ++t) {
      SLong d = static_cast<SLong>(WeightOf(static_cast<SLong>(t)) * grouped[t] * factor + 0.1);
      d = std::min({d, a, grouped[t]});
      if (d > 0) {
        grouped[t] -= d;
        counts[t].numspares += d;
        a -= d;
        moved = true;
      }
    }
    if (!moved) return;
  }
}

SLong Persons3::FullTank(const VehicleInit* type, int t) {
  if (type == nullptr) return 0;
  const int64_t full = int64_t{type->FuelTankCap(t)} * 1000;
  return static_cast<SLong>(std::clamp<int64_t>(full, -2147483647, 2147483647));
}

void Persons3::InitSpareAircraft(AirStruc& ac, SLong typeIndex) {
  VehicleInit* type = Vehicle_Manager.TypeAt(typeIndex);
  ac.classtype = type;
  ac.shape = type != nullptr ? static_cast<ShapeNum>(type->Visible()) : 0;
  ac.leader = nullptr;
  ac.follower = nullptr;
  ac.fly.nextflight = nullptr;
  ac.fly.leadflight = nullptr;
  ac.ai.unfriendly = nullptr;
  ac.ai.homebase = nullptr;
  ac.ai.attacker = nullptr;
  ac.formation = 0;
  ac.SetNationality(type != nullptr ? type->NationalityOf() : 0);
  ac.SetMoveCode(kAutoSpareAC);
  ac.vel_x = ac.vel_y = ac.vel_z = ac.vel_ = 0;
  ac.hdg = ANGLES_0Deg;
  ac.pitch = ANGLES_0Deg;
  ac.roll = ANGLES_0Deg;
  for (int t = 0; t < 4; ++t) {
    ac.fly.fuel_content[static_cast<size_t>(t)] = FullTank(type, t);
  }
  ac.ai.combatskill = 255;
  ac.ai.morale = 120;
  ac.ai.skillstate = {0, 3, 3, 3};
  ac.ai.aistate = 1;
  ac.formationword = static_cast<UWord>((ac.formationword & ~0x3F00) | (16 << 8));
  ac.World = Coords3D{};
}

UniqueID Persons3::MakeSpareAircraft(SLong type) {
  auto* ac = new AirStruc;
  if (!AssignNewUID(*ac, AirPlaneBAND)) {
    delete ac;
    return 0;
  }
  InitSpareAircraft(*ac, type);
  GetEngine3dHooks().allocAnimData(ac);
  Manual_Pilot.InitAircraftModel(ac);
  AddToMobileLists(*ac);
  return ac->UID();
}

void Persons3::MakeSpares() {
  const SLong types =
      std::min<SLong>(Vehicle_Manager.Count(), static_cast<SLong>(sagexpcounts.size()));
  if (types == 0) return;
  const AirStruc* player =
      Manual_Pilot.ControlledAC2 != nullptr ? Manual_Pilot.ControlledAC2 : playerac;
  SLong playerType = -1;
  if (player != nullptr && player->classtype != nullptr)
    playerType = player->classtype->TypeIndex();
  ShareSpareBudget(singlepertype, groupedpertype, playerType,
                   player != nullptr && player->UID() < AirPlaneBAND,
                   player != nullptr ? player->Nationality() : 0, sagexpcounts);
  for (SLong t = 0; t < types; ++t) {
    SagExpansionCounter& c = sagexpcounts[static_cast<size_t>(t)];
    c.numactive = 0;
    for (SLong s = 0; s < c.numspares; ++s) {
      const UniqueID uid = MakeSpareAircraft(t);
      if (uid == 0) {
        c.numspares = s;
        break;
      }
      if (s == 0) c.firstuid = uid;
      if (item* it = ItemFromUID(uid); it != nullptr) AddToWorld(*it);
    }
    if (c.numspares > 0) c.word7 = 0;
  }
  GetCampaignHooks().clearUpAI();
}

void Persons3::NoteAwaitedHome(const AirStruc& ac, SLong home) {
  awaitedhomes_.push_back(AwaitedHome{ac.UID(), home, BattlefieldName()});
}

void Persons3::ReportMissingHomes() {
  // One warning for each home base a battlefield named that no battlefield brought.
  std::vector<std::pair<SLong, std::string>> told;
  for (const AwaitedHome& a : awaitedhomes_) {
    const item* it = ItemFromUID(a.aircraft);
    if (it == nullptr || it->Status.size != AIRSTRUCSIZE) continue;
    if (static_cast<const AirStruc*>(it)->HomeBase() != nullptr) continue;
    std::pair<SLong, std::string> key{a.home, a.battlefield};
    if (std::find(told.begin(), told.end(), key) != told.end()) continue;
    _Error.AppendErrorText("%s: home base %lx was never loaded; its aircraft have none\n",
                           a.battlefield.c_str(), static_cast<unsigned long>(a.home));
    told.push_back(std::move(key));
  }
  awaitedhomes_.clear();
}

void Persons3::KeepLeftOvers() {
  if (world == nullptr) {
    made_.clear();
    madewaypoints_.clear();
    return;
  }
  using persons3_internal::InsideWorld;
  // Each item of the world with the sector whose list holds it.
  std::unordered_map<const item*, SLong> placed;
  SLong sector = -1;
  item* at = nullptr;
  while (world->NextWorldItem(sector, at)) placed.emplace(at, sector);
  for (const MadeItem& m : made_) {
    item& it = *m.it;
    const auto where = placed.find(&it);
    const char* what = nullptr;
    if (where == placed.end()) {
      // Its place waited for something no battlefield brought: it stays where the file left it.
      it.World.Y &= ~PENDING_Y;
      what = "could not be placed; it stays where the file left it";
    } else if (!InsideWorld(it.World)) {
      // Placed from another item's place and an offset that takes it off the map: others may
      // refer to it by now, so it stays, at the edge of the map.
      world->RemoveFromSector(&it, static_cast<UWord>(where->second));
      what = "lay outside the map; it stands at the map's edge";
    } else {
      continue;
    }
    it.World = persons3_internal::OnMap(it.World);
    AddToWorld(it);
    placed[&it] = SectorOfItem(&it);
    _Error.AppendErrorText("%s: %lx %s\n", BattlefieldName(m.battlefield).c_str(),
                           static_cast<unsigned long>(it.UID()), what);
  }
  made_.clear();
  // The waypoints of a route whose reading failed part-way are in no kept route.
  std::unordered_set<const item*> reached;
  const auto reach = [&reached](UWord first) {
    SLong steps = 0;
    for (item* w = ItemFromUID(first);
         w != nullptr && w->Status.size == WAYPOINTSIZE && w->sectorlink != item::NeverInSector() &&
         steps < kMaxRouteSteps && reached.insert(w).second;
         w = static_cast<WayPoint*>(w)->nextwp, ++steps) {
    }
  };
  for (UWord first : world->TakeRoutes()) {
    reach(first);
    world->NoteRoute(first);
  }
  for (const MadeWaypoint& made : madewaypoints_) {
    const UniqueID uid = made.uid;
    item* w = ItemFromUID(uid);
    // A waypoint placed from another item's place after it was made.
    if (w != nullptr && w->Status.size == WAYPOINTSIZE && w->sectorlink != item::NeverInSector()) {
      KeepWaypointOnMap(*w, made.battlefield);
    }
    if (w == nullptr || w->Status.size != WAYPOINTSIZE || w->sectorlink == item::NeverInSector() ||
        reached.count(w) != 0) {
      continue;
    }
    reach(uid);
    world->NoteRoute(uid);
  }
  madewaypoints_.clear();
}

SLong Persons3::EndLoad() {
  SetGlobalVar(GLOBAL_DEFAULT_MOVECODE, kAfterLoadMovecode);
  GetCampaignHooks().clearPackages();
  EndFixUps();
  ReportMissingHomes();
  KeepLeftOvers();
  // A home base that a later file brought stands on the ground like one found at once.
  for (const MobileItem* list : {MobileItem::ACList, MobileItem::SAGList}) {
    for (const MobileItem* m = list; m != nullptr; m = m->nextmobile) {
      persons3_internal::GroundHomeBase(static_cast<const AirStruc&>(*m));
    }
  }
  SagExpansionCounter::totalexpanded = 0;
  // A load that read no battlefield (no mission chosen) leaves an empty world: no spares and no
  // player's aircraft to look for.
  if (filesread == 0) return 0;
  MakeSpares();
  // A player in a grouped record flies one of its aircraft once the campaign has expanded it.
  if (Manual_Pilot.ControlledAC2 == nullptr && playerac != nullptr && playerac->fly.numinsag != 0) {
    // Its aircraft go into this load's world, which the instance makes current only later.
    World* current = CurrentWorld();
    SetCurrentWorld(world);
    AirStruc* own = GetCampaignHooks().expandPlayerSAG(playerac, Pack_PlayerPos);
    SetCurrentWorld(current);
    if (own != nullptr) {
      Manual_Pilot.Assign(own, 1);
      GetEngine3dHooks().registerPlayerAircraft(own);
    }
  }
  if (Manual_Pilot.ControlledAC2 == nullptr) {
    ReportLoad(__LINE__, "No player A/C set up on entering 3d!");
    return 0;
  }
  HandOverPlayerAircraft();
  return 0;
}

void Persons3::HandOverPlayerAircraft() {
  AirStruc* ghost = Manual_Pilot.ControlledAC2;
  AirStruc* seen = PlayerSeenAC;
  if (seen == nullptr || seen == PlayerGhostAC) {
    seen = new AirStruc;
    GetFlightHooks().deleteModel(*seen);
  }
  PlayerSeenAC = seen;
  PlayerGhostAC = ghost;
  *seen = *ghost;
  seen->nextmobile = nullptr;
  ghost->fly.pModel = nullptr;
  ghost->Anim = AnimDataPtr{};
  Manual_Pilot.ControlledAC2 = seen;
  // The ghost leaves its sector, the aircraft list and the UID table; the seen aircraft takes
  // its place in each.
  const UWord sector = SectorOfItem(ghost);
  bool inSector = false;
  for (item* it = world != nullptr ? world->SectorHead(sector) : nullptr;
       it != nullptr && !inSector; it = it->sectorlink) {
    inSector = it == ghost;
  }
  if (inSector) {
    world->RemoveFromSector(ghost, sector);
    seen->sectorlink = nullptr;
    world->AddToSector(seen);
  }
  MobileItem** link = ghost->UID() < AirPlaneBAND ? &MobileItem::SAGList : &MobileItem::ACList;
  while (*link != nullptr && *link != ghost) link = &(*link)->nextmobile;
  if (*link == ghost) {
    *link = ghost->nextmobile;
  } else {
    _Error.FatalError("cant remove ac from aclist");
  }
  ghost->nextmobile = nullptr;
  AddToMobileLists(*seen);
  ClearUIDEntry(ghost->UID());
  EnterItem(*seen);
  GetCampaignHooks().matchPlayerEntry(seen);
}
