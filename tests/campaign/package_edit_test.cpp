// Editing packages: the raid regrouping with its sort and waypoint renumbering, escort positions,
// removals and role strengths, attack targets, the take-off point, recalls, and the formations
// of RAF packages, attack groups and Detached escorts. Squads are added as the planner adds them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/node_data.h"
#include "campaign/package_build.h"
#include "campaign/packages.h"
#include "campaign/routes.h"
#include "core/error_reporter.h"
#include "world/global_vars.h"
#include "world/info_records.h"
#include "world/vehicle_manager.h"

#include "package_fixture.h"

namespace {

// Fixture for the edits of a package: a test takes a package from Fresh, fills it with AddAll,
// calls one edit and compares the squad list in order. Order matters because an edit may sort,
// remove or append entries, so an index noted before the edit can name another squad after it.
class PackageEditTest : public campaigntest::PackageBuildBase {
 protected:
  // Squads added to the package as the planner adds them: (unit, role, target slot, count).
  struct Add {
    SLong unit;
    int role;
    SLong slot = 0;
    SLong count = 30;
  };
  // Frees the unit and then adds it, so a test may list one unit several times to build a group of
  // it. AddSquad must return the unit it was given. The fields go over in another order than Add
  // holds them: count, role, slot, unit. A failed ASSERT leaves this helper but not the calling
  // test.
  static void AddAll(Package& p, const std::vector<Add>& adds) {
    for (const Add& a : adds) {
      Free(a.unit, 10, 30);
      ASSERT_EQ(p.AddSquad(a.count, a.role, a.slot, a.unit), a.unit) << a.unit;
    }
  }
  static std::vector<int> Targets(const Package& p) {
    std::vector<int> out;
    for (const PackageSquad& e : p.squads.Entries()) out.push_back(e.target);
    return out;
  }
  static RoleSet Set(std::initializer_list<int> roles) {
    RoleSet s;
    for (int r : roles) s.Add(r);
    return s;
  }
  // Gives the value of the leader field in the squad's air group record, which tells whom the
  // squad flies behind. EXPECT does not stop the test, so a missing record returns -2 instead of
  // being dereferenced.
  static SLong Follows(const PackageSquad& e) {
    const InfoAirGrp* lead = PackageLeaderRecord(e.leader);
    EXPECT_NE(lead, nullptr);
    return lead == nullptr ? -2 : lead->leader.Value();
  }
};

// ---- RoleSet ----

TEST(RoleSetTest, BitsStandForRolesFromEightAndOutsideRolesAreIgnored) {
  RoleSet s;
  s.Add(8);
  s.Add(39);
  s.Add(7);
  s.Add(40);
  // Role r is bit r - 8, so role 8 is bit 0 and role 39 is bit 31. Roles 7 and 40 would need bits
  // -1 and 32, and adding them changes nothing.
  EXPECT_EQ(s.bits, 1u | 1u << 31);
  EXPECT_EQ(s.Count(), 2);
  EXPECT_TRUE(s.Has(39));
  EXPECT_FALSE(s.Has(7));
  s.Remove(8);
  // With role 8 removed only bit 31 is left, and the mask of the upper sixteen bits, roles 24 to
  // 39, keeps it.
  EXPECT_EQ((s & RoleSet{0xFFFFu << 16}).Count(), 1);
}

// ---- RebuildRaids ----

TEST_F(PackageEditTest, RebuildRaidsSortsByTargetThenTiedUntiedAndReturnEscorts) {
  Package& p = Fresh(0, 12);
  // The squads go in out of order on purpose, and the two attack squads have their slots reversed:
  // 181 attacks slot 1 and 184, added last, slot 0.
  AddAll(p, {{199, 33}, {181, 12, 1}, {200, 17}, {201, 25}, {184, 12, 0}});
  PackageSquad& tied = p.squads.Entry(3);
  // Option 4 marks the escort as tied, and its record's target names the leader of the squad it
  // protects, here 181. RebuildRaids finds that squad and gives the escort the same slot, 1, which
  // is why 201 sorts straight behind 181.
  tied.options = 4;
  PackageLeaderRecord(tied.leader)->target.SetValue(p.squads.Entry(1).leader);
  std::vector<ULong> takeOffs;
  for (const PackageSquad& e : p.squads.Entries()) takeOffs.push_back(e.takeOffWP);

  RoleSet out;
  p.RebuildRaids(out, Set({17, 25, 33}));
  EXPECT_EQ(Units(p), (std::vector<SLong>{184, 181, 201, 200, 199}));
  EXPECT_EQ(Roles(p), (std::vector<int>{12, 12, 25, 17, 33}));
  // The target also serves as the sort key: slots 0 and 1 come first, then -1 for the untied
  // escort and -3 for the return escort.
  EXPECT_EQ(Targets(p), (std::vector<int>{0, 1, 1, -1, -3}));
  EXPECT_EQ(out, Set({17, 25, 33}));
  // Each squad's own waypoints name its new place.
  for (int i = 0; i < p.squads.Count(); ++i) {
    const PackageSquad& e = p.squads.Entry(i);
    // A waypoint stores the index of its squad, so a sort that moved only the entries would leave
    // waypoints pointing at other squads.
    EXPECT_EQ(PackageWaypoint(e.takeOffWP)->group.Value(), i);
    EXPECT_EQ(PackageWaypoint(e.landingWP)->group.Value(), i);
  }
  // The 10 is a take-off and a landing waypoint for each of the five squads. The sum must still be
  // 19 after the sort, since renumbering neither makes nor drops a waypoint.
  EXPECT_EQ(p.numWaypoints, 9 + 10);
  EXPECT_GE(p.RaidCount(), 1);
}

TEST_F(PackageEditTest, AnEscortWhoseLeaderIsMissingIsReportedAndLeftUntied) {
  Package& p = Fresh(0, 12);
  AddAll(p, {{201, 25}, {199, 17}});
  PackageSquad& e = p.squads.Entry(0);
  e.options = 4;
  // This value is the leader of neither squad in the package, so the search for the escorted squad
  // fails. The escort is then treated like an untied one and gets target -1, and the error is
  // reported without being fatal.
  PackageLeaderRecord(e.leader)->target.SetValue(0x12F0);
  RoleSet out;
  p.RebuildRaids(out, Set({17, 25}));
  EXPECT_FALSE(_Error.FatalFlag());
  EXPECT_NE(_Error.CollectedText().find("Leader not in squad?"), std::string::npos);
  EXPECT_EQ(Units(p), (std::vector<SLong>{201, 199}));
  EXPECT_EQ(Targets(p), (std::vector<int>{-1, -1}));
}

// ---- Escorts ----

TEST_F(PackageEditTest, FourteenAttachedForTwoBombersSixEachAndTwoDetached) {
  Package& p = Fresh(0, 12);
  AddAll(p, {{181, 12}, {184, 12}});
  for (int i = 0; i < 14; ++i) AddAll(p, {{199 + i % 3, 24}});
  // Two bombers with six attached positions each, roles 25 to 30, take 12 of the 14 escorts. The
  // two left over become Detached with role 16 and move to the end of the list, at entries 14 and
  // 15.
  const RoleSet set = p.AssignEscorts(24, RoleSet{});
  EXPECT_EQ(set, Set({25, 26, 27, 28, 29, 30}));
  std::vector<int> roles = Roles(p);
  EXPECT_EQ(roles[14], 16);
  EXPECT_EQ(roles[15], 16);
  for (int a = 0; a < 2; ++a) {
    for (int k = 0; k < 6; ++k) {
      // The escorts of bomber a stand together, from role 30 down to 25. For a = 1 and k = 0 this
      // is entry 8 with role 30.
      const PackageSquad& e = p.squads.Entry(2 + 6 * a + k);
      EXPECT_EQ(e.role, 30 - k);
      EXPECT_EQ(PackageLeaderRecord(e.leader)->target.Value(), p.squads.Entry(a).leader);
      // Bits 6 to 8 of the formation word hold the low three bits of the role plus one: role 30
      // gives 7 and role 25 gives 2. The bits from 9 up hold the number of the escorted bomber.
      EXPECT_EQ((e.formation >> 6) & 7, ((30 - k) & 7) + 1);
      EXPECT_EQ((e.formation >> 9) & 0x7F, a);
    }
  }
}

TEST_F(PackageEditTest, FourReturnEscortsForThreeBombersAddAPosition) {
  Package& p = Fresh(0, 12);
  AddAll(p, {{181, 12}, {184, 12}, {187, 12}, {199, 32}, {200, 32}, {201, 32}, {202, 32}});
  // Position 33 offers one place per bomber, three in all, so the fourth escort needs a second
  // position and 38 joins the set. It goes to the first bomber, which therefore has two escorts
  // while the others have one.
  const RoleSet set = p.AssignEscorts(32, Set({33}));
  EXPECT_EQ(set, Set({33, 38}));
  EXPECT_EQ(Roles(p), (std::vector<int>{12, 12, 12, 38, 33, 33, 33}));
  const auto escorted = [&p](int i) {
    return PackageLeaderRecord(p.squads.Entry(i).leader)->target.Value();
  };
  EXPECT_EQ(escorted(3), p.squads.Entry(0).leader);
  EXPECT_EQ(escorted(4), p.squads.Entry(0).leader);
  EXPECT_EQ(escorted(5), p.squads.Entry(1).leader);
  EXPECT_EQ(escorted(6), p.squads.Entry(2).leader);
  // Without attack squads nothing is assigned.
  Package& q = Fresh(1, 12);
  AddAll(q, {{203, 32}});
  EXPECT_EQ(q.AssignEscorts(32, Set({33})), Set({33}));
  EXPECT_EQ(Roles(q), (std::vector<int>{32}));
}

// ---- Strengths and targets ----

TEST_F(PackageEditTest, OneStepLessRemovesThreeEntriesFromTheEnd) {
  Package& p = Fresh(0, 12);
  AddAll(p, {{181, 12}, {199, 16}, {199, 16}, {199, 16}, {200, 16}, {200, 16}, {200, 16}});
  p.squads.Entry(1).options = 4;
  // Going from strength 2 to 1 takes one step, which is three entries. They come off the end of
  // the role, so the three of unit 200 go and those of 199 stay.
  p.SetRoleStrength(16, 2, 1, 0);
  EXPECT_EQ(Units(p), (std::vector<SLong>{181, 199, 199, 199}));
  EXPECT_EQ(p.squads.Entry(3).options, 0);  // the group takes the noted options (role 16: none)
  // Removing every squad of a group releases its unit.
  p.RemoveSquadsOfRole(16, 100);
  EXPECT_EQ(Units(p), (std::vector<SLong>{181}));
  EXPECT_EQ(Node_Data[199]->status, 2);
}

TEST_F(PackageEditTest, RecountTargetsSpreadsAttackSquadsOverTheSlotsInUse) {
  Package& p = Fresh(0, 12);
  AddAll(p, {{181, 12}, {199, 24}, {182, 12}, {183, 12}, {184, 12}, {185, 12}});
  p.targets[1].Set(0x3002);
  p.RecountTargets();
  // Five attack squads over two slots split 3 and 2, in list order, with the earlier slot taking
  // the extra one. The 0 at index 1 belongs to the escort and is not part of that count.
  EXPECT_EQ(Targets(p), (std::vector<int>{0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(p.squads.Entry(1).target, 0);  // the escort keeps its own
  p.AssignAttackTargets(50);               // more slots than a package has: bounded
  EXPECT_EQ(Targets(p), (std::vector<int>{0, 0, 1, 2, 3, 4}));
  // An RAF duty is left alone.
  Package& raf = Fresh(1, 1);
  AddAll(raf, {{84, 1, 0, 12}});
  raf.AssignAttackTargets(3);
  EXPECT_EQ(Targets(raf), (std::vector<int>{0}));
}

TEST_F(PackageEditTest, SquadsFromTwoRegionsTakeOffFromTheAssemblyPoint) {
  Package& p = Fresh(0, 12);
  AddAll(p, {{181, 12}, {184, 12}});
  Node(Node_Data[181]->airfield).flags = 0x10u << 24;
  Node(Node_Data[184]->airfield).flags = 0x20u << 24;
  // The top byte of an airfield's flags gives its region. The two attack squads' fields carry
  // different values there, so neither field will do and the fixed assembly point is chosen.
  EXPECT_EQ(p.ChooseTakeOff(), 13548);
  EXPECT_EQ(p.takeOff, 13548);
  // One region: the first attack squad's airfield there.
  Node(Node_Data[181]->airfield).flags = 0x20u << 24;
  // Clearing the earlier choice makes sure that the next answer is worked out afresh and is not
  // the point stored a moment ago.
  p.takeOff = 0;
  EXPECT_EQ(p.ChooseTakeOff(), Node_Data[181]->airfield);
  // RAF: the first squad's airfield when none is set.
  Package& raf = Fresh(1, 0);
  AddAll(raf, {{84, 0, 0, 12}});
  EXPECT_EQ(raf.ChooseTakeOff(), Node_Data[84]->airfield);
}

TEST_F(PackageEditTest, RecallSendsSquadsHomeByTheirProgress) {
  Package& p = Fresh(0, 12);
  AddAll(p, {{181, 12}, {199, 24}, {200, 24}});
  // The waypoint UIDs are noted before the recall, because the routes it writes are compared with
  // them.
  const ULong egress = OfKind(p, WP_EGRESS)->UID();
  const ULong bomberDispersal = OfKind(p, WP_BOMBER_DISPERSAL)->UID();
  const ULong fighterDispersal = OfKind(p, WP_FIGHTER_DISPERSAL)->UID();
  p.squads.Entry(0).status = 16;
  p.squads.Entry(1).status = 16;
  p.squads.Entry(2).status = 17;
  PackageLeaderRecord(p.squads.Entry(0).leader)->route = static_cast<SLong>(egress);
  PackageLeaderRecord(p.squads.Entry(1).leader)->route = static_cast<SLong>(egress);
  // This fighter has status 17 and is already routed to a dispersal point. The recall must leave
  // that route alone, although a fighter recalled on the way, like entry 1, is sent to the fighter
  // dispersal.
  PackageLeaderRecord(p.squads.Entry(2).leader)->route = static_cast<SLong>(bomberDispersal);
  PackageLeaderRecord(p.squads.Entry(0).leader)->target.SetValue(0x3001);
  Package& q = Fresh(1, 12);
  AddAll(q, {{184, 12}});
  q.RecallSquads();
  p.RecallSquads();
  EXPECT_EQ(PackageLeaderRecord(p.squads.Entry(0).leader)->route,
            static_cast<SLong>(bomberDispersal));
  EXPECT_EQ(PackageLeaderRecord(p.squads.Entry(1).leader)->route,
            static_cast<SLong>(fighterDispersal));
  EXPECT_EQ(PackageLeaderRecord(p.squads.Entry(2).leader)->route,
            static_cast<SLong>(bomberDispersal));
  EXPECT_EQ(PackageLeaderRecord(p.squads.Entry(0).leader)->target.Value(), 0);
  EXPECT_EQ(p.squads.Entry(0).status, 19);
  // Still on the ground (8): to its landing waypoint.
  EXPECT_EQ(PackageLeaderRecord(q.squads.Entry(0).leader)->route,
            static_cast<SLong>(q.squads.Entry(0).landingWP));
}

// ---- The dialogs' edits ----

TEST_F(PackageEditTest, RemoveSquadPutsTheRolesFirstUnitBackAtTheEndAtItsDefault) {
  Package& p = Fresh(0, 12);
  Campaign_Packages.state.CurrPackage = 0;
  AddAll(p, {{199, 24, 0, 12}, {181, 12}, {200, 24, 0, 12}});
  // The leader is noted first because the entry it belongs to disappears. The unit comes back with
  // a record of its own, so the old leader must no longer find one.
  const UWord oldLeader = p.squads.Entry(0).leader;
  EXPECT_EQ(p.RemoveSquad(24), 12);
  EXPECT_EQ(Units(p), (std::vector<SLong>{181, 200, 199}));
  EXPECT_EQ(Roles(p), (std::vector<int>{12, 24, 24}));
  EXPECT_EQ(p.squads.Entry(2).AircraftCount(), 12);
  EXPECT_EQ(PackageLeaderRecord(oldLeader), nullptr);
  EXPECT_NE(PackageWaypoint(p.squads.Entry(2).takeOffWP), nullptr);
  // No squad of the role: the count.
  EXPECT_EQ(p.RemoveSquad(16), 3);
}

TEST_F(PackageEditTest, SetUnitStrengthRemakesTheGroupFromItsFirstUnit) {
  Package& p = Fresh(0, 12);
  Campaign_Packages.state.CurrPackage = 0;
  AddAll(p, {{181, 12}, {199, 16, 0, 12}});
  p.SetUnitStrength(16, 2);  // 30 aircraft: a Gruppe as three Staffeln
  EXPECT_EQ(Units(p), (std::vector<SLong>{181, 199, 199, 199}));
  // The strength is met in whole Staffeln of 12, so asking for 30 aircraft gives three of them and
  // 36 aircraft.
  EXPECT_EQ(Counts(p), (std::vector<SLong>{10, 12, 12, 12}));
  p.SetUnitStrength(8, 0);  // nothing of the attack group but its first Staffel
  // The group is named by its first role, so 8 covers role 12. It is taken out and added again,
  // which moves 181 from the front of the list to the end.
  EXPECT_EQ(Units(p), (std::vector<SLong>{199, 199, 199, 181}));
  p.SetUnitStrength(24, 1);  // no such group: nothing
  EXPECT_EQ(p.squads.Count(), 4);
}

TEST_F(PackageEditTest, SetAttackTypeChangesTheDutyAndRemakesTheAttackGroup) {
  Package& p = Fresh(0, 12);
  Campaign_Packages.state.CurrPackage = 0;
  AddAll(p, {{181, 12}, {181, 12}, {181, 12}, {199, 24, 0, 12}});
  Free(208, 10, 30);  // a Ju 87 Gruppe for the dive bombing
  p.SetAttackType(8);
  EXPECT_EQ(p.duty, 11);
  // The three entries of 181 are replaced by three of the newly freed unit, still ahead of the
  // escort, whose entry is not touched.
  EXPECT_EQ(Units(p), (std::vector<SLong>{208, 208, 208, 199}));
  EXPECT_EQ(Roles(p)[0], 11);
  // Outside the types, or for an RAF package, nothing changes.
  p.SetAttackType(12);
  p.SetAttackType(6);
  EXPECT_EQ(p.duty, 11);
  Package& raf = Fresh(1, 0);
  raf.SetAttackType(9);
  EXPECT_EQ(raf.duty, 0);
}

TEST_F(PackageEditTest, FewerSquadsOfOneFamilyTakeTheOtherFamilysFirst) {
  const SLong bin84 = Vehicle_Manager.GetStatbin(Node_Data[84]->aircraftType);
  ASSERT_TRUE(bin84 == 0 || bin84 == 1);
  SLong other = 0;
  // Looks for the first squadron whose aircraft belong to the other family. 1 - bin84 swaps 0 and
  // 1, which holds only because the assertion above limits bin84 to these two. A result of 0 means
  // none was found.
  for (SLong sq = 64; sq <= 116 && other == 0; ++sq) {
    const SLong bin = Vehicle_Manager.GetStatbin(Node_Data[sq]->aircraftType);
    if (bin == 1 - bin84) other = sq;
  }
  ASSERT_NE(other, 0);
  Package& p = Fresh(0, 0);
  AddAll(p, {{84, 0, 0, 12}, {114, 0, 0, 12}, {other, 0, 0, 12}});
  // The family asked for is that of squadron 84. Going from 3 squads to 1 removes two entries, and
  // the one of the other family is among them.
  const int family = bin84 == 0 ? 1 : 2;
  p.SetFamilyStrength(family, 3, 1, 0);
  EXPECT_EQ(Units(p), (std::vector<SLong>{84}));
  // No squads asked and some aircraft: the package is emptied of the family first.
  p.SetFamilyStrength(family, 0, 0, 0);
  EXPECT_TRUE(p.squads.Empty());
}

TEST_F(PackageEditTest, ALoneSmallSquadOfAFamilyIsRefilledAsAWholeSquadron) {
  const SLong bin = Vehicle_Manager.GetStatbin(Node_Data[84]->aircraftType);
  ASSERT_TRUE(bin == 0 || bin == 1);
  const int kind = bin == 0 ? 16 : 24;
  Package& p = Fresh(0, 0);
  Campaign_Packages.state.CurrPackage = 0;
  AddAll(p, {{84, 0, 0, 6}});
  EXPECT_EQ(p.squads.Entry(0).AircraftCount(), 6);
  EXPECT_TRUE(p.RefillLoneFamily(kind));
  ASSERT_EQ(p.squads.Count(), 1);
  EXPECT_EQ(p.squads.Entry(0).AircraftCount(), 12);
  // The refill may choose another squadron, so the test compares the family of the aircraft and
  // not the unit number.
  EXPECT_EQ(Vehicle_Manager.GetStatbin(p.squads.Entry(0).Squadron()->aircraftType), bin);
  // The other family has no squad.
  EXPECT_FALSE(p.RefillLoneFamily(kind == 16 ? 24 : 16));
}

TEST_F(PackageEditTest, TheStandardRouteResolvesFromTheTakeOffPointAndTarget) {
  Package& p = Fresh(0, 12);
  AddAll(p, {{181, 12}});
  p.takeOff = Node_Data[181]->airfield;
  // The target and the take-off point as the world places them.
  Place(campaigntest::kPlanTarget, 0, 0, 0);
  Place(static_cast<UniqueID>(p.takeOff), 200 * campaigntest::kKm, 0, 0);
  p.SetBattleGlobals();
  // Global 1 is cleared after SetBattleGlobals so that the value found below can only have been
  // set by SetRouteGlobals.
  SetGlobalVar(1, 0);
  p.SetRouteGlobals();
  EXPECT_EQ(GlobalVarValue(1), p.takeOff);
  // Every common waypoint of the route was resolved through the globals.
  for (SLong kind = WP_BOMBER_RENDEZVOUS; kind >= WP_BOMBER_DISPERSAL; --kind) {
    const InfoWaypoint* w = OfKind(p, kind);
    ASSERT_NE(w, nullptr) << kind;
    EXPECT_EQ(GlobalVarValue(static_cast<ULong>(-kind)), static_cast<SLong>(w->UID())) << kind;
  }
  // The Initial Point lies 1500000 out from the estimated location towards the take-off point.
  const InfoWaypoint* ip = OfKind(p, WP_INITIAL_POINT);
  // The target is at the origin and the take-off point lies along X, so the whole distance of the
  // Initial Point shows up in X alone. The tolerance leaves room for rounding.
  EXPECT_NEAR(ip->World.X, 1500000, 2000);
  EXPECT_EQ(ip->World.Y, PACKAGE_DEFAULT_ALTITUDE);
}

TEST_F(PackageEditTest, SquadsOfUnknownRolesAndTargetsKeepTheirPlaceAfterTheSort) {
  Package& p = Fresh(0, 12);
  AddAll(p, {{181, 12}, {199, 24}, {184, 12}});
  // Role 45 lies above 39, so no RoleSet can hold it, and 77 is no target slot. The sort must
  // still keep both entries, in their order and with the targets they had.
  p.squads.Entry(1).role = 45;
  p.squads.Entry(2).target = 77;
  RoleSet out;
  p.RebuildRaids(out, RoleSet{});
  EXPECT_EQ(Units(p), (std::vector<SLong>{181, 199, 184}));
  EXPECT_EQ(Targets(p), (std::vector<int>{0, 0, 77}));
}

// ---- Formations ----

TEST_F(PackageEditTest, AnRAFPackageFollowsItsFirstSquadron) {
  Package& p = Fresh(0, 0);
  AddAll(p, {{84, 0, 0, 12}, {114, 0, 0, 12}, {86, 0, 0, 12}});
  p.FormRAFPackage(RoleSet{});
  // The third word differs from the others by 0x40, one step in the field that starts at bit 6.
  // The first squadron follows nobody and the other two name its leader.
  EXPECT_EQ(Words(p), (std::vector<UWord>{0x200, 0x200, 0x240}));
  EXPECT_EQ(Follows(p.squads.Entry(0)), EXPR_UNSET);
  EXPECT_EQ(Follows(p.squads.Entry(1)), p.squads.Entry(0).leader);
  EXPECT_EQ(Follows(p.squads.Entry(2)), p.squads.Entry(0).leader);
}

TEST_F(PackageEditTest, TwentyAttackGruppenMakeTwoFlightsOfTen) {
  Package& p = Fresh(0, 12);
  for (SLong g = 160; g < 180; ++g) AddAll(p, {{g, 12}});
  const RoleSet set = p.FormFlights(8, RoleSet{});
  EXPECT_EQ(set, Set({17}));
  const std::vector<int> roles = Roles(p);
  const std::vector<UWord> words = Words(p);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(roles[static_cast<std::size_t>(i)], i < 10 ? 12 : 13) << i;
    // The bits from 12 up hold the place within the flight and start again at 0 for the second
    // one: squad 13 has role 13 and place 3.
    EXPECT_EQ(words[static_cast<std::size_t>(i)] >> 12, i % 10) << i;
    EXPECT_EQ(words[static_cast<std::size_t>(i)] & 0xE00, 0) << i;
  }
  EXPECT_EQ(Follows(p.squads.Entry(0)), EXPR_UNSET);
  // A Gruppe further back in a flight has 0 in its leader field and not the UID of the first,
  // unlike the Staffeln of a single Gruppe.
  EXPECT_EQ(Follows(p.squads.Entry(1)), 0);
}

TEST_F(PackageEditTest, DetachedHighAndLateFlightsOfTwoAndThree) {
  Package& p = Fresh(0, 12);
  AddAll(p, {{181, 12}});
  for (SLong g = 199; g < 204; ++g) AddAll(p, {{g, 16}});
  // Five squads over the positions 18 and 22 split 2 and 3, the later position taking the extra
  // one.
  EXPECT_EQ(p.FormFlights(16, Set({18, 22})), Set({18, 22}));
  const std::vector<UWord> words = Words(p);
  EXPECT_EQ(Roles(p), (std::vector<int>{12, 18, 18, 22, 22, 22}));
  // Bits 9 to 11 hold the low three bits of the role plus one, 3 for role 18 and 7 for role 22.
  // The place in the flight stands above them, so the third squad of role 22 reads 0xE00 + 0x2000
  // = 0x2E00.
  EXPECT_EQ(words[1] & 0xFE00, 0x600);
  EXPECT_EQ(words[2] & 0xFE00, 0x1600);
  EXPECT_EQ(words[3] & 0xFE00, 0xE00);
  EXPECT_EQ(words[5] & 0xFE00, 0x2E00);
  // No position at all: the first is added.
  Package& q = Fresh(1, 12);
  AddAll(q, {{204, 16}});
  EXPECT_EQ(q.FormFlights(16, RoleSet{}), Set({17}));
}

TEST_F(PackageEditTest, AGruppesStaffelnStepTheirElementsAndFollowTheirFirst) {
  Package& p = Fresh(0, 12);
  AddAll(p, {{181, 12}, {181, 12}, {181, 12}});
  // The first Staffel gets a formation other than zero so that the words below show it being
  // copied to the others. Only the second adds 0x40 to it.
  p.squads.Entry(0).SetFormation(0x21);
  p.FormFlights(8, RoleSet{});
  EXPECT_EQ(Words(p), (std::vector<UWord>{0x21, 0x61, 0x21}));
  EXPECT_EQ(Follows(p.squads.Entry(1)), p.squads.Entry(0).leader);
  EXPECT_EQ(Follows(p.squads.Entry(2)), p.squads.Entry(0).leader);
}

}  // namespace
