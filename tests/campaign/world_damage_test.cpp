// World damage carried between missions: stored from a loaded battlefield and written back into
// the same battlefield loaded again with other UIDs, groups not loaded, and damaged or foreign
// entries from saves and packets.

#include "campaign/world_damage.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "campaign/campaign_hooks_install.h"
#include "campaign/damage_repair.h"
#include "damage_world.h"
#include "world/campaign_hooks.h"
#include "world/unique_id.h"

namespace {

using namespace damagetest;

// A block of the group shape with bit 6 of its three state bytes (at 0, 3 and 4) cleared.
std::vector<UByte> StatesWithoutBit6(std::vector<UByte> block) {
  for (std::size_t at : {0u, 3u, 4u}) {
    if (at < block.size()) block[at] = static_cast<UByte>(block[at] & ~0x40);
  }
  return block;
}

class WorldDamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetBattlefieldWorld(words_);
    InstallShapes();
  }

  std::vector<UByte> Bytes(const BlockList& list) {
    std::vector<UByte> out;
    list.Serialise(out);
    return out;
  }

  // The first load's damage: member 0 element 2 at level 3 with data, member 3 (band B)
  // element 0 at level 1, the loner's element 1 at level 2 heavy; the target dying.
  void DamageFirstLoad() {
    const std::vector<item*> m = LoadedWorld::Members(kDwTarget);
    ASSERT_EQ(m.size(), 5u);
    Damage(*m[0], 2, 3, false, 0x5A);
    Damage(*m[3], 0, 1, true, 0x33);
    Damage(*ItemFromUID(kDwLoner), 1, 2, true);
    ItemFromUID(kDwTarget)->SetDeadTime(4);
  }

  std::array<SLong, GLOBAL_VAR_COUNT - 1> words_{};
};

TEST_F(WorldDamageTest, StoreApplyStoreIsByteIdenticalOnTheBattlefieldLoadedWithOtherUIDs) {
  BlockList list;
  std::vector<UByte> first;
  std::vector<std::vector<UByte>> blocks;
  std::vector<UWord> firstUids;
  {
    LoadedWorld w;
    w.Load(TargetBattlefield(0));
    LoadedWorld::GiveBlocks();
    DamageFirstLoad();
    for (item* it : LoadedWorld::Members(kDwTarget)) {
      blocks.push_back(BlockOf(*it));
      firstUids.push_back(it->UID());
    }
    WorldDamageReport report;
    ASSERT_TRUE(StoreWorldDamage(list, &report));
    EXPECT_EQ(report.itemsWritten, 4);  // the target, the loner, two members
    first = Bytes(list);
  }
  // Key 0 (target and loner) and the group's key.
  ASSERT_NE(list.head, nullptr);
  EXPECT_EQ(list.head->key, 0);
  ASSERT_NE(list.head->next, nullptr);
  EXPECT_EQ(list.head->next->key, kDwTarget);

  LoadedWorld w;
  w.Load(TargetBattlefield(3));
  const std::vector<item*> m = LoadedWorld::Members(kDwTarget);
  ASSERT_EQ(m.size(), 5u);
  // The fillers took the first UIDs of band A.
  EXPECT_NE(m[0]->UID(), firstUids[0]);
  WorldDamageReport report;
  ApplyWorldDamage(list, &report);
  EXPECT_EQ(report.itemsApplied, 4);
  EXPECT_EQ(report.entriesSkipped, 0);
  // Each member has its own damage back, data included; the undamaged got their blocks made.
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (i == 0 || i == 3) {
      // The stored code's bit 6 says whether data follow; it arrives as the state's bit 6.
      EXPECT_EQ(StatesWithoutBit6(BlockOf(*m[i])), StatesWithoutBit6(blocks[i])) << "member " << i;
    } else {
      EXPECT_TRUE(m[i]->Anim.IsNull()) << "member " << i;
    }
  }
  EXPECT_EQ(ItemFromUID(kDwTarget)->Status.deadtime, 4);
  DeadItemWalker walk;
  walk.Init(kDwGroupShape, ItemFromUID(kDwLoner)->Anim);
  walk.Next();
  EXPECT_EQ(walk.Damage(), 2);
  EXPECT_EQ(walk.First() & 0x80, 0x80);

  LoadedWorld::GiveBlocks();
  BlockList again;
  ASSERT_TRUE(StoreWorldDamage(again));
  EXPECT_EQ(Bytes(again), first);
}

TEST_F(WorldDamageTest, AGroupNoneOfWhoseMembersIsLoadedLeavesWorldAndStoreUntouched) {
  BlockList list;
  {
    LoadedWorld w;
    w.Load(TargetBattlefield(0, 0x2A50));
    LoadedWorld::GiveBlocks();
    Damage(*LoadedWorld::Members(0x2A50)[1], 0, 2);
    ASSERT_TRUE(StoreWorldDamage(list));
  }
  const std::vector<UByte> stored = Bytes(list);
  LoadedWorld w;
  w.Load(TargetBattlefield(0));
  std::vector<std::vector<UByte>> before;
  for (item* it : LoadedWorld::Members(kDwTarget)) before.push_back(BlockOf(*it));
  WorldDamageReport report;
  ApplyWorldDamage(list, &report);
  EXPECT_EQ(report.itemsApplied, 0);
  std::vector<std::vector<UByte>> after;
  for (item* it : LoadedWorld::Members(kDwTarget)) after.push_back(BlockOf(*it));
  EXPECT_EQ(after, before);
  EXPECT_EQ(Bytes(list), stored);
}

TEST_F(WorldDamageTest, StoreAndApplyCountTheSameMembersWhenSomeHaveNoBlock) {
  BlockList list;
  {
    LoadedWorld w;
    w.Load(TargetBattlefield(0));
    // Only the last band-A member has a block (and damage): its ordinal still counts the two
    // before it.
    item* last = LoadedWorld::Members(kDwTarget)[2];
    last->Anim = GetEngine3dHooks().copyAnimData(nullptr, 0, last->shape);
    Damage(*last, 1, 3);
    ASSERT_TRUE(StoreWorldDamage(list));
  }
  LoadedWorld w;
  w.Load(TargetBattlefield(2));
  LoadedWorld::GiveBlocks();
  ApplyWorldDamage(list);
  const std::vector<item*> m = LoadedWorld::Members(kDwTarget);
  DeadItemWalker walk;
  walk.Init(kDwGroupShape, m[2]->Anim);
  walk.Next();
  EXPECT_EQ(walk.Damage(), 3);
  walk.Init(kDwGroupShape, m[0]->Anim);
  walk.Next();
  EXPECT_EQ(walk.Damage(), 0);
}

TEST_F(WorldDamageTest, ApplyWritesNoMoreElementsThanTheItemHasAndDataOnlyOfTheRightLength) {
  LoadedWorld w;
  w.Load(TargetBattlefield(0));
  LoadedWorld::GiveBlocks();
  const std::vector<UByte> before = BlockOf(*ItemFromUID(kDwLoner));
  // The loner has three elements; the entry brings five, the first with 9 bytes of data where
  // the element holds 2, the third with 3 bytes that fit.
  BlockList list;
  BlockListCursor c;
  c.Open(list, 0);
  c.WriteWord(kDwLoner);
  c.WriteWord(0x10);
  c.WriteWord(kDwGroupShape);
  c.WriteByte(5);
  const std::vector<UByte> nine(9, 0xEE);
  const std::vector<UByte> three = {1, 2, 3};
  c.WriteElement(0x30, nine.data(), nine.size());
  c.WriteElement(0x20, nullptr, 0);
  c.WriteElement(0x10, three.data(), three.size());
  c.WriteElement(0x30, three.data(), three.size());
  c.WriteElement(0x30, nine.data(), nine.size());
  // A second entry after it is still read.
  c.WriteWord(kDwTarget);
  // Dead time 8, and a level (31) that is not the item's.
  c.WriteWord(0x08F8);
  c.WriteWord(kDwSingle);
  c.WriteByte(1);
  c.WriteElement(0x20, nullptr, 0);
  c.WriteWord(0);
  c.Close();

  WorldDamageReport report;
  ApplyWorldDamage(list, &report);
  EXPECT_EQ(report.itemsApplied, 2);
  EXPECT_EQ(report.elementsTrimmed, 3);  // the long data, and two elements past the item's
  const std::vector<UByte> after = BlockOf(*ItemFromUID(kDwLoner));
  ASSERT_EQ(after.size(), before.size());
  // Layout: [state, 2 bytes] [state] [state, 3 bytes].
  EXPECT_EQ(after[0] & 0x30, 0x30);
  EXPECT_EQ(after[1], 0);
  EXPECT_EQ(after[3] & 0x30, 0x20);
  EXPECT_EQ(after[4] & 0x30, 0x10);
  EXPECT_EQ((std::vector<UByte>(after.begin() + 5, after.end())), three);
  EXPECT_EQ(ItemFromUID(kDwTarget)->Status.deadtime, 8);
  EXPECT_EQ(ItemFromUID(kDwTarget)->Status.size, ITEMSIZE);
}

TEST_F(WorldDamageTest, EntriesOfMissingItemsAndReferencesOutsideTheirBandAreSkipped) {
  LoadedWorld w;
  w.Load(TargetBattlefield(0));
  LoadedWorld::GiveBlocks();
  BlockList list;
  BlockListCursor c;
  c.Open(list, 0);
  // A UID with no item, then the loner.
  for (UWord ref : {UWord{0x2A7F}, kDwLoner}) {
    c.WriteWord(ref);
    c.WriteWord(0x10);
    c.WriteWord(kDwGroupShape);
    c.WriteByte(1);
    c.WriteElement(0x10, nullptr, 0);
  }
  c.WriteWord(0);
  c.Close();
  c.Open(list, kDwTarget);
  // Ordinal 9 of band A (only three members there), then ordinal 1 of band B.
  for (UWord ref : {static_cast<UWord>(kDwBandA + 9), static_cast<UWord>(kDwBandB + 1)}) {
    c.WriteWord(ref);
    c.WriteWord(0x10);
    c.WriteWord(kDwGroupShape);
    c.WriteByte(1);
    c.WriteElement(0x30, nullptr, 0);
  }
  c.WriteWord(0);
  c.Close();
  WorldDamageReport report;
  ApplyWorldDamage(list, &report);
  EXPECT_EQ(report.entriesSkipped, 2);
  EXPECT_EQ(report.itemsApplied, 2);
  DeadItemWalker walk;
  walk.Init(kDwGroupShape, LoadedWorld::Members(kDwTarget)[4]->Anim);
  EXPECT_EQ(walk.Damage(), 3);
}

TEST_F(WorldDamageTest, AnElementBlockTooBigForANodeIsStoredWithoutDataAndReported) {
  LoadedWorld w;
  BfList top;
  bfwriter::Item(top, MakeInfo(kDwLoner, 0, kDwHugeShape, 100));
  BOStream out;
  ASSERT_TRUE(bfwriter::Battlefield(out, "h", top));
  w.Load(out.Bytes());
  LoadedWorld::GiveBlocks();
  Damage(*ItemFromUID(kDwLoner), 0, 2, false, 0x44);
  BlockList list;
  WorldDamageReport report;
  EXPECT_FALSE(StoreWorldDamage(list, &report));
  EXPECT_EQ(report.elementsCut, 1);
  EXPECT_EQ(report.itemsWritten, 1);
  // Applied back: the level arrives, the data do not.
  item& it = *ItemFromUID(kDwLoner);
  it.Anim.Release();
  ApplyWorldDamage(list);
  DeadItemWalker walk;
  walk.Init(kDwHugeShape, it.Anim);
  EXPECT_EQ(walk.Damage(), 2);
  EXPECT_EQ(it.Anim.Data()[1], 0);
}

TEST_F(WorldDamageTest, TheClosingInstanceReportsAStoreThatLeftDataOut) {
  LoadedWorld w;
  BfList top;
  bfwriter::Item(top, MakeInfo(kDwLoner, 0, kDwHugeShape, 100));
  BOStream out;
  ASSERT_TRUE(bfwriter::Battlefield(out, "h", top));
  w.Load(out.Bytes());
  LoadedWorld::GiveBlocks();
  CampaignHooks hooks;
  campaign::FillCampaignHooks(hooks);
  // Nothing left out: nothing reported.
  hooks.storeWorldDamage(nullptr);
  EXPECT_FALSE(_Error.WarningFlag());
  Damage(*ItemFromUID(kDwLoner), 0, 2, false, 0x44);
  hooks.storeWorldDamage(nullptr);
  EXPECT_TRUE(_Error.WarningFlag());
  EXPECT_NE(_Error.CollectedText().find("1 element blocks without data"), std::string::npos)
      << _Error.CollectedText();
  // The level is kept all the same.
  BlockListCursor c;
  c.Open(World_Damage.list, 0);
  EXPECT_EQ(c.NextItem(), kDwLoner);
}

TEST_F(WorldDamageTest, CollectGroupDamageResolvesTheGroupKeyToTheLoadedMembers) {
  LoadedWorld w;
  w.Load(TargetBattlefield(1));
  LoadedWorld::GiveBlocks();
  DamageFirstLoad();
  BlockList list;
  ASSERT_TRUE(StoreWorldDamage(list));
  std::vector<GroupDamageRecord> records;
  ASSERT_EQ(CollectGroupDamage(list, kDwTarget, records), 3);
  EXPECT_EQ(records[0].ref, kDwTarget);
  const std::vector<item*> m = LoadedWorld::Members(kDwTarget);
  EXPECT_EQ(records[1].ref, kDwBandA);
  EXPECT_EQ(records[1].uid, m[0]->UID());
  EXPECT_EQ(records[1].index, 0);
  EXPECT_EQ(records[2].ref, kDwBandB);
  EXPECT_EQ(records[2].uid, m[3]->UID());
}

TEST_F(WorldDamageTest, CollectGroupDamageFindsTheGroupKeyInAListWithoutKeyZero) {
  LoadedWorld w;
  w.Load(TargetBattlefield(0));
  LoadedWorld::GiveBlocks();
  DamageFirstLoad();
  BlockList list;
  ASSERT_TRUE(StoreWorldDamage(list));
  ASSERT_TRUE(list.DeleteKey(0));
  std::vector<GroupDamageRecord> records;
  ASSERT_EQ(CollectGroupDamage(list, kDwTarget, records), 2);
  const std::vector<item*> m = LoadedWorld::Members(kDwTarget);
  EXPECT_EQ(records[0].uid, m[0]->UID());
  EXPECT_EQ(records[1].uid, m[3]->UID());
}

TEST(WorldDamageBandsTest, BandTests) {
  unique_id::ResetForTests();
  EXPECT_TRUE(IsDamageBand(0x1705));
  EXPECT_TRUE(IsDamageBand(0x3201));
  EXPECT_FALSE(IsDamageBand(0x2A00));
  for (UWord uid : {0x1900, 0x2801, 0x3910, 0x3945, 0x3970, 0x3A80, 0x3B90}) {
    EXPECT_TRUE(IsSpecialBandUID(uid)) << std::hex << uid;
  }
  EXPECT_FALSE(IsSpecialBandUID(0x2A00));
  EXPECT_TRUE(IsAirfieldUID(0x3970));
  EXPECT_TRUE(IsAirfieldUID(0x3970 + 47));
  EXPECT_FALSE(IsAirfieldUID(0x3970 + 48));
  EXPECT_FALSE(IsAirfieldUID(0x396F));
  EXPECT_TRUE(IsBand3940Range(14656));
  EXPECT_TRUE(IsBand3940Range(14751));
  EXPECT_FALSE(IsBand3940Range(14752));
}

}  // namespace
