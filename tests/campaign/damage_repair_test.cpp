// The campaign's world-damage store between missions: repair steps, the damage a target is set
// to by map bombing, and the measures handed to the targets' node records.

#include "campaign/damage_repair.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/node_data.h"
#include "campaign/world_damage.h"
#include "core/math_lib.h"
#include "damage_world.h"
#include "sample_tables.h"

namespace {

using namespace damagetest;

struct Elem {
  UByte code;
  std::vector<UByte> data = {};
};
struct Entry {
  UWord ref;
  UWord shape;
  std::vector<Elem> elements;
};

// A key's entries, written as the store writes them.
void WriteKey(BlockList& list, UWord key, const std::vector<Entry>& entries) {
  BlockListCursor c;
  c.Open(list, key);
  for (const Entry& e : entries) {
    c.WriteWord(e.ref);
    c.WriteWord(0x10);
    c.WriteWord(e.shape);
    c.WriteByte(static_cast<UByte>(e.elements.size()));
    for (const Elem& x : e.elements) c.WriteElement(x.code, x.data.data(), x.data.size());
  }
  c.WriteWord(0);
}

// Every entry's element codes, in store order.
std::vector<std::vector<UByte>> Codes(BlockList& list, UWord key) {
  std::vector<std::vector<UByte>> out;
  const BlockListNode* p = list.head;
  while (p != nullptr && p->key != key) p = p->next;
  if (p == nullptr) return out;
  BlockListCursor c;
  c.Open(list, key);
  for (UWord ref = c.NextItem(); ref != 0; ref = c.NextItem()) {
    std::vector<UByte>& codes = out.emplace_back();
    UByte code = 0;
    UWord length = 0;
    const UByte* data = nullptr;
    while (c.ReadElement(code, length, data)) codes.push_back(code);
  }
  return out;
}

std::vector<UByte> Bytes(const BlockList& list) {
  std::vector<UByte> out;
  list.Serialise(out);
  return out;
}

class DamageRepairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetBattlefieldWorld(words_);
    InstallShapes();
  }
  std::array<SLong, GLOBAL_VAR_COUNT - 1> words_{};
};

TEST_F(DamageRepairTest, OneHeavilyDamagedElementAtRateOneAlwaysDropsOneLevel) {
  for (int draws : {0, 1, 17, 63, 200}) {
    World_Damage.Clear();
    Math_Lib.ResetForTests();
    for (int i = 0; i < draws; ++i) Math_Lib.Rnd();
    WriteKey(World_Damage.list, 0, {{kDwLoner, kDwGroupShape, {{0x00}, {0xA0}, {0x00}}}});
    World_Damage.Repair(1, 0);
    EXPECT_EQ(Codes(World_Damage.list, 0), (std::vector<std::vector<UByte>>{{0x00, 0x90, 0x00}}))
        << draws << " draws before";
    EXPECT_EQ(World_Damage.repairCount, 1);
  }
}

TEST_F(DamageRepairTest, ElementsWithoutTheMarkOrDestroyedStayAndRepairedTargetsLeave) {
  // A target with an unmarked damaged element keeps it; a destroyed marked element is not
  // repaired either; a target whose last damage is repaired leaves the store.
  WriteKey(World_Damage.list, 0,
           {{kDwLoner, kDwGroupShape, {{0x20}, {0xB0}, {0x00}}},
            {0x2A42, kDwGroupShape, {{0x90}, {0x00}, {0x00}}}});
  World_Damage.Repair(7, 0);
  EXPECT_EQ(Codes(World_Damage.list, 0),
            (std::vector<std::vector<UByte>>{{0x20, 0xB0, 0x00}, {0x80, 0x00, 0x00}}));
  World_Damage.Repair(7, 0);
  EXPECT_EQ(Codes(World_Damage.list, 0), (std::vector<std::vector<UByte>>{{0x20, 0xB0, 0x00}}));
  EXPECT_EQ(World_Damage.repairCount, 2);
}

TEST_F(DamageRepairTest, ElementDataAndGroupKeysAreCarriedThrough) {
  WriteKey(World_Damage.list, 0, {{kDwLoner, kDwGroupShape, {{0x60, {1, 2}}, {0x00}, {0x00}}}});
  WriteKey(World_Damage.list, kDwTarget, {{kDwBandA, kDwGroupShape, {{0x20}, {0x00}, {0x00}}}});
  // A group whose damage is all repaired away disappears at the next step, its node with it.
  WriteKey(World_Damage.list, 0x2A50, {{kDwBandA, kDwGroupShape, {{0x90}, {0x00}, {0x00}}}});
  World_Damage.Repair(1, 0);
  EXPECT_EQ(Codes(World_Damage.list, 0x2A50),
            (std::vector<std::vector<UByte>>{{0x80, 0x00, 0x00}}));
  World_Damage.Repair(1, 0);
  BlockListCursor c;
  c.Open(World_Damage.list, 0);
  ASSERT_EQ(c.NextItem(), kDwLoner);
  UByte code = 0;
  UWord length = 0;
  const UByte* data = nullptr;
  ASSERT_TRUE(c.ReadElement(code, length, data));
  EXPECT_EQ(code, 0x60);
  ASSERT_EQ(length, 2);
  EXPECT_EQ(data[1], 2);
  EXPECT_EQ(Codes(World_Damage.list, kDwTarget),
            (std::vector<std::vector<UByte>>{{0x20, 0x00, 0x00}}));
  EXPECT_FALSE(c.SeekKey(0x2A50));
}

TEST_F(DamageRepairTest, KeyZeroItemsOfOneGroupShareTheirTargetsRate) {
  // Two members of the target stored by UID in key 0 (as a save may hold them), each with one
  // repairable element: the target's rate of 1 repairs one of them per step, never both.
  LoadedWorld w;
  w.Load(TargetBattlefield(0));
  const std::vector<item*> m = LoadedWorld::Members(kDwTarget);
  ASSERT_GE(m.size(), 2u);
  for (int draws : {0, 5, 40}) {
    World_Damage.Clear();
    Math_Lib.ResetForTests();
    for (int i = 0; i < draws; ++i) Math_Lib.Rnd();
    WriteKey(World_Damage.list, 0,
             {{m[0]->UID(), kDwGroupShape, {{0xA0}, {0x00}, {0x00}}},
              {m[1]->UID(), kDwGroupShape, {{0xA0}, {0x00}, {0x00}}}});
    World_Damage.Repair(1, 0);
    int repaired = 0;
    for (const std::vector<UByte>& codes : Codes(World_Damage.list, 0)) {
      ASSERT_EQ(codes.size(), 3u);
      if (codes[0] == 0x90) ++repaired;
    }
    EXPECT_EQ(repaired, 1) << draws << " draws before";
  }
}

TEST_F(DamageRepairTest, RatesAboveSevenRunAsStepsOfSevenAndTheRest) {
  using Steps = std::vector<std::pair<SLong, SLong>>;
  EXPECT_EQ(WorldDamageStore::RepairSteps(17, 0), (Steps{{7, 0}, {7, 0}, {3, 0}}));
  EXPECT_EQ(WorldDamageStore::RepairSteps(17, 2), (Steps{{7, 1}, {7, 1}, {3, 0}}));
  EXPECT_EQ(WorldDamageStore::RepairSteps(14, 0), (Steps{{7, 0}, {7, 0}}));
  EXPECT_EQ(WorldDamageStore::RepairSteps(3, 2), (Steps{{3, 2}}));
  WriteKey(World_Damage.list, 0, {{kDwLoner, kDwGroupShape, {{0x20}, {0x00}, {0x00}}}});
  World_Damage.Repair(17, 0);
  EXPECT_EQ(World_Damage.repairCount, 3);
}

TEST_F(DamageRepairTest, AnEmptyStoreStaysEmpty) {
  World_Damage.Repair(1, 0);
  EXPECT_TRUE(World_Damage.list.Empty());
  EXPECT_EQ(World_Damage.repairCount, 1);
  // A key 0 holding nothing but its end goes too.
  WriteKey(World_Damage.list, 0, {});
  World_Damage.Repair(3, 2);
  EXPECT_TRUE(World_Damage.list.Empty());
}

TEST_F(DamageRepairTest, TheDrawCounterResetMakesTwoRunsAgreeWhateverWasDrawnBefore) {
  const std::vector<Entry> entries = {
      {kDwLoner, kDwGroupShape, {{0xA0}, {0xA0}, {0x90}}},
      {0x2A42, kDwGroupShape, {{0x90}, {0xA0}, {0x90}}},
  };
  std::vector<std::vector<UByte>> runs;
  for (int draws : {70, 300}) {
    World_Damage.Clear();
    Math_Lib.ResetForTests();
    for (int i = 0; i < draws; ++i) Math_Lib.Rnd();
    WriteKey(World_Damage.list, 0, entries);
    WriteKey(World_Damage.list, kDwTarget, entries);
    World_Damage.Repair(2, 0);
    runs.push_back(Bytes(World_Damage.list));
  }
  EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(DamageRepairTest, AFactoryHitFor226PointsTurnsItsCounterNegative) {
  mkdata::FillSampleTables(Node_Data);
  Node_Data.RegisterTables();
  ItemInfoRecord& factory = *Node_Data.ItemInfo(0x3521);
  ASSERT_NE(factory.flags & NODE_PRODUCTION, 0u);
  factory.SetIntAt(90, 40);
  factory.SetIntAt(86, 0);
  Campaign::SetField(campaign_field::CAMPAIGN_START, 0);
  Campaign::SetField(campaign_field::DATE, 10 * 86400);
  // 113 x 2 = 226 points.
  DefineGroup(620, {{113, kDwElemB}});
  WriteKey(World_Damage.list, 0, {{0x3521, 620, {{0x20}}}});
  // A summary for the record measures it alike and leaves the counters.
  ASSERT_EQ(SummariseTargets(World_Damage).size(), 1u);
  EXPECT_EQ(SummariseTargets(World_Damage)[0].total, 30);
  EXPECT_EQ(factory.IntAt(90), 40);
  EXPECT_EQ(TargetDamageTotal(World_Damage, 0x3521), 30);
  EXPECT_EQ(factory.IntAt(90), -40);
  EXPECT_EQ(factory.IntAt(86), 0);
  // Then r grows by one a measure while below -c.
  EXPECT_EQ(TargetDamageTotal(World_Damage, 0x3521), 30);
  EXPECT_EQ(factory.IntAt(86), 1);
  // 225 points leave the counters alone.
  World_Damage.Clear();
  DefineGroup(621, {{225, kDwElemB}});
  WriteKey(World_Damage.list, 0, {{0x3521, 621, {{0x10}}}});
  EXPECT_EQ(TargetDamageTotal(World_Damage, 0x3521), 30);
  EXPECT_EQ(factory.IntAt(86), 1);
  // Late in the campaign a positive counter also adds (days - 30) / 5.
  World_Damage.Clear();
  WriteKey(World_Damage.list, 0, {{0x3521, 620, {{0x20}}}});
  factory.SetIntAt(90, 3);
  Campaign::SetField(campaign_field::DATE, 41 * 86400);
  TargetDamageTotal(World_Damage, 0x3521);
  EXPECT_EQ(factory.IntAt(90), -3);
  EXPECT_EQ(factory.IntAt(86), 3);
}

TEST_F(DamageRepairTest, SetTargetDamageOnALoneTargetReachesTheLevelAndExactLowersIt) {
  LoadedWorld w;
  BfList top;
  bfwriter::Item(top, MakeInfo(kDwTarget, 0, kDwSingle, 100));
  BOStream out;
  ASSERT_TRUE(bfwriter::Battlefield(out, "t", top));
  w.Load(out.Bytes());
  World_Damage.SetTargetDamage(kDwTarget, 40, false);
  const SLong measured = TargetDamageTotal(World_Damage, kDwTarget);
  // The single shape weighs 300: one level is 40 percent.
  EXPECT_GE(measured, 28);
  EXPECT_LE(measured, 40 + 40);
  BlockListCursor c;
  c.Open(World_Damage.list, 0);
  ASSERT_EQ(c.NextItem(), kDwTarget);
  EXPECT_EQ(c.ItemStatus(), 16);
  World_Damage.SetTargetDamage(kDwTarget, 10, true);
  EXPECT_LE(TargetDamageTotal(World_Damage, kDwTarget), 10);
  // Without exact the damage never goes down.
  World_Damage.SetTargetDamage(kDwTarget, 60, false);
  const SLong high = TargetDamageTotal(World_Damage, kDwTarget);
  World_Damage.SetTargetDamage(kDwTarget, 10, false);
  EXPECT_EQ(TargetDamageTotal(World_Damage, kDwTarget), high);
}

TEST_F(DamageRepairTest, SetTargetDamageSpreadsOverTheMembersOfTheTargetsBand) {
  LoadedWorld w;
  w.Load(TargetBattlefield(0));
  World_Damage.SetTargetDamage(kDwTarget, 100, false);
  // Band A's budget: 750 x (0.7..1) for the target and each of three members, met by raising
  // elements of weight 10..300.
  SLong points = 0;
  std::vector<UWord> planned;
  BlockListCursor c;
  c.Open(World_Damage.list, 0);
  for (UWord ref = c.NextItem(); ref != 0; ref = c.NextItem()) {
    planned.push_back(ref);
    EXPECT_EQ(GetBandFromUID(ref), kDwBandA);
    SLong p = 0;
    ASSERT_EQ(c.ItemShape(), ItemFromUID(ref)->shape);
    const std::vector<SLong> weights =
        ref == kDwTarget ? std::vector<SLong>{300} : std::vector<SLong>{10, 20, 30};
    UByte code = 0;
    UWord length = 0;
    const UByte* data = nullptr;
    for (std::size_t i = 0; c.ReadElement(code, length, data); ++i) {
      p += ElementPoints(code, weights[i]);
      if ((code & 0x30) != 0) {
        EXPECT_EQ(code & 0x80, 0x80);
      }
    }
    points += p;
  }
  // The budget (at least 4 x 750 x 0.7) is more than the band holds: every element is
  // destroyed, and the plan ends when no member has one left to raise.
  EXPECT_EQ(points, 3 * 300 + 3 * 3 * 60);
  EXPECT_EQ(planned.size(), 4u);
  // The band-B members and the marker are no members of the target's band plan: band B is not
  // among the bands searched.
  for (UWord ref : planned) EXPECT_NE(GetBandFromUID(ref), kDwBandB);
}

TEST_F(DamageRepairTest, UpdateTargetDamageHandsEachTargetsMeasureToItsRecord) {
  mkdata::FillSampleTables(Node_Data);
  Node_Data.RegisterTables();
  // Target 0x3005: its one element weighs 150: level 2 = 300 points = 40.
  DefineGroup(622, {{150, kDwElemB}});
  WriteKey(World_Damage.list, 0, {{0x3005, 622, {{0x20}}}});
  Node_Data.UpdateTargetDamage(World_Damage);
  EXPECT_EQ(Node_Data.ItemInfo(0x3005)->damage, 41);
  EXPECT_TRUE(Node_Data.showTrue);
  // Repaired to level 1.
  World_Damage.Clear();
  WriteKey(World_Damage.list, 0, {{0x3005, 622, {{0x10}}}});
  EXPECT_EQ(EvaluateTargetDamage(World_Damage, 0x3005), 20);
  // No record, no data: nothing.
  EXPECT_EQ(EvaluateTargetDamage(World_Damage, 0x2A41), 0);
  World_Damage.Clear();
  EXPECT_EQ(EvaluateTargetDamage(World_Damage, 0x3005), 0);
}

TEST_F(DamageRepairTest, AirfieldDamageAddsItsMembersByBand) {
  mkdata::FillSampleTables(Node_Data);
  Node_Data.RegisterTables();
  const UWord airfield = 0x3302;
  ItemInfoRecord& node = *Node_Data.ItemInfo(airfield);
  ASSERT_NE(node.flags & NODE_AIRFIELD, 0u);
  // Linked members in bands 0x3940 and 0x3970, and one in a band that counts for nothing.
  node.secondaries = {0x3941, 0x3971, 0x2A00, 0, 0};
  DefineGroup(622, {{150, kDwElemB}});
  WriteKey(World_Damage.list, 0,
           {{airfield, 622, {{0x20}}},
            {0x3941, 622, {{0x30}}},
            {0x3971, 622, {{0x10}}},
            {0x2A00, 622, {{0x30}}}});
  SLong total = 0, part0 = 0, part1 = 0, total2 = 0;
  // Own 300 points, 450 in band 0x3940, 150 in band 0x3970.
  EXPECT_EQ(AirfieldDamage(World_Damage, airfield, total, part0, part1, total2),
            (300 + 450 + 150) / 30);
  EXPECT_EQ(total, 40);
  EXPECT_EQ(total2, 40);
  EXPECT_EQ(part0, 60);
  EXPECT_EQ(part1, 20);
  EXPECT_EQ(EvaluateTargetDamage(World_Damage, airfield), 30);
  EXPECT_EQ(node.ByteAt(99), 40);
  EXPECT_EQ(node.ByteAt(101), 20);
  // Not an airfield: the outs 0, the total.
  EXPECT_EQ(AirfieldDamage(World_Damage, 0x3941, total, part0, part1, total2), 60);
  EXPECT_EQ(part0, 0);
}

TEST_F(DamageRepairTest, SummariseTargetsCountsEntriesAndDamagedElementsPerTarget) {
  DefineGroup(622, {{150, kDwElemB}});
  WriteKey(World_Damage.list, 0,
           {{kDwTarget, 622, {{0x20}}}, {kDwLoner, kDwGroupShape, {{0x00}, {0x90}, {0x30}}}});
  WriteKey(World_Damage.list, kDwTarget,
           {{kDwBandA, kDwGroupShape, {{0x10}, {0x00}, {0x00}}},
            {kDwBandB, kDwGroupShape, {{0x00}, {0x00}, {0x00}}}});
  const std::vector<TargetDamageSummary> s = SummariseTargets(World_Damage);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].target, kDwTarget);
  EXPECT_EQ(s[0].items, 3);
  EXPECT_EQ(s[0].elements, 2);
  EXPECT_EQ(s[0].total, 40);
  EXPECT_EQ(s[1].target, kDwLoner);
  EXPECT_EQ(s[1].items, 1);
  EXPECT_EQ(s[1].elements, 2);
  EXPECT_EQ(s[1].total, (20 * 1 + 30 * 3) * 2 / 15);
}

TEST_F(DamageRepairTest, ApplyDamagePlansTheStoreAndMeasuresTheAirfieldFromIt) {
  mkdata::FillSampleTables(Node_Data);
  Node_Data.RegisterTables();
  // The sector station 0x3302 is loaded as a static item; 0x3303 is not.
  LoadedWorld w;
  BfList top;
  bfwriter::Item(top, MakeInfo(0x3302, 0, kDwSingle, 100));
  BOStream out;
  ASSERT_TRUE(bfwriter::Battlefield(out, "a", top));
  w.Load(out.Bytes());
  ItemInfoRecord& loaded = *Node_Data.ItemInfo(0x3302);
  loaded.ApplyDamage(40, false, 0);
  // One level of the single shape: 300 points, 40 percent, all of it the airfield's own.
  EXPECT_EQ(TargetDamageTotal(World_Damage, 0x3302), 40);
  EXPECT_EQ(loaded.ByteAt(99), 40);
  EXPECT_EQ(loaded.ByteAt(100), 0);
  EXPECT_EQ(loaded.ByteAt(101), 0);
  EXPECT_EQ(loaded.ByteAt(102), 40);
  EXPECT_EQ(loaded.damage, 41);
  // Not loaded: nothing planned, the level stands for every part.
  ItemInfoRecord& other = *Node_Data.ItemInfo(0x3303);
  other.ApplyDamage(50, true, 0);
  for (int at : {99, 100, 101, 102}) EXPECT_EQ(other.ByteAt(at), 50) << at;
  EXPECT_EQ(TargetDamageTotal(World_Damage, 0x3303), 0);
}

}  // namespace
