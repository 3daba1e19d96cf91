// The AI's table of known aircraft, the mobile lists that fill it, and the area-cover slots.

#include "ai/engagement/known_aircraft.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ai/hooks/ai_hooks_install.h"
#include "ai/engagement/area_cover_table.h"
#include "ai/decisions/art_int.h"
#include "ai/support/assessment_test_support.h"
#include "core/error_reporter.h"
#include "world/ai_hooks.h"
#include "world/item_air_struc.h"
#include "world/mobile_lists.h"
#include "world/player_aircraft.h"
#include "world/unique_id.h"

namespace {

using assesstest::NextRnd;

int EntriesOf(const AirStruc* aircraft) {
  int n = 0;
  for (SLong i = 0; i < known_aircraft::kEntries; ++i) {
    if (known_aircraft::At(i) == aircraft) ++n;
  }
  return n;
}

SLong SlotOf(const AirStruc* aircraft) {
  for (SLong i = 0; i < known_aircraft::kEntries; ++i) {
    if (known_aircraft::At(i) == aircraft) return i;
  }
  return -1;
}

std::array<AirStruc*, known_aircraft::kEntries> Snapshot() {
  std::array<AirStruc*, known_aircraft::kEntries> out{};
  for (SLong i = 0; i < known_aircraft::kEntries; ++i)
    out[static_cast<size_t>(i)] = known_aircraft::At(i);
  return out;
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(KnownAircraftTest, TheDrawDecidesWhereTheSearchForAFreeEntryStarts) {
  struct Case {
    UWord draw;
    std::vector<SLong> taken;  // entries in use before the registration
    SLong slot;
  };
  const Case cases[] = {
      {0x0000, {}, 0},
      {0x8000, {}, 64},
      {0xFFFF, {}, 127},
      {0x01FF, {}, 0},         // (0x1FF x 128) >> 16 rounds down
      {0x8000, {64, 63}, 62},  // downwards from the start
      {0x0200, {1, 0}, 127},   // nothing free below: from the top
      {0x0200, {1, 0, 127}, 126},
  };
  std::array<AirStruc, known_aircraft::kEntries> filler;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.draw);
    known_aircraft::Clear();
    // Place the fillers where the case says, one draw per registration.
    for (size_t i = 0; i < c.taken.size(); ++i) {
      NextRnd(static_cast<UWord>((c.taken[i] << 16) / 128));
      known_aircraft::Add(&filler[i]);
      ASSERT_EQ(SlotOf(&filler[i]), c.taken[i]);
    }
    AirStruc aircraft;
    NextRnd(c.draw);
    EXPECT_TRUE(known_aircraft::Add(&aircraft));
    EXPECT_EQ(SlotOf(&aircraft), c.slot);
    EXPECT_EQ(EntriesOf(&aircraft), 1);
    known_aircraft::Clear();
  }
}

TEST(KnownAircraftTest, RemoveFreesTheHighestEntryFirst) {
  AirStruc a, b;
  NextRnd(0x1000);  // entry 8
  known_aircraft::Add(&a);
  NextRnd(0x6000);  // entry 48
  known_aircraft::Add(&b);
  known_aircraft::Replace(&b, &a);  // a now fills both
  EXPECT_TRUE(known_aircraft::Remove(&a));
  EXPECT_EQ(known_aircraft::At(48), nullptr);
  EXPECT_EQ(known_aircraft::At(8), &a);
  EXPECT_TRUE(known_aircraft::Remove(&a));
  EXPECT_FALSE(known_aircraft::Remove(&a));
  EXPECT_FALSE(known_aircraft::Remove(nullptr));
  EXPECT_EQ(known_aircraft::At(-1), nullptr);
  EXPECT_EQ(known_aircraft::At(128), nullptr);
}

TEST(KnownAircraftTest, KnownAircraftIsWarnedOnceASessionAndKeptOnce) {
  AirStruc a;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(known_aircraft::Add(&a));
  EXPECT_EQ(EntriesOf(&a), 1);
  EXPECT_EQ(Occurrences(_Error.CollectedText(), "Added AC already known"), 1u);
  // Nothing fatal: the run goes on.
  EXPECT_EQ(_Error.CollectedText().find("Fatal"), std::string::npos);
  // A new session may warn again.
  ai::ResetAI();
  known_aircraft::Add(&a);
  known_aircraft::Add(&a);
  EXPECT_EQ(EntriesOf(&a), 1);
  EXPECT_EQ(Occurrences(_Error.CollectedText(), "Added AC already known"), 2u);
}

TEST(KnownAircraftTest, AFullTableLeavesTheNewcomerOutAndWarnsOnceASession) {
  std::array<AirStruc, known_aircraft::kEntries + 2> many;
  for (SLong i = 0; i < known_aircraft::kEntries; ++i) {
    known_aircraft::Add(&many[static_cast<size_t>(i)]);
  }
  const auto full = Snapshot();
  for (AirStruc* entry : full) ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(known_aircraft::Add(&many[known_aircraft::kEntries]));
  EXPECT_TRUE(known_aircraft::Add(&many[known_aircraft::kEntries + 1]));
  EXPECT_EQ(Snapshot(), full);
  EXPECT_EQ(Occurrences(_Error.CollectedText(), "Aircraft array is full!"), 1u);
  // Re-registering a known aircraft into the full table keeps it (its own entry is freed first).
  known_aircraft::Add(&many[5]);
  EXPECT_EQ(EntriesOf(&many[5]), 1);
  EXPECT_EQ(Occurrences(_Error.CollectedText(), "Aircraft array is full!"), 1u);
}

TEST(KnownAircraftTest, MobileListsRegisterLeadersGroupsButNotMembersSparesOrTheGroupedPlayer) {
  AiHooks hooks;
  ai::FillAiHooks(hooks);
  SetAiHooks(hooks);
  AirStruc leader, member, spare, group, seen;
  leader.uniqueID.count = 0x1300;
  member.uniqueID.count = 0x1301;
  member.formation = 0x10;
  spare.uniqueID.count = 0x1302;
  spare.SetMoveCode(39);
  group.uniqueID.count = 4700;
  group.formation = 0x10;  // a group record is known whatever its place
  seen.uniqueID.count = 0x1303;
  seen.fly.expandedsag = &group;
  Persons2::PlayerSeenAC = &seen;
  for (AirStruc* a : {&leader, &member, &spare, &group, &seen}) AddToMobileLists(*a);
  EXPECT_EQ(EntriesOf(&leader), 1);
  EXPECT_EQ(EntriesOf(&member), 0);
  EXPECT_EQ(EntriesOf(&spare), 0);
  EXPECT_EQ(EntriesOf(&group), 1);
  EXPECT_EQ(EntriesOf(&seen), 0);
  // Each went on the front of its list.
  EXPECT_EQ(MobileItem::SAGList, &group);
  EXPECT_EQ(MobileItem::ACList, &seen);
  EXPECT_EQ(seen.nextmobile, &spare);
  Persons2::PlayerSeenAC = nullptr;
  // The AI global's reset empties the table.
  GetAiHooks().resetArtInt();
  EXPECT_EQ(EntriesOf(&leader), 0);
}

// ---- Area cover ----

constexpr UWord kLoneArea = 13417;      // cover 13433 only
constexpr UWord kTwoCoverArea = 13413;  // covers 13433 and 13427
constexpr UWord kCoverA = 13433;
constexpr UWord kCoverB = 13427;

class AreaCoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ActivateUIDTable();
    coverA_.uniqueID.count = kCoverA;
    // The items' own height plays no part: the cone is measured from the ground.
    coverA_.World = {1000000, 500000, 2000000};
    coverB_.uniqueID.count = kCoverB;
    coverB_.World = {1000000, 500000, 2000000};
    ASSERT_TRUE(SetUIDEntry(&coverA_));
    ASSERT_TRUE(SetUIDEntry(&coverB_));
  }
  void TearDown() override {
    ClearUIDEntry(kCoverA);
    ClearUIDEntry(kCoverB);
  }
  // A point at a height and a horizontal distance due east of the cover items.
  static Coords3D At(SLong height, SLong east) { return {1000000 + east, height, 2000000}; }

  item coverA_;
  item coverB_;
};

TEST_F(AreaCoverTest, TheSlotsHoldTheTableForEveryArea) {
  for (const known_aircraft::AreaCoverRow& row : known_aircraft::kAreaCoverTable) {
    SCOPED_TRACE(row.area);
    EXPECT_EQ(known_aircraft::AreaCoverSlot(row.area, 0), row.cover[0]);
    EXPECT_EQ(known_aircraft::AreaCoverSlot(row.area, 1), row.cover[1]);
  }
  // Areas without slots, and slots other than 0 and 1.
  for (UWord area : {UWord{0}, UWord{13407}, UWord{0x3490}, UWord{0x3FFF}, UWord{0xFFFF}}) {
    EXPECT_EQ(known_aircraft::AreaCoverSlot(area, 0), 0) << area;
  }
  EXPECT_EQ(known_aircraft::AreaCoverSlot(kTwoCoverArea, 2), 0);
  EXPECT_EQ(known_aircraft::AreaCoverSlot(kTwoCoverArea, -1), 0);
}

TEST_F(AreaCoverTest, ThePointMustLieInsideTheCoverCone) {
  struct Case {
    const char* what;
    UWord area;
    int slot;
    Coords3D point;
    UWord result;
  };
  // At 1000 ft the cone reaches about 641538 (21.05 times the height).
  const Case cases[] = {
      {"unset area", 0x3FFF, 0, At(30480, 0), 0x3FFF},
      {"no area", 0, 1, At(30480, 0), 0},
      {"empty slot", kLoneArea, 1, At(30480, 0), 0},
      {"just inside", kLoneArea, 0, At(30480, 641000), kCoverA},
      {"just outside", kLoneArea, 0, At(30480, 642100), 0},
      {"inside, north", kTwoCoverArea, 1, {1000000, 30480, 2000000 - 641000}, kCoverB},
      {"inside, the second slot", kTwoCoverArea, 1, At(30480, -641000), kCoverB},
      {"height 0, exactly above", kLoneArea, 0, At(0, 0), kCoverA},
      {"height 0, a step aside", kLoneArea, 0, At(0, 1), 0},
      {"a cover item that is not in the world", 13436, 0, At(30480, 0), 0},
  };
  // Twice: the second round reads the slots the first round loaded.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " round " + std::to_string(round));
      EXPECT_EQ(known_aircraft::FindAreaCover(c.point, c.area, c.slot), c.result);
    }
  }
}

TEST_F(AreaCoverTest, TheSlotsLoadAgainAfterAReset) {
  // Loading must not consume the table: a fresh start finds the same cover.
  EXPECT_EQ(known_aircraft::FindAreaCover(At(30480, 0), kLoneArea, 0), kCoverA);
  known_aircraft::ResetForTests();
  EXPECT_EQ(known_aircraft::FindAreaCover(At(30480, 0), kLoneArea, 0), kCoverA);
  EXPECT_EQ(known_aircraft::kAreaCoverTable[0].area, kLoneArea);
  EXPECT_EQ(known_aircraft::kAreaCoverTable[0].cover[0], kCoverA);
}

TEST_F(AreaCoverTest, CoverAircraftIsTheFirstLivingCover) {
  const Coords3D above = At(30480, 0);
  EXPECT_EQ(known_aircraft::FindAreaCoverAircraft(above, kTwoCoverArea), kCoverA);
  coverA_.SetDeadTime(5);
  EXPECT_EQ(known_aircraft::FindAreaCoverAircraft(above, kTwoCoverArea), kCoverB);
  coverB_.SetDeadTime(1);
  EXPECT_EQ(known_aircraft::FindAreaCoverAircraft(above, kTwoCoverArea), 0);
  // Outside both cones nothing counts, alive or not.
  coverA_.SetDeadTime(0);
  EXPECT_EQ(known_aircraft::FindAreaCoverAircraft(At(30480, 700000), kTwoCoverArea), 0);
  EXPECT_EQ(known_aircraft::FindAreaCoverAircraft(above, 0x3FFF), 0x3FFF);
  EXPECT_EQ(known_aircraft::FindAreaCoverAircraft(above, 0), 0);
}

}  // namespace
