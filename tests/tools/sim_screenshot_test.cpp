// zarvenhold-sim --screenshot on quick mission 1 of the shared sample tree: the frame after a
// move cycle, drawn from the chase view on the player's aircraft, shows the aircraft in the
// middle of the sky, and two runs write the same file byte for byte. Run by ctest with Mesa's
// software renderer (EGL surfaceless, a fixed number of raster threads).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/image/png_file.h"
#include "support/temp_folder.h"

namespace {

using platform::image::ReadPng;
using platform::image::RgbImage;

// The sky's colour while the landscape and the weather draw nothing of their own.
constexpr uint32_t kSky = 0x87A9D6;

class SimScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* data = std::getenv("ZV_SAMPLE_DATA");
    ASSERT_NE(data, nullptr) << "run through ctest (the sample_data fixture)";
    data_ = data;
  }

  // Runs quick mission 1 for 50 ticks with a picture after tick `at`; its exit status.
  int Shoot(const std::string& file, int at, std::string& account) {
    const std::string out = folder_.path() + "/out.txt";
    // Appended piece by piece: the release compiler misreads a long chain of concatenations.
    std::string command = ZV_SIM;
    command.append(" --data '").append(data_).append("' --mission 1 --ticks 50 --screenshot '");
    command.append(file).append("' --at ").append(std::to_string(at));
    command.append(" >'").append(out).append("' 2>&1");
    const int rc = std::system(command.c_str());
    account = testsupport::ReadFile(out);
    return rc;
  }

  std::string data_;
  testsupport::TempFolder folder_{"zv_sim_shot"};
};

// The chase camera sits 20480 units (the aircraft's radius x 16 x the starting distance) behind
// the Bf 109 and 10 degrees above it, with a 60-degree field of view: its 1120-unit span covers
// 1120 / 20480 x 320 / tan(30 degrees) = 30.3 columns in the middle of the picture. Seen from
// 10 degrees above, the wing tips are under half a pixel high and may lose a few columns to the
// rasteriser, never gain any. The aircraft is lit: its pixels are neither sky nor black.
TEST_F(SimScreenshotTest, TheChaseViewShowsThePlayersAircraftInTheMiddle) {
  const std::string file = folder_.path() + "/shot.png";
  std::string account;
  ASSERT_EQ(Shoot(file, 25, account), 0) << account;
  RgbImage image;
  std::string error;
  ASSERT_TRUE(ReadPng(file, image, &error)) << error;
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  // The corners are sky.
  EXPECT_EQ(image.At(0, 0), kSky);
  EXPECT_EQ(image.At(639, 0), kSky);
  EXPECT_EQ(image.At(0, 479), kSky);
  EXPECT_EQ(image.At(639, 479), kSky);
  // The player's aircraft: what is not sky in the middle of the picture (other aircraft of the
  // mission are farther out).
  constexpr int kWindow = 60;
  int minX = 640, maxX = -1, minY = 480, maxY = -1, black = 0;
  std::vector<int> perRow(480, 0);
  for (int y = 240 - kWindow; y < 240 + kWindow; ++y) {
    for (int x = 320 - kWindow; x < 320 + kWindow; ++x) {
      const uint32_t pixel = image.At(x, y);
      if (pixel == kSky) continue;
      if (pixel == 0) ++black;
      ++perRow[static_cast<size_t>(y)];
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  ASSERT_GE(maxX, 0) << "no aircraft drawn";
  EXPECT_NEAR((minX + maxX) / 2.0, 320.0, 8.0);
  EXPECT_NEAR((minY + maxY) / 2.0, 240.0, 8.0);
  const double span = 1120.0 / 20480.0 * 320.0 / std::tan(3.14159265358979 / 6.0);
  const int width = maxX - minX + 1;
  EXPECT_LE(width, span + 2.0);
  EXPECT_GE(width, span - 6.0);
  // From just above, the aircraft is far wider than it is high, the wings a row of their own.
  EXPECT_LT(maxY - minY + 1, width / 2);
  EXPECT_GE(*std::max_element(perRow.begin(), perRow.end()), span - 6.0);
  EXPECT_EQ(black, 0);
}

TEST_F(SimScreenshotTest, TwoRunsWriteTheSameFileAndTheSameAccount) {
  const std::string a = folder_.path() + "/a.png", b = folder_.path() + "/b.png";
  std::string accountA, accountB;
  ASSERT_EQ(Shoot(a, 40, accountA), 0) << accountA;
  ASSERT_EQ(Shoot(b, 40, accountB), 0) << accountB;
  EXPECT_EQ(accountA, accountB);
  const std::string bytes = testsupport::ReadFile(a);
  EXPECT_GT(bytes.size(), 100u);
  EXPECT_EQ(bytes, testsupport::ReadFile(b));
}

TEST_F(SimScreenshotTest, AFileThatCannotBeWrittenFailsTheRun) {
  std::string account;
  EXPECT_NE(Shoot(folder_.path() + "/no/such/folder/shot.png", 5, account), 0);
  EXPECT_NE(account.find("--screenshot"), std::string::npos) << account;
}

}  // namespace
