// The AI's table of known aircraft, and the mobile lists that fill it.

#include "ai/known_aircraft.h"

#include <gtest/gtest.h>

#include <array>

#include "ai/ai_hooks_install.h"
#include "core/error_reporter.h"
#include "world/ai_hooks.h"
#include "world/item_air_struc.h"
#include "world/mobile_lists.h"
#include "world/player_aircraft.h"

namespace {

// Scans the whole table instead of stopping at a null entry, because Remove leaves a hole that
// used entries may stand behind.
bool Known(const AirStruc* aircraft) {
  for (SLong i = 0; i < known_aircraft::kEntries; ++i) {
    if (known_aircraft::At(i) == aircraft) return true;
  }
  return false;
}

TEST(KnownAircraftTest, AddFindsTheFirstFreeEntryAndRemoveFreesIt) {
  AirStruc a, b, c;
  known_aircraft::Add(&a);
  known_aircraft::Add(&b);
  EXPECT_EQ(known_aircraft::At(0), &a);
  EXPECT_EQ(known_aircraft::At(1), &b);
  EXPECT_TRUE(known_aircraft::Remove(&a));
  EXPECT_FALSE(known_aircraft::Remove(&a));
  // Entry 0 was freed by removing a while b still holds entry 1, so c must land in 0 and not in 2.
  known_aircraft::Add(&c);
  EXPECT_EQ(known_aircraft::At(0), &c);
  EXPECT_EQ(known_aircraft::At(-1), nullptr);
  EXPECT_EQ(known_aircraft::At(128), nullptr);
  known_aircraft::Clear();
  EXPECT_FALSE(Known(&b));
}

TEST(KnownAircraftTest, KnownAircraftAndAFullTableAreReportedAndChangeNothing) {
  // One aircraft more than the table can hold, so that the last Add finds no free entry.
  std::array<AirStruc, known_aircraft::kEntries + 1> many;
  known_aircraft::Add(&many[0]);
  known_aircraft::Add(&many[0]);
  EXPECT_NE(_Error.CollectedText().find("Added AC already known"), std::string::npos);
  EXPECT_EQ(known_aircraft::At(1), nullptr);
  // Starts at 1 because many[0] already holds entry 0. The loop fills entries 1 to kEntries - 1,
  // and its last Add is the one refused.
  for (size_t i = 1; i < many.size(); ++i) known_aircraft::Add(&many[i]);
  EXPECT_NE(_Error.CollectedText().find("Aircraft array is full!"), std::string::npos);
  EXPECT_EQ(known_aircraft::At(known_aircraft::kEntries - 1), &many[known_aircraft::kEntries - 1]);
  EXPECT_FALSE(Known(&many.back()));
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
  // The order matters to the list checks below: seen goes last, so it heads ACList, and spare
  // follows it because group, added between them, went to SAGList.
  for (AirStruc* a : {&leader, &member, &spare, &group, &seen}) AddToMobileLists(*a);
  EXPECT_TRUE(Known(&leader));
  EXPECT_FALSE(Known(&member));
  EXPECT_FALSE(Known(&spare));
  EXPECT_TRUE(Known(&group));
  EXPECT_FALSE(Known(&seen));
  // Each went on the front of its list.
  EXPECT_EQ(MobileItem::SAGList, &group);
  EXPECT_EQ(MobileItem::ACList, &seen);
  EXPECT_EQ(seen.nextmobile, &spare);
  // The pointer refers to a local of this test and must not outlive it.
  Persons2::PlayerSeenAC = nullptr;
  // The AI global's reset empties the table.
  GetAiHooks().resetArtInt();
  EXPECT_FALSE(Known(&leader));
}

}  // namespace
