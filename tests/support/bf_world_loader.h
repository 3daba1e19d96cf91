#pragma once
// A small battlefield loader for tests and fuzzing: it makes plain world records from what the
// reader hands it (items, ground vehicles in a column, aircraft as formation records, waypoints
// through the reader's route service), with the reader's placing and forward references, and
// logs the facing and placing steps its references run. It owns what it makes and frees it when
// it goes (waypoints through FreeRoutes when it has a world); its world must outlive it.

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/math_lib.h"
#include "world/expr_tree.h"
#include "world/global_vars.h"
#include "world/info_records.h"
#include "world/persons2.h"
#include "world/unique_id.h"
#include "world/waypoint.h"
#include "world/world_hooks.h"
#include "world/world_sectors.h"

namespace testsupport {

// A fresh world to read battlefields into: the UID table active and empty, the hooks and the
// maths tables at their defaults, and every global variable held, unset, in `words`.
inline void ResetBattlefieldWorld(std::array<SLong, GLOBAL_VAR_COUNT - 1>& words) {
  unique_id::ResetForTests();
  ActivateUIDTable();
  global_vars::ResetForTests();
  world_hooks::ResetForTests();
  Math_Lib.ResetForTests();
  words.fill(EXPR_UNSET);
  for (ULong i = 0; i < words.size(); ++i) SetGlobalVarSlot(i, &words[i]);
}

class WorldLoader : public Persons2 {
 public:
  static constexpr Angles kPitchUnset = static_cast<Angles>(0x8000);
  // Members of a group, at most (a count from the stream is bounded by this).
  static constexpr SLong kMaxMembers = 8;

  struct Step {
    SLong kind;  // FIXUP_FACE_ROUTE or FIXUP_PLACE_IN_FORMATION
    UniqueID uid;
    bool operator==(const Step&) const = default;
  };

  explicit WorldLoader(World* w) : Persons2(w, 0) {}
  ~WorldLoader() override { Release(); }

  // Frees the routes the world keeps (FreeRoutes) and forgets the waypoints that freed.
  void FreeWorldRoutes() {
    if (world == nullptr) return;
    std::unordered_set<const item*> reached;
    std::vector<UWord> kept = world->TakeRoutes();
    for (UWord first : kept) {
      for (item* wp = LookUpItem(first); IsWorldWaypoint(wp) && reached.insert(wp).second;
           wp = static_cast<WayPoint*>(wp)->nextwp) {
      }
      world->NoteRoute(first);
    }
    FreeRoutes(*world);
    std::erase_if(waypoints_, [&reached](const WayPoint* wp) { return reached.count(wp) != 0; });
  }

  // Frees every record made, clearing their UID entries: the routes through FreeRoutes, the
  // waypoints no kept route reaches (a route that starts with a nested route leaves the rest of
  // that route unreached) and the other records by the loader.
  void Release() {
    FreeWorldRoutes();
    for (WayPoint* wp : waypoints_) {
      if (ItemFromUID(wp->UID()) == wp) ClearUIDEntry(wp->UID());
      delete wp;
    }
    waypoints_.clear();
    for (item* it : made_) {
      if (ItemFromUID(it->UID()) == it) ClearUIDEntry(it->UID());
    }
    for (item* it : made_) {
      if (it->Status.size == ITEMSIZE) {
        delete it;
      } else {
        delete static_cast<FormationItem*>(it);
      }
    }
    made_.clear();
  }

  const std::vector<item*>& Made() const { return made_; }
  const std::vector<WayPoint*>& Waypoints() const { return waypoints_; }

  void make_item(InfoItem& info, int loadFlag) override {
    ++itemsRead;
    if (loadFlag == 0) return;
    const SLong uidValue = info.uid.Value();
    if (mode != 0) {
      if (uidValue >= 0) found = 1;
      return;
    }
    const UniqueID uid = ChooseUID(uidValue, info.band, ItemBAND);
    if (uid == 0) return;
    auto* it = new item;
    made_.push_back(it);
    it->uniqueID.count = uid;
    it->SGT = info.SGT;
    if (info.events != nullptr) TakeEvents(info.events, it);
    const SLong shape = info.shape.Value();
    it->shape = static_cast<ShapeNum>(shape == EXPR_UNSET ? 0 : shape);
    PlaceItem(*it, info.position, true);
    EnterItem(*it);
    NameByGlobal(uidValue, *it);
  }

  void make_grndgrp(InfoGrndGrp& info) override {
    route.airgroupcounter = -1;
    if (mode != 0) {
      if (info.uid.Value() >= 0) found = 1;
      return;
    }
    MakeGroup(info, GroundGroupBAND);
  }

  void make_airgrp(InfoAirGrp& info) override {
    if (route.airgroupcounter < 0) route.airgroupcounter = 0;
    const SLong groupNumber = route.airgroupcounter++;
    if (mode != 0) return;
    FormationItem* leader = MakeGroup(info, AirPlaneBAND);
    if (leader == nullptr) return;
    SLong count = 0;
    for (FormationItem* m = leader; m != nullptr; m = m->follower) ++count;
    RebaseRouteForAirGroup(groupNumber, info.role.Value(), leader->UID(), count,
                           LookUpItem(info.homebase.Value()));
  }

  UniqueID make_waypoint(InfoWaypoint& info) override {
    const UniqueID uid = MakeRouteWaypoint(info);
    item* it = LookUpItem(uid);
    if (IsWorldWaypoint(it) &&
        std::find(waypoints_.begin(), waypoints_.end(), it) == waypoints_.end()) {
      waypoints_.push_back(static_cast<WayPoint*>(it));
    }
    return uid;
  }
  SLong FixUpFile() override { return ApplyPendingFixUps(); }
  SLong EndFile() override {
    if (mode == 0 && rolesAtFileEnd) ResolveRoleRanges();
    return 0;
  }
  SLong EndLoad() override { return EndFixUps(); }
  SLong EventCondition(const char* text, int length, InfoEvent&) override {
    return std::string(text, static_cast<size_t>(length)) == "yes" ? 1 : 0;
  }

  std::vector<Step> steps;
  int itemsRead = 0;
  // The end of a file resolves the role markers of the route, as the 3D loader's does.
  bool rolesAtFileEnd = true;

 protected:
  // A leader faces its first waypoint once the waypoint and its target are there; a member
  // copies its leader once the leader faces somewhere.
  void FaceRoute(item& it) override {
    auto& v = static_cast<FormationItem&>(it);
    if (v.leader != nullptr) {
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
      v.hdg = static_cast<Angles>(wp->UID());
      v.pitch = ANGLES_0Deg;
    } else {
      v.pitch = ANGLES_0Deg;
    }
    steps.push_back(Step{FIXUP_FACE_ROUTE, v.UID()});
  }

  // A member stands 1000 units east of the one before it, once its leader faces somewhere.
  void PlaceInFormation(item& it) override {
    auto& v = static_cast<FormationItem&>(it);
    FormationItem* leader = v.leader;
    if (leader->pitch == kPitchUnset) {
      AddFixUp(v, leader->UID(), FIXUP_PLACE_IN_FORMATION);
      return;
    }
    const SLong place = v.formation >> 4;
    v.World = Coords3D{1000 * place, 0, 0};
    if (IsPositionPending(*leader)) {
      AddBasePositionFixUp(v, leader->UID(), true);
    } else {
      v.World.X = expr_tree::Add(v.World.X, leader->World.X);
      v.World.Y = leader->World.Y;
      v.World.Z = leader->World.Z;
      AddToWorld(v);
    }
    steps.push_back(Step{FIXUP_PLACE_IN_FORMATION, v.UID()});
  }

 private:
  static bool IsWorldWaypoint(const item* it) {
    return it != nullptr && it != PendingRef() && it->Status.size == WAYPOINTSIZE &&
           it->sectorlink != item::NeverInSector();
  }

  static item* LookUpItem(SLong uid) {
    return uid > 0 && uid < UID_TABLE_SIZE ? ItemFromUID(static_cast<UniqueID>(uid)) : nullptr;
  }

  // The UID of the value, or a new one from the band given (else the default band); 0 when
  // the band has none left.
  static UniqueID ChooseUID(SLong uidValue, const ExprHolder& band, UniqueID defaultBand) {
    if (uidValue > 0 && uidValue < UID_TABLE_SIZE && LookUpItem(uidValue) == nullptr) {
      return static_cast<UniqueID>(uidValue);
    }
    const SLong b = band.Value();
    return NewUID(b > 0 && b < UID_TABLE_SIZE ? static_cast<UniqueID>(b) : defaultBand);
  }

  // A negative UID value -g names the new record in global g, and what waits for it resolves.
  void NameByGlobal(SLong uidValue, item& it) {
    if (uidValue >= 0 || uidValue == EXPR_UNSET || uidValue <= -GLOBAL_VAR_COUNT) return;
    SetGlobalVar(static_cast<ULong>(-uidValue), it.UID());
    ResolveFixUps(&it, uidValue);
  }

  // A column of members; the first leads and is placed, the others follow in formation.
  FormationItem* MakeGroup(InfoGrndGrp& info, UniqueID defaultBand) {
    const SLong countValue = info.count.Value();
    const SLong count =
        countValue == EXPR_UNSET ? 1 : std::clamp<SLong>(countValue, 0, kMaxMembers);
    const SLong uidValue = info.uid.Value();
    FormationItem* first = nullptr;
    FormationItem* prev = nullptr;
    for (SLong m = 0; m < count; ++m) {
      const UniqueID uid = ChooseUID(m == 0 ? uidValue : EXPR_UNSET, info.band, defaultBand);
      if (uid == 0) break;
      auto* v = new FormationItem;
      made_.push_back(v);
      v->uniqueID.count = uid;
      v->SGT = info.SGT;
      v->pitch = kPitchUnset;
      const SLong side = info.nationality.Value();
      v->SetNationality(side == EXPR_UNSET ? 1 : side);
      if (info.route != 0 && info.route != UID_NULL) FindOrDefer(*v, v->waypoint, info.route);
      if (first == nullptr) {
        first = v;
        PlaceItem(*v, info.position, true);
      } else {
        v->leader = first;
        prev->follower = v;
        v->formation = static_cast<UByte>(prev->formation + 16);
        PlaceInFormation(*v);
      }
      Angles hdg = ANGLES_0Deg;
      Angles pitch = ANGLES_0Deg;
      if (info.heading.EvalAngles(hdg, pitch) == EXPR_DONE) {
        v->hdg = hdg;
        v->pitch = pitch;
      } else if (v->pitch == kPitchUnset) {
        FaceRoute(*v);
      }
      EnterItem(*v);
      if (m == 0) NameByGlobal(uidValue, *v);
      prev = v;
    }
    if (first != nullptr && info.events != nullptr) TakeEvents(info.events, first);
    return first;
  }

  std::vector<item*> made_;
  std::vector<WayPoint*> waypoints_;
};

}  // namespace testsupport
