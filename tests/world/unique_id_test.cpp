/*
 * Exercises the UID table: the bands its numbers fall into, the handing out of new numbers, entry,
 * lookup and clearing, and beside these the battlefield slots and noted keys. NewUID moves a
 * band's cursor but enters nothing, so a number counts as used only after SetUIDEntry, which most
 * tests reach through Occupy, or after AssignNewUID, which does both steps. A failed NewUID gives
 * 0 and leaves a fatal report naming the band. The table works on plain item pointers, so the
 * fixture activates it first and takes the entered numbers out again at the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "core/error_reporter.h"
#include "world/item.h"
#include "world/item_air_struc.h"
#include "world/unique_id.h"
#include "world_test_support.h"

namespace {

class UniqueIDTest : public WorldTestBase {
 protected:
  void SetUp() override {
    WorldTestBase::SetUp();
    // SetUIDEntry refuses records while the table is inactive, so Occupy would fail without this.
    ActivateUIDTable();
  }
  void TearDown() override {
    // The entries go before records_ is destroyed, so the table keeps no pointer to a dead record.
    // A number may be listed twice or be cleared already; clearing an empty entry does nothing.
    for (UniqueID uid : entered_) ClearUIDEntry(uid);
    WorldTestBase::TearDown();
  }

  // Enters a record under uid; the records live as long as the test.
  void Occupy(UniqueID uid) {
    // Each record has its own allocation, so the pointer held by the table stays good when the
    // vector grows.
    auto& rec = records_.emplace_back(std::make_unique<item>());
    rec->uniqueID.count = uid;
    // A failed ASSERT leaves only this helper; the number is then not noted for TearDown.
    ASSERT_TRUE(SetUIDEntry(rec.get()));
    entered_.push_back(uid);
  }

  // True only if the fatal flag is up and the text names this very band, written as at least four
  // hex digits: 0x0100 is looked for as "0100".
  bool OverlapReported(UniqueID band) {
    char text[64];
    std::snprintf(text, sizeof text, "UIDband table overlap! %04x", static_cast<unsigned>(band));
    return _Error.FatalFlag() && _Error.CollectedText().find(text) != std::string::npos;
  }

  std::vector<std::unique_ptr<item>> records_;
  std::vector<UniqueID> entered_;
};

TEST_F(UniqueIDTest, BandOfUID) {
  struct Case {
    UniqueID uid;
    UniqueID band;
    int index;
    UniqueID end;
  };
  // Pairs of first and last numbers pin both edges of a band; end is the start of the next one.
  // Where bands share a start, the last of them is expected: 52 for 0x3F00, 63 for 0x3FFF.
  const Case cases[] = {
      {0x0000, 0x0000, 0, 0x0100},
      {0x00FF, 0x0000, 0, 0x0100},
      {0x0100, 0x0100, 1, 0x0B00},
      {0x0AFF, 0x0100, 1, 0x0B00},
      {0x3970, AfFieldBAND, 43, 0x39A0},
      {0x399F, AfFieldBAND, 43, 0x39A0},
      {0x39A0, 0x39A0, 44, 0x39B0},
      {0x3F00, 0x3F00, 52, 0x3FFF},
      {0x3FFE, 0x3F00, 52, 0x3FFF},
      // The unset UID falls in the last band, which has no successor.
      {0x3FFF, 0x3FFF, 63, UID_NULL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetBandFromUID(c.uid), c.band) << std::hex << c.uid;
    EXPECT_EQ(BandIndexOfUID(c.uid), c.index) << std::hex << c.uid;
    EXPECT_EQ(UIDBandEnd(c.uid), c.end) << std::hex << c.uid;
  }
}

TEST_F(UniqueIDTest, DefaultBandsByRole) {
  EXPECT_EQ(DefaultBandOfRole(UIDRole::Waypoint, false), 0x0100);
  EXPECT_EQ(DefaultBandOfRole(UIDRole::Aircraft, false), 0x1300);
  EXPECT_EQ(DefaultBandOfRole(UIDRole::Item, false), 0x2A00);
  EXPECT_EQ(DefaultBandOfRole(UIDRole::GroundGroup, false), 0x2980);
  // The second argument moves the item and ground group bands; aircraft and air groups are both
  // expected at 0x1300.
  EXPECT_EQ(DefaultBandOfRole(UIDRole::Item, true), 0x1A00);
  EXPECT_EQ(DefaultBandOfRole(UIDRole::GroundGroup, true), 0x2A80);
  EXPECT_EQ(DefaultBandOfRole(UIDRole::AirGroup, true), 0x1300);
}

TEST_F(UniqueIDTest, NewUIDHandsOutInRisingOrderFromTheCursor) {
  EXPECT_EQ(NewUID(WayPointBAND), 0x0100);
  // Nothing was entered under 0x0100, yet the cursor has moved past it.
  EXPECT_EQ(NewUID(WayPointBAND), 0x0101);
  Occupy(0x0102);
  Occupy(0x0103);
  EXPECT_EQ(NewUID(WayPointBAND), 0x0104);
  EXPECT_FALSE(_Error.FatalFlag());
}

TEST_F(UniqueIDTest, FullBandGivesItsLastFreeUIDThenFails) {
  // Fills all but 0x0AFE, the highest number this band gives out.
  for (UniqueID u = 0x0100; u <= 0x0AFD; ++u) Occupy(u);
  UniqueID last = NewUID(WayPointBAND);
  EXPECT_EQ(last, 0x0AFE);
  Occupy(last);
  EXPECT_FALSE(_Error.FatalFlag());
  // The band's end, 0x0AFF, is never handed out.
  EXPECT_EQ(NewUID(WayPointBAND), 0);
  EXPECT_TRUE(OverlapReported(WayPointBAND));
}

TEST_F(UniqueIDTest, FreedUIDIsReusedAfterTheBandWraps) {
  // Band 0x3460 offers 0x3460 to 0x346E.
  for (int i = 0; i < 15; ++i) {
    UniqueID u = NewUID(0x3460);
    // Fifteen numbers, 0x3460 + 0 to 0x3460 + 14 = 0x346E, use up the band.
    ASSERT_EQ(u, 0x3460 + i);
    Occupy(u);
  }
  // The cursor is past 0x346E by now, so only a search that wraps finds this gap.
  ClearUIDEntry(0x3465);
  EXPECT_EQ(NewUID(0x3460), 0x3465);
  Occupy(0x3465);
  EXPECT_EQ(NewUID(0x3460), 0);
  EXPECT_TRUE(OverlapReported(0x3460));
  // A failure puts the cursor back at the start, so a freed UID is found at once.
  _Error.ResetForTests();
  ClearUIDEntry(0x3461);
  EXPECT_EQ(NewUID(0x3460), 0x3461);
}

TEST_F(UniqueIDTest, ValueThatStartsNoBandFails) {
  // 0x0101 lies inside the band of 0x0100, but NewUID wants the exact start of a band.
  EXPECT_EQ(NewUID(0x0101), 0);
  EXPECT_TRUE(OverlapReported(0x0101));
  EXPECT_NE(_Error.CollectedText().find("BFIELDS\\Persons2"), std::string::npos);
}

TEST_F(UniqueIDTest, UIDZeroIsNeverHandedOut) {
  // The band starts at 0, which is also NewUID's failure value, so the first number given is 1.
  EXPECT_EQ(NewUID(0x0000), 0x0001);
}

TEST_F(UniqueIDTest, EmptyBandsCountAsFull) {
  // 0x3FFF starts only empty bands; handing out their cursor would pass the table's end.
  EXPECT_EQ(NewUID(0x3FFF), 0);
  EXPECT_TRUE(OverlapReported(0x3FFF));
  // Without this the fatal flag of the expected failure above would fail the last check.
  _Error.ResetForTests();
  // 0x3F00 starts an empty band and the band after it: the second one serves.
  std::set<UniqueID> given;
  for (int i = 0; i < 20; ++i) {
    UniqueID u = NewUID(0x3F00);
    ASSERT_GE(u, 0x3F00);
    // The band runs to 0x3FFE, and its last number is held back as in other bands.
    ASSERT_LE(u, 0x3FFD);
    EXPECT_TRUE(given.insert(u).second);
    Occupy(u);
  }
  EXPECT_FALSE(_Error.FatalFlag());
}

TEST_F(UniqueIDTest, CreationFailsCleanlyWhenTheBandIsFull) {
  // Band 0x3460 offers 0x3460 to 0x346E.
  std::vector<std::unique_ptr<item>> made;
  for (int i = 0; i < 15; ++i) {
    auto& it = made.emplace_back(std::make_unique<item>());
    ASSERT_TRUE(AssignNewUID(*it, 0x3460));
    EXPECT_EQ(it->uniqueID.count, 0x3460 + i);
    EXPECT_EQ(ItemFromUID(it->uniqueID.count), it.get());
    // AssignNewUID has entered the item itself; noting the number lets TearDown clear it.
    entered_.push_back(it->uniqueID.count);
  }
  item extra;
  extra.uniqueID.loadflag = 1;
  EXPECT_FALSE(AssignNewUID(extra, 0x3460));
  EXPECT_TRUE(OverlapReported(0x3460));
  EXPECT_EQ(extra.uniqueID.count, UID_NULL);
  EXPECT_EQ(extra.uniqueID.loadflag, 1) << "the flag bits are the creator's";
  // The failed item took no numbered item's place.
  for (const auto& it : made) EXPECT_EQ(ItemFromUID(it->uniqueID.count), it.get());
}

TEST_F(UniqueIDTest, NeverHandsOutAUsedUID) {
  // Band 0x1300 (aircraft) offers 0x1300 to 0x16FE; occupy a scattered third of it.
  std::set<UniqueID> used;
  // Steps of 3 from 0x1300 take 341 of the 1023 numbers and leave 682 free.
  for (UniqueID u = 0x1300; u <= 0x16FE; u += 3) {
    Occupy(u);
    used.insert(u);
  }
  // Move the cursor into the middle so the search has to wrap.
  for (int i = 0; i < 300; ++i) {
    UniqueID u = NewUID(AirPlaneBAND);
    ASSERT_NE(u, 0);
    ASSERT_FALSE(used.count(u)) << std::hex << u;
    Occupy(u);
    used.insert(u);
  }
  // The cursor is well past 0x1303 after 300 numbers, so the freed one turns up only after a wrap.
  ClearUIDEntry(0x1303);
  used.erase(0x1303);
  int handedOut = 0;
  // Ends because each number given is entered at once, so the band must run full.
  for (;;) {
    UniqueID u = NewUID(AirPlaneBAND);
    if (u == 0) break;
    ASSERT_FALSE(used.count(u)) << std::hex << u;
    ASSERT_LE(u, 0x16FE);
    Occupy(u);
    used.insert(u);
    ++handedOut;
  }
  // 0x16FF - 0x1300 = 1023: each number on offer was used, the freed one included.
  EXPECT_EQ(used.size(), 0x16FFu - 0x1300u);
  EXPECT_GT(handedOut, 0);
  EXPECT_TRUE(OverlapReported(AirPlaneBAND));
}

TEST_F(UniqueIDTest, LookupsAreRangeChecked) {
  Occupy(0x0200);
  EXPECT_EQ(ItemFromUID(0x0200)->uniqueID.count, 0x0200);
  // 0 and 0x3FFF are numbers that cannot be entered; the other two lie above the last band.
  for (UniqueID uid : {UniqueID{0}, UniqueID{0x3FFF}, UniqueID{0x4000}, UniqueID{0xFFFF}}) {
    EXPECT_EQ(ItemFromUID(uid), nullptr) << std::hex << uid;
    EXPECT_EQ(SafeItemFromUID(uid), nullptr) << std::hex << uid;
    EXPECT_EQ(StaticItemFromUID(uid), nullptr) << std::hex << uid;
  }
  item none;
  none.uniqueID.count = 0;
  EXPECT_FALSE(SetUIDEntry(&none));
  none.uniqueID.count = 0x3FFF;
  EXPECT_FALSE(SetUIDEntry(&none));
  EXPECT_FALSE(SetUIDEntry(nullptr));
  ClearUIDEntry(0xFFFF);  // harmless
}

TEST_F(UniqueIDTest, InactiveTableAnswersOnlyThroughTheStaticLookup) {
  Occupy(0x0300);
  unique_id::ResetForTests();  // inactive again, and empty
  // The reset has dropped the entries, so TearDown has none of them left to clear.
  entered_.clear();
  EXPECT_FALSE(IsUIDTableActive());
  item it;
  it.uniqueID.count = 0x0300;
  EXPECT_FALSE(SetUIDEntry(&it));
  ActivateUIDTable();
  ASSERT_TRUE(SetUIDEntry(&it));
  entered_.push_back(0x0300);
  EXPECT_EQ(SafeItemFromUID(0x0300), &it);
  EXPECT_EQ(StaticItemFromUID(0x0300), &it);
}

TEST_F(UniqueIDTest, ResetPutsEveryCursorAtItsBandStartAndEmptiesTheTable) {
  // Moves the item band's cursor five on, so that the reset has something to undo.
  for (int i = 0; i < 5; ++i) Occupy(NewUID(ItemBAND));
  ResetUIDBands();
  entered_.clear();
  for (int band = 0; band < UID_BAND_COUNT; ++band) {
    EXPECT_EQ(UIDBandNextFree(band), UIDBandTable[band]) << band;
  }
  EXPECT_EQ(UIDBandLast(0), 0x00FF);
  EXPECT_EQ(UIDBandLast(1), 0x0AFF);
  // Band 62 starts at 0x3FFF, so a last number below its start marks it as empty.
  EXPECT_EQ(UIDBandLast(62), 0x3FFE);
  EXPECT_EQ(UIDBandLast(63), 0x3FFF);
  for (UniqueID uid = 1; uid < UID_TABLE_SIZE; ++uid) ASSERT_EQ(ItemFromUID(uid), nullptr);
  EXPECT_EQ(NewUID(ItemBAND), ItemBAND);
}

TEST_F(UniqueIDTest, ClearUIDTableDeletesEveryItemAndStaysActive) {
  // Owned by the table from here: the sanitizer's leak check shows they are freed.
  for (UniqueID uid : {0x2A00, 0x2A01}) {
    item* it = new item;
    it->uniqueID.count = uid;
    // Gives the item data of its own, so the leak check covers that too.
    it->Anim = AnimDataPtr::Allocate(32);
    ASSERT_TRUE(SetUIDEntry(it));
  }
  AirStruc* ac = new AirStruc;
  ac->uniqueID.count = 0x1300;
  ASSERT_TRUE(SetUIDEntry(ac));
  ClearUIDTable();
  EXPECT_TRUE(IsUIDTableActive());
  EXPECT_EQ(ItemFromUID(0x2A00), nullptr);
  EXPECT_EQ(ItemFromUID(0x1300), nullptr);
}

TEST_F(UniqueIDTest, BattlefieldSlotsFromSevenOn) {
  int slot = -1;
  ASSERT_TRUE(FreeBattlefieldSlot(slot));
  EXPECT_EQ(slot, 7);
  // Fills the slots on offer with nonzero values, since 0 marks a slot as free.
  for (int i = 7; i < UID_LIST_SIZE; ++i) ASSERT_TRUE(SetBattlefieldSlot(i, 0x8400 + i));
  EXPECT_FALSE(FreeBattlefieldSlot(slot));  // slots 0 to 6 are free but never offered
  EXPECT_TRUE(IsBattlefieldLoaded(0x8400 + 100));
  EXPECT_FALSE(IsBattlefieldLoaded(0x8300));
  EXPECT_FALSE(IsBattlefieldLoaded(0));
  EXPECT_FALSE(SetBattlefieldSlot(UID_LIST_SIZE, 1));
  EXPECT_FALSE(SetBattlefieldSlot(-1, 1));
  ASSERT_TRUE(SetBattlefieldSlot(40, 0));
  ASSERT_TRUE(FreeBattlefieldSlot(slot));
  EXPECT_EQ(slot, 40);
  ResetUIDBands();
  EXPECT_FALSE(IsBattlefieldLoaded(0x8400 + 100));
}

TEST_F(UniqueIDTest, NoteKeyKeepsEachKeyOnceInTheFirst255Slots) {
  NoteKey(5);
  NoteKey(7);
  NoteKey(5);
  NoteKey(0);
  NoteKey(9, true);  // the loader's quiet mode
  EXPECT_EQ(NotedKey(0), 5);
  EXPECT_EQ(NotedKey(1), 7);
  EXPECT_EQ(NotedKey(2), 0);
  EXPECT_FALSE(IsKeyNoted(9));
  // Slots 0 and 1 are taken, so slots 2 to 254 hold 253 of these 300 keys, 100 to 352; key 353 is
  // the first one dropped.
  for (int k = 100; k < 400; ++k) NoteKey(k);
  EXPECT_EQ(NotedKey(254), 100 + 252);
  EXPECT_EQ(NotedKey(255), 0);
  EXPECT_FALSE(IsKeyNoted(100 + 253));
}

}  // namespace
