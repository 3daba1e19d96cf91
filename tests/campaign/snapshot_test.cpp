// The 3D results handed back to the campaign: the snapshot taken of the world as it closes, and
// its application to the package records read again.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "campaign/battle_globals.h"
#include "campaign/campaign.h"
#include "campaign/campaign_calls.h"
#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "campaign/snapshot.h"
#include "sim/movement/movecode.h"
#include "world/global_vars.h"
#include "world/info_records.h"
#include "world/item_air_struc.h"
#include "world/unique_id.h"
#include "world/waypoint.h"

namespace {

bool SameSquad(const PackageSquad& a, const PackageSquad& b) {
  return std::memcmp(&a, &b, sizeof(PackageSquad)) == 0;
}

// The campaign's records of one package: a route of three waypoints (the second stands for the
// target) and one squad with its air-group record.
class ApplyEntryTest : public ::testing::Test {
 protected:
  static constexpr int kPackage = 5;
  static constexpr UWord kLeader = 0x1203;
  static constexpr UWord kFirstWP = 0x0100;

  void SetUp() override {
    InitGlobalVarTable();
    ActivateUIDTable();
    for (int i = 0; i < 3; ++i) {
      auto wp = std::make_unique<InfoWaypoint>(0);
      wp->uniqueID.count = static_cast<UWord>(kFirstWP + i) & 0x3FFF;
      wp->uid.SetValue(i == 1 ? -20 : kFirstWP + i);
      wp->next = i < 2 ? kFirstWP + i + 1 : 0;
      ASSERT_TRUE(SetUIDEntry(wp.get()));
      waypoints_.push_back(std::move(wp));
    }
    group_ = std::make_unique<InfoAirGrp>(0);
    group_->uniqueID.count = kLeader;
    ASSERT_TRUE(SetUIDEntry(group_.get()));

    package().route = kFirstWP;
    package().status = 12;
    PackageSquad* s = package().squads.Add(kLeader);
    ASSERT_NE(s, nullptr);
    s->aircraft = 0x3000005u | 7u << 4;  // tallies, 5 aircraft, 7 in the air
    s->status = 99;
    s->range = 777;
  }

  static Package& package() { return Campaign_Packages.pack[kPackage]; }
  static PackageSquad& squad() { return package().squads.Entry(0); }

  static SnapshotEntry Entry(UWord movecode, UWord waypointIndex) {
    SnapshotEntry e;
    e.x = 1000;
    e.y = 2000;
    e.z = 3000;
    e.waypointIndex = waypointIndex;
    e.fuel = 42;
    e.target = 0x1310;
    e.movecode = movecode;
    return e;
  }

  SLong Apply(const SnapshotEntry& e) {
    return ApplySnapshotEntry(e, *group_, package(), 0, package().route);
  }

  std::vector<std::unique_ptr<InfoWaypoint>> waypoints_;
  std::unique_ptr<InfoAirGrp> group_;
};

TEST_F(ApplyEntryTest, TheMovecodeGivesTheSquadsState) {
  struct Case {
    UWord movecode;
    UWord waypointIndex;
    UByte state;
    SLong result;
    bool restSkipped;
  };
  const Case cases[] = {
      {AUTO_FOLLOWWP, 2, 19, 7, false},  // the target waypoint passed
      {AUTO_FOLLOWWP, 1, 15, 7, false},  // not yet
      {47, 1000, 19, 7, false},          // the route flown to its end
      {47, 0, 15, 7, false},
      {AUTO_WAIT4TIME, 2, 8, 0, true},
      {AUTO_TAKEOFF, 2, 13, 0, true},
      {AUTO_BOMB, 1, 16, 7, false},
      {51, 1, 16, 7, false},
      {AUTO_PRECOMBAT, 1, 18, 7, false},
      {49, 1, 18, 7, false},
      {50, 1, 18, 7, false},
      {AUTO_COMBAT, 1, 18, 7, false},
      {AUTO_LANDING, 1, 21, 7, false},
      {48, 1, 22, 7, false},
      {62, 1, 23, 7, false},
      {AUTO_TAXI, 1, 99, 7, false},  // any other leaves the state
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "movecode " << c.movecode << " index " << c.waypointIndex);
    squad().status = 99;
    squad().range = 777;
    group_->route = 0;
    group_->target.SetValue(0);

    EXPECT_EQ(Apply(Entry(c.movecode, c.waypointIndex)), c.result);
    EXPECT_EQ(squad().status, c.state);
    EXPECT_EQ(group_->movecode.Value(), c.movecode);
    // The position is taken in every case but the group never there.
    EXPECT_EQ(group_->World.X, 1000);
    EXPECT_EQ(group_->lastZ, 3000);
    Coords3D at;
    group_->position.EvalPosition(at);
    EXPECT_EQ(at.X, 1000);
    EXPECT_EQ(at.Y, 2000);
    EXPECT_EQ(at.Z, 3000);
    if (c.restSkipped) {
      EXPECT_EQ(group_->route, 0);
      EXPECT_EQ(squad().range, 777);
      EXPECT_EQ(group_->target.Value(), 0);
    } else {
      const SLong reached = c.waypointIndex >= 2 ? kFirstWP + 2 : kFirstWP + c.waypointIndex;
      EXPECT_EQ(group_->route, reached);
      EXPECT_EQ(squad().range, 42 * 100000);
      EXPECT_EQ(group_->target.Value(), 0x1310);
    }
  }
}

TEST_F(ApplyEntryTest, FuelBeyondTheSquadsRangeWordKeepsTheMostItHolds) {
  struct Case {
    UWord fuel;
    SLong range;
  };
  const Case cases[] = {
      {0, 0},
      {21474, 21474 * 100000},
      {21475, 0x7FFFFFFF},
      {0xFFFF, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    SnapshotEntry e = Entry(AUTO_FOLLOWWP, 1);
    e.fuel = c.fuel;
    Apply(e);
    EXPECT_EQ(squad().range, c.range) << c.fuel;
  }
}

TEST_F(ApplyEntryTest, AGroupNeverInTheWorldLeavesEverythingAsItWas) {
  group_->World = Coords3D{5, 6, 7};
  const PackageSquad before = squad();
  EXPECT_EQ(Apply(Entry(AUTO_LANDING, SNAPSHOT_NOT_THERE)), 0);
  EXPECT_TRUE(SameSquad(squad(), before));
  EXPECT_EQ(group_->World.X, 5);
  EXPECT_FALSE(group_->movecode.HasExpr());
  EXPECT_EQ(group_->movecode.Value(), EXPR_UNSET);
  EXPECT_TRUE(campaign_calls::Recorded().empty());
}

TEST_F(ApplyEntryTest, AGlidingGroupSplitsItsAircraftOverThreeRecords) {
  struct Case {
    UWord movecode;
    ULong inAir;
    ULong split;  // bits 8-19
  };
  const Case cases[] = {
      {AUTO_DEATHGLIDE, 7, 3u << 8 | 2u << 12 | 2u << 16},
      {52, 4, 2u << 8 | 1u << 12 | 1u << 16},
      {52, 1, 0u << 8 | 0u << 12 | 1u << 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inAir);
    campaign_calls::ResetForTests();
    squad().aircraft = 0x3000005u | c.inAir << 4 | 0xFFF00u;
    EXPECT_EQ(Apply(Entry(c.movecode, 1)), -static_cast<SLong>(c.inAir));
    EXPECT_EQ(squad().aircraft, 0x3000005u | c.split);
    EXPECT_EQ(squad().status, 99);
    const auto splits = campaign_calls::RecordedOf(CampaignCall::SQUAD_LOSS_SPLIT);
    ASSERT_EQ(splits.size(), 1u);
    EXPECT_EQ(splits[0].a, kPackage);
    EXPECT_EQ(splits[0].b, 0);
  }
}

TEST_F(ApplyEntryTest, ARouteClosedIntoARingEndsTheWalk) {
  waypoints_[2]->next = kFirstWP;  // the last leads back to the first
  EXPECT_EQ(Apply(Entry(AUTO_FOLLOWWP, SNAPSHOT_NO_WAYPOINT)), 7);
  EXPECT_EQ(squad().status, 19);
  EXPECT_GE(group_->route, kFirstWP);
  EXPECT_LE(group_->route, kFirstWP + 2);
}

TEST_F(ApplyEntryTest, ApplyingTheSnapshotUpdatesEveryPackageAndFreesIt) {
  // Nothing without a snapshot.
  Campaign::CurrentTime = 123;
  ApplySnapshot(Campaign_Packages);
  EXPECT_EQ(Campaign::CurrentTime, 123);
  EXPECT_TRUE(campaign_calls::Recorded().empty());

  // A second squad of another package that never was in the 3D world.
  auto other = std::make_unique<InfoAirGrp>(0);
  other->uniqueID.count = 0x1240;
  ASSERT_TRUE(SetUIDEntry(other.get()));
  Package& second = Campaign_Packages.pack[9];
  second.squads.Add(0x1240)->aircraft = 3u << 4;
  second.squads.Entry(0).status = 15;
  second.status = 14;
  const PackageSquad untouched = second.squads.Entry(0);

  // The world closes at 12:30 with the first squad gliding down. The campaign's records in the
  // table are no aircraft: the snapshot of the world itself finds none.
  SnapshotOfWorld(4500000);
  ASSERT_NE(CurrentSnapshot(), nullptr);
  SnapshotTable table = *CurrentSnapshot();
  EXPECT_EQ(table[kLeader - 0x1200].waypointIndex, SNAPSHOT_NOT_THERE);
  table[kLeader - 0x1200] = Entry(AUTO_DEATHGLIDE, 1);
  KeepSnapshot(table);
  campaign_calls::ResetForTests();

  ApplySnapshot(Campaign_Packages);
  EXPECT_EQ(Campaign::CurrentTime, 45000);
  EXPECT_EQ(CurrentSnapshot(), nullptr);
  EXPECT_TRUE(SameSquad(second.squads.Entry(0), untouched));
  EXPECT_EQ(squad().aircraft & 0xFFFF0u, 3u << 8 | 2u << 12 | 2u << 16);

  const auto& calls = campaign_calls::Recorded();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].kind, CampaignCall::SQUAD_LOSS_SPLIT);
  EXPECT_EQ(calls[1].kind, CampaignCall::SQUAD_RETURNS);
  EXPECT_EQ(calls[1].a, kLeader);
  EXPECT_EQ(calls[1].b, 0x4000 + 32 * kPackage + 0);
  EXPECT_EQ(calls[2].kind, CampaignCall::UPDATE_PACKAGE);
  EXPECT_EQ(calls[2].a, kPackage);
  EXPECT_EQ(calls[3].kind, CampaignCall::UPDATE_PACKAGE);
  EXPECT_EQ(calls[3].a, 9);
  EXPECT_EQ(calls[4].kind, CampaignCall::APPLY_WORLD_DAMAGE);
  // Each package's status follows its squads: the untouched one's at its rendezvous.
  EXPECT_EQ(second.status, 15);
}

// A small world at its close: aircraft of two package groups, an enemy group expanded into its
// aircraft, and tracked ground groups.
class SnapshotWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGlobalVarTable();
    ActivateUIDTable();
  }

  template <class T>
  T* Make(UWord uid) {
    auto it = std::make_unique<T>();
    it->uniqueID.count = uid & 0x3FFF;
    EXPECT_TRUE(SetUIDEntry(it.get()));
    T* raw = it.get();
    owned_.push_back(std::unique_ptr<item, void (*)(item*)>(
        it.release(), [](item* p) { delete static_cast<T*>(p); }));
    return raw;
  }

  // A route of n waypoints linked both ways.
  std::vector<WayPoint*> Route(UWord first, int n) {
    std::vector<WayPoint*> r;
    for (int i = 0; i < n; ++i) {
      WayPoint* w = Make<WayPoint>(static_cast<UWord>(first + i));
      if (i > 0) {
        w->prevwp = r.back();
        r.back()->nextwp = w;
      }
      r.push_back(w);
    }
    return r;
  }

  std::vector<std::unique_ptr<item, void (*)(item*)>> owned_;
};

TEST_F(SnapshotWorldTest, PackageGroupsAreRecordedWhereTheyStand) {
  const std::vector<WayPoint*> route = Route(0x0100, 4);

  // The enemy: a group record at 0x1210 expanded into aircraft; one of them is attacked.
  AirStruc* enemyGroup = Make<AirStruc>(0x1210);
  AirStruc* enemyMember = Make<AirStruc>(0x1300);
  enemyMember->fly.expandedsag = enemyGroup;
  enemyMember->fly.numinsag = 0;
  enemyGroup->fly.numinsag = 4;
  enemyGroup->waypoint = route[0];

  // Group 0x1200 flies to its third waypoint, bombing, attacked the enemy member.
  AirStruc* first = Make<AirStruc>(0x1200);
  first->World = Coords3D{11, 22, 33};
  first->waypoint = route[2];
  first->fly.fuel_content = {100000, 250000, 50000, 1};
  first->SetMoveCode(AUTO_BOMB);
  first->ai.unfriendly = enemyMember;

  // Group 0x1201 has been expanded: the expanded record's movecode and target count.
  AirStruc* second = Make<AirStruc>(0x1201);
  AirStruc* expanded = Make<AirStruc>(0x1305);
  second->fly.expandedsag = expanded;
  second->fly.numinsag = 3;
  second->SetMoveCode(AUTO_FOLLOWWP);
  // Tanks fuller than the entry's word counts.
  second->fly.fuel_content = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
  expanded->SetMoveCode(AUTO_COMBAT);
  AirStruc* lone = Make<AirStruc>(0x1310);
  expanded->ai.unfriendly = lone;

  // Something under a band UID that is no aircraft.
  Make<MobileItem>(0x1202);

  SnapshotOfWorld(4500123);
  EXPECT_EQ(GlobalVarValue(194), 45001);
  const SnapshotTable* table = CurrentSnapshot();
  ASSERT_NE(table, nullptr);

  const SnapshotEntry& a = (*table)[0];
  EXPECT_EQ(a.x, 11);
  EXPECT_EQ(a.y, 22);
  EXPECT_EQ(a.z, 33);
  EXPECT_EQ(a.waypointIndex, 2);
  EXPECT_EQ(a.fuel, 4);
  EXPECT_EQ(a.movecode, AUTO_BOMB);
  EXPECT_EQ(a.target, 0x1210);

  const SnapshotEntry& b = (*table)[1];
  EXPECT_EQ(b.waypointIndex, SNAPSHOT_NO_WAYPOINT);
  EXPECT_EQ(b.movecode, AUTO_COMBAT);
  EXPECT_EQ(b.target, 0x1310);
  EXPECT_EQ(b.fuel, 0xFFFF);

  EXPECT_EQ((*table)[2].waypointIndex, SNAPSHOT_NOT_THERE);
  EXPECT_EQ((*table)[0x10].waypointIndex, 0);
  EXPECT_EQ((*table)[0x10].target, 0);
  for (int i = 0x11; i < SNAPSHOT_ENTRIES; ++i) {
    EXPECT_EQ((*table)[static_cast<size_t>(i)].waypointIndex, SNAPSHOT_NOT_THERE) << i;
  }
  EXPECT_EQ(campaign_calls::RecordedOf(CampaignCall::STORE_WORLD_DAMAGE).size(), 1u);
}

TEST_F(SnapshotWorldTest, ARouteClosedIntoARingIsCountedToTheBound) {
  const std::vector<WayPoint*> route = Route(0x0100, 3);
  route[0]->prevwp = route[2];
  AirStruc* group = Make<AirStruc>(0x1200);
  group->waypoint = route[1];
  SnapshotOfWorld(0);
  EXPECT_EQ((*CurrentSnapshot())[0].waypointIndex, UID_TABLE_SIZE);
}

TEST_F(SnapshotWorldTest, TrackedGroundGroupsUpdateTheCampaignsRecords) {
  const std::vector<WayPoint*> route = Route(0x0100, 3);
  auto record = [](UWord uid, UByte damage) {
    ItemInfoRecord r;
    r.uid = uid;
    r.damage = damage;
    r.x = -1;
    r.z = -1;
    Node_Data.items.push_back(r);
  };
  record(0x2A80, 40);
  record(0x2A90, 60);
  record(0x2A82, 100);
  record(0x2A83, 10);

  // A convoy leader under way and hit.
  FormationItem* convoy = Make<FormationItem>(0x2A80);
  convoy->World = Coords3D{500, 0, 700};
  convoy->waypoint = route[1];
  convoy->SetDeadTime(3);
  // A follower of group 0x2A90: no position taken, its damage unchanged.
  FormationItem* follower = Make<FormationItem>(0x2A81);
  follower->SGT = 0x2A90;
  follower->leader = convoy;
  follower->World = Coords3D{9, 9, 9};
  // Destroyed already: the damage stays; without a waypoint the passed count is 100.
  FormationItem* wreck = Make<FormationItem>(0x2A82);
  wreck->SetDeadTime(5);
  wreck->World = Coords3D{1, 2, 3};
  // A group the campaign does not track.
  Make<FormationItem>(0x2A84)->SetDeadTime(1);

  SnapshotOfWorld(0);

  const ItemInfoRecord* r = Node_Data.ItemInfo(0x2A80);
  EXPECT_EQ(r->x, 500);
  EXPECT_EQ(r->z, 700);
  EXPECT_EQ(r->passed, 1);
  EXPECT_EQ(r->damage, (40 - 5 + 13) | 1);
  EXPECT_EQ(r->damage2, r->damage);

  r = Node_Data.ItemInfo(0x2A90);
  EXPECT_EQ(r->x, -1);
  EXPECT_EQ(r->damage, 60);
  EXPECT_EQ(r->damage2, 60);

  r = Node_Data.ItemInfo(0x2A82);
  EXPECT_EQ(r->x, 1);
  EXPECT_EQ(r->passed, SNAPSHOT_GROUND_NO_WAYPOINT);
  EXPECT_EQ(r->damage, 100);

  // Not in the world: untouched.
  r = Node_Data.ItemInfo(0x2A83);
  EXPECT_EQ(r->x, -1);
  EXPECT_EQ(r->damage2, 0);
}

}  // namespace
