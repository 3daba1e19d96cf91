// The current-package summary: counting groups in aircraft or units, the common types and their
// alternatives, and the availabilities, which never pass the room left for squads in packages.
// Units are the sample tables; packages are filled the way the planner fills a squad list.

#include "campaign/package_summary.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "sample_tables.h"
#include "support/temp_folder.h"
#include "world/vehicle_manager.h"

namespace {

constexpr int kCurrent = 7;
constexpr SLong kLevelBomb = 12;

class PackageSummaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Vehicle_Manager.BuildDefaultVehicleTypes(types_.path());
    mkdata::FillSampleTables(Node_Data);
    Package_Summary = PackageSummary{};
    Campaign_Packages.state.CurrPackage = kCurrent;
    Current().duty = kLevelBomb;
    Current().status = 1;
    Current().targets[0].uid = 0x3001;
  }
  static Package& Current() { return Campaign_Packages.pack[kCurrent]; }
  // A squad of the unit with the role and aircraft, as the planner adds it.
  static PackageSquad& Squad(Package& p, UByte unit, UByte role, ULong aircraft) {
    PackageSquad& e = *p.squads.Add(static_cast<UWord>(0x1200 + p.squads.Count()));
    e.squadNum = unit;
    e.role = role;
    e.aircraft = aircraft | aircraft << 4;
    e.formation = static_cast<UWord>(0x40 + p.squads.Count());
    return e;
  }
  testsupport::TempFolder types_{"zv_package_summary"};
};

struct SizeCase {
  std::vector<ULong> staffeln;
  SLong size;
  SLong units;
};

TEST_F(PackageSummaryTest, SmallUnitsKeepTheirSizeLargerGroupsCountUnits) {
  const SizeCase cases[] = {{{9}, 9, 0},        {{9, 9}, -1, 2},  {{12}, -1, 1},
                            {{9, 9, 9}, -1, 3}, {{12, 9}, -1, 2}, {{}, 0, 0}};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.staffeln));
    Current().squads.Free();
    for (ULong k : c.staffeln) Squad(Current(), 181, kLevelBomb, k);
    EXPECT_EQ(SummariseCurrentPackage(), kLevelBomb);
    EXPECT_EQ(Package_Summary.attack.size, c.size);
    EXPECT_EQ(Package_Summary.attack.units, c.units);
    SLong total = 0;
    for (ULong k : c.staffeln) total += static_cast<SLong>(k);
    EXPECT_EQ(Package_Summary.attack.aircraft, total);
    EXPECT_EQ(Package_Summary.attackTypes[0], c.staffeln.empty() ? -1 : 11);
  }
}

TEST_F(PackageSummaryTest, TargetsInUseCountFromTheFirstSlot) {
  Current().targets[3].uid = 0x3002;
  Current().targets[9].uid = 0x3003;
  SummariseCurrentPackage();
  EXPECT_EQ(Package_Summary.targetsInUse, 3);
  Current().targets[0].uid = 0;
  SummariseCurrentPackage();
  EXPECT_EQ(Package_Summary.targetsInUse, 0);
}

TEST_F(PackageSummaryTest, MixedEscortTypesLeaveTheEscortsFree) {
  Squad(Current(), 181, kLevelBomb, 9);
  Squad(Current(), 160, 25, 9);   // Bf 109s attached
  Squad(Current(), 175, 27, 9);   // Bf 110s attached
  Squad(Current(), 161, 17, 12);  // detached
  SummariseCurrentPackage();
  EXPECT_EQ(Package_Summary.escortTypes[0], SUMMARY_TYPE_FREE);
  EXPECT_EQ(Package_Summary.escortTypeFree, 1);
  EXPECT_EQ(Package_Summary.group24.roles[1], 1);
  EXPECT_EQ(Package_Summary.group24.roles[3], 1);
  EXPECT_EQ(Package_Summary.group24.roles[0], 0);
  EXPECT_EQ(Package_Summary.group24.formation, Current().squads.Entry(1).formation);
  EXPECT_EQ(Package_Summary.group24.size, -1);
  EXPECT_EQ(Package_Summary.group24.units, 2);
  EXPECT_EQ(Package_Summary.group16.units, 1);
  // Combined: 2 + 1 units.
  EXPECT_EQ(Package_Summary.escorts.units, 3);
  EXPECT_EQ(Package_Summary.escorts.size, -1);
  EXPECT_EQ(Package_Summary.escorts.aircraft, 30);
  // The next summary keeps them free even with one type left.
  Current().squads.Free();
  Squad(Current(), 181, kLevelBomb, 9);
  Squad(Current(), 160, 25, 9);
  SummariseCurrentPackage();
  EXPECT_EQ(Package_Summary.escortTypes[0], SUMMARY_TYPE_FREE);
  EXPECT_EQ(Package_Summary.escorts.size, 9);
}

TEST_F(PackageSummaryTest, NoEscortsOfferTheBf109AndAlternatives) {
  Squad(Current(), 181, kLevelBomb, 9);
  SummariseCurrentPackage();
  EXPECT_EQ(Package_Summary.escortTypes[0], 6);
  EXPECT_EQ(Package_Summary.escortTypes[1], 7);
  EXPECT_EQ(Package_Summary.escortTypes[2], -1);
}

TEST_F(PackageSummaryTest, AttackAlternativesSkipTypesWithNoFreeGruppe) {
  Squad(Current(), 184, kLevelBomb, 9);  // Do 17
  for (Squadron& s : Node_Data.squadrons) {
    if (!s.IsRAF() && s.aircraftType == 11) s.notArrived = 1;
  }
  SummariseCurrentPackage();
  const auto& t = Package_Summary.attackTypes;
  EXPECT_EQ(t[0], 9);
  EXPECT_EQ(t[1], SUMMARY_TYPE_FREE);
  EXPECT_EQ(std::find(t.begin(), t.end(), 11), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), 10), t.end());
  EXPECT_EQ(std::find(t.begin(), t.end(), 9), t.begin());
}

TEST_F(PackageSummaryTest, SevenAttackTypesAndTheClosingMinusOne) {
  Squad(Current(), 229, kLevelBomb, 9);  // He 59: every other type is an alternative
  SummariseCurrentPackage();
  const std::array<SLong, 8> expected = {12, 255, 9, 11, 8, 10, 7, -1};
  EXPECT_EQ(Package_Summary.attackTypes, expected);
}

TEST_F(PackageSummaryTest, LuftwaffeAvailabilityStaysUnderTheRoomOf96) {
  // The package's own Gruppe has lost aircraft; six more stand at full strength.
  Node_Data[181]->serviceable = 20;
  for (SLong g = 190; g <= 195; ++g) Node_Data[g]->serviceable = 30;
  Squad(Current(), 181, kLevelBomb, 9);
  SummariseCurrentPackage();
  // Plenty of free He 111 Gruppen: whole units, no single strength.
  EXPECT_EQ(Package_Summary.attack.strength, -1);
  const SLong plenty = Package_Summary.attack.fullUnits;
  EXPECT_GT(plenty, 3);
  // Other Luftwaffe packages fill 94 of the 96 squad entries.
  Package& other = Campaign_Packages.pack[20];
  other.duty = kLevelBomb;
  other.status = 1;
  while (Campaign_Packages.CountSquads(2) < 94) Squad(other, 190, kLevelBomb, 9);
  SummariseCurrentPackage();
  // The room: the own Gruppe's strength / 10, less the squads in use, under 96.
  const SLong room = 20 / 10 - Campaign_Packages.CountSquads(2) + 96;
  EXPECT_EQ(room, 4);
  EXPECT_EQ(Package_Summary.attack.fullUnits, room);
}

TEST_F(PackageSummaryTest, RafFlightsSplitByFamilyAndStayUnderTheRoomOf32) {
  Current().duty = 2;
  Squad(Current(), 84, 2, 6);   // Spitfire IA: bin 0
  Squad(Current(), 81, 2, 12);  // Spitfire IA
  Squad(Current(), 75, 2, 12);  // Spitfire IB
  SummariseCurrentPackageFlights();
  EXPECT_EQ(Package_Summary.group16.size, -1);
  EXPECT_EQ(Package_Summary.group16.units, 2);  // a full squadron after a small one: both count
  EXPECT_EQ(Package_Summary.group16.aircraft, 18);
  EXPECT_EQ(Package_Summary.group24.units, 1);
  // Every free RAF squadron of bin 0 counts a unit, capped by the room under 32 squads.
  EXPECT_EQ(Package_Summary.group16.strength, -1);
  const SLong room = Package_Summary.group16.units - Campaign_Packages.CountSquads(1) + 32;
  EXPECT_LE(Package_Summary.group16.fullUnits, room);
  Package& other = Campaign_Packages.pack[21];
  other.duty = 2;
  other.status = 1;
  for (int i = 0; i < 28; ++i) Squad(other, 90, 2, 12);
  SummariseCurrentPackageFlights();
  EXPECT_EQ(Package_Summary.group16.fullUnits,
            Package_Summary.group16.units - Campaign_Packages.CountSquads(1) + 32);
  EXPECT_EQ(Package_Summary.group16.fullUnits, 2 - 31 + 32);
}

}  // namespace
