// Package squads renumbered into the air-group band, and target references that find their
// target again after its group is read under other UIDs.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "campaign/package_refs.h"
#include "campaign/packages.h"
#include "core/error_reporter.h"
#include "world/item.h"
#include "world/unique_id.h"

namespace {

class RenumberTest : public ::testing::Test {
 protected:
  // Adds a squad to package n with the aircraft still in the air.
  static void AddSquad(int n, UWord leader, ULong inAir) {
    PackageSquad* s = Campaign_Packages.pack[static_cast<size_t>(n)].squads.Add(leader);
    ASSERT_NE(s, nullptr);
    s->aircraft = inAir << 4;
  }
  static void SetStatus(int n, SLong status) {
    Campaign_Packages.pack[static_cast<size_t>(n)].status = status;
  }
};

TEST_F(RenumberTest, FlyingSquadsCountUpAndGroundedOnesDown) {
  SetStatus(0, 8);
  AddSquad(0, 0x1205, 0);
  AddSquad(0, 0x1206, 4);
  SetStatus(1, 7);  // not flying: not numbered
  AddSquad(1, 0x1207, 2);
  SetStatus(2, 23);  // finished: not numbered
  AddSquad(2, 0x1208, 2);
  SetStatus(3, 22);
  AddSquad(3, 0x1209, 2);
  AddSquad(3, 0x120A, 0);

  ASSERT_TRUE(RenumberGroupUIDs(Campaign_Packages, true));

  EXPECT_EQ(RenumberedGroupUID(0x1205), 4863u);
  EXPECT_EQ(RenumberedGroupUID(0x1206), 4608u);
  EXPECT_EQ(RenumberedGroupUID(0x1209), 4609u);
  EXPECT_EQ(RenumberedGroupUID(0x120A), 4862u);
  EXPECT_EQ(RenumberedGroupUID(0x1207), 0x1207u);
  EXPECT_EQ(RenumberedGroupUID(0x1208), 0x1208u);
  EXPECT_EQ(RenumberedGroupUID(0x2A80), 0x2A80u);
  EXPECT_EQ(RenumberNextFreeUID(), 4610u);

  // Leaders: only UIDs given below the next free upward UID lead; outside the band unchanged.
  EXPECT_EQ(RenumberedLeaderUID(0x1206), 4608u);
  EXPECT_EQ(RenumberedLeaderUID(0x1209), 4609u);
  EXPECT_EQ(RenumberedLeaderUID(0x1205), 0u);
  EXPECT_EQ(RenumberedLeaderUID(0x1207), 0u);  // its own UID lies past the free one
  EXPECT_EQ(RenumberedLeaderUID(0x1200), 4608u);
  EXPECT_EQ(RenumberedLeaderUID(0x0150), 0x0150u);

  // Without the flag the table is only reset.
  ASSERT_TRUE(RenumberGroupUIDs(Campaign_Packages, false));
  EXPECT_EQ(RenumberedGroupUID(0x1205), 0x1205u);
  EXPECT_EQ(RenumberNextFreeUID(), 0x1200u);
}

TEST_F(RenumberTest, TwoHundredFiftySixSquadsFillTheBandExactly) {
  // 128 flying and 128 grounded squads over three packages.
  int leader = 0x1200;
  for (int n = 0; n < 3; ++n) SetStatus(n, 10);
  for (int k = 0; k < 256; ++k) AddSquad(k / 96, static_cast<UWord>(leader++), k % 2 == 0 ? 3 : 0);

  ASSERT_TRUE(RenumberGroupUIDs(Campaign_Packages, true));
  EXPECT_EQ(RenumberedGroupUID(0x1200 + 254), 0x1200u + 127);
  EXPECT_EQ(RenumberedGroupUID(0x1200 + 255), 0x1200u + 128);
  EXPECT_EQ(RenumberNextFreeUID(), 0x1280u);
  EXPECT_FALSE(_Error.WarningFlag());
}

TEST_F(RenumberTest, MoreSquadsThanTheBandHoldsAreRefusedAndTheTableStaysReset) {
  SetStatus(0, 8);
  AddSquad(0, 0x1210, 1);
  ASSERT_TRUE(RenumberGroupUIDs(Campaign_Packages, true));
  ASSERT_EQ(RenumberedGroupUID(0x1210), 0x1200u);

  for (int n = 1; n < 4; ++n) SetStatus(n, 9);
  for (int k = 0; k < 256; ++k) AddSquad(1 + k / 96, static_cast<UWord>(0x1300 + k), 1);

  EXPECT_FALSE(RenumberGroupUIDs(Campaign_Packages, true));
  EXPECT_TRUE(_Error.WarningFlag());
  EXPECT_EQ(RenumberedGroupUID(0x1210), 0x1210u);
  EXPECT_EQ(RenumberNextFreeUID(), 0x1200u);
}

// Items of a group entered by hand in the UID table.
class TargetRefTest : public ::testing::Test {
 protected:
  static constexpr UWord kConvoy = 0x2A80;
  static constexpr UWord kOtherGroup = 0x2A81;
  static constexpr UWord kBand = 0x1A00;

  void SetUp() override { ActivateUIDTable(); }

  // An item under uid owned by group; tag tells the items apart across a reload.
  item* Enter(UWord uid, UWord group, SLong tag) {
    auto it = std::make_unique<item>();
    it->uniqueID.count = uid & 0x3FFF;
    it->SGT = group;
    it->World.X = tag;
    EXPECT_TRUE(SetUIDEntry(it.get()));
    items_.push_back(std::move(it));
    return items_.back().get();
  }

  void ClearEntered() {
    for (const auto& it : items_) ClearUIDEntry(it->UID());
  }

  std::vector<std::unique_ptr<item>> items_;
};

TEST_F(TargetRefTest, TheThirdTruckOfAConvoyIsFoundAgainAfterAReload) {
  Enter(kConvoy, 0, 0);
  Enter(0x1A00, kConvoy, 1);
  Enter(0x1A01, kOtherGroup, 100);
  Enter(0x1A02, kConvoy, 2);
  Enter(0x1A03, kConvoy, 3);
  Enter(0x1A04, kConvoy, 4);

  TargetRef ref;
  ref.Set(0x1A03);
  EXPECT_EQ(ref.uid, 0x1A03);
  EXPECT_EQ(ref.group, kConvoy);
  EXPECT_EQ(ref.band, kBand);
  EXPECT_EQ(ref.index, 2);

  // The group read again: other items first, the trucks under new UIDs.
  ClearEntered();
  Enter(kConvoy, 0, 0);
  Enter(0x1A00, kOtherGroup, 100);
  Enter(0x1A01, kOtherGroup, 101);
  Enter(0x1A07, kConvoy, 1);
  Enter(0x1A09, kConvoy, 2);
  Enter(0x1A0C, kOtherGroup, 102);
  item* third = Enter(0x1A10, kConvoy, 3);
  Enter(0x1A11, kConvoy, 4);

  ref.Resolve();
  EXPECT_EQ(ref.uid, third->UID());
  EXPECT_EQ(ItemFromUID(ref.uid)->World.X, 3);
  // Encoding the found item gives the same reference.
  TargetRef again;
  again.Set(ref.uid);
  EXPECT_EQ(again, ref);
}

TEST_F(TargetRefTest, ATargetWithoutAGroupStandsForItselfAndAMissingItemForItsGroup) {
  Enter(0x3300, 0, 0);
  Enter(0x1A00, kConvoy, 1);
  Enter(0x1A01, kConvoy, 2);

  struct Case {
    UWord uid;
    UWord group;
    UWord band;
    UWord index;
  };
  const Case cases[] = {
      {0x3300, 0x3300, 0, 0},       // an item of no group
      {0x2222, 0x2222, 0, 0},       // no item under the UID
      {0, 0, 0, 0},                 // the empty slot
      {0x1A01, kConvoy, kBand, 1},  // a member
  };
  for (const Case& c : cases) {
    TargetRef ref;
    ref.Set(c.uid);
    EXPECT_EQ(ref.group, c.group) << c.uid;
    EXPECT_EQ(ref.band, c.band) << c.uid;
    EXPECT_EQ(ref.index, c.index) << c.uid;
    ref.uid = 0x1234;
    ref.Resolve();
    EXPECT_EQ(ref.uid, c.uid) << c.uid;
  }

  // A reload that brought fewer trucks: the reference falls back on the group.
  TargetRef ref;
  ref.Set(0x1A01);
  ClearEntered();
  Enter(0x1A05, kConvoy, 1);
  ref.Resolve();
  EXPECT_EQ(ref.uid, kConvoy);
  EXPECT_EQ(CountGroupItems(kBand, 0x1A06, kConvoy), 1);
  EXPECT_EQ(FindGroupItem(kBand, kConvoy, 0), 0x1A05);
  EXPECT_EQ(FindGroupItem(kBand, kConvoy, -1), kConvoy);
}

TEST_F(TargetRefTest, PackageTargetsAreResolvedFromTheRecordsThere) {
  Enter(0x1A00, kConvoy, 1);
  Enter(0x1A01, kConvoy, 2);
  Package& p = Campaign_Packages.pack[4];
  p.targets[0].Set(0x1A01);
  p.targets[1].Set(0x3300);
  ClearEntered();
  Enter(0x1A20, kConvoy, 1);
  Enter(0x1A30, kConvoy, 2);

  ResolvePackageTargets(p, TargetGroupLoad::UseLoaded);
  EXPECT_EQ(p.targets[0].uid, 0x1A30);
  EXPECT_EQ(p.targets[1].uid, 0x3300);
  for (int slot = 2; slot < PACKAGE_TARGETS; ++slot) EXPECT_EQ(p.targets[slot].uid, 0) << slot;

  // With the groups loaded first: the campaign has no battlefield for them, the records stay.
  p.targets[0].uid = 0;
  ResolvePackageTargets(p);
  EXPECT_EQ(p.targets[0].uid, 0x1A30);
}

}  // namespace
