#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/math_lib.h"
#include "core/preload.h"
#include "support/file_test_tree.h"

namespace {

class PreloadTest : public FileTreeTest {
 protected:
  void SetUp() override {
    FileTreeTest::SetUp();
    SetPreloadStartDirectory(Root());
  }
};

TEST_F(PreloadTest, MissionFlightAppendsToItsExistingFileOnly) {
  SetPreloadMission(3, 7);
  EXPECT_EQ(PreloadFileName(), "");
  AppendPreloadEntry(PreloadShapeList, 2, "VSROCK");
  WritePreloadAdditions();  // no file: nothing is created
  EXPECT_EQ(PreloadFileName(), "");

  Write("Preload/3_7.txt", "ADD_BIN=1\n");
  EXPECT_EQ(PreloadFileName(), Root() + "Preload/3_7.txt");
  AppendPreloadEntry(PreloadTextureList, 0x8016, "ME109BIT");
  WritePreloadAdditions();
  const std::string text = Read("Preload/3_7.txt");
  EXPECT_EQ(text.rfind("ADD_BIN=1\n\n\n#The following line(s) were added ", 0), 0u) << text;
  EXPECT_NE(text.find(" :\n# VSROCK: \nADD_BIN=2\n# ME109BIT: \nADD_X8=32790\n"), std::string::npos)
      << text;
  ClearPreloadLists();
  EXPECT_EQ(PreloadShapeList.count, 0);
  EXPECT_EQ(PreloadTextureList.count, 0);
  WritePreloadAdditions();  // nothing recorded: unchanged
  EXPECT_EQ(Read("Preload/3_7.txt"), text);
}

TEST_F(PreloadTest, CampaignFlightUsesTheCampaignFile) {
  Write("preload/campaign.txt", "");
  SetPreloadMission(-1, 4);
  EXPECT_EQ(PreloadFileName(), Root() + "preload/campaign.txt");
  AppendPreloadEntry(PreloadShapeList, 513, "EMPTY");
  WritePreloadAdditions();
  EXPECT_NE(Read("preload/campaign.txt").find("ADD_BIN=513\n"), std::string::npos);
}

struct BuoyCase {
  int answer;
  int occupied;
  UWord r;
  int entry;
};

TEST_F(PreloadTest, BuoyResultsByAnswerAndDraw) {
  // One group per row of the result table: answer (-1 none, else a buoy counted from 1), the
  // occupied buoy (-1 none, -2 not chosen yet), the draw and the entry shown.
  const BuoyCase cases[] = {
      // None, and no buoy was occupied.
      {-1, -1, 43686, 61220},
      {-1, -1, 43685, 61221},
      {-1, -2, 65535, 61220},
      {-1, -2, 0, 61221},
      // The occupied buoy.
      {3, 2, 6552, 61222},
      {3, 2, 6553, 61223},
      {3, 2, 21842, 61223},
      {3, 2, 21843, 61224},
      {1, 0, 65535, 61224},
      // None, but a buoy was occupied.
      {-1, 2, 0, 61225},
      {-1, 0, 65535, 61225},
      // A buoy, but none was occupied.
      {1, -1, 16383, 61226},
      {1, -1, 16384, 61227},
      // Another buoy than the occupied one, or none chosen yet.
      {1, 2, 43685, 61228},
      {1, 2, 43686, 61218},
      {3, -2, 0, 61228},
      {3, -2, 43686, 61218},
  };
  for (const BuoyCase& c : cases) {
    EXPECT_EQ(BuoyResultEntry(c.answer, c.occupied, c.r), c.entry)
        << c.answer << " " << c.occupied << " " << c.r;
  }
  EXPECT_STREQ(BuoyResultText(61224), "The crew was saved! Well done!");
}

void AnswerBuoyQuestion(int (*answer)(const char*)) {
  PreloadHooks hooks;
  hooks.buoyQuestion = answer;
  SetPreloadHooks(hooks);
}
int AnswerNone(const char*) {
  return -1;
}
int NoAnswer(const char*) {
  return -2;
}

TEST_F(PreloadTest, EndOfFlightShowsTheBuoyResultAndAsksForANewBuoy) {
  BuoyMission.buoyMission = true;
  BuoyMission.occupiedBuoy = 1;
  AnswerBuoyQuestion(AnswerNone);
  WritePreloadAdditions();
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 1);
  EXPECT_EQ(platform::ui::Headless().LastTitle(), "Buoy Mission result");
  EXPECT_EQ(platform::ui::Headless().LastText(), BuoyResultText(61225));
  EXPECT_FALSE(BuoyMission.buoyMission);
  EXPECT_TRUE(BuoyMission.chooseNewBuoy);

  // No answer: no result and no random draw.
  BuoyMission.buoyMission = true;
  AnswerBuoyQuestion(NoAnswer);
  UByte before[MathLib::RND_STATE_BYTES];
  UByte after[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(before);
  WritePreloadAdditions();
  Math_Lib.StoreRndState(after);
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 1);
  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
}

}  // namespace
