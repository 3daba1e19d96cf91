// The speed test: the rows growing and shrinking every 16th frame through the four test objects,
// the grids of temporary object adds put into the world (seen through the landscape's
// ground-shape call), the two spreadsheet files, and the frame-time report at exit.

#include "engine3d/speed_test.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "core/tlx_values.h"
#include "platform/os/install_root.h"
#include "platform/ui/message_box.h"
#include "support/temp_folder.h"
#include "world/landscape_hooks.h"

namespace {

struct Placed {
  ULong x, z;
  SLong shape;
};
std::vector<Placed> g_placed;

class SpeedTestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::os::SetInstallRoot(folder_.path() + "/");
    TLX_Values.PERFORMANCE_TEST_MODE = 1;
    g_placed.clear();
    LandscapeHooks hooks = GetLandscapeHooks();
    hooks.addGroundShape = [](ULong x, ULong, ULong z, float, SLong shape, SLong) {
      g_placed.push_back({x, z, shape});
    };
    SetLandscapeHooks(hooks);
  }

  std::string Read(const char* name) const {
    std::ifstream in(folder_.path() + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // One frame of the benchmark as the frame drawer runs it: the tile pass on the test tile,
  // then the end of the frame with the histogram's count.
  size_t Frame(ULong count, SLong frameTime = 16) {
    g_placed.clear();
    speed_test::SpeedTestTile(speed_test::kTestTileX, speed_test::kTestTileZ, 0);
    speed_test::EndFrame(frameTime, count);
    return g_placed.size();
  }

  testsupport::TempFolder folder_{"zv_speed"};
};

size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(SpeedTestTest, RowsGrowAndShrinkEverySixteenthFrameThroughTheFourObjects) {
  speed_test::Start(100);
  EXPECT_EQ(speed_test::Current().startFrame, 150u);
  // Nothing before the start frame.
  speed_test::EndFrame(16, 149);
  EXPECT_EQ(Frame(149), 0u);
  EXPECT_EQ(speed_test::Current().lastObject, -1);

  const std::vector<SLong> rows = {0, 2, 4, 6, 8, 10, 12, 14, 12, 10, 8, 6, 4, 2};
  ULong count = 150;
  for (int object = 0; object < speed_test::kTestObjectCount; ++object) {
    for (size_t block = 0; block < rows.size(); ++block) {
      for (int frame = 0; frame < 16; ++frame, ++count) {
        speed_test::EndFrame(16, count);
        Frame(count);
        const speed_test::State& s = speed_test::Current();
        ASSERT_EQ(s.objectIndex, object) << "frame " << count;
        ASSERT_EQ(s.rows, rows[block]) << "object " << object << " frame " << count;
      }
    }
  }
  // The step from 2 moves to the fourth index: the test is over.
  speed_test::EndFrame(16, count);
  Frame(count);
  EXPECT_EQ(speed_test::Current().objectIndex, 4);
  EXPECT_TRUE(speed_test::Current().finished);
}

TEST_F(SpeedTestTest, AGridOfEachTestObjectGoesIntoTheWorldWithItsSpacing) {
  struct Case {
    SLong perRow, spacing;
  };
  for (const Case c : {Case{400, 175}, Case{20, 1072}, Case{5, 1072}, Case{51, 1372}}) {
    EXPECT_EQ(speed_test::RowSpacing(c.perRow), c.spacing) << c.perRow;
  }
  g_placed.clear();
  EXPECT_EQ(speed_test::AddSpeedTestObjects(speed_test::kTestTileX, speed_test::kTestTileZ, 0, 3,
                                            200, 400, ";", ";"),
            1200);
  ASSERT_EQ(g_placed.size(), 1200u);
  EXPECT_EQ(g_placed[0].x, speed_test::kTestTileX);
  EXPECT_EQ(g_placed[0].z, speed_test::kTestTileZ);
  EXPECT_EQ(g_placed[1].z, speed_test::kTestTileZ + 175);
  EXPECT_EQ(g_placed[399].z, speed_test::kTestTileZ + 399 * 175);
  EXPECT_EQ(g_placed[400].x, speed_test::kTestTileX + 1072);
  EXPECT_EQ(g_placed[1199].x, speed_test::kTestTileX + 2 * 1072);
  for (const Placed& p : g_placed) ASSERT_EQ(p.shape, 200);

  g_placed.clear();
  speed_test::AddSpeedTestObjects(speed_test::kTestTileX, speed_test::kTestTileZ, 0, 14, 201, 20,
                                  ";", ";");
  ASSERT_EQ(g_placed.size(), 280u);
  EXPECT_EQ(g_placed[19].z, speed_test::kTestTileZ + 19 * 1072);
  EXPECT_EQ(g_placed[279].x, speed_test::kTestTileX + 13 * 1072);
}

TEST_F(SpeedTestTest, OnlyObjectsInsideTheGivenTileArePlaced) {
  // The tile east of the test tile holds none of them.
  EXPECT_EQ(speed_test::AddSpeedTestObjects(speed_test::kTestTileX + speed_test::kTileSize,
                                            speed_test::kTestTileZ, 0, 14, 200, 400, ";", ";"),
            0);
  EXPECT_TRUE(g_placed.empty());
  // A square half a tile further north holds the rows' first 65536 units: 375 of each 400.
  const ULong corner = speed_test::kTestTileZ - speed_test::kTileSize / 2;
  EXPECT_EQ(
      speed_test::AddSpeedTestObjects(speed_test::kTestTileX, corner, 0, 2, 200, 400, ";", ";"),
      750);
  for (const Placed& p : g_placed) {
    ASSERT_LT(p.z - corner, speed_test::kTileSize);
  }
}

TEST_F(SpeedTestTest, OtherTilesAndTheTimeBeforeTheStartPlaceNothing) {
  speed_test::Start(0);
  speed_test::EndFrame(16, 60);
  g_placed.clear();
  speed_test::SpeedTestTile(speed_test::kTestTileX + speed_test::kTileSize, speed_test::kTestTileZ,
                            0);
  EXPECT_TRUE(g_placed.empty());
  EXPECT_EQ(speed_test::Current().lastObject, -1);
  // Unstarted: the test tile draws nothing of the benchmark either.
  speed_test::ResetForTests();
  speed_test::EndFrame(16, 500);
  speed_test::SpeedTestTile(speed_test::kTestTileX, speed_test::kTestTileZ, 0);
  EXPECT_TRUE(g_placed.empty());
}

TEST_F(SpeedTestTest, TheFilesHoldTheBlocksFormulasAndTheSuccessLineOnce) {
  speed_test::Start(0);
  // The frame before the start frame ends unlogged; from then on each frame's tile pass sees the
  // count the frame before it left.
  TLX_Values.PERFORMANCE_TEST_MODE = 0;
  speed_test::EndFrame(0, 50);
  TLX_Values.PERFORMANCE_TEST_MODE = 1;
  ULong count = 51;
  // Object 0 runs 14 blocks of 16 frames; two more frames into the next object.
  for (int frame = 0; frame < 14 * 16 + 2; ++frame, ++count) Frame(count, 10 + frame % 3);
  // The grid of the first frame of object 1: no rows.
  EXPECT_EQ(speed_test::Current().objectIndex, 1);
  std::string english = Read("English.xls");
  std::string german = Read("German.xls");
  // The header and the first object's opening.
  EXPECT_EQ(english.find("Frame times of the speed test (ms)\n"
                         ";;=R[0]C[-2]-R[-2]C[-2];\n"
                         "Using Object with 4 triangles and 4 polygons!!\n===================\n"
                         ";;=R[0]C[-2]-R[-2]C[-2];\n0 no of rows with 400 objects each:\n"),
            0u)
      << english.substr(0, 300);
  EXPECT_NE(english.find("\n0 no of rows with 400 objects each:\n10;11;12;10;"), std::string::npos);
  // The second block opens with the average of the first, growing: no difference formula.
  EXPECT_NE(english.find("=SUM(R[0]C[-13]:R[0]C[-1])/13;;=R[0]C[-2]-R[-2]C[-2];\n"
                         "2 no of rows with 400 objects each:\n"),
            std::string::npos);
  // Shrinking from 12 to 10: the cells of 12 rows on the way up lie four rows back.
  EXPECT_NE(english.find(";=R[-4]C[-1]-R[0]C[-1];=R[0]C[-2]-R[-2]C[-2];\n"
                         "10 no of rows with 400 objects each:\n"),
            std::string::npos);
  EXPECT_NE(german.find("=SUMME(Z(0)S(-13):Z(0)S(-1))/13;=Z(-4)S(-1)-Z(0)S(-1);"
                        "=Z(0)S(-2)-Z(-2)S(-2);\n10 no of rows with 400 objects each:\n"),
            std::string::npos);
  // From 2 to 0 rows of the next object: the cells of 2 rows are 24 rows back; then the
  // summary with the rates of the 400 small objects, 4 x 400 x 14 triangles and polygons.
  EXPECT_NE(english.find("=SUM(R[0]C[-13]:R[0]C[-1])/13;=R[-24]C[-1]-R[0]C[-1];=R[0]C[-2]-R[-2]"
                         "C[-2];=10*22400/(R[-12]C[-3]-(R[-24]C[-3]+R[0]C[-3])/2);=10*22400/"
                         "(R[-12]C[-4]-(R[-24]C[-4]+R[0]C[-4])/2)\n"
                         "Using Object with 776 triangles and 347 polygons!!\n"),
            std::string::npos)
      << english.substr(english.size() > 600 ? english.size() - 600 : 0);
  EXPECT_NE(german.find("=10*22400/(Z(-12)S(-3)-(Z(-24)S(-3)+Z(0)S(-3))/2);=10*22400/"
                        "(Z(-12)S(-4)-(Z(-24)S(-4)+Z(0)S(-4))/2)\nUsing Object with 776"),
            std::string::npos);
  EXPECT_EQ(CountOf(english, "Speed Test was successfull"), 0u);

  // Run on to the end and beyond.
  for (int frame = 0; frame < 3 * 14 * 16 + 40; ++frame, ++count) Frame(count);
  EXPECT_TRUE(speed_test::Current().finished);
  english = Read("English.xls");
  german = Read("German.xls");
  EXPECT_EQ(CountOf(english, "\n\n Speed Test was successfull !!!\n"), 1u);
  EXPECT_EQ(CountOf(german, "\n\n Speed Test was successfull !!!\n"), 1u);
  // The last object's rates: 9312 x 2 x 14 triangles, 6676 x 2 x 14 polygons.
  EXPECT_NE(english.find("=10*260736/(R[-12]C[-3]"), std::string::npos);
  EXPECT_NE(english.find("=10*186928/(R[-12]C[-4]"), std::string::npos);
  // The files are closed: no frame time follows the success line.
  const std::string success = "\n\n Speed Test was successfull !!!\n";
  ASSERT_GT(english.size(), success.size());
  EXPECT_EQ(english.substr(english.size() - success.size()), success);
  EXPECT_EQ(Frame(count), 0u);
}

TEST_F(SpeedTestTest, FrameTimesAreWrittenOnlyWhileTheSettingIsOn) {
  speed_test::Start(0);
  speed_test::EndFrame(17, 1);
  TLX_Values.PERFORMANCE_TEST_MODE = 2;
  speed_test::EndFrame(18, 2);
  TLX_Values.PERFORMANCE_TEST_MODE = 0;
  speed_test::EndFrame(19, 3);
  speed_test::Close();
  EXPECT_EQ(Read("English.xls"), "Frame times of the speed test (ms)\n17;18;");
  EXPECT_EQ(Read("German.xls"), "Frame times of the speed test (ms)\n17;18;");
}

TEST_F(SpeedTestTest, FilesThatCannotBeOpenedAreToldAndTheTestRunsWithoutThem) {
  platform::os::SetInstallRoot(folder_.path() + "/no such folder/");
  platform::ui::Headless().SetEcho(false);
  const int shownBefore = platform::ui::Headless().ShownCount();
  speed_test::Start(0);
  EXPECT_EQ(platform::ui::Headless().ShownCount(), shownBefore + 1);
  EXPECT_EQ(platform::ui::Headless().LastText(), "Can't open XLS. Mybe it is open in Excel?");
  for (ULong count = 50; count < 50 + 17; ++count) {
    speed_test::EndFrame(16, count);
    Frame(count);
  }
  EXPECT_EQ(speed_test::Current().rows, 2);
  EXPECT_EQ(Frame(67), 800u);
}

TEST(SpeedTestReport, BucketsFromTheFirstCountedToTheLastAndTheAverage) {
  ULong buckets[100] = {};
  buckets[3] = 2;
  buckets[5] = 1;
  EXPECT_EQ(speed_test::HistogramReport(buckets, 100, 3, 11),
            "3 ms: 2 times\n4 ms: -\n5 ms: 1 times\n\n\n\nAverage framerate: 272.727273 fps, \n"
            "corresponding to an average frametime of 3.666667 ms\n");
  buckets[99] = 4;
  const std::string report = speed_test::HistogramReport(buckets, 100, 7, 407);
  EXPECT_NE(report.find("98 ms: -\n99 ms: 4 times\n\n\n\n"), std::string::npos);
}

TEST(SpeedTestReport, NothingCountedGivesTheNoTimesLine) {
  const ULong buckets[100] = {};
  EXPECT_EQ(speed_test::HistogramReport(buckets, 100, 0, 0),
            "No times for a histogramm recorded. I need *at least* 20 frames for that.\n");
}

}  // namespace
