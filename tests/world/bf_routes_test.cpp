// Routes, placing and forward references through a loader that makes world records: waypoints
// linked into routes with their times, ranges and applies-to ranges, references across files
// fixed up when their item appears, and what remains reported at the end of a load.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings_file.h"
#include "expr_test_support.h"
#include "support/bf_world_loader.h"
#include "world/bf_codes.h"
#include "world/destination.h"
#include "world/expr_classes.h"
#include "world/landscape_hooks.h"
#include "world/world_hooks.h"

namespace {

using namespace exprs;
using testsupport::WorldLoader;

class RouteWriter {
 public:
  RouteWriter() { out_.WriteByte(BFSAVE); }
  RouteWriter& Code(UByte c) {
    out_.WriteByte(c);
    return *this;
  }
  RouteWriter& List(int n) {
    out_.WriteByte(BF_LIST_PREFIX);
    out_.WriteByte(static_cast<UByte>(n));
    return *this;
  }
  RouteWriter& Val(UByte c, SLong v) {
    out_.WriteByte(c);
    out_.WriteInt(v);
    return *this;
  }
  RouteWriter& Tokens(const ExprHolder& h) {
    h.WriteTokens(out_);
    return *this;
  }
  std::vector<UByte> Bytes() const { return out_.Bytes(); }

 private:
  BOStream out_;
};

// A position on the item uid at an offset.
ExprHolder On(SLong uid, SLong x, SLong y, SLong z) {
  return Pos(Uid(Val(uid)), Xyz(Val(x), Val(y), Val(z)), 0, None());
}
// An absolute position.
ExprHolder At(SLong x, SLong y, SLong z) {
  return Pos(None(), Xyz(Val(x), Val(y), Val(z)), 1, None());
}

class RoutesTest : public ExprTestBase {
 protected:
  void SetUp() override {
    ExprTestBase::SetUp();
    SetSettingsFolder(dir_);
    SetGlobal(GLOBAL_ROUTE_START, 0);
  }
  void TearDown() override {
    SetSettingsFolder("");
    ExprTestBase::TearDown();
  }
  // One file: read, then its references fixed up as the load driver does.
  void LoadFile(WorldLoader& loader, const std::vector<UByte>& bytes, SLong index = 0) {
    const std::vector<UByte> copy(bytes);
    BfCursor c(copy);
    loader.LoadBattlefieldFromMemory(&world_, c, index, 0);
    pending_ = loader.FixUpFile();
  }
  bool Reported(const std::string& text) const {
    return _Error.FatalFlag() && _Error.CollectedText().find(text) != std::string::npos;
  }
  static const WayPoint* Wp(UniqueID uid) {
    const item* it = ItemFromUID(uid);
    if (it == nullptr || it->Status.size != WAYPOINTSIZE) return nullptr;
    return static_cast<const WayPoint*>(it);
  }
  static bool InSector(const World& w, const item* it) {
    for (const item* at = w.SectorHead(SectorOfItem(it)); at != nullptr; at = at->sectorlink) {
      if (at == it) return true;
    }
    return false;
  }
  World world_;
  SLong pending_ = 0;
};

TEST_F(RoutesTest, ARouteLinksItsWaypoints) {
  RouteWriter w;
  w.Code(BF_ROUTE).List(3);
  for (SLong uid : {0x150, 0x151, 0x152}) {
    w.Code(BF_WAYPOINT).List(2).Val(BF_OWNUID, uid).Tokens(At(uid, 0, 0));
  }
  WorldLoader loader(&world_);
  // The route stays the current one after the file.
  loader.rolesAtFileEnd = false;
  LoadFile(loader, w.Bytes());
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  const WayPoint* a = Wp(0x150);
  const WayPoint* b = Wp(0x151);
  const WayPoint* c = Wp(0x152);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->prevwp, nullptr);
  EXPECT_EQ(a->nextwp, b);
  EXPECT_EQ(b->prevwp, a);
  EXPECT_EQ(b->nextwp, c);
  EXPECT_EQ(c->nextwp, nullptr);
  EXPECT_EQ(b->World.X, 0x151);
  // Waypoints never go into a sector; the route is kept by the world.
  EXPECT_FALSE(InSector(world_, b));
  EXPECT_EQ(world_.RouteCount(), 1u);
  EXPECT_EQ(GlobalVarValue(GLOBAL_ROUTE_START), 0x150);
  // Freeing the routes frees the waypoints and their UIDs.
  loader.FreeWorldRoutes();
  EXPECT_EQ(ItemFromUID(0x150), nullptr);
  EXPECT_EQ(ItemFromUID(0x152), nullptr);
  EXPECT_EQ(world_.RouteCount(), 0u);
}

TEST_F(RoutesTest, WaypointFields) {
  HeadingPitchItem& base = Place(0x3000, 1000, 0, 2000);
  LandscapeHooks hooks;
  hooks.groundLevelAt = [](const Coords3D& at) -> SLong { return at.X / 10; };
  SetLandscapeHooks(hooks);
  RouteWriter w;
  w.Code(BF_ROUTE).List(3);
  // Times, a target on the ground, an absolute position.
  w.Code(BF_WAYPOINT).List(5).Val(BF_OWNUID, 0x150).Val(BF_UID, 0x3000).Tokens(At(0, 0, 0));
  w.Code(BF_START_TIME).List(3).Val(BF_HOURS, 1).Val(BF_MINS, 30).Val(BF_SECS, 15);
  w.Val(BF_SPEED, 74);
  // 200000 units on, a range of 50 percent of the leg; a target past the table is the
  // previous waypoint.
  w.Code(BF_WAYPOINT).List(5).Val(BF_OWNUID, 0x151).Tokens(At(200000, 0, 0));
  w.Val(BF_PROPORTION, 50).Val(BF_UID, 0x4000).Val(BF_ACTION, 3);
  // A distance range; no target.
  w.Code(BF_WAYPOINT).List(2).Val(BF_OWNUID, 0x152).Val(BF_RANGE, 1234);
  WorldLoader loader(&world_);
  LoadFile(loader, w.Bytes());
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  const WayPoint* a = Wp(0x150);
  const WayPoint* b = Wp(0x151);
  const WayPoint* c = Wp(0x152);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->wptime, 541500);
  EXPECT_EQ(a->wpspeed, 74);
  EXPECT_EQ(a->target, &base);
  // The target stood at height 0 and took the ground's height there.
  EXPECT_EQ(base.World.Y, 100);
  EXPECT_EQ(a->wprange, 0);
  EXPECT_EQ(b->wprange, 100000);
  EXPECT_EQ(b->target, a);
  EXPECT_EQ(b->wpaction, 3);
  EXPECT_EQ(c->wprange, 1234);
  EXPECT_EQ(c->target, nullptr);
  EXPECT_EQ(c->wptime, 0);
  // Every aircraft uses a waypoint without an applies-to part.
  EXPECT_EQ(c->wpbandfirst, 0);
  EXPECT_EQ(c->wpbandlast, UID_NULL);
}

TEST_F(RoutesTest, SpecialUIDsNameTheirWaypointAndSetTheKinds) {
  RouteWriter w;
  w.Code(BF_ROUTE).List(4);
  w.Code(BF_WAYPOINT).Val(BF_ACTION, 0);
  w.Code(BF_WAYPOINT).List(1).Val(BF_OWNUID, -13);
  w.Code(BF_WAYPOINT).Val(BF_ACTION, 0);
  w.Code(BF_WAYPOINT).List(1).Val(BF_OWNUID, -25);
  WorldLoader loader(&world_);
  loader.rolesAtFileEnd = false;
  LoadFile(loader, w.Bytes());
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  const SLong special = GlobalVarValue(13);
  EXPECT_EQ(GetBandFromUID(static_cast<UniqueID>(special)), WayPointBAND);
  const WayPoint* first = Wp(static_cast<UniqueID>(GlobalVarValue(GLOBAL_ROUTE_START)));
  ASSERT_NE(first, nullptr);
  const WayPoint* s13 = first->nextwp;
  ASSERT_NE(s13, nullptr);
  EXPECT_EQ(s13->UID(), special);
  // Kind 0 numbered 1 first; -13 gives kind 1 from number 0; -25 gives kind 7 and the count
  // runs on.
  EXPECT_EQ(first->wpkind, 0);
  EXPECT_EQ(first->wpnumber, 1);
  EXPECT_EQ(s13->wpkind, 1);
  EXPECT_EQ(s13->wpnumber, 0);
  EXPECT_EQ(s13->nextwp->wpkind, 1);
  EXPECT_EQ(s13->nextwp->wpnumber, 1);
  EXPECT_EQ(s13->nextwp->nextwp->wpkind, 7);
  EXPECT_EQ(s13->nextwp->nextwp->wpnumber, 2);
  EXPECT_EQ(Wp(static_cast<UniqueID>(GlobalVarValue(25))), s13->nextwp->nextwp);
}

TEST_F(RoutesTest, AppliesToRanges) {
  struct Case {
    const char* name;
    std::vector<std::pair<UByte, SLong>> codes;
    UWord from;
    UWord to;
  };
  const Case cases[] = {
      {"group", {{BF_WPGROUP, 2}}, 0x4080, 0x40BF},
      {"squad", {{BF_WPGROUP, 2}, {BF_WPSQUAD, 1}}, 0x4084, 0x4087},
      {"element", {{BF_WPGROUP, 2}, {BF_WPSQUAD, 1}, {BF_WPELEMENT, 1}}, 0x4086, 0x4087},
      {"role of a negative number", {{BF_WPGROUP, 2}, {BF_ROLE, -2}}, 0x8002, 0x8000},
      {"role", {{BF_ROLE, 3}}, 0x8003, 0x8001},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    unique_id::ResetForTests();
    ActivateUIDTable();
    RouteWriter w;
    w.Code(BF_ROUTE).Code(BF_WAYPOINT).List(static_cast<int>(k.codes.size()) + 1);
    w.Val(BF_OWNUID, 0x150);
    for (const auto& [code, value] : k.codes) w.Val(code, value);
    WorldLoader loader(&world_);
    loader.rolesAtFileEnd = false;
    const std::vector<UByte> bytes = w.Bytes();
    const std::vector<UByte> copy(bytes);
    BfCursor c(copy);
    loader.LoadBattlefieldFromMemory(&world_, c, 0, 0);
    const WayPoint* wp = Wp(0x150);
    ASSERT_NE(wp, nullptr);
    EXPECT_EQ(wp->wpbandfirst, k.from);
    EXPECT_EQ(wp->wpbandlast, k.to);
    if (k.codes[0].first == BF_WPGROUP) {
      EXPECT_EQ(loader.route.packagemask, 0xFFFF0004u);
    }
  }
}

TEST_F(RoutesTest, AirGroupsTakeTheirWaypointsAndRunways) {
  // The airfield with three runway start markers, one of them taken already.
  HeadingPitchItem& airfield = Place(0x3970, 50000, 10, 60000);
  HeadingPitchItem& taken = Place(14976, 0, 0, 0);
  HeadingPitchItem& marker = Place(14977, 0, 0, 0);
  HeadingPitchItem& other = Place(14978, 0, 0, 0);
  for (item* m :
       {static_cast<item*>(&taken), static_cast<item*>(&marker), static_cast<item*>(&other)}) {
    m->SGT = 0x3970;
  }
  taken.Status.deaded = 1;
  RouteWriter w;
  w.List(2);
  // Air group 0 of two aircraft flies a route for group 0 and for role 3.
  w.Code(BF_AIRGRP).List(3).Val(BF_COUNT, 2);
  w.Code(BF_AIRDATA).List(2).Val(BF_ROLE, 3).Val(BF_HOMEBASE, 0x3970);
  w.Code(BF_ROUTE).List(4);
  w.Code(BF_WAYPOINT).List(3).Val(BF_OWNUID, 0x150).Val(BF_ACTION, 1).Val(BF_WPGROUP, 0);
  w.Code(BF_WAYPOINT).List(2).Val(BF_OWNUID, 0x151).Val(BF_ROLE, 3);
  w.Code(BF_WAYPOINT).List(3).Val(BF_OWNUID, 0x152).Val(BF_ACTION, 3).Tokens(At(5, 6, 7));
  w.Code(BF_WAYPOINT).List(2).Val(BF_OWNUID, 0x153).Val(BF_ROLE, 5);
  // A ground group ends the air groups.
  w.Code(BF_GRNDGRP).Val(BF_COUNT, 1);
  WorldLoader loader(&world_);
  LoadFile(loader, w.Bytes());
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  const item* lead = nullptr;
  for (const item* it : loader.Made()) {
    if (GetBandFromUID(it->UID()) == AirPlaneBAND && lead == nullptr) lead = it;
  }
  ASSERT_NE(lead, nullptr);
  const UniqueID b = lead->UID();
  // The group's placeholder range moved to its UIDs.
  const WayPoint* takeoff = Wp(0x150);
  ASSERT_NE(takeoff, nullptr);
  EXPECT_EQ(takeoff->wpbandfirst, b);
  EXPECT_EQ(takeoff->wpbandlast, b + 1);
  // Take-off and landing go to the first free runway marker, the same for both.
  EXPECT_EQ(takeoff->target, &marker);
  EXPECT_EQ(marker.Status.deaded, 1);
  EXPECT_EQ(other.Status.deaded, 0);
  const WayPoint* landing = Wp(0x152);
  EXPECT_EQ(landing->target, &marker);
  EXPECT_EQ(landing->World.X, 0);
  EXPECT_EQ(landing->World.Y, 6);
  EXPECT_EQ(landing->World.Z, 0);
  // Role 3's marker became the group's range (the pair keeps b - c + 1 to b); role 5 had no
  // group and names no aircraft.
  EXPECT_EQ(Wp(0x151)->wpbandfirst, b - 1);
  EXPECT_EQ(Wp(0x151)->wpbandlast, b);
  EXPECT_EQ(Wp(0x153)->wpbandfirst, UID_NULL);
  EXPECT_EQ(Wp(0x153)->wpbandlast, UID_NULL);
  EXPECT_EQ(GlobalVarValue(GLOBAL_ROUTE_START), 0);
  (void)airfield;
}

TEST_F(RoutesTest, AWaypointOnAPackageTargetLiesOverItAtItsHeight) {
  // A package's bombing waypoint as the campaign makes and writes it: its target the item global
  // 3 names, its position a height alone, an offset from that target.
  HeadingPitchItem& works = Place(0x2A00, 30300000, 2000, 39500000);
  SetGlobal(3, 0x2A00);
  ExprHolder target(std::make_unique<GlobRefExpr>(3));
  ExprHolder position;
  position.MakeXyzPosition(450000);
  RouteWriter w;
  w.Code(BF_ROUTE).List(2);
  w.Code(BF_WAYPOINT).List(2).Val(BF_OWNUID, 0x140).Tokens(At(30500000, 450000, 36000000));
  w.Code(BF_WAYPOINT).List(4).Val(BF_OWNUID, 0x141).Code(BF_UID).Tokens(target).Tokens(position);
  w.Val(BF_ACTION, 10);
  WorldLoader loader(&world_);
  loader.rolesAtFileEnd = false;
  LoadFile(loader, w.Bytes());
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_EQ(pending_, 0);
  const WayPoint* run = Wp(0x141);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->target, &works);
  EXPECT_EQ(run->World.X, 0);
  EXPECT_EQ(run->World.Y, 450000);
  EXPECT_EQ(run->World.Z, 0);
  // The bombers make for the point over the works at the raid's height, not for the works.
  const DestinationCell& at = WaypointDesPos(*run);
  EXPECT_EQ(at.pos.X, 30300000);
  EXPECT_EQ(at.pos.Y, 452000);
  EXPECT_EQ(at.pos.Z, 39500000);
  EXPECT_EQ(Wp(0x140)->nextwp, run);
}

TEST_F(RoutesTest, ATargetMadeLaterInTheFileWaitsUntilTheFileEnds) {
  RouteWriter w;
  w.List(2);
  w.Code(BF_ROUTE).Code(BF_WAYPOINT).List(3).Val(BF_OWNUID, 0x150).Val(BF_UID, 0x2B00);
  w.Tokens(At(1, 2, 3));
  w.Code(BF_ITEM).List(2).Val(BF_OWNUID, 0x2B00).Tokens(At(500, 0, 700));
  WorldLoader loader(&world_);
  const std::vector<UByte> copy = w.Bytes();
  BfCursor c(copy);
  loader.LoadBattlefieldFromMemory(&world_, c, 0, 0);
  ASSERT_NE(Wp(0x150), nullptr);
  EXPECT_EQ(Wp(0x150)->target, Persons2::PendingRef());
  EXPECT_EQ(loader.FixUpFile(), 0);
  EXPECT_EQ(Wp(0x150)->target, ItemFromUID(0x2B00));
}

TEST_F(RoutesTest, AGroupPlacedByAnItemOfALaterFileWaitsForThatFile) {
  WorldLoader loader(&world_);
  RouteWriter first;
  first.Code(BF_GRNDGRP).List(3).Val(BF_COUNT, 2).Tokens(On(0x2B00, 100, 0, 200));
  first.Code(BF_GRNDDATA).Val(BF_OWNUID, 0x2990);
  LoadFile(loader, first.Bytes(), 0);
  const auto* lead = static_cast<const FormationItem*>(ItemFromUID(0x2990));
  ASSERT_NE(lead, nullptr);
  ASSERT_NE(lead->follower, nullptr);
  EXPECT_EQ(pending_, 1);
  EXPECT_TRUE(Persons2::IsPositionPending(*lead));
  EXPECT_TRUE(Persons2::IsPositionPending(*lead->follower));
  EXPECT_FALSE(InSector(world_, lead));

  RouteWriter second;
  second.Code(BF_ITEM).List(2).Val(BF_OWNUID, 0x2B00).Tokens(At(1000, 50, 2000));
  LoadFile(loader, second.Bytes(), 1);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_EQ(pending_, 0);
  EXPECT_EQ(lead->World.X, 1100);
  EXPECT_EQ(lead->World.Y, 50);
  EXPECT_EQ(lead->World.Z, 2200);
  EXPECT_TRUE(InSector(world_, lead));
  // The member in formation followed its leader once the leader had a place and a heading.
  EXPECT_EQ(lead->follower->World.X, 2100);
  EXPECT_TRUE(InSector(world_, lead->follower));
}

TEST_F(RoutesTest, ReferencesToEachOtherResolve) {
  // A convoy's route waits for a waypoint made after it, whose target is the convoy; the
  // convoy faces its waypoint once both are there, and its member copies the leader.
  RouteWriter w;
  w.List(2);
  w.Code(BF_GRNDGRP).List(4).Val(BF_COUNT, 2).Tokens(At(0, 0, 0));
  w.Code(BF_GRNDDATA).Val(BF_OWNUID, 0x2990);
  w.Code(BF_ROUTE).Val(BF_OWNUID, 0x160);
  w.Code(BF_ROUTE).Code(BF_WAYPOINT).List(3).Val(BF_OWNUID, 0x160).Val(BF_UID, 0x2990);
  w.Tokens(On(0x2990, 5000, 0, 0));
  WorldLoader loader(&world_);
  LoadFile(loader, w.Bytes());
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_EQ(pending_, 0);
  const auto* lead = static_cast<const FormationItem*>(ItemFromUID(0x2990));
  ASSERT_NE(lead, nullptr);
  const WayPoint* wp = Wp(0x160);
  ASSERT_NE(wp, nullptr);
  EXPECT_EQ(lead->waypoint, wp);
  EXPECT_EQ(lead->follower->waypoint, wp);
  EXPECT_EQ(wp->target, lead);
  EXPECT_EQ(wp->World.X, 5000);
  EXPECT_EQ(lead->pitch, 0);
  EXPECT_EQ(lead->hdg, 0x160);
  EXPECT_EQ(lead->follower->hdg, 0x160);
  EXPECT_EQ(loader.steps.size(), 3u);
}

TEST_F(RoutesTest, AnItemNamedByAGlobalResolvesAtOnce) {
  // A group placed on the item global 5 names, which holds -5 until the item is made with the
  // UID -5; then the item.
  SetGlobal(5, -5);
  RouteWriter w;
  w.List(2);
  w.Code(BF_GRNDGRP).List(2).Tokens(Pos(Uid(Glob(5)), Xyz(Val(10), Val(0), Val(20)), 0, None()));
  w.Code(BF_GRNDDATA).Val(BF_OWNUID, 0x2990);
  w.Code(BF_ITEM).List(2).Val(BF_OWNUID, -5).Tokens(At(300, 0, 400));
  WorldLoader loader(&world_);
  const std::vector<UByte> copy = w.Bytes();
  BfCursor c(copy);
  loader.LoadBattlefieldFromMemory(&world_, c, 0, 0);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  const SLong named = GlobalVarValue(5);
  EXPECT_EQ(GetBandFromUID(static_cast<UniqueID>(named)), ItemBAND);
  const item* lead = ItemFromUID(0x2990);
  ASSERT_NE(lead, nullptr);
  // Placed by the make step of the item, before the file's fix-ups.
  EXPECT_EQ(lead->World.X, 310);
  EXPECT_EQ(lead->World.Z, 420);
  EXPECT_TRUE(InSector(world_, lead));
}

TEST_F(RoutesTest, APositionOnAGlobalNotSetYetWaitsForTheItemTheGlobalNames) {
  // Global 6 is unset while the group is placed on the item it names; the item made with the
  // UID -6 sets it and places the group at once.
  RouteWriter w;
  w.List(2);
  w.Code(BF_GRNDGRP).List(2).Tokens(Pos(Uid(Glob(6)), Xyz(Val(10), Val(0), Val(20)), 0, None()));
  w.Code(BF_GRNDDATA).Val(BF_OWNUID, 0x2990);
  w.Code(BF_ITEM).List(2).Val(BF_OWNUID, -6).Tokens(At(300, 0, 400));
  WorldLoader loader(&world_);
  const std::vector<UByte> copy = w.Bytes();
  BfCursor c(copy);
  loader.LoadBattlefieldFromMemory(&world_, c, 0, 0);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_EQ(GetBandFromUID(static_cast<UniqueID>(GlobalVarValue(6))), ItemBAND);
  const item* lead = ItemFromUID(0x2990);
  ASSERT_NE(lead, nullptr);
  EXPECT_FALSE(Persons2::IsPositionPending(*lead));
  EXPECT_EQ(lead->World.X, 310);
  EXPECT_EQ(lead->World.Z, 420);
  EXPECT_TRUE(InSector(world_, lead));
  EXPECT_TRUE(loader.FixUps() == nullptr || loader.FixUps()->Empty());
}

TEST_F(RoutesTest, PlacesBelowZeroAreHeightsAboveTheGround) {
  LandscapeHooks hooks;
  hooks.groundLevelAt = [](const Coords3D&) -> SLong { return 500; };
  SetLandscapeHooks(hooks);
  struct Case {
    SLong y;
    SLong placedY;
    SLong nearGround;
  };
  for (const Case& k :
       {Case{-100, 600, 1}, Case{-600, 1100, 1}, Case{-601, 1101, 0}, Case{250, 250, 0}}) {
    SCOPED_TRACE(k.y);
    WorldLoader loader(&world_);
    item it;
    ExprHolder position = At(7, k.y, 9);
    EXPECT_EQ(loader.PlaceItem(it, position, true), k.nearGround);
    EXPECT_EQ(it.World.Y, k.placedY);
    EXPECT_TRUE(InSector(world_, &it));
    world_.RemoveFromSector(&it, SectorOfItem(&it));
  }
}

TEST_F(RoutesTest, WhatRemainsAtTheEndIsReportedAndDropped) {
  // Two waypoints placed on each other: neither is ever complete. A third waits for an item
  // that never comes.
  RouteWriter w;
  w.Code(BF_ROUTE).List(3);
  w.Code(BF_WAYPOINT).List(2).Val(BF_OWNUID, 0x150).Tokens(On(0x151, 1, 0, 0));
  w.Code(BF_WAYPOINT).List(2).Val(BF_OWNUID, 0x151).Tokens(On(0x150, 2, 0, 0));
  w.Code(BF_WAYPOINT).List(2).Val(BF_OWNUID, 0x152).Val(BF_UID, 0x2C00);
  WorldLoader loader(&world_);
  LoadFile(loader, w.Bytes());
  EXPECT_EQ(pending_, 1);
  EXPECT_TRUE(Persons2::IsPositionPending(*Wp(0x150)));
  EXPECT_TRUE(Persons2::IsPositionPending(*Wp(0x151)));
  EXPECT_EQ(loader.EndLoad(), 1);
  // The root of the tree is the first reference recorded: 0x150 waits for 0x151.
  EXPECT_NE(ReadText("tlx_out.txt").find("Unresolved UIDS! One is: 151\n"), std::string::npos);
  EXPECT_TRUE(loader.FixUps() == nullptr || loader.FixUps()->Empty());
  // A field left waiting names nothing rather than a pending marker.
  EXPECT_EQ(Wp(0x152)->target, nullptr);
}

TEST_F(RoutesTest, ARecursiveReferenceIsReportedAndDropped) {
  WorldLoader loader(&world_);
  item subject;
  subject.uniqueID.count = 0x2A50;
  ExprHolder position = On(0x2A60, 1, 1, 1);
  loader.PlaceItem(subject, position, false);
  ASSERT_TRUE(Persons2::IsPositionPending(subject));
  // Resolving 0x2A60 with an item that is not 0x2A60 leaves the position waiting for its own
  // key.
  item stranger;
  loader.ResolveFixUps(&stranger, 0x2A60);
  EXPECT_TRUE(Reported("Forward reference fixup gone recursive!"));
  EXPECT_TRUE(loader.FixUps()->Empty());
}

TEST_F(RoutesTest, AZeroSourceIsReported) {
  WorldLoader loader(&world_);
  item it;
  loader.AddBasePositionFixUp(it, 0, true);
  EXPECT_TRUE(Reported("Asked for zero UID source"));
  EXPECT_TRUE(Persons2::IsPositionPending(it));
  EXPECT_EQ(loader.FixUps(), nullptr);
}

TEST_F(RoutesTest, RoutesThatShareOrLoopAreFreedOnce) {
  // Route one: 0x150, 0x151, 0x152. Route two: 0x160 then the existing 0x151, so both reach
  // 0x151 and 0x152. Route three: 0x170 linked to itself.
  RouteWriter w;
  w.List(3);
  w.Code(BF_ROUTE).List(3);
  for (SLong uid : {0x150, 0x151, 0x152}) w.Code(BF_WAYPOINT).List(1).Val(BF_OWNUID, uid);
  // A waypoint that starts with its UID code alone names an existing one.
  w.Code(BF_ROUTE).List(2).Code(BF_WAYPOINT).List(1).Val(BF_OWNUID, 0x160);
  w.Code(BF_WAYPOINT).Val(BF_OWNUID, 0x151);
  w.Code(BF_ROUTE).List(2).Code(BF_WAYPOINT).List(1).Val(BF_OWNUID, 0x170);
  w.Code(BF_WAYPOINT).Val(BF_OWNUID, 0x170);
  WorldLoader loader(&world_);
  LoadFile(loader, w.Bytes());
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  ASSERT_NE(Wp(0x160), nullptr);
  EXPECT_EQ(Wp(0x160)->nextwp, Wp(0x151));
  EXPECT_EQ(Wp(0x151)->prevwp, Wp(0x160));
  EXPECT_EQ(Wp(0x170)->nextwp, Wp(0x170));
  EXPECT_EQ(world_.RouteCount(), 3u);
  loader.FreeWorldRoutes();
  for (UniqueID uid : {0x150, 0x151, 0x152, 0x160, 0x170}) EXPECT_EQ(ItemFromUID(uid), nullptr);
}

TEST_F(RoutesTest, LinkingToAWaypointThatIsNotThereIsReported) {
  RouteWriter w;
  w.Code(BF_ROUTE).List(2).Code(BF_WAYPOINT).List(1).Val(BF_OWNUID, 0x150);
  w.Code(BF_WAYPOINT).Val(BF_OWNUID, 0x155);
  WorldLoader loader(&world_);
  LoadFile(loader, w.Bytes());
  EXPECT_TRUE(Reported("Can't link together unloaded waypoints"));
  // A message of the loader's steps names the loader's source.
  EXPECT_TRUE(Reported("File 'BFIELDS\\Persons3'"));
  EXPECT_EQ(Wp(0x150)->nextwp, nullptr);
}

TEST_F(RoutesTest, AWaypointUIDOutsideTheTableTakesANewOne) {
  RouteWriter w;
  w.Code(BF_ROUTE).Code(BF_WAYPOINT).List(1).Val(BF_OWNUID, 0x4005);
  WorldLoader loader(&world_);
  LoadFile(loader, w.Bytes());
  EXPECT_TRUE(Reported("Waypoint UID 4005 out of range"));
  EXPECT_EQ(ItemFromUID(5), nullptr);
  EXPECT_NE(Wp(WayPointBAND), nullptr);
}

}  // namespace
