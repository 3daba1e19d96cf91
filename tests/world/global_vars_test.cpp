// The table of battlefield global variables: bit fields of words, and indexes outside it.

#include <gtest/gtest.h>

#include "world/global_vars.h"

namespace {

constexpr SLong kUnset = static_cast<SLong>(0x80000000u);

// The folder's environment puts the words and their slots back around every test.
class GlobalVarsTest : public ::testing::Test {};

// Bit information: w in bits 0-4, s in bits 5-9; the field is w - 1 bits from bit s.
constexpr UWord Bits(int w, int s) {
  return static_cast<UWord>(w | (s << 5));
}

TEST_F(GlobalVarsTest, FieldsOfAWord) {
  struct Case {
    UWord bitinfo;
    SLong set;
    ULong wordAfter;  // from 0xF0F0F0F0
    SLong get;
  };
  const Case cases[] = {
      {0, 12345, 12345, 12345},               // the whole word
      {0, -7, static_cast<ULong>(-7), -7},    //
      {Bits(5, 4), 0x1F, 0xF0F0F0F0, 0xF},    // 4 bits from bit 4; only 0xF fits
      {Bits(5, 4), 0x3, 0xF0F0F030, 0x3},     //
      {Bits(9, 8), 0x1AB, 0xF0F0ABF0, 0xAB},  // 8 bits from bit 8
      {Bits(2, 31), 1, 0xF0F0F0F0, 1},        // the top bit, read through the
                                              // arithmetic shift and the mask
      {Bits(1, 3), 5, 0xF0F0F0F0, 0},         // w = 1: no bits at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bitinfo);
    SLong word = static_cast<SLong>(0xF0F0F0F0u);
    ASSERT_TRUE(SetGlobalVarSlot(3, &word, c.bitinfo));
    EXPECT_TRUE(SetGlobalVar(3, c.set));
    EXPECT_EQ(static_cast<ULong>(word), c.wordAfter);
    EXPECT_EQ(GlobalVarValue(3), c.get);
    SetGlobalVarSlot(3, nullptr);
  }
}

TEST_F(GlobalVarsTest, TheResultCellIsSharedAndSlotsWithoutAWordReadUnset) {
  SLong a = 1;
  SLong b = 2;
  SetGlobalVarSlot(0, &a);
  SetGlobalVarSlot(206, &b);
  const SLong* first = GetGlobalVar(0);
  EXPECT_EQ(*first, 1);
  // The next call overwrites the cell.
  EXPECT_EQ(GetGlobalVar(206), first);
  EXPECT_EQ(*first, 2);

  EXPECT_EQ(GlobalVarValue(5), kUnset);
  EXPECT_FALSE(SetGlobalVar(5, 1));
  EXPECT_NE(GetGlobalVar(5), first);
}

TEST_F(GlobalVarsTest, IndexesOutsideTheTableAreRefused) {
  SLong word = 4;
  EXPECT_FALSE(SetGlobalVarSlot(207, &word));
  EXPECT_FALSE(SetGlobalVar(207, 1));
  EXPECT_FALSE(SetGlobalVar(0xFFFFFFFFu, 1));
  EXPECT_EQ(GlobalVarValue(207), kUnset);
  EXPECT_EQ(GlobalVarValue(0xFFFFFFFFu), kUnset);
  EXPECT_EQ(word, 4);
  EXPECT_EQ(GetGlobalVarSlot(300).word, nullptr);
}

}  // namespace
