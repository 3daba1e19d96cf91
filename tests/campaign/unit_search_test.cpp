// Finding units for a package: the Luftwaffe's Gruppen searches and the planner's retries, the
// RAF's single, partner and wing searches and the last resort. The units are the sample tables
// with every unit parked (committed, or not arrived) except those a case frees and places.

#include "campaign/unit_search.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "campaign/game_settings.h"
#include "campaign/node_data.h"
#include "sample_tables.h"
#include "support/temp_folder.h"
#include "world/info_records.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"

namespace {

constexpr UWord kTarget = 0x3001;
constexpr SLong kKm = 100000;

class UnitSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Vehicle_Manager.BuildDefaultVehicleTypes(types_.path());
    mkdata::FillSampleTables(Node_Data);
    // Everything far away, every unit committed.
    for (ItemInfoRecord& r : Node_Data.items) {
      r.x = 900 * kKm;
      r.z = 900 * kKm;
    }
    Node(kTarget).x = 0;
    Node(kTarget).z = 0;
    for (Squadron& s : Node_Data.squadrons) {
      if (s.IsRAF()) {
        s.groundedMark = 0x0FFF;
      } else {
        s.notArrived = 1;
      }
    }
  }
  void TearDown() override { Game_Settings.SetOptionBit(9, false); }

  static ItemInfoRecord& Node(UWord uid) {
    ItemInfoRecord* r = Node_Data.ItemInfo(uid);
    EXPECT_NE(r, nullptr) << uid;
    return *r;
  }
  testsupport::TempFolder types_{"zv_unit_search"};
};

// A unit freed at its airfield, the airfield km east of the target.
Squadron& Free(SLong unit, SLong km, int aircraft) {
  Squadron& s = *Node_Data[unit];
  if (s.IsRAF()) {
    s.groundedMark = 0;
  } else {
    s.notArrived = 0;
  }
  s.serviceable = static_cast<UByte>(aircraft);
  ItemInfoRecord* field = Node_Data.ItemInfo(s.airfield);
  if (field != nullptr) {
    field->x = km * kKm;
    field->z = 0;
  }
  return s;
}

// The sample's units: Geschwader w holds Gruppen 160 + 3w .. 162 + 3w. KG 1 (w 7, He 111)
// 181..183; KG 2 (w 8, Do 17) 184..186; ZG 26 (w 5, Bf 110) 175..177; JG 2 (w 13, Bf 109)
// 199..201; StG 1 (w 16, Ju 87) 208..210. RAF: Spitfire IA squadrons 84 and 114 share a sector
// station of 11 Group, 81 stands at a satellite of another group, 75 (Spitfire IB) at one of
// 11 Group's; 65 flies Hurricanes, which no rule names.
struct SearchCase {
  const char* name;
  std::function<void()> setUp;
  std::function<SLong()> search;
  SLong expected;
};
void PrintTo(const SearchCase& c, std::ostream* os) {
  *os << c.name;
}

SLong Unit(const Squadron* s) {
  return s != nullptr ? s->number : 0;
}

const SearchCase kCases[] = {
    {"HundredAircraftTakeAWholeGeschwader",
     [] {
       for (SLong g : {181, 182, 183}) Free(g, 50, 30);
       Free(184, 20, 30);  // a nearer Do 17 Gruppe alone is not enough
     },
     [] { return FindUnitForPackage(12, kTarget, kTarget, 100, 0x2000, 0); }, 181},
    {"WithoutThreeFreeGruppenOneFullBomberGruppe",
     [] {
       Free(181, 50, 30);
       Free(182, 50, 29);
       Free(183, 50, 30);
       Node_Data[183]->notArrived = 100;
     },
     [] { return FindUnitForPackage(12, kTarget, kTarget, 100, 0x2000, 0); }, 181},
    {"FightersRetryWithAGruppeOf36",
     [] {
       Free(199, 40, 35);
       Free(200, 40, 36);
     },
     [] { return FindUnitForPackage(9, kTarget, kTarget, 100, 0x10, 0); }, 200},
    {"DiveBombingHasNoSecondTry",
     [] {
       Free(175, 10, 36);  // Bf 110s near by
     },
     [] { return FindUnitForPackage(11, kTarget, kTarget, 20, 0x800, 0); }, 0},
    {"LevelBombingTriesDo17AndJu88",
     [] {
       Free(175, 10, 36);
       Free(185, 80, 30);
     },
     [] { return FindUnitForPackage(12, kTarget, kTarget, 20, 0x2000, 0); }, 185},
    {"LevelBombingNeverTakesTheBf110", [] { Free(175, 10, 36); },
     [] { return FindUnitForPackage(12, kTarget, kTarget, 20, 0x2000, 0); }, 0},
    {"Bf109TwentyKmNearerLosesToBf110",
     [] {
       Free(175, 50, 36);
       Free(199, 30, 36);
     },
     [] { return Unit(NodeDataSearch::FindNearestGruppen(kTarget, WADER_BY_TYPE, 20, 0x30)); },
     175},
    {"Bf109TwentyKmNearerWinsWithOptionBit9",
     [] {
       Free(175, 50, 36);
       Free(199, 30, 36);
       Game_Settings.SetOptionBit(9, true);
     },
     [] { return Unit(NodeDataSearch::FindNearestGruppen(kTarget, WADER_BY_TYPE, 20, 0x30)); },
     199},
    {"GeschwaderKindInsteadOfType",
     [] {
       Free(175, 20, 36);
       Free(208, 60, 30);
     },
     [] { return Unit(NodeDataSearch::FindNearestGruppen(kTarget, 1, 20, 0)); }, 208},
    {"TwoGruppenOfOneGeschwader",
     [] {
       Free(182, 30, 30);  // its neighbour 183 is busy
       Free(184, 70, 30);
       Free(185, 70, 30);
     },
     [] { return Unit(NodeDataSearch::FindNearestGruppen(kTarget, WADER_BY_TYPE, 60, 0xE000)); },
     184},
    {"StaffelRequestPrefersSlowSupplyGeschwader",
     [] {
       Free(181, 10, 12);
       Free(184, 60, 12);
       Node_Data.geschwader[8].slowSupply = 1;
     },
     [] { return Unit(NodeDataSearch::FindNearestGruppen(kTarget, WADER_BY_TYPE, 5, 0xE000)); },
     184},
    {"RafTwelveSkipsASquadronOfExactlyTwelve",
     [] {
       Free(75, 10, 12);
       Free(81, 40, 13);
     },
     [] { return Unit(NodeDataSearch::FindNearestSquadron(kTarget, 12, 0x3 | 0x4, 0)); }, 81},
    {"Group11OnlyWithBit4",
     [] {
       Free(84, 10, 14);  // a sector station of 11 Group
       Free(81, 60, 14);
     },
     [] { return Unit(NodeDataSearch::FindNearestSquadron(kTarget, 10, 0x3, 0)); }, 81},
    {"Group11WithBit4",
     [] {
       Free(84, 10, 14);
       Free(81, 60, 14);
     },
     [] { return Unit(NodeDataSearch::FindNearestSquadron(kTarget, 10, 0x3 | 0x4, 0)); }, 84},
    {"PartnersAirfieldFirst",
     [] {
       Free(84, 80, 14);
       Free(114, 80, 14);
       Free(81, 5, 14);  // nearer, another sector; and 11 Group's squadrons count here
     },
     [] { return Unit(NodeDataSearch::FindNearestSquadron(kTarget, -1, 0x1, 84)); }, 114},
    {"FlyingSquadronIsNeverChosen",
     [] {
       Free(75, 5, 14).status = 23;
       Free(81, 60, 14);
     },
     [] { return Unit(NodeDataSearch::FindNearestSquadron(kTarget, 10, 0x3 | 0x4, 0)); }, 81},
    {"LastResortIgnoresTheType", [] { Free(65, 30, 14); },  // a Hurricane: no rule bit matches it
     [] { return Unit(NodeDataSearch::FindNearestSquadron(kTarget, 10, 0x1 | 0x4, 0)); }, 65},
};

class UnitSearchTable : public UnitSearchTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(UnitSearchTable, ChoosesTheExpectedUnit) {
  GetParam().setUp();
  EXPECT_EQ(GetParam().search(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Searches, UnitSearchTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnitSearchTest, WingLeaderTakesTheNearestSectorWithBothQuotas) {
  // Rule 0x3: half the wing from bin 1 (Spitfire IB), the rest from bin 0 (Spitfire IA). 69 and
  // 83 share a satellite; re-equipped, one flies each mark.
  Squadron& a = Free(69, 30, 14);
  Squadron& b = Free(83, 30, 14);
  ASSERT_EQ(a.airfield, b.airfield);
  a.aircraftType = 1;
  b.aircraftType = 0;
  EXPECT_EQ(Unit(NodeDataSearch::FindNearestSquadron(kTarget, -2, 0x3 | 0x4, 0)), 69);
  // With its bin-1 squadron gone the sector cannot fill the quota: the last resort.
  a.groundedMark = 1;
  const Squadron* found = NodeDataSearch::FindNearestSquadron(kTarget, -2, 0x3 | 0x4, 0);
  EXPECT_EQ(Unit(found), 83);
}

TEST_F(UnitSearchTest, RaidsOutsideTheBoxAreMetOnItsEdge) {
  // A raid's record east of the box, flying west at sea level to its next waypoint.
  ActivateUIDTable();
  InfoAirGrp raid(0);
  raid.uniqueID.count = 0x1200;
  raid.World = {0x2500000, 0, 0x1C00000};
  raid.hdg = ANGLES(0xC000);
  raid.route = 0x2001;
  InfoWaypoint next(0);
  next.uniqueID.count = 0x2001;
  next.World = {0x2000000, 0, 0x1C00000};
  ASSERT_TRUE(SetUIDEntry(&raid));
  ASSERT_TRUE(SetUIDEntry(&next));
  // 81 waits a kilometre inside the edge; 75 stands under the raid.
  Squadron& edge = Free(81, 0, 14);
  Squadron& under = Free(75, 0, 14);
  Node(edge.airfield).x = 0x2300000 - kKm;
  Node(edge.airfield).z = 0x1C00000;
  Node(under.airfield).x = 0x2500000;
  Node(under.airfield).z = 0x1C00000;
  EXPECT_EQ(Unit(NodeDataSearch::FindNearestSquadron(0x1200, 10, 0x7, 0)), 81);
  // Inside the box the raid is met where it is.
  raid.World.X = 0x2500000 - 0x300000;
  Node(under.airfield).x = raid.World.X;
  EXPECT_EQ(Unit(NodeDataSearch::FindNearestSquadron(0x1200, 10, 0x7, 0)), 75);
  ClearUIDEntry(0x1200);
  ClearUIDEntry(0x2001);
}

TEST_F(UnitSearchTest, FreeAircraftCountTheUncommittedPlaces) {
  Squadron s;
  s.serviceable = 5;
  s.groundedMark = 0x3;
  EXPECT_EQ(FreeAircraft(s), 4);
  s.serviceable = 20;
  s.groundedMark = 0;
  EXPECT_EQ(FreeAircraft(s), 12);
  EXPECT_EQ(ReadinessPenaltyOf(23), -1);
  EXPECT_EQ(ReadinessPenaltyOf(24), -1);
  EXPECT_EQ(ReadinessPenaltyOf(22), 7400000);
  // A partly committed squadron counts with bit 0x8.
  Squadron& part = Free(75, 10, 10);
  part.groundedMark = 0x7;
  EXPECT_EQ(Unit(NodeDataSearch::FindNearestSquadron(kTarget, 7, 0x3 | 0x4 | 0x8, 0)), 75);
  EXPECT_EQ(Unit(NodeDataSearch::FindNearestSquadron(kTarget, 8, 0x3 | 0x4 | 0x8, 0)), 75);
  EXPECT_EQ(Unit(NodeDataSearch::FindNearestSquadron(kTarget, 9, 0x3 | 0x4 | 0x8, 0)), 0);
}

}  // namespace
