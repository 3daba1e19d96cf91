// The array form of the live ring: writing it in pieces, rebuilding the ring from it, and the
// check that refuses a bad array from a replay or another machine.

#include <gtest/gtest.h>

#include <vector>

#include "ai/support/aa_test_support.h"
#include "core/error_reporter.h"

namespace aatest {
namespace {

class AaUidList : public AaTest {
 protected:
  // Three guns awake, one with two launchers, with targets; an aircraft that is no gun.
  void SetUp() override {
    AaTest::SetUp();
    a_ = AddGun(0x2A01, {LT_BRIT_BOFORS}, {0, 0, 0});
    b_ = AddGun(0x2A02, {LT_BRIT_3IN, LT_BRIT_CANNON}, {0, 0, 0});
    c_ = AddGun(0x2A03, {LT_BRIT_3_7IN}, {0, 0, 0});
    sleeper_ = AddGun(0x2A04, {LT_BRIT_BOFORS}, {0, 0, 0});
    AddAircraft(0x1310, kLuftwaffe, {0, 0, 0});
    MakeList();
    for (Gun* g : {a_, b_, c_}) Wake(g);
    aa::SetField(a_->Rec(0), launcher_record::TARGET, 0x1310);
    aa::SetField(b_->Rec(1), launcher_record::TARGET, 0x1311);
  }
  // The whole array as the replay code learns its length, then writes it.
  std::vector<UWord> WriteAll() {
    UWord probe[40];
    SLong total = 0;
    for (SLong r = list_->WriteUIDList(probe, 40, 0); r < 0;
         r = list_->WriteUIDList(probe, 40, total)) {
      total += -r;
      if (r == 0) break;
    }
    total += list_->WriteUIDList(probe, 40, total);
    std::vector<UWord> all(static_cast<size_t>(total));
    EXPECT_EQ(list_->WriteUIDList(all.data(), total, 0), total);
    return all;
  }
  // The live ring as its slots, walked from slot 0 of the current block.
  std::vector<item*> Slots() const {
    std::vector<item*> out;
    const ItemBlock* block = list_->live.current;
    do {
      out.insert(out.end(), block->slots.begin(), block->slots.end());
      block = block->next;
    } while (block != list_->live.current);
    return out;
  }

  Gun* a_ = nullptr;
  Gun* b_ = nullptr;
  Gun* c_ = nullptr;
  Gun* sleeper_ = nullptr;
};

TEST_F(AaUidList, AnEmptyRingIsSixteenZeros) {
  for (Gun* g : {a_, b_, c_}) list_->live.Remove(g);
  UWord values[20];
  std::fill(std::begin(values), std::end(values), UWord{7});
  EXPECT_EQ(list_->WriteUIDList(values, 20, 0), 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(values[i], 0) << i;
  EXPECT_EQ(values[16], 7);
}

TEST_F(AaUidList, ASlotIsNeverCutAndTheRestComesWithTheNextSkip) {
  const std::vector<UWord> all = WriteAll();
  ASSERT_EQ(all.size(), 16u + 4u);  // 13 empty slots, guns of 2, 3 and 2 values
  // Whole slots only: a short buffer stops before the slot that does not fit.
  std::vector<UWord> part(all.size());
  SLong written = 0;
  while (written < SLong(all.size())) {
    const SLong r = list_->WriteUIDList(part.data() + written, 3, written);
    ASSERT_NE(r, 0);
    written += r < 0 ? -r : r;
  }
  EXPECT_EQ(part, all);
  // A gun's slot: its UID, then the target of each launcher in order.
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] == b_->UID()) {
      ASSERT_LT(i + 2, all.size());
      EXPECT_EQ(all[i + 1], 0);
      EXPECT_EQ(all[i + 2], 0x1311);
    }
    if (all[i] == a_->UID()) {
      EXPECT_EQ(all[i + 1], 0x1310);
    }
  }
}

TEST_F(AaUidList, WriteCopyReadRebuildsTheRing) {
  // Two blocks: a fourth gun after sixteen more.
  std::vector<std::unique_ptr<Gun>> more;
  for (UWord u = 0; u < 14; ++u) {
    Gun* g = AddGun(static_cast<UWord>(0x2A10 + u), {LT_BRIT_BOFORS}, {0, 0, 0});
    list_->live.Add(g);
  }
  ASSERT_EQ(list_->live.BlockCount(), 2);
  const std::vector<item*> before = Slots();
  const std::vector<UWord> all = WriteAll();
  // The launchers turn meanwhile; the array brings back targets, not angles.
  aa::SetField(a_->Rec(0), launcher_record::HDG, 0x1234);
  list_->CopyBlockList();
  EXPECT_TRUE(list_->live.IsSingleEmptyBlock());
  EXPECT_TRUE(list_->sleep.list.Contains(a_));
  aa::SetField(a_->Rec(0), launcher_record::TARGET, 0);
  ASSERT_TRUE(list_->ReadUIDList(all, SLong(all.size())));
  // The same slots in ring order; the read leaves its last block current.
  std::vector<item*> after = Slots();
  ASSERT_EQ(after.size(), before.size());
  std::rotate(after.begin(), after.begin() + ITEM_BLOCK_SLOTS, after.end());
  EXPECT_EQ(after, before);
  for (Gun* g : {a_, b_, c_}) {
    EXPECT_FALSE(list_->sleep.list.Contains(g));
    EXPECT_EQ(aa::Field(g->Rec(0), launcher_record::HDG), 0);
    EXPECT_EQ(aa::Field(g->Rec(0), launcher_record::PITCH), 0x2000);
  }
  EXPECT_EQ(a_->Target(), 0x1310);
  EXPECT_EQ(b_->Target(1), 0x1311);
  EXPECT_TRUE(list_->sleep.list.Contains(sleeper_));
}

TEST_F(AaUidList, AGunWhoseLaunchersAreGoneTravelsAsItsUidAlone) {
  *c_->Anim.At(0) = 0;  // no launcher records left
  const std::vector<UWord> all = WriteAll();
  ASSERT_EQ(all.size(), 16u + 3u);
  list_->CopyBlockList();
  aa::SetField(b_->Rec(1), launcher_record::TARGET, 0);
  ASSERT_TRUE(list_->ReadUIDList(all, SLong(all.size())));
  EXPECT_TRUE(list_->live.Contains(c_));
  EXPECT_EQ(b_->Target(1), 0x1311) << "the values after it still belong to the right guns";
}

TEST_F(AaUidList, ABadArrayChangesNothingAndNamesItsFirstBadValue) {
  list_->CopyBlockList();
  const UWord a = a_->UID();
  const UWord b = b_->UID();
  struct Case {
    const char* what;
    std::vector<UWord> values;
    SLong n;  // -1: the whole array
    const char* named;
  };
  const Case cases[] = {
      {"count beyond the buffer", {0, 0}, 3, "value 0 at 3"},
      {"no item", {0, 0x2A7F, 0}, -1, "value 10879 at 1"},
      {"an aircraft, no gun", {0x1310, 0}, -1, "value 4880 at 0"},
      {"beyond the UIDs", {0x4000}, -1, "value 16384 at 0"},
      {"a gun twice", {a, 0, 0, a, 0}, -1, "at 3"},
      {"launcher values missing", {0, b, 0}, -1, "at 1"},
      {"a target beyond the UIDs", {a, 0xFFFF}, -1, "value 65535 at 1"},
      {"negative count", {0}, -5, "at -5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _Error.ResetForTests();
    const std::vector<item*> before = Slots();
    const SLong n = c.n == -1 ? SLong(c.values.size()) : c.n;
    EXPECT_FALSE(list_->ReadUIDList(c.values, n));
    EXPECT_EQ(Slots(), before);
    EXPECT_TRUE(list_->sleep.list.Contains(a_));
    EXPECT_TRUE(list_->sleep.list.Contains(b_));
    EXPECT_NE(_Error.CollectedText().find(c.named), std::string::npos) << _Error.CollectedText();
  }
  // A gun already awake may not be placed again.
  ASSERT_TRUE(list_->ReadUIDList(std::vector<UWord>{a, 0}, 2));
  const std::vector<item*> before = Slots();
  EXPECT_FALSE(list_->ReadUIDList(std::vector<UWord>{a, 0}, 2));
  EXPECT_EQ(Slots(), before);
}

}  // namespace
}  // namespace aatest
