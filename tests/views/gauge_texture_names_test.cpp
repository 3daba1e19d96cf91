#include "views/gauge_texture_names.h"

#include <gtest/gtest.h>

#include <string>

#include "core/file_man.h"
#include "support/file_test_tree.h"

namespace {

class GaugeTextureNamesTest : public FileTreeTest {
 protected:
  void TearDown() override {
    GaugeTextureNames::Clear();
    FileTreeTest::TearDown();
  }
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
  const char* first = GaugeTextureNames::Name(0);
  EXPECT_EQ(GaugeTextureNames::Register("one more"), -1);
  EXPECT_EQ(GaugeTextureNames::Register("g7"), 7);
  // Names handed out stay where they are.
  EXPECT_EQ(GaugeTextureNames::Name(0), first);
}

TEST_F(GaugeTextureNamesTest, TheGaugeDirectoryNamesRegisteredTextures) {
  GaugeTextureNames::InstallFileManHooks();
  EXPECT_EQ(GaugeTextureNames::Register("2Dgauges\\ALT.dds"), 0);
  EXPECT_EQ(GaugeTextureNames::Register("2Dgauges\\SPD.dds"), 1);
  EXPECT_STREQ(File_Man.namenumberedfile(0xE001), "2Dgauges\\SPD.dds");
  EXPECT_STREQ(File_Man.namenumberedfile(0xE002), ".\\2Dgauges\\CPT1D42.dds");
}

}  // namespace
