/*
 * Checks the shared table that turns gauge texture names into numbers. A new name gets the next
 * number from 0, a repeated one gets its old number back, and a full table answers -1. The table
 * outlives a single test, so the fixture empties it after each one and numbering starts at 0
 * again.
 */
#include "views/gauge_texture_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class GaugeTextureNamesTest : public ::testing::Test {
 protected:
  void TearDown() override { GaugeTextureNames::Clear(); }
};

TEST_F(GaugeTextureNamesTest, NamesAreNumberedOnceInTheOrderRegistered) {
  EXPECT_EQ(GaugeTextureNames::Register("2Dgauges\\ALT.dds"), 0);
  EXPECT_EQ(GaugeTextureNames::Register("2Dgauges\\SPD.dds"), 1);
  EXPECT_EQ(GaugeTextureNames::Register("2Dgauges\\ALT.dds"), 0);
  EXPECT_EQ(GaugeTextureNames::Count(), 2);
  EXPECT_STREQ(GaugeTextureNames::Name(1), "2Dgauges\\SPD.dds");
  EXPECT_EQ(GaugeTextureNames::Name(2), nullptr);
  EXPECT_EQ(GaugeTextureNames::Name(-1), nullptr);
  GaugeTextureNames::Clear();
  EXPECT_EQ(GaugeTextureNames::Count(), 0);
}

TEST_F(GaugeTextureNamesTest, AFullTableRefusesNewNames) {
  for (int i = 0; i < kMaxGaugeTextures; ++i) {
    std::string name = "g";
    name += std::to_string(i);
    ASSERT_EQ(GaugeTextureNames::Register(name), i);
  }
  // The address is kept, not the text, because the last check compares pointers.
  const char* first = GaugeTextureNames::Name(0);
  EXPECT_EQ(GaugeTextureNames::Register("one more"), -1);
  EXPECT_EQ(GaugeTextureNames::Register("g7"), 7);
  // Names handed out stay where they are.
  EXPECT_EQ(GaugeTextureNames::Name(0), first);
}

}  // namespace
