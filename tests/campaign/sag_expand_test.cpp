// Expanding grouped aircraft into pool aircraft near the player and collapsing them when far:
// the counters, the radius that adapts, the movecodes on both sides and the session's first
// expansion.

#include "campaign/sag_expand.h"

#include <gtest/gtest.h>

#include <cmath>

#include "campaign/sag_move.h"
#include "sag_fixture.h"
#include "sim/routes/routes.h"
#include "world/flight_hooks.h"

namespace sag_test {
namespace {

// Tests here put the player's ghost at the origin and most SAGs on the X axis at the same height,
// so a SAG's X is its distance from the player in centimetres: 990000 is 9.9 km.
class SagExpandTest : public SagWorld {
 protected:
  void SetUp() override {
    SagWorld::SetUp();
    ghost_->World = {0, kHeight, 0};
  }
  // The counters agree with the aircraft in use.
  void ExpectCountersAgree() {
    // InUse recounts from the aircraft list, skipping groups (numinsag above 0) and spares, so the
    // stored counters are held against an independent count. A test that writes totalexpanded by
    // hand can't call this, because no aircraft stand behind that number.
    SLong total = 0;
    for (SLong t : {kFighter, kBomber}) {
      EXPECT_EQ(Counter(t).numactive, InUse(t)) << "type " << t;
      total += InUse(t);
    }
    EXPECT_EQ(Persons3::SagExpansionCounter::totalexpanded, total);
  }
};

// The SAG stands 17 km away. The radius must also stay at 1000000: with nothing expanded and room
// in the pool, a SAG within 16 km but outside the radius would make it grow, as the radius table
// below shows.
TEST_F(SagExpandTest, ASagBeyond16KmIsNeverExpanded) {
  MakePool(kFighter, 20);
  Counter(kFighter).middle = 1000000;
  AirStruc* g = LoadSAG(0x1210, kFighter, 6, 1700000, kHeight, 0);
  ASSERT_NE(g, nullptr);
  sag::CheckSAGExpansion(*g, true);
  EXPECT_EQ(g->fly.expandedsag, nullptr);
  EXPECT_EQ(Counter(kFighter).middle, 1000000);
  EXPECT_EQ(Persons3::SagExpansionCounter::totalexpanded, 0);
}

TEST_F(SagExpandTest, ANearSagIsExpandedIntoItsLayout) {
  MakePool(kFighter, 20);
  Counter(kFighter).middle = 1000000;
  AirStruc* g = LoadSAG(0x1210, kFighter, 6, 990000, kHeight, 0);
  ASSERT_NE(g, nullptr);
  g->ai.homebase = ghost_;  // any item stands for the group's airfield here
  // Copied before the call because the expansion changes the group's elements: afterwards they are
  // hidden and the SAG counts no aircraft of its own.
  std::vector<sag::SagElement> before(sag::GroupOf(*g)->elements.begin(),
                                      sag::GroupOf(*g)->elements.end());
  sag::CheckSAGExpansion(*g, false);
  ASSERT_NE(g->fly.expandedsag, nullptr);
  EXPECT_EQ(g->MoveCode(), sag::kSagFollow);
  EXPECT_EQ(Counter(kFighter).numactive, 6);
  // After one SAG of six, word9 is 1 while numactive is 6, so it moves once for the SAG and not
  // once for each aircraft. The bombing test sees it return to 0 on collapse.
  EXPECT_EQ(Counter(kFighter).word9, 1);
  EXPECT_EQ(Persons3::SagExpansionCounter::totalexpanded, 6);
  // The six are now flown by pool aircraft. If the group still counted its elements, the same
  // squadron would be counted twice.
  EXPECT_EQ(sag::SAGCountSquadronSize(*g), 0);
  ExpectCountersAgree();
  const std::vector<AirStruc*> aircraft = sag::ExpandedAircraft(*g);
  ASSERT_EQ(aircraft.size(), 6u);
  for (AirStruc* a : aircraft) {
    // The field is used in both directions: on the SAG it points to the lead aircraft, on an
    // expanded aircraft it points back to the SAG.
    EXPECT_EQ(a->fly.expandedsag, g);
    EXPECT_EQ(a->MoveCode(), AUTO_FOLLOWWP);
    // Holds for the lead as well, which must find itself.
    EXPECT_EQ(FindFormpos0(*a), g->fly.expandedsag);
    EXPECT_EQ(a->classtype, g->classtype);
    EXPECT_EQ(a->ai.homebase, g->ai.homebase);
  }
  // Each aircraft stands where its element stood.
  const auto& element = sag::GroupOf(*g)->aircraft;
  // The group's aircraft table holds UIDs and runs parallel to its elements. Aircraft start at
  // index 1, since element 0 is the base element and stands for none.
  for (size_t e = 1; e <= 6; ++e) {
    AirStruc* a = Aircraft(element[e]);
    ASSERT_NE(a, nullptr) << e;
    EXPECT_EQ(a->World.X, g->World.X + before[e].x);
    EXPECT_EQ(a->World.Z, g->World.Z + before[e].z);
  }
}

// The SAG at 500000 is well inside the radius and the pool has room, so only the total of 256 can
// refuse it. The fighter radius drops to 950000. The bomber radius may lose no more than 10000
// before it meets its lower limit of 390000, and it stops there although no bomber SAG was
// checked.
TEST_F(SagExpandTest, At256ExpandedNoneMoreAndEveryRadiusShrinks) {
  MakePool(kFighter, 20);
  Counter(kFighter).middle = 1000000;
  Counter(kBomber).middle = 400000;
  Counter(kBomber).lower = 390000;
  AirStruc* g = LoadSAG(0x1210, kFighter, 6, 500000, kHeight, 0);
  ASSERT_NE(g, nullptr);
  // Set by hand, which spares the test from really expanding 256 aircraft.
  Persons3::SagExpansionCounter::totalexpanded = 256;
  sag::CheckSAGExpansion(*g, false);
  EXPECT_EQ(g->fly.expandedsag, nullptr);
  EXPECT_EQ(Counter(kFighter).middle, 950000);
  // Not below the type's minimum.
  EXPECT_EQ(Counter(kBomber).middle, 390000);
}

struct GrowCase {
  SLong total;
  SLong pool;
  SLong radiusAfter;
};

class SagRadiusGrowTest : public SagExpandTest, public ::testing::WithParamInterface<GrowCase> {};

// The SAG at 900000 lies outside the radius of 500000 in every case, so it is never expanded and
// the check can only adjust the radius.
TEST_P(SagRadiusGrowTest, OnlyBelow240WithRoom) {
  MakePool(kFighter, GetParam().pool);
  Counter(kFighter).middle = 500000;
  AirStruc* g = LoadSAG(0x1210, kFighter, 6, 900000, kHeight, 0);
  ASSERT_NE(g, nullptr);
  Persons3::SagExpansionCounter::totalexpanded = GetParam().total;
  sag::CheckSAGExpansion(*g, false);
  EXPECT_EQ(g->fly.expandedsag, nullptr);
  EXPECT_EQ(Counter(kFighter).middle, GetParam().radiusAfter);
}

// 239 and 240 pin the limit on the total: 500000 grows to 550000 at the first and stands still at
// the second. In the last case the total is 0, but five spares can't hold the SAG's six aircraft,
// so a wider radius would gain nothing.
INSTANTIATE_TEST_SUITE_P(Table, SagRadiusGrowTest,
                         ::testing::Values(GrowCase{0, 20, 550000}, GrowCase{239, 20, 550000},
                                           GrowCase{240, 20, 500000}, GrowCase{0, 5, 500000}));

// Six aircraft don't fit in three spares, and a SAG is not expanded in part: numactive stays 0.
// The radius comes in from 1000000 to the SAG's own distance of 800000.
TEST_F(SagExpandTest, WithoutRoomTheRadiusShrinksToTheSag) {
  MakePool(kFighter, 3);
  Counter(kFighter).middle = 1000000;
  AirStruc* g = LoadSAG(0x1210, kFighter, 6, 800000, kHeight, 0);
  ASSERT_NE(g, nullptr);
  sag::CheckSAGExpansion(*g, false);
  EXPECT_EQ(g->fly.expandedsag, nullptr);
  EXPECT_EQ(Counter(kFighter).middle, 800000);
  EXPECT_EQ(Counter(kFighter).numactive, 0);
}

// At its true distance of 1200000 the SAG is outside the radius of 500000. Taken four times nearer
// it is at 300000 and inside.
TEST_F(SagExpandTest, ASagUnderAttackCountsFourTimesNearer) {
  MakePool(kFighter, 20);
  Counter(kFighter).middle = 500000;
  AirStruc* g = LoadSAG(0x1210, kFighter, 6, 1200000, kHeight, 0);
  ASSERT_NE(g, nullptr);
  sag::CheckSAGExpansion(*g, false);
  EXPECT_EQ(g->fly.expandedsag, nullptr);
  // Set again because the first check may have grown it: the total is 0 and the pool has room, the
  // same conditions as in the growing cases above.
  Counter(kFighter).middle = 500000;
  // The periodic step takes an attacked SAG as close.
  AirStruc* enemy = LoadSAG(0x1211, kFighter, 2, 5000000, kHeight, 5000000);
  ASSERT_NE(enemy, nullptr);
  // Both plane types of the fixture are made for kLuftwaffe, so the opponent has to be switched to
  // the other side.
  enemy->SetNationality(kRaf);
  // A fight is linked from both ends, the attacker on the attacked SAG and the unfriendly on the
  // one attacking it.
  g->ai.attacker = enemy;
  enemy->ai.unfriendly = g;
  sag::SAGPeriodic(g);
  EXPECT_NE(g->fly.expandedsag, nullptr);
}

TEST_F(SagExpandTest, ItsChasersChaseItsAircraftAndNeverTheExpandedSag) {
  MakePool(kFighter, 20);
  AirStruc* enemy = LoadSAG(0x1211, kFighter, 2, 200000, kHeight, 0);
  AirStruc* g = LoadSAG(0x1210, kFighter, 1, 0, kHeight, 0);
  ASSERT_NE(enemy, nullptr);
  ASSERT_NE(g, nullptr);
  enemy->SetNationality(kRaf);
  // Calls the expansion directly, with no check of distance or radius, so this test sets no
  // radius.
  sag::ExpandSAG(*enemy);
  const std::vector<AirStruc*> chasers = sag::ExpandedAircraft(*enemy);
  ASSERT_EQ(chasers.size(), 2u);
  // The chasers still aim at the grouped SAG here. Expanding it must redirect them, or they would
  // go on chasing an item whose aircraft now fly separately.
  for (AirStruc* c : chasers) c->ai.unfriendly = g;
  sag::ExpandSAG(*g);
  AirStruc* only = g->fly.expandedsag;
  ASSERT_NE(only, nullptr);
  // One aircraft for two chasers: one takes it free, the other takes it all the same.
  for (AirStruc* c : chasers) EXPECT_EQ(c->ai.unfriendly, only);
  // An aircraft has a single attacker field, so only one of the two chasers can be recorded in it.
  // Which one is left open.
  EXPECT_TRUE(only->ai.attacker == chasers[0] || only->ai.attacker == chasers[1]);
}

struct MapCase {
  int from;
  int to;
};

// Several SAG codes share one aircraft code (49, 50 and 63 all give 63), so the map can't simply
// be reversed on collapse. Codes with no counterpart, such as 7 and 62, give 0.
TEST(SagMovecodeMaps, ExpandedAircraftFollowTheirSag) {
  const MapCase cases[] = {{0, 0},   {47, 0},  {2, 2},   {4, 4},   {11, 11}, {23, 23},
                           {32, 32}, {33, 33}, {48, 33}, {49, 63}, {50, 63}, {63, 63},
                           {51, 23}, {52, 0},  {62, 0},  {7, 0}};
  for (const MapCase& c : cases) {
    EXPECT_EQ(sag::ExpandedAircraftMoveCode(c.from), c.to) << c.from;
  }
}

// An expanded SAG ends in one of just two codes, whatever it was doing. The collapse test further
// down shows why the difference matters: the combat code keeps a SAG expanded at distances where
// the plain one collapses.
TEST(SagMovecodeMaps, AnExpandedSagFollowsItsLead) {
  for (int mc : {0, 2, 4, 11, 23, 33, 47, 48, 51}) {
    EXPECT_EQ(sag::ExpandedSAGMoveCode(mc), sag::kSagFollow) << mc;
  }
  for (int mc : {32, 49, 50, 63}) {
    EXPECT_EQ(sag::ExpandedSAGMoveCode(mc), sag::kSagFollowCombat) << mc;
  }
}

TEST(SagMovecodeMaps, ACollapsedSagTakesItsFirstAircraftsMovecode) {
  struct Case {
    int from;
    bool target;
    int to;
  };
  // The second argument decides only for 32 and 63, which survive with a target and fall to 0
  // without one. 23 becomes 51 either way, which undoes the 51 to 23 of the expansion. 48 doesn't
  // come back: it expands to 33, and 33 stays 33.
  const Case cases[] = {{0, false, 0},   {2, false, 2},   {4, false, 4},  {11, false, 11},
                        {33, false, 33}, {32, true, 32},  {63, true, 63}, {32, false, 0},
                        {63, false, 0},  {23, false, 51}, {23, true, 51}, {1, false, 0},
                        {7, true, 0},    {39, false, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(sag::CollapsedSAGMoveCode(c.from, c.target), c.to) << c.from << " " << c.target;
  }
}

TEST_F(SagExpandTest, ACollapsedSagWhoseLeadWasBombingResumesBombing) {
  MakePool(kBomber, 20);
  Counter(kBomber).middle = 500000;
  AirStruc* g = LoadSAG(0x1210, kBomber, 6, 400000, kHeight, 0);
  ASSERT_NE(g, nullptr);
  sag::ExpandSAG(*g);
  ASSERT_NE(g->fly.expandedsag, nullptr);
  // Set on the lead alone, after the expansion, since the collapse takes the SAG's movecode from
  // its first aircraft.
  g->fly.expandedsag->SetMoveCode(AUTO_BOMB);
  // The player is moved away instead of the SAG. With the SAG at X 400000 and the player at Z
  // 1700000 they are about 17.5 km apart.
  ghost_->World = {0, kHeight, 1700000};
  sag::CheckSAGCollapse(*g);
  EXPECT_EQ(g->fly.expandedsag, nullptr);
  EXPECT_EQ(g->MoveCode(), sag::kSagBombDone51);
  EXPECT_EQ(sag::SAGCountSquadronSize(*g), 6);
  EXPECT_EQ(Counter(kBomber).numactive, 0);
  EXPECT_EQ(Counter(kBomber).word9, 0);
  ExpectCountersAgree();
}

TEST_F(SagExpandTest, ALostAircraftLeavesAWreckThatIsNoLongerCounted) {
  // Turns on the SAG checks, whose file must still be empty at the end of the test. The fixture
  // switches them off again in TearDown.
  TLX_Values.Do_All_SAG_Checks = true;
  MakePool(kFighter, 20);
  Counter(kFighter).middle = 500000;
  AirStruc* g = LoadSAG(0x1210, kFighter, 4, 0, kHeight, 0);
  ASSERT_NE(g, nullptr);
  sag::ExpandSAG(*g);
  ASSERT_NE(g->fly.expandedsag, nullptr);
  // The UID is taken while the SAG is expanded. Index 3 names the same place in the aircraft table
  // and in the elements, so the wreck is looked for at elements[3] after the collapse.
  const UWord lostUid = sag::GroupOf(*g)->aircraft[3];
  AirStruc* lost = Aircraft(lostUid);
  ASSERT_NE(lost, nullptr);
  lost->Status.deadtime = 1;
  lost->SetMoveCode(AUTO_DEATHGLIDE);
  ghost_->World = {0, kHeight, 1700000};
  sag::CheckSAGCollapse(*g);
  ASSERT_EQ(g->fly.expandedsag, nullptr);
  const sag::SagElement& wreck = sag::GroupOf(*g)->elements[3];
  EXPECT_TRUE(wreck.Visible());
  EXPECT_FALSE(wreck.Counts());
  EXPECT_EQ(sag::SAGCountSquadronSize(*g), 3);
  ExpectCountersAgree();
  // Expanded again: the wreck takes no aircraft and the SAG shows nothing.
  ghost_->World = {0, kHeight, 0};
  sag::ExpandSAG(*g);
  ASSERT_NE(g->fly.expandedsag, nullptr);
  EXPECT_EQ(sag::ExpandedAircraft(*g).size(), 3u);
  // Covers the wreck too: it was visible while the SAG was collapsed and must not be drawn beside
  // the three new aircraft.
  for (const sag::SagElement& e : sag::GroupOf(*g)->elements) EXPECT_FALSE(e.Visible());
  EXPECT_EQ(ChecksText(), "");
}

struct GearCase {
  int sagMovecode;
  UByte phase;
  bool down;
};

// GoogleTest calls this to describe a failing case. The phase is widened to int because a UByte
// would be printed as a character.
void PrintTo(const GearCase& c, std::ostream* os) {
  *os << "movecode " << c.sagMovecode << " phase " << int{c.phase};
}

class SagGearTest : public SagExpandTest, public ::testing::WithParamInterface<GearCase> {
 protected:
  // Static so that the hook lambdas can count without capturing anything. The values outlive a
  // single case, so each run sets them back to 0.
  static inline SLong extended_ = 0;
  static inline SLong retracted_ = 0;
};

TEST_P(SagGearTest, NewAircraftHaveTheirGearDownOnlyOnTheGroundAndTheApproach) {
  extended_ = 0;
  retracted_ = 0;
  // Starts from the hooks in place and replaces two, leaving the others as they were.
  FlightHooks hooks = GetFlightHooks();
  hooks.extendGear = [](AirStruc&) { ++extended_; };
  hooks.retractGear = [](AirStruc&) { ++retracted_; };
  SetFlightHooks(hooks);
  MakePool(kFighter, 20);
  AirStruc* g = LoadSAG(0x1210, kFighter, 3, 0, kHeight, 0);
  ASSERT_NE(g, nullptr);
  g->SetMoveCode(GetParam().sagMovecode);
  g->ai.ManStep = GetParam().phase;
  sag::ExpandSAG(*g);
  ASSERT_EQ(sag::ExpandedAircraft(*g).size(), 3u);
  // Each of the three aircraft gets exactly one of the two calls, so a gear position is always set
  // explicitly and never left as the spare had it.
  EXPECT_EQ(extended_, GetParam().down ? 3 : 0);
  EXPECT_EQ(retracted_, GetParam().down ? 0 : 3);
}

// The neighbouring phases mark where the gear changes: in takeoff it is down at 4 and up at 5, in
// landing up at 1 and down at 2.
INSTANTIATE_TEST_SUITE_P(
    Table, SagGearTest,
    ::testing::Values(GearCase{AUTO_WAIT4TIME, 0, true}, GearCase{AUTO_TAKEOFF, 4, true},
                      GearCase{AUTO_TAKEOFF, 5, false}, GearCase{AUTO_LANDING, 1, false},
                      GearCase{AUTO_LANDING, 2, true}, GearCase{sag::kSagLand48, 3, true},
                      GearCase{AUTO_FOLLOWWP, 0, false}, GearCase{AUTO_COMBAT, 19, false}));

struct KeepCase {
  SLong z;
  int sagMovecode;
  bool keep;
};

class SagCollapseTest : public SagExpandTest, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(SagCollapseTest, KeptWhileNearOrInCombat) {
  MakePool(kBomber, 20);
  Counter(kBomber).middle = 500000;
  AirStruc* g = LoadSAG(0x1210, kBomber, 4, 0, kHeight, 0);
  ASSERT_NE(g, nullptr);
  sag::ExpandSAG(*g);
  ASSERT_NE(g->fly.expandedsag, nullptr);
  // Every aircraft gets the same manoeuvre, so the cases differ only in distance and in the SAG's
  // movecode.
  for (AirStruc* a : sag::ExpandedAircraft(*g)) a->ai.manoeuvre = 5;
  g->SetMoveCode(GetParam().sagMovecode);
  ghost_->World = {0, kHeight, GetParam().z};
  sag::CheckSAGCollapse(*g);
  EXPECT_EQ(g->fly.expandedsag != nullptr, GetParam().keep);
}

// With the radius at 500000, 4 km is near enough to keep the SAG. At 12 km it collapses unless it
// is in combat, and at 17 km combat no longer holds it.
INSTANTIATE_TEST_SUITE_P(Table, SagCollapseTest,
                         ::testing::Values(KeepCase{400000, sag::kSagFollow, true},
                                           KeepCase{1200000, sag::kSagFollow, false},
                                           KeepCase{1200000, sag::kSagFollowCombat, true},
                                           KeepCase{1700000, sag::kSagFollowCombat, false}));

TEST_F(SagExpandTest, ExpandAndCollapseCyclesKeepTheCountersAndPassEveryCheck) {
  TLX_Values.Do_All_SAG_Checks = true;
  MakePool(kFighter, 30);
  MakePool(kBomber, 30);
  Counter(kFighter).middle = 1000000;
  Counter(kBomber).middle = 1000000;
  AirStruc* f = LoadSAG(0x1210, kFighter, 7, 300000, kHeight, 0);
  AirStruc* b = LoadSAG(0x1211, kBomber, 12, 0, kHeight, 300000);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(b, nullptr);
  // Three rounds prove that a collapse really frees its spares: the bombers need 3 x 12 = 36
  // aircraft in all from a pool of 30, so the third expansion would fail if any round kept its
  // aircraft.
  for (int round = 0; round < 3; ++round) {
    ghost_->World = {0, kHeight, 0};
    sag::CheckSAGExpansion(*f, false);
    sag::CheckSAGExpansion(*b, false);
    ASSERT_NE(f->fly.expandedsag, nullptr) << round;
    ASSERT_NE(b->fly.expandedsag, nullptr) << round;
    EXPECT_EQ(Counter(kFighter).numactive, 7);
    EXPECT_EQ(Counter(kBomber).numactive, 12);
    ExpectCountersAgree();
    ghost_->World = {0, kHeight, 5000000};
    sag::CheckSAGCollapse(*f);
    sag::CheckSAGCollapse(*b);
    EXPECT_EQ(f->fly.expandedsag, nullptr) << round;
    EXPECT_EQ(b->fly.expandedsag, nullptr) << round;
    EXPECT_EQ(sag::SAGCountSquadronSize(*f), 7);
    EXPECT_EQ(sag::SAGCountSquadronSize(*b), 12);
    ExpectCountersAgree();
    EXPECT_EQ(Persons3::SagExpansionCounter::totalexpanded, 0);
  }
  EXPECT_EQ(ChecksText(), "");
}

TEST_F(SagExpandTest, ASpentAircraftGoesBackToItsPool) {
  MakePool(kFighter, 20);
  AirStruc* g = LoadSAG(0x1210, kFighter, 3, 0, kHeight, 0);
  ASSERT_NE(g, nullptr);
  sag::ExpandSAG(*g);
  AirStruc* first = g->fly.expandedsag;
  ASSERT_NE(first, nullptr);
  // The aircraft given back is the lead, the harder case: the SAG's pointer must move on to one of
  // the two that remain.
  GetCampaignHooks().returnToPool(first);
  EXPECT_EQ(first->MoveCode(), AUTO_SPAREAC);
  EXPECT_EQ(first->fly.expandedsag, nullptr);
  EXPECT_NE(g->fly.expandedsag, nullptr);
  EXPECT_NE(g->fly.expandedsag, first);
  EXPECT_EQ(sag::ExpandedAircraft(*g).size(), 2u);
  EXPECT_EQ(Counter(kFighter).numactive, 2);
  ExpectCountersAgree();
  // Already spare: nothing more.
  sag::ReturnToPool(*first);
  // A second return that wasn't ignored would take numactive down to 1 while two aircraft are
  // still flying.
  EXPECT_EQ(Counter(kFighter).numactive, 2);
}

TEST_F(SagExpandTest, TheFirstExpansionStopsAt192AndScattersGroupsInCombat) {
  // 240 spares are enough for all 20 SAGs of 12, so it is the limit of 192 that stops the
  // expansion and not an empty pool.
  MakePool(kFighter, 240);
  for (SLong n = 0; n < 20; ++n) {
    ASSERT_NE(LoadSAG(static_cast<UniqueID>(0x1210 + n), kFighter, 12, 30000 * (n + 1), kHeight, 0),
              nullptr);
  }
  // The nearest, in combat with a raid beyond reach.
  AirStruc* fighting = Aircraft(0x1210);
  AirStruc* raid = LoadSAG(0x1230, kBomber, 6, 0, kHeight, 90000000);
  ASSERT_NE(raid, nullptr);
  raid->SetNationality(kRaf);
  fighting->SetMoveCode(AUTO_COMBAT);
  fighting->ai.unfriendly = raid;
  // The raid stands 900 km away. It is never expanded itself, so the aircraft keep the grouped
  // raid as their unfriendly.
  raid->ai.attacker = fighting;
  std::vector<sag::SagElement> before(sag::GroupOf(*fighting)->elements.begin(),
                                      sag::GroupOf(*fighting)->elements.end());
  sag::InitialSAGExpansion(0);
  EXPECT_EQ(Persons3::SagExpansionCounter::totalexpanded, 192);
  for (SLong n = 0; n < 20; ++n) {
    // The SAGs stand 30000 apart in order of n, and 16 x 12 = 192, so exactly the 16 nearest are
    // expanded.
    EXPECT_EQ(Aircraft(static_cast<UniqueID>(0x1210 + n))->fly.expandedsag != nullptr, n < 16) << n;
  }
  const auto& element = sag::GroupOf(*fighting)->aircraft;
  bool moved = false;
  for (size_t e = 1; e <= 12; ++e) {
    AirStruc* a = Aircraft(element[e]);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->MoveCode(), AUTO_COMBAT);
    // The distance from the place the layout gave the aircraft, which is the scatter alone.
    const SLong dx = a->World.X - (fighting->World.X + before[e].x);
    const SLong dz = a->World.Z - (fighting->World.Z + before[e].z);
    EXPECT_LE(std::abs(dx), 50000);
    EXPECT_LE(std::abs(dz), 50000);
    // One aircraft out of its place is enough, as a single one may end up with no offset.
    moved = moved || dx != 0 || dz != 0;
    EXPECT_EQ(a->ai.unfriendly, raid);
    // The heading is worked out from the aircraft's own scattered position, not from the SAG's.
    // ArcTan2 takes the X difference first.
    EXPECT_EQ(a->hdg, Math_Lib.ArcTan2(raid->World.X - a->World.X, raid->World.Z - a->World.Z));
  }
  EXPECT_TRUE(moved);
  // The type's radius is the last expanded SAG's distance.
  EXPECT_EQ(Counter(kFighter).middle, 480000);
}

TEST_F(SagExpandTest, SagsSharingAShapeGetFreeShapesOnlyWhenThereAreSome) {
  MakePool(kFighter, 40);
  // Both SAGs are 200 km or more from the player, so neither is expanded and only the handling of
  // shapes shows.
  AirStruc* a = LoadSAG(0x1210, kFighter, 4, 0, kHeight, 20000000);
  AirStruc* b = LoadSAG(0x1211, kFighter, 4, 0, kHeight, 30000000);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Two squads of one type drawn with one group shape.
  const ShapeNum shared = a->shape;
  b->shape = shared;
  // With 0 there are no free shapes to give out, so both go on sharing.
  sag::InitialSAGExpansion(0);
  EXPECT_EQ(a->shape, shared);
  EXPECT_EQ(b->shape, shared);
  // From 900: the first of the two takes a shape of its own, the last keeps the shared one.
  sag::InitialSAGExpansion(900);
  EXPECT_EQ(a->shape, 900);
  EXPECT_EQ(b->shape, shared);
}

}  // namespace
}  // namespace sag_test
