// The 3D battlefield loader: static items and ground groups into their sectors, air groups with
// their formation places, links and the player's aircraft, take-off placing on the runway, the
// spare-aircraft budget and the hand-over of the player's aircraft at the end of a load.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/player/manual_pilot.h"
#include "sim/load/persons3.h"
#include "world/aircraft_helpers.h"
#include "world/bf_codes.h"
#include "world/bf_cursor.h"
#include "world/bf_level_writer.h"
#include "world/bf_stream.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_hooks.h"
#include "world/frontend_hooks.h"
#include "world/expr_test_support.h"
#include "world/info_records.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/mobile_lists.h"
#include "world/net_hooks.h"
#include "world/vehicle_manager.h"
#include "world/vehicle_types.h"

namespace {

using namespace exprs;

ExprHolder At(SLong x, SLong y, SLong z) {
  return Pos(None(), Xyz(Val(x), Val(y), Val(z)), 1, None());
}

// A plane type whose first tank holds 100 (100000 when full).
class FuelledPlane : public ComplexPlaneInit {
 public:
  explicit FuelledPlane(SLong index) : ComplexPlaneInit(index) { VFields().FuelTankCap[0] = 100; }
};

class Persons3Test : public ExprTestBase {
 protected:
  // The folder's environment resets the libraries around each test; the fixture frees what
  // the loads made, which the resets would only forget.
  void SetUp() override {
    ExprTestBase::SetUp();
    for (SLong t = 0; t < 3; ++t) Vehicle_Manager.AddType(std::make_unique<FuelledPlane>(t));
    SetCurrentWorld(&world_);
    SetGlobal(Persons3::G_SKILL_MIN, 0);
    SetGlobal(Persons3::G_SKILL_MAX, 255);
    SetGlobal(Persons3::G_FIRST_ITEM, Persons3::kFirstItemUnset);
    SetGlobal(GLOBAL_ROUTE_START, 0);
  }
  void TearDown() override {
    loader_.reset();
    // The fixture's own items first, so that clearing the table frees only the loaded ones.
    for (UniqueID uid : entered_) ClearUIDEntry(uid);
    entered_.clear();
    // The loaded records live in the UID table; the player's ghost is outside it.
    Persons3 closing(&world_, nullptr);
    closing.WriteBackAndFinish();
    ClearUIDTable();
    delete Persons2::PlayerGhostAC;
    ExprTestBase::TearDown();
  }
  Persons3& Loader() {
    if (!loader_) loader_ = std::make_unique<Persons3>(&world_, nullptr);
    return *loader_;
  }
  static AirStruc* Aircraft(UniqueID uid) {
    item* it = ItemFromUID(uid);
    return it != nullptr && it->Status.size == AIRSTRUCSIZE ? static_cast<AirStruc*>(it) : nullptr;
  }
  // An airborne group of count aircraft numbered from uid.
  static std::unique_ptr<InfoAirGrp> AirGroup(SLong uid, SLong count, SLong formation) {
    auto g = std::make_unique<InfoAirGrp>(0);
    g->uid.SetValue(uid);
    g->count.SetValue(count);
    g->formation.SetValue(formation);
    g->type.SetValue(1);
    g->movecode.SetValue(1);
    g->position = At(100000, 50000, 100000);
    return g;
  }
  std::vector<AirStruc*> Members(AirStruc* leader) {
    std::vector<AirStruc*> out;
    for (AirStruc* flight = leader; flight != nullptr; flight = flight->fly.nextflight) {
      for (FormationItem* m = flight; m != nullptr; m = m->follower) {
        out.push_back(static_cast<AirStruc*>(m));
      }
    }
    return out;
  }

  // Reads a battlefield file of the top-level list, as the load driver reads each file of a
  // mission: the file, then the walk of its forward references.
  void LoadFile(const BfList& top, SLong index) {
    BOStream out;
    ASSERT_TRUE(bfwriter::Battlefield(out, "t", top));
    const std::vector<UByte> bytes = out.Bytes();
    // The title "t" and its zero byte come before the battlefield's own bytes.
    BfCursor c(bytes.data() + 2, bytes.data() + bytes.size());
    Loader().LoadBattlefieldFromMemory(&world_, c, index, 0);
    Loader().FixUpFile();
  }

  World world_;
  std::unique_ptr<Persons3> loader_;
};

// A file of one static item.
BfList ItemFile(SLong uid, SLong shape, SLong x, SLong y, SLong z) {
  InfoItem info(0);
  info.uid.SetValue(uid);
  info.shape.SetValue(shape);
  info.position = At(x, y, z);
  BfList top;
  bfwriter::Item(top, info);
  return top;
}

// ---- Static items ----

TEST_F(Persons3Test, AnItemWithANegativeUidNamesItsGlobal) {
  InfoItem info(0);
  info.uid.SetValue(-5);
  info.shape.SetValue(12);
  info.position = At(1000, -100, 2000);
  Loader().make_item(info, 1);
  const SLong uid = GlobalVarValue(5);
  ASSERT_GE(uid, ItemBAND);
  const item* it = ItemFromUID(static_cast<UniqueID>(uid));
  ASSERT_NE(it, nullptr);
  // A negative Y is a height above the ground (0 here).
  EXPECT_EQ(it->World.Y, 100);
  EXPECT_EQ(it->shape, 12);
  EXPECT_EQ(GlobalVarValue(Persons3::G_FIRST_ITEM), uid);
  EXPECT_NE(world_.SectorHead(SectorOfItem(it)), nullptr);
}

TEST_F(Persons3Test, AnItemWhoseUidIsTakenGetsANewOneOfItsBand) {
  for (int i = 0; i < 2; ++i) {
    InfoItem info(0);
    info.uid.SetValue(0x2A10);
    info.shape.SetValue(3 + i);
    Loader().make_item(info, 1);
  }
  const item* first = ItemFromUID(0x2A10);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->shape, 3);
  // The second was numbered in the band instead of replacing the first in the table.
  SLong found = 0;
  for (UniqueID uid = ItemBAND; uid < ItemBAND + 0x80; ++uid) {
    const item* it = ItemFromUID(uid);
    if (it != nullptr && it != first && it->shape == 4) ++found;
  }
  EXPECT_EQ(found, 1);
}

TEST_F(Persons3Test, EveryItemTakesItsIDFromTheSession) {
  // A guest of a battle numbers its items as the host's load did, whatever its own choice.
  NetHooks net;
  net.battlefieldUID = [](SLong& band, UniqueID (*)(void*), void*) {
    return static_cast<UniqueID>(band + 0x33);
  };
  SetNetHooks(net);
  InfoItem info(0);
  info.uid.SetValue(0x2A30);
  info.shape.SetValue(7);
  Loader().make_item(info, 1);
  EXPECT_EQ(ItemFromUID(0x2A30), nullptr);
  const item* it = ItemFromUID(static_cast<UniqueID>(ItemBAND + 0x33));
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(it->shape, 7);
  // Given nothing, no item is made.
  net.battlefieldUID = [](SLong&, UniqueID (*)(void*), void*) { return UniqueID{0}; };
  SetNetHooks(net);
  Loader().make_item(info, 1);
  EXPECT_EQ(ItemFromUID(0x2A30), nullptr);
}

TEST_F(Persons3Test, AnItemWithoutAShapeIsReportedAndNotMade) {
  InfoItem info(0);
  info.uid.SetValue(0x2A20);
  Loader().make_item(info, 1);
  EXPECT_TRUE(_Error.FatalFlag());
  EXPECT_NE(_Error.CollectedText().find("Shape not set in item"), std::string::npos);
  EXPECT_EQ(ItemFromUID(0x2A20), nullptr);
}

// ---- Ground groups ----

TEST_F(Persons3Test, AGroundGroupIsAChainBehindItsFirstVehicle) {
  InfoGrndGrp info(0);
  info.count.SetValue(3);
  info.uid.SetValue(-7);
  info.position = At(500000, 0, 500000);
  Loader().make_grndgrp(info);
  // The list holds the last vehicle made first; each vehicle named global 7 in turn.
  ASSERT_NE(MobileItem::MobileList, nullptr);
  EXPECT_EQ(GlobalVarValue(7), MobileItem::MobileList->UID());
  const MobileItem* first = MobileItem::MobileList;
  while (first->nextmobile != nullptr) first = first->nextmobile;
  ASSERT_EQ(first->Status.size, FORMATIONSIZE);
  auto* a = static_cast<const FormationItem*>(first);
  ASSERT_NE(a->follower, nullptr);
  const FormationItem* b = a->follower;
  ASSERT_NE(b->follower, nullptr);
  const FormationItem* c = b->follower;
  EXPECT_EQ(c->follower, nullptr);
  EXPECT_EQ(a->formation, 0);
  EXPECT_EQ(b->formation, 16);
  EXPECT_EQ(c->formation, 32);
  EXPECT_EQ(a->leader, nullptr);
  EXPECT_EQ(b->leader, a);
  EXPECT_EQ(c->leader, a);
  EXPECT_EQ(Loader().route.airgroupcounter, -1);
  // All three are on the ground-mobile list, the last made first.
  EXPECT_EQ(MobileItem::MobileList, c);
  EXPECT_EQ(c->nextmobile, b);
  EXPECT_EQ(b->nextmobile, a);
}

struct PoolCase {
  SLong count;
  SLong pool;
  SLong vehicles;
  SLong poolAfter;
};
void PrintTo(const PoolCase& c, std::ostream* os) {
  *os << "count " << c.count << " pool " << c.pool;
}

class VehiclePoolTest : public Persons3Test, public ::testing::WithParamInterface<PoolCase> {};

TEST_P(VehiclePoolTest, ANegativeCountSharesThePool) {
  const PoolCase& k = GetParam();
  SetGlobal(Persons3::G_VEHICLE_POOL, k.pool);
  InfoGrndGrp info(0);
  info.count.SetValue(k.count);
  info.position = At(500000, 0, 500000);
  Loader().make_grndgrp(info);
  SLong made = 0;
  for (MobileItem* m = MobileItem::MobileList; m != nullptr; m = m->nextmobile) ++made;
  EXPECT_EQ(made, k.vehicles);
  EXPECT_EQ(GlobalVarValue(Persons3::G_VEHICLE_POOL), k.poolAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, VehiclePoolTest,
                         ::testing::Values(PoolCase{-2, 20, 10, 20}, PoolCase{-2, 6, 6, 0},
                                           PoolCase{-3, 10, 5, 5}, PoolCase{-1, 0, 0, 0}));

// A route of three waypoints north along Z.
class ConvoyTest : public Persons3Test {
 protected:
  void SetUp() override {
    Persons3Test::SetUp();
    WayPoint& a = PlaceWaypoint(0x0160, 0, 0, 0, nullptr);
    WayPoint& b = PlaceWaypoint(0x0161, 0, 0, 100000, nullptr);
    WayPoint& c = PlaceWaypoint(0x0162, 0, 0, 200000, nullptr);
    a.nextwp = &b;
    b.prevwp = &a;
    b.nextwp = &c;
    c.prevwp = &b;
    SetGlobal(Persons3::G_DAMAGED_TARGET, 0x2A90);
    SetGlobal(Persons3::G_CONVOY_X, 700000);
    SetGlobal(Persons3::G_CONVOY_Z, 800000);
  }
  // Makes the tracked group of three and returns how many vehicles it got.
  SLong MakeConvoy() {
    InfoGrndGrp info(0);
    info.count.SetValue(3);
    info.uid.SetValue(0x2A90);
    info.route = 0x0160;
    info.position = At(0, 0, 0);
    Loader().make_grndgrp(info);
    SLong made = 0;
    for (MobileItem* m = MobileItem::MobileList; m != nullptr; m = m->nextmobile) ++made;
    return made;
  }
};

TEST_F(ConvoyTest, ADamagedConvoyIsSmallerAndStandsWhereTheCampaignLeftIt) {
  SetGlobal(Persons3::G_DAMAGE_PERCENT, 50);
  SetGlobal(Persons3::G_PASSED_WAYPOINTS, 1);
  // (101 - 50) x 3 / 100 + 1.
  EXPECT_EQ(MakeConvoy(), 2);
  const auto* lead = static_cast<const FormationItem*>(ItemFromUID(0x2A90));
  ASSERT_NE(lead, nullptr);
  EXPECT_EQ(lead->World.X, 700000);
  EXPECT_EQ(lead->World.Z, 800000);
  EXPECT_EQ(lead->waypoint, ItemFromUID(0x0161));
}

TEST_F(ConvoyTest, AConvoyPastTheEndOfItsRouteStopsFacingAlongItsLastLeg) {
  SetGlobal(Persons3::G_DAMAGE_PERCENT, 0);
  SetGlobal(Persons3::G_PASSED_WAYPOINTS, 2000000000);
  // An undamaged convoy: 101 x 3 / 100 + 1.
  EXPECT_EQ(MakeConvoy(), 4);
  const auto* lead = static_cast<const FormationItem*>(ItemFromUID(0x2A90));
  ASSERT_NE(lead, nullptr);
  EXPECT_EQ(lead->waypoint, ItemFromUID(0x0162));
  EXPECT_EQ(lead->MoveCode(), 1);
  EXPECT_EQ(lead->hdg, ANGLES_0Deg);
  EXPECT_EQ(lead->pitch, ANGLES_0Deg);
}

TEST_F(ConvoyTest, ADamagePercentageBelowZeroIsNoDamage) {
  SetGlobal(Persons3::G_DAMAGE_PERCENT, -2000000000);
  EXPECT_EQ(MakeConvoy(), 4);
}

TEST_F(Persons3Test, AGroundGroupWithAMissingLeaderIsReported) {
  InfoGrndGrp info(0);
  info.count.SetValue(1);
  info.leader.SetValue(0x2990);
  info.position = At(0, 0, 0);
  Loader().make_grndgrp(info);
  EXPECT_NE(_Error.CollectedText().find("Specified Lead truck not yet defined."),
            std::string::npos);
  ASSERT_NE(MobileItem::MobileList, nullptr);
}

// ---- Air groups ----

struct ElementCase {
  SLong code;
  SLong count;
  SLong size;
};
void PrintTo(const ElementCase& c, std::ostream* os) {
  *os << "code " << c.code << " count " << c.count;
}
class ElementSizeTest : public ::testing::TestWithParam<ElementCase> {};
TEST_P(ElementSizeTest, TheCodeGivesTheSize) {
  EXPECT_EQ(Persons3::ElementSizeOf(GetParam().code, GetParam().count), GetParam().size);
}
INSTANTIATE_TEST_SUITE_P(Cases, ElementSizeTest,
                         ::testing::Values(ElementCase{3, 6, 3}, ElementCase{35, 6, 3},
                                           ElementCase{35, 10, 5}, ElementCase{35, 7, 3},
                                           ElementCase{204, 6, 4}, ElementCase{204, 8, 4},
                                           ElementCase{-2, 9, 2}));

TEST_F(Persons3Test, AGroupOfSixFliesInTwoElementsOfThree) {
  auto g = AirGroup(0x1310, 6, 1);
  Loader().make_airgrp(*g);
  AirStruc* lead = Aircraft(0x1310);
  ASSERT_NE(lead, nullptr);
  const std::vector<AirStruc*> all = Members(lead);
  ASSERT_EQ(all.size(), 6u);
  const std::vector<int> formation = {0, 16, 32, 1, 17, 33};
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]->formation, formation[i]) << i;
  EXPECT_EQ(lead->fly.nextflight, all[3]);
  EXPECT_EQ(all[1]->leader, lead);
  EXPECT_EQ(all[2]->leader, lead);
  EXPECT_EQ(all[3]->leader, nullptr);
  EXPECT_EQ(all[4]->leader, all[3]);
  EXPECT_EQ(all[5]->leader, all[3]);
  for (size_t i = 1; i < all.size(); ++i) EXPECT_EQ(all[i]->fly.leadflight, lead) << i;
  // Each is in the world and on the aircraft list.
  SLong onList = 0;
  for (MobileItem* m = MobileItem::ACList; m != nullptr; m = m->nextmobile) ++onList;
  EXPECT_EQ(onList, 6);
  EXPECT_EQ(Loader().singlepertype[1], 6);
}

TEST_F(Persons3Test, PairsTakeThePlacesOfAFourAircraftElement) {
  auto g = AirGroup(0x1320, 4, 0);
  g->elementsize.SetValue(2);
  Loader().make_airgrp(*g);
  AirStruc* lead = Aircraft(0x1320);
  ASSERT_NE(lead, nullptr);
  const std::vector<AirStruc*> all = Members(lead);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0]->formation, 0);
  EXPECT_EQ(all[1]->formation, 16);
  EXPECT_EQ(all[2]->formation, 32);
  EXPECT_EQ(all[3]->formation, 48);
  EXPECT_EQ(all[2]->leader, nullptr);
  EXPECT_EQ(lead->fly.nextflight, all[2]);
}

TEST_F(Persons3Test, ThePlayersPlaceInHisSquadronChoosesHisAircraft) {
  CampaignHooks hooks;
  hooks.playerFlight = [] { return PlayerFlightValues{1, 2}; };
  SetCampaignHooks(hooks);
  Loader().BeginLoad();
  // Another squadron's group takes no place.
  auto other = AirGroup(0x1330, 3, 0);
  other->type.SetValue(2);
  Loader().make_airgrp(*other);
  auto g = AirGroup(0x1340, 3, 0);
  Loader().make_airgrp(*g);
  AirStruc* lead = Aircraft(0x1340);
  ASSERT_NE(lead, nullptr);
  const std::vector<AirStruc*> all = Members(lead);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(Manual_Pilot.ControlledAC2, all[2]);
  EXPECT_EQ(Loader().Pack_PlayerPos, -2);
}

TEST_F(Persons3Test, SettingsEntriesFillTheirSlots) {
  InfoAirGrp g(0);
  g.settings = Form(Val(0x1020), Val(0x2103), Val(0x3321));
  std::array<UWord, Persons3::kSettingsSlots> slots{};
  Persons3::ReadSettings(g, slots);
  EXPECT_EQ(slots[32], 0x10);
  EXPECT_EQ(slots[3], 0x21);
  EXPECT_EQ(slots[33], 0x33);
  EXPECT_EQ(slots[0], 0xFFFF);
}

TEST_F(Persons3Test, SlotZeroStopsWhenTheSixteenLowSlotsAreTaken) {
  InfoAirGrp g(0);
  auto list = std::make_unique<ListFormExpr>();
  for (int i = 0; i < 18; ++i) list->entries.push_back(Val(0x0500));
  g.settings = ExprHolder(std::move(list));
  std::array<UWord, Persons3::kSettingsSlots> slots{};
  Persons3::ReadSettings(g, slots);
  for (int s = 0; s < 16; ++s) EXPECT_EQ(slots[static_cast<size_t>(s)], 5) << s;
  EXPECT_EQ(slots[16], 0xFFFF);
}

TEST_F(Persons3Test, ATakeOffGroupStandsOnItsAirfieldFacingTheLastRunwayMarker) {
  HeadingPitchItem& field = Place(0x3970, 2000000, 3000, 2000000);
  (void)field;
  HeadingPitchItem& start = Place(15232, 2000000, 0, 1990000);
  start.SGT = 0x3970;
  HeadingPitchItem& end = Place(15233, 2010000, 0, 2000000);
  end.SGT = 0x3970;
  PlaceWaypoint(0x0150, 0, 0, 0, ItemFromUID(0x3970));
  auto g = AirGroup(0x1350, 2, 0);
  g->movecode.SetValue(4);
  g->homebase.SetValue(0x3970);
  g->route = 0x0150;
  Loader().make_airgrp(*g);
  AirStruc* lead = Aircraft(0x1350);
  ASSERT_NE(lead, nullptr);
  EXPECT_EQ(lead->World.X, 2000000);
  EXPECT_EQ(lead->World.Z, 2000000);
  EXPECT_EQ(lead->World.Y, 3000);
  // The last marker (east of the field) wins.
  EXPECT_EQ(lead->hdg, ANGLES_90Deg);
  EXPECT_EQ(lead->vel_, 0);
  ASSERT_NE(lead->follower, nullptr);
  EXPECT_EQ(lead->follower->hdg, lead->hdg);
  EXPECT_EQ(lead->follower->World.Y, lead->World.Y);
}

TEST_F(Persons3Test, ATakeOffRouteClosedIntoARingIsWalkedOnce) {
  Place(0x3970, 2000000, 3000, 2000000);
  // The first waypoint applies to some aircraft only, so the route is searched for a waypoint
  // of kind 2 or 3, and there is none: the ring leads back to the start.
  WayPoint& a = PlaceWaypoint(0x0150, 0, 0, 0, ItemFromUID(0x3970));
  WayPoint& b = PlaceWaypoint(0x0151, 0, 0, 0, ItemFromUID(0x3970));
  a.wpbandfirst = 0x1300;
  b.wpbandfirst = 0x1300;
  a.nextwp = &b;
  b.nextwp = &a;
  auto g = AirGroup(0x1350, 2, 0);
  g->movecode.SetValue(4);
  g->homebase.SetValue(0x3970);
  g->route = 0x0150;
  // The start waypoint is passed over along the ring too.
  g->startwaypoint.SetValue(1000000000);
  Loader().make_airgrp(*g);
  AirStruc* lead = Aircraft(0x1350);
  ASSERT_NE(lead, nullptr);
  EXPECT_EQ(lead->World.X, 2000000);
  EXPECT_TRUE(lead->waypoint == &a || lead->waypoint == &b);
}

TEST_F(Persons3Test, AnAnimationBlockThatIsNotAnAircraftsIsReportedAndLeftAlone) {
  Engine3dHooks engine;
  engine.allocAnimData = [](item* it) {
    it->Anim = AnimDataPtr::Allocate(16);
    return SLong{16};
  };
  SetEngine3dHooks(engine);
  auto g = AirGroup(0x1380, 1, 0);
  // Slot 2 would set animation byte 145, far past the block's end.
  g->settings = Val(0x4402);
  Loader().make_airgrp(*g);
  EXPECT_NE(_Error.CollectedText().find("Animation not aircraft"), std::string::npos);
  ASSERT_NE(Aircraft(0x1380), nullptr);
}

TEST_F(Persons3Test, ASuperGroupIsOneRecordForTheGroupWithItsFuelSet) {
  // More aircraft than a group of single records may have.
  auto g = AirGroup(0x1210, 100, 0);
  // Slot 33: fuel at 50 per cent.
  g->settings = Val(0x3221);
  Loader().make_airgrp(*g);
  AirStruc* record = Aircraft(0x1210);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->fly.fuel_content[0], 50000);
  EXPECT_EQ(Loader().groupedpertype[1], 100);
  EXPECT_EQ(Aircraft(0x1300), nullptr);
  // Its shape field holds the group number, which is no shape to load.
  EXPECT_EQ(record->shape, Loader().groupnumber);
  const auto bit = static_cast<size_t>(Loader().groupnumber);
  EXPECT_EQ(Loader().filetable[bit >> 3] & (1u << (bit & 7)), 0u);
  EXPECT_EQ(MobileItem::SAGList, record);
}

TEST_F(Persons3Test, AMissingLeaderIsReportedAndTheGroupStillMade) {
  auto g = AirGroup(0x1360, 2, 0);
  g->leader.SetValue(0x1399);
  Loader().make_airgrp(*g);
  EXPECT_NE(_Error.CollectedText().find("Leader not loaded before used"), std::string::npos);
  EXPECT_NE(Aircraft(0x1360), nullptr);
}

TEST(CodeLettersTest, AFormationPlaceAndSquadronCodeGiveFourLetters) {
  AirStruc ac;
  ac.Anim = AnimDataPtr::Allocate(159);
  // Place 2 in its element, squadron slot 4 (one 1600 step), code base 85.
  Persons3::SetCodeLetters(ac, (2u << 16) + 1600 + 85);
  const UByte* b = ac.Anim.At(102);
  EXPECT_EQ(b[0], (1600 + 85) % 40);
  EXPECT_EQ(b[1], ((1600 + 85) / 40) % 40);
  EXPECT_EQ(b[2], 2);
  EXPECT_EQ(b[3], 1);  // letter table entry 1
  Persons3::SetCodeLetters(ac, (5u << 16) + 65100);
  EXPECT_EQ(b[1], (65100 / 40) % 40 + 10);
  // n = 5: q = 1, v = 1 + 4 * 1 + 1 = 6.
  EXPECT_EQ(b[2], 36);
  EXPECT_EQ(b[3], 6 + 26);
  ac.Anim.Release();
}

// ---- End of the load ----

TEST_F(Persons3Test, ALoadThatReadNoBattlefieldLooksForNoPlayer) {
  Loader().BeginLoad();
  Loader().EndLoad();
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_EQ(Persons2::PlayerSeenAC, nullptr);
}

TEST(SpareBudgetTest, SingleAircraftAloneMakeNoSpares) {
  std::vector<Persons3::SagExpansionCounter> counts(2);
  Persons3::ShareSpareBudget({60, 40}, {0, 0}, -1, false, 0, counts);
  EXPECT_EQ(counts[0].numspares, 0);
  EXPECT_EQ(counts[1].numspares, 0);
}

TEST(SpareBudgetTest, EachTypeFirstTakesItsShareThenTheRestIsShared) {
  // Ten types: the share is 43. The budget after the shares is 384 - 20 - 43 = 321, more than
  // the 17 left over, so those 17 are given too.
  std::vector<Persons3::SagExpansionCounter> counts(10);
  std::vector<SLong> grouped(10, 0);
  grouped[0] = 20;
  grouped[1] = 60;
  Persons3::ShareSpareBudget(std::vector<SLong>(10, 0), grouped, -1, false, 0, counts);
  EXPECT_EQ(counts[0].numspares, 20);
  EXPECT_EQ(counts[1].numspares, 60);
  EXPECT_EQ(counts[1].insags, 60);
  EXPECT_EQ(counts[2].numspares, 0);
  EXPECT_EQ(counts[0].middle, (1 + 1000000) / 2);
}

TEST_F(Persons3Test, TheEndOfTheLoadGivesThePlayerASeparateRecord) {
  CampaignHooks hooks;
  hooks.playerFlight = [] { return PlayerFlightValues{1, 0}; };
  SetCampaignHooks(hooks);
  Persons3& loader = Loader();
  loader.BeginLoad();
  loader.BeginFile();
  auto g = AirGroup(0x1370, 2, 0);
  loader.make_airgrp(*g);
  AirStruc* loaded = Aircraft(0x1370);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(Manual_Pilot.ControlledAC2, loaded);
  loader.EndLoad();
  AirStruc* seen = Persons2::PlayerSeenAC;
  ASSERT_NE(seen, nullptr);
  EXPECT_NE(seen, loaded);
  EXPECT_EQ(Persons2::PlayerGhostAC, loaded);
  EXPECT_EQ(Manual_Pilot.ControlledAC2, seen);
  EXPECT_EQ(ItemFromUID(0x1370), seen);
  EXPECT_EQ(seen->follower, loaded->follower);
  bool ghostOnList = false;
  bool seenOnList = false;
  for (MobileItem* m = MobileItem::ACList; m != nullptr; m = m->nextmobile) {
    ghostOnList = ghostOnList || m == loaded;
    seenOnList = seenOnList || m == seen;
  }
  EXPECT_FALSE(ghostOnList);
  EXPECT_TRUE(seenOnList);
  EXPECT_EQ(GlobalVarValue(GLOBAL_DEFAULT_MOVECODE), 40);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(Persons3Test, ALoadWithoutAPlayerAircraftIsReported) {
  Loader().BeginLoad();
  Loader().BeginFile();
  Loader().EndLoad();
  EXPECT_NE(_Error.CollectedText().find("No player A/C set up on entering 3d!"), std::string::npos);
  EXPECT_EQ(Persons2::PlayerSeenAC, nullptr);
}

TEST_F(Persons3Test, ADamagedBattlefieldStopsItsLoadAndTheNextLoadWorks) {
  BOStream out;
  out.WriteByte(BFSAVE);
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(2);
  out.WriteByte(BF_ITEM);
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(3);
  out.WriteByte(BF_SHAPE);
  std::vector<UByte> bytes = out.Bytes();
  {
    BfCursor c(bytes);
    Loader().LoadBattlefieldFromMemory(&world_, c, 0, 0);
  }
  EXPECT_TRUE(_Error.FatalFlag());
  _Error.ResetForTests();
  BOStream good;
  good.WriteByte(BFSAVE);
  good.WriteByte(BF_ITEM);
  good.WriteByte(BF_LIST_PREFIX);
  good.WriteByte(2);
  good.WriteByte(BF_SHAPE);
  good.WriteInt(9);
  good.WriteByte(BF_OWNUID);
  good.WriteInt(0x2A30);
  bytes = good.Bytes();
  BfCursor c(bytes);
  Loader().LoadBattlefieldFromMemory(&world_, c, 1, 0);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  ASSERT_NE(ItemFromUID(0x2A30), nullptr);
  EXPECT_EQ(ItemFromUID(0x2A30)->shape, 9);
}

// ---- Loads through the battlefield reader ----

constexpr SLong kSquadron = 70;
constexpr UWord kAirfield = 0x2A50;
constexpr UWord kGroupUid = 0x1380;

// The squadron 70 flies type 1 from the airfield 0x2A50; the aircraft type 2 has no squadron.
bool SampleSquadron(SLong squadOrType, SquadronRecord& out) {
  if (squadOrType != kSquadron) return false;
  out.number = kSquadron;
  out.aircraftType = 1;
  out.airfield = kAirfield;
  out.codebase = 1600;
  out.aivalue = 90;
  out.skill = 128;
  return true;
}

// An airborne group of the squadron without a route or a heading: its leader faces the point it
// flies to, which without a route is over its home base.
BfList SquadronGroupFile(SLong count) {
  InfoAirGrp g(0);
  g.uid.SetValue(kGroupUid);
  g.count.SetValue(count);
  g.type.SetValue(kSquadron);
  g.movecode.SetValue(1);
  g.position = At(100000, 50000, 100000);
  BfList top;
  bfwriter::AirGroup(top, g, {});
  return top;
}

enum class AirfieldOrder { Before, After, Never };
void PrintTo(AirfieldOrder o, std::ostream* os) {
  *os << (o == AirfieldOrder::Before ? "before" : o == AirfieldOrder::After ? "after" : "never");
}

class HomeBaseOrderTest : public Persons3Test,
                          public ::testing::WithParamInterface<AirfieldOrder> {};

TEST_P(HomeBaseOrderTest, EveryMemberHasItsLeadersHomeBase) {
  CampaignHooks hooks;
  hooks.squadronRecord = &SampleSquadron;
  hooks.playerFlight = [] { return PlayerFlightValues{kSquadron, 0}; };
  SetCampaignHooks(hooks);
  // The ground stands 3000 high; the airfield's file gives it height 0.
  LandscapeHooks land;
  land.groundLevelAt = [](const Coords3D&) { return SLong{3000}; };
  SetLandscapeHooks(land);
  Persons3& loader = Loader();
  loader.BeginLoad();
  SLong index = 0;
  const BfList airfield = ItemFile(kAirfield, 5, 300000, 0, 300000);
  if (GetParam() == AirfieldOrder::Before) LoadFile(airfield, index++);
  LoadFile(SquadronGroupFile(4), index++);
  if (GetParam() == AirfieldOrder::After) LoadFile(airfield, index++);
  loader.EndLoad();
  const item* expected = GetParam() == AirfieldOrder::Never ? nullptr : ItemFromUID(kAirfield);
  if (GetParam() != AirfieldOrder::Never) {
    ASSERT_NE(expected, nullptr);
    // Whenever it came, the home base at height 0 was put on the ground.
    EXPECT_EQ(expected->World.Y, 3000);
  }
  AirStruc* leader = Aircraft(kGroupUid);
  ASSERT_NE(leader, nullptr);
  const std::vector<AirStruc*> members = Members(leader);
  ASSERT_EQ(members.size(), 4u);
  for (const AirStruc* ac : members) EXPECT_EQ(ac->ai.homebase, expected) << ac->UID();
  // The leader faced the point over its home base (over itself without one): its pitch is set.
  EXPECT_NE(leader->pitch, static_cast<Angles>(0x8000));
  // The first aircraft of the squadron was handed to the player.
  EXPECT_EQ(Persons2::PlayerSeenAC, leader);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

INSTANTIATE_TEST_SUITE_P(Orders, HomeBaseOrderTest,
                         ::testing::Values(AirfieldOrder::Before, AirfieldOrder::After,
                                           AirfieldOrder::Never));

// Keys the diary was asked for, and whether each counted an aircraft.
std::vector<std::pair<SLong, bool>> g_diaryAsks;
SquadDiaryEntry* FakeDiaryEntry(SLong key, bool count) {
  g_diaryAsks.emplace_back(key, count);
  // Any address the aircraft can hold; the loader only stores it.
  return reinterpret_cast<SquadDiaryEntry*>(&g_diaryAsks);
}

TEST_F(Persons3Test, LoadedAircraftGetTheirSquadronAiBytesAndDiaryEntry) {
  g_diaryAsks.clear();
  CampaignHooks hooks;
  hooks.squadronRecord = &SampleSquadron;
  hooks.diaryEntry = &FakeDiaryEntry;
  SetCampaignHooks(hooks);
  Loader().BeginLoad();
  BfList top;
  InfoAirGrp raf(0);
  raf.uid.SetValue(kGroupUid);
  raf.count.SetValue(2);
  raf.type.SetValue(kSquadron);
  raf.nationality.SetValue(1);
  raf.movecode.SetValue(1);
  raf.position = At(100000, 50000, 100000);
  bfwriter::AirGroup(top, raf, {});
  InfoAirGrp lw(0);
  lw.uid.SetValue(kGroupUid + 8);
  lw.count.SetValue(1);
  lw.type.SetValue(2);
  lw.nationality.SetValue(2);
  lw.movecode.SetValue(1);
  lw.diarykey.SetValue(0x55);
  lw.position = At(200000, 50000, 100000);
  bfwriter::AirGroup(top, lw, {});
  LoadFile(top, 0);

  AirStruc* first = Aircraft(kGroupUid);
  const AirStruc* enemy = Aircraft(kGroupUid + 8);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(Members(first).size(), 2u);
  const AirStruc* second = Members(first)[1];
  ASSERT_NE(enemy, nullptr);
  // The squadron value + 1.
  EXPECT_EQ(first->ai.squadronbyte, kSquadron + 1);
  EXPECT_EQ(enemy->ai.squadronbyte, 3);
  EXPECT_EQ(first->fly.controlstate1[11], kSquadron);
  EXPECT_EQ(first->ai.morale, 90);
  EXPECT_EQ(first->ai.skillstate, (std::array<UByte, 4>{0, 3, 3, 3}));
  EXPECT_EQ(second->ai.skillstate, (std::array<UByte, 4>{0, 3, 3, 3}));
  EXPECT_EQ(enemy->ai.skillstate, (std::array<UByte, 4>{0, 0, 3, 3}));
  EXPECT_NE(first->ai.diaryptr, nullptr);
  // Outside a campaign: the type's statistics bin, counting each aircraft; a diary key names
  // the entry itself and counts nothing.
  const SLong bin = Vehicle_Manager.GetStatbin(1);
  const std::vector<std::pair<SLong, bool>> asked = {{bin, true}, {bin, true}, {0x55, false}};
  EXPECT_EQ(g_diaryAsks, asked);
}

TEST_F(Persons3Test, InACampaignTheDiaryEntryIsTheSquadronsOrTheKeys) {
  g_diaryAsks.clear();
  FrontendHooks front;
  front.gameMode = [] { return SLong{4}; };
  SetFrontendHooks(front);
  CampaignHooks hooks;
  hooks.squadronRecord = &SampleSquadron;
  hooks.diaryEntry = &FakeDiaryEntry;
  SetCampaignHooks(hooks);
  Loader().BeginLoad();
  BfList top;
  std::unique_ptr<InfoAirGrp> squadron = AirGroup(kGroupUid, 2, 1);
  squadron->type.SetValue(kSquadron);
  bfwriter::AirGroup(top, *squadron, {});
  InfoAirGrp own(0);
  own.uid.SetValue(kGroupUid + 8);
  own.count.SetValue(1);
  own.type.SetValue(kSquadron);
  own.movecode.SetValue(1);
  own.diarykey.SetValue(72);
  own.position = At(200000, 50000, 100000);
  bfwriter::AirGroup(top, own, {});
  LoadFile(top, 0);
  ASSERT_NE(Aircraft(kGroupUid + 8), nullptr);
  // The squadron's entry, counting each aircraft; a diary key names the entry of its own
  // squadron and counts nothing.
  const std::vector<std::pair<SLong, bool>> asked = {
      {kSquadron, true}, {kSquadron, true}, {72, false}};
  EXPECT_EQ(g_diaryAsks, asked);
}

// The campaign tables a load clears: the diary's flight counts as it begins, the packages as it
// ends (they are read again from the package file after the flight).
int g_tablesCleared = 0;
int g_packagesCleared = 0;

TEST_F(Persons3Test, ALoadClearsTheCampaignsLoadTablesAndItsPackages) {
  g_tablesCleared = 0;
  g_packagesCleared = 0;
  CampaignHooks hooks;
  hooks.squadronRecord = &SampleSquadron;
  hooks.playerFlight = [] { return PlayerFlightValues{kSquadron, 0}; };
  hooks.clearLoadTables = [] { ++g_tablesCleared; };
  hooks.clearPackages = [] { ++g_packagesCleared; };
  SetCampaignHooks(hooks);
  Loader().BeginLoad();
  EXPECT_EQ(g_tablesCleared, 1);
  EXPECT_EQ(g_packagesCleared, 0);
  LoadFile(SquadronGroupFile(2), 0);
  Loader().EndLoad();
  EXPECT_EQ(g_tablesCleared, 1);
  EXPECT_EQ(g_packagesCleared, 1);
}

TEST_F(Persons3Test, WithoutAPlayersPlaceNoLoadedAircraftIsThePlayers) {
  // The squadron's aircraft have their type; the campaign names no player's place.
  CampaignHooks hooks;
  hooks.squadronRecord = &SampleSquadron;
  SetCampaignHooks(hooks);
  Loader().BeginLoad();
  LoadFile(SquadronGroupFile(2), 0);
  ASSERT_NE(Aircraft(kGroupUid), nullptr);
  EXPECT_EQ(Manual_Pilot.ControlledAC2, nullptr);
  EXPECT_EQ(Loader().playerac, nullptr);
}

// Aircraft whose flight model was started, in order.
std::vector<AirStruc*> g_modelsStarted;

TEST_F(Persons3Test, ASpareAircraftIsReadyToBeBroughtIntoPlay) {
  g_modelsStarted.clear();
  FlightHooks flight;
  flight.initModel = [](AirStruc& ac, bool) { g_modelsStarted.push_back(&ac); };
  SetFlightHooks(flight);
  const UniqueID uid = Loader().MakeSpareAircraft(1);
  AirStruc* spare = Aircraft(uid);
  ASSERT_NE(spare, nullptr);
  EXPECT_EQ(spare->ai.morale, 120);
  EXPECT_EQ(spare->ai.skillstate, (std::array<UByte, 4>{0, 3, 3, 3}));
  EXPECT_EQ(spare->ai.aistate, 1);
  EXPECT_EQ(spare->ai.combatskill, 255);
  EXPECT_EQ(spare->MoveCode(), 39);
  EXPECT_EQ(g_modelsStarted, std::vector<AirStruc*>{spare});
}

TEST_F(Persons3Test, ASuperGroupKeepsItsMarkingCode) {
  CampaignHooks hooks;
  hooks.squadronRecord = &SampleSquadron;
  SetCampaignHooks(hooks);
  Loader().BeginLoad();
  InfoAirGrp g(0);
  g.uid.SetValue(0x1210);
  g.count.SetValue(6);
  g.type.SetValue(kSquadron);
  g.movecode.SetValue(1);
  g.position = At(100000, 50000, 100000);
  BfList top;
  bfwriter::AirGroup(top, g, {});
  LoadFile(top, 0);
  const AirStruc* group = Aircraft(0x1210);
  ASSERT_NE(group, nullptr);
  // Place 0 of the squadron's first formation slot: the code base alone.
  EXPECT_EQ(group->marking, 1600u);
  EXPECT_EQ(group->fly.numinsag, 6);
}

TEST_F(Persons3Test, EachAircraftNamesItsGlobalAndTheLeaderKeepsAShareOne) {
  Loader().BeginLoad();
  BfList top;
  InfoAirGrp shared(0);
  shared.uid.SetValue(-5);
  shared.count.SetValue(3);
  shared.type.SetValue(1);
  shared.movecode.SetValue(1);
  shared.position = At(100000, 50000, 100000);
  bfwriter::AirGroup(top, shared, {});
  InfoAirGrp own(0);
  // One global per member: elements of one, so each is its own entry of the list.
  own.uid = Form(Val(-6), Val(-7));
  own.count.SetValue(2);
  own.elementsize.SetValue(1);
  own.type.SetValue(1);
  own.movecode.SetValue(1);
  own.position = At(300000, 50000, 100000);
  bfwriter::AirGroup(top, own, {});
  LoadFile(top, 0);
  const AirStruc* leader = Aircraft(static_cast<UniqueID>(GlobalVarValue(5)));
  ASSERT_NE(leader, nullptr);
  EXPECT_EQ(leader->formation, 0);
  EXPECT_NE(leader->follower, nullptr);
  const AirStruc* six = Aircraft(static_cast<UniqueID>(GlobalVarValue(6)));
  const AirStruc* seven = Aircraft(static_cast<UniqueID>(GlobalVarValue(7)));
  ASSERT_NE(six, nullptr);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(six->formation, 0);
  EXPECT_EQ(six->fly.nextflight, seven);
}

// A route of one waypoint for the group numbered 0 (its placeholder range), then the groups
// read after it.
struct GroupNumberCase {
  bool groundGroupBetween;
  bool rebased;
};
void PrintTo(const GroupNumberCase& c, std::ostream* os) {
  *os << (c.groundGroupBetween ? "after a ground group" : "after the route");
}
class AirGroupNumberTest : public Persons3Test,
                           public ::testing::WithParamInterface<GroupNumberCase> {};

TEST_P(AirGroupNumberTest, AnAirGroupAfterAGroundGroupIsNumberMinusOne) {
  Loader().BeginLoad();
  BfList top;
  InfoWaypoint wp(0);
  wp.uid.SetValue(0x0150);
  wp.group.SetValue(0);
  wp.position = At(500000, 60000, 500000);
  bfwriter::Route(top, std::span<const InfoWaypoint>(&wp, 1));
  if (GetParam().groundGroupBetween) {
    InfoGrndGrp ground(0);
    ground.uid.SetValue(0x2A80);
    ground.position = At(0, 0, 0);
    bfwriter::GroundGroup(top, ground, {});
  }
  InfoAirGrp g(0);
  g.uid.SetValue(kGroupUid);
  g.count.SetValue(2);
  g.type.SetValue(1);
  g.movecode.SetValue(1);
  g.heading = Rot(None(), None(), 0, Val(0x4000), Val(0));
  g.position = At(100000, 50000, 100000);
  bfwriter::AirGroup(top, g, {});
  // Read as one file, without the end of the file's role step, which would end the route.
  BOStream out;
  ASSERT_TRUE(bfwriter::Battlefield(out, "t", top));
  const std::vector<UByte> bytes = out.Bytes();
  BfCursor c(bytes.data() + 2, bytes.data() + bytes.size());
  Loader().LoadBattlefieldFromMemory(&world_, c, 0, 0);
  const auto* w = static_cast<const WayPoint*>(ItemFromUID(0x0150));
  ASSERT_NE(w, nullptr);
  if (GetParam().rebased) {
    EXPECT_EQ(w->wpbandfirst, kGroupUid);
    EXPECT_EQ(w->wpbandlast, kGroupUid + 1);
  } else {
    EXPECT_EQ(w->wpbandfirst, 0x4000);
    EXPECT_EQ(w->wpbandlast, 0x4000 + 63);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AirGroupNumberTest,
                         ::testing::Values(GroupNumberCase{false, true},
                                           GroupNumberCase{true, false}));

// Place n of the group layout 0 (the campaign's stand-in: a vic), turned by the heading.
Coords3D LayoutPlace(int n, Angles hdg) {
  Coords3D offset;
  StandInFormationLayout(0, 0, n, offset);
  Coords3D turned;
  RotateXZ(offset.X, offset.Y, offset.Z, hdg, turned);
  return turned;
}

TEST_F(Persons3Test, GroundVehiclesTakeTheirPlacesInTheGroupsLayout) {
  Loader().BeginLoad();
  InfoGrndGrp g(0);
  g.uid.SetValue(0x2A80);
  g.count.SetValue(3);
  g.formation.SetValue(0);
  g.heading = Rot(None(), None(), 0, Val(0), Val(0));
  g.position = At(500000, 0, 500000);
  BfList top;
  bfwriter::GroundGroup(top, g, {});
  LoadFile(top, 0);
  const auto* lead = static_cast<const FormationItem*>(ItemFromUID(0x2A80));
  ASSERT_NE(lead, nullptr);
  for (const FormationItem* v = lead->follower; v != nullptr; v = v->follower) {
    const Coords3D place = LayoutPlace(v->formation >> 4, lead->hdg);
    EXPECT_EQ(v->World.X, 500000 + place.X) << v->UID();
    EXPECT_EQ(v->World.Z, 500000 + place.Z) << v->UID();
    EXPECT_NE(v->pitch, static_cast<Angles>(0x8000)) << v->UID();
  }
}

TEST_F(Persons3Test, AVehicleOnALeaderPlacedByALaterItemIsPlacedOnce) {
  Loader().BeginLoad();
  InfoGrndGrp g(0);
  g.uid.SetValue(0x2A80);
  g.count.SetValue(2);
  g.formation.SetValue(0);
  g.heading = Rot(None(), None(), 0, Val(0), Val(0));
  // 1000 east of the item 0x2B00, which the next file brings.
  g.position = Pos(Uid(Val(0x2B00)), Xyz(Val(1000), Val(0), Val(0)), 0, None());
  BfList top;
  bfwriter::GroundGroup(top, g, {});
  LoadFile(top, 0);
  LoadFile(ItemFile(0x2B00, 5, 400000, 0, 400000), 1);
  const auto* lead = static_cast<const FormationItem*>(ItemFromUID(0x2A80));
  ASSERT_NE(lead, nullptr);
  ASSERT_NE(lead->follower, nullptr);
  EXPECT_EQ(lead->World.X, 401000);
  const Coords3D place = LayoutPlace(1, lead->hdg);
  EXPECT_EQ(lead->follower->World.X, 401000 + place.X);
  EXPECT_EQ(lead->follower->World.Z, 400000 + place.Z);
  EXPECT_EQ(lead->follower->World.Y, lead->World.Y);
}

// An airborne group placed 1000 east of an item that the next file brings: its members keep
// station on their lead flight (the second element's members on their element leader), each
// placed once the item is there, not once more by the leader's offset.
TEST_F(Persons3Test, AircraftOnALeaderPlacedByALaterItemArePlacedOnce) {
  Loader().BeginLoad();
  InfoAirGrp g(0);
  g.uid.SetValue(kGroupUid);
  g.count.SetValue(6);
  g.elementsize.SetValue(3);
  g.type.SetValue(1);
  g.movecode.SetValue(1);
  g.heading = Rot(None(), None(), 0, Val(0x2000), Val(0));
  g.position = Pos(Uid(Val(0x2B00)), Xyz(Val(1000), Val(50000), Val(0)), 0, None());
  BfList top;
  bfwriter::AirGroup(top, g, {});
  LoadFile(top, 0);
  LoadFile(ItemFile(0x2B00, 5, 400000, 0, 400000), 1);
  AirStruc* leader = Aircraft(kGroupUid);
  ASSERT_NE(leader, nullptr);
  EXPECT_EQ(leader->World.X, 401000);
  EXPECT_EQ(leader->World.Y, 50000);
  const std::vector<AirStruc*> all = Members(leader);
  ASSERT_EQ(all.size(), 6u);
  for (const AirStruc* ac : all) {
    if (ac == leader) continue;
    // The place its formation gives on the records as they stand at the end.
    const Coords3D at = ac->FormationPos(nullptr).pos;
    EXPECT_EQ(ac->World.X, at.X) << ac->UID();
    EXPECT_EQ(ac->World.Y, at.Y) << ac->UID();
    EXPECT_EQ(ac->World.Z, at.Z) << ac->UID();
    EXPECT_FALSE(Persons2::IsPositionPending(*ac)) << ac->UID();
  }
  EXPECT_TRUE(Loader().FixUps() == nullptr || Loader().FixUps()->Empty());
}

TEST_F(ConvoyTest, ADamagedConvoysLeaderKeepsTheHeightItsPositionGives) {
  SetGlobal(Persons3::G_DAMAGE_PERCENT, 0);
  SetGlobal(Persons3::G_PASSED_WAYPOINTS, 0);
  InfoGrndGrp info(0);
  info.count.SetValue(1);
  info.uid.SetValue(0x2A90);
  info.route = 0x0160;
  info.position = At(0, 5000, 0);
  Loader().make_grndgrp(info);
  const auto* lead = static_cast<const FormationItem*>(ItemFromUID(0x2A90));
  ASSERT_NE(lead, nullptr);
  EXPECT_EQ(lead->World.X, 700000);
  EXPECT_EQ(lead->World.Y, 5000);
}

struct ItemFilterCase {
  SLong gameType;
  SLong gamePhase;
  bool made;
};
void PrintTo(const ItemFilterCase& c, std::ostream* os) {
  *os << "type " << c.gameType << " phase " << c.gamePhase;
}
SLong g_gameType = 0;
SLong g_gamePhase = 0;
class MultiplayerItemTest : public Persons3Test,
                            public ::testing::WithParamInterface<ItemFilterCase> {};

TEST_P(MultiplayerItemTest, TheGameTypeLeavesOutTheBand3200) {
  g_gameType = GetParam().gameType;
  g_gamePhase = GetParam().gamePhase;
  NetHooks net;
  net.isRunning = [] { return true; };
  net.gameType = [] { return g_gameType; };
  net.gamePhase = [] { return g_gamePhase; };
  SetNetHooks(net);
  Loader().BeginLoad();
  // An item numbered in the band 0x3200, named by global 8.
  InfoItem info(0);
  info.uid.SetValue(-8);
  info.band.SetValue(0x3200);
  info.shape.SetValue(7);
  info.position = At(1000, 0, 1000);
  BfList top;
  bfwriter::Item(top, info);
  SetGlobal(8, 0);
  LoadFile(top, 0);
  const SLong uid = GlobalVarValue(8);
  EXPECT_EQ(uid > 0 && ItemFromUID(static_cast<UniqueID>(uid)) != nullptr, GetParam().made);
}

INSTANTIATE_TEST_SUITE_P(Cases, MultiplayerItemTest,
                         ::testing::Values(ItemFilterCase{0, 5, false}, ItemFilterCase{1, 0, false},
                                           ItemFilterCase{2, 0, true}, ItemFilterCase{3, 1, true}));

TEST_F(Persons3Test, AWaypointWhoseUidIsTakenIsNumberedInTheBand) {
  Loader().BeginLoad();
  BfList top;
  std::vector<InfoWaypoint> route;
  for (SLong i = 0; i < 2; ++i) {
    route.emplace_back(0);
    route.back().uid.SetValue(0x0150 + i);
    route.back().position = At(1000 * i, 50000, 0);
  }
  bfwriter::Route(top, route);
  // The same file twice: the second route's waypoints find their UIDs taken.
  LoadFile(top, 0);
  LoadFile(top, 1);
  const std::vector<UWord> firsts = world_.TakeRoutes();
  ASSERT_EQ(firsts.size(), 2u);
  EXPECT_NE(firsts[0], firsts[1]);
  for (UWord first : firsts) {
    // Each route noted leads to its own two waypoints, all of them in the table.
    const auto* a = static_cast<const WayPoint*>(ItemFromUID(first));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->nextwp, nullptr);
    EXPECT_EQ(ItemFromUID(a->nextwp->UID()), a->nextwp);
    EXPECT_EQ(a->nextwp->nextwp, nullptr);
    world_.NoteRoute(first);
  }
}

}  // namespace
