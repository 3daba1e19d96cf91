// The campaign's block of battlefield globals behind the global-variable table.

#include <gtest/gtest.h>

#include "campaign/battle_globals.h"
#include "world/global_vars.h"

namespace {

constexpr SLong kUnset = static_cast<SLong>(0x80000000u);

class BattleGlobalsTest : public ::testing::Test {};

TEST_F(BattleGlobalsTest, EverySlotButTheLastNamesAWholeWordOfTheBlock) {
  InitGlobalVarTable();
  for (int i = 0; i < BATTLE_GLOBAL_WORDS; ++i) {
    const GlobalVarSlot slot = GetGlobalVarSlot(static_cast<ULong>(i));
    ASSERT_EQ(slot.word, &Battle_Globals.words[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(slot.bitinfo, 0) << i;
  }
  EXPECT_EQ(GetGlobalVarSlot(206).word, nullptr);

  // The words start unset; battlefields set and read them by number.
  EXPECT_EQ(GlobalVarValue(194), kUnset);
  EXPECT_TRUE(SetGlobalVar(194, 36000));
  EXPECT_EQ(Battle_Globals.words[194], 36000);
  EXPECT_FALSE(SetGlobalVar(206, 1));

  battle_globals::ResetForTests();
  EXPECT_EQ(GlobalVarValue(194), kUnset);
}

}  // namespace
