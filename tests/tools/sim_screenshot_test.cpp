// zarvenhold-sim --screenshot on quick mission 1 of the shared sample tree: the frame after a
// move cycle, drawn from the chase view on the player's aircraft, shows the aircraft in the
// middle of the picture, the sample landscape's ground below the horizon and the sky above it,
// and two runs write the same file byte for byte. Run by ctest with Mesa's software renderer
// (EGL surfaceless, a fixed number of raster threads).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/image/png_file.h"
#include "support/temp_folder.h"

namespace {

using platform::image::ReadPng;
using platform::image::RgbImage;

// The weather's sky: a dome shading from the horizon's pale blue to a deeper blue above, blue
// leading its other channels everywhere (the fields are green or brown).
bool IsSky(uint32_t rgb) {
  const uint32_t r = rgb >> 16, g = (rgb >> 8) & 0xFFu, b = rgb & 0xFFu;
  return b > g && b > r + 20;
}

// The colours that cover at least `least` pixels of the rows [top, bottom) of the picture.
std::map<uint32_t, int> CommonColours(const RgbImage& image, int top, int bottom, int least) {
  std::map<uint32_t, int> count;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < image.width; ++x) ++count[image.At(x, y)];
  std::map<uint32_t, int> common;
  for (const auto& [colour, n] : count)
    if (n >= least) common[colour] = n;
  return common;
}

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
// rasteriser, never gain any. The aircraft is lit: its pixels are neither sky nor black. The
// ground behind it is the sample's fields, each of one flat colour covering many pixels, crossed
// by the composed line features; the aircraft is the patch of other colours around the middle.
TEST_F(SimScreenshotTest, TheChaseViewShowsThePlayersAircraftInTheMiddle) {
  const std::string file = folder_.path() + "/shot.png";
  std::string account;
  ASSERT_EQ(Shoot(file, 25, account), 0) << account;
  RgbImage image;
  std::string error;
  ASSERT_TRUE(ReadPng(file, image, &error)) << error;
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  std::set<uint32_t> background;
  for (const auto& [colour, n] : CommonColours(image, 0, 480, 400)) background.insert(colour);
  // The player's aircraft: the pixels of neither sky nor field colour joined (two pixels apart
  // at most) to the one nearest the middle of the picture; other aircraft of the mission and the
  // ground's lines lie farther out.
  constexpr int kWindow = 60;
  std::vector<std::pair<int, int>> odd;
  for (int y = 240 - kWindow; y < 240 + kWindow; ++y)
    for (int x = 320 - kWindow; x < 320 + kWindow; ++x)
      if (background.count(image.At(x, y)) == 0) odd.emplace_back(x, y);
  ASSERT_FALSE(odd.empty()) << "no aircraft drawn";
  const auto nearest = std::min_element(odd.begin(), odd.end(), [](const auto& a, const auto& b) {
    return std::hypot(a.first - 320, a.second - 240) < std::hypot(b.first - 320, b.second - 240);
  });
  std::vector<std::pair<int, int>> aircraft{*nearest};
  std::vector<bool> taken(odd.size(), false);
  taken[static_cast<size_t>(nearest - odd.begin())] = true;
  for (size_t k = 0; k < aircraft.size(); ++k)
    for (size_t i = 0; i < odd.size(); ++i)
      if (!taken[i] && std::abs(odd[i].first - aircraft[k].first) <= 2 &&
          std::abs(odd[i].second - aircraft[k].second) <= 2) {
        taken[i] = true;
        aircraft.push_back(odd[i]);
      }
  int minX = 640, maxX = -1, minY = 480, maxY = -1, black = 0;
  std::vector<int> perRow(480, 0);
  for (const auto& [x, y] : aircraft) {
    if (image.At(x, y) == 0) ++black;
    ++perRow[static_cast<size_t>(y)];
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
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

// The same frame: the player's Bf 109 banks in its turn and the chase camera rolls with it, 14
// degrees down, 540 m up. The near grid's ground fills the picture below the tilted horizon
// (which runs from the left edge at about row 245 to the top right corner); above it the sky.
// The ground is lit by day (the instance's 11:00), in the fields' own colours: several of them,
// none dark, none the sky's.
TEST_F(SimScreenshotTest, TheGroundFillsTheLowerPictureAndTheSkyTheUpper) {
  const std::string file = folder_.path() + "/ground.png";
  std::string account;
  ASSERT_EQ(Shoot(file, 25, account), 0) << account;
  RgbImage image;
  std::string error;
  ASSERT_TRUE(ReadPng(file, image, &error)) << error;
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  const auto share = [&](int top, int bottom, auto test) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < image.width; ++x) n += test(image.At(x, y)) ? 1 : 0;
    return static_cast<double>(n) / (image.width * (bottom - top));
  };
  const auto isSky = [](uint32_t p) { return IsSky(p); };
  // The lowest quarter is ground (a crack between cells may show a thread of sky).
  EXPECT_LT(share(360, 480, isSky), 0.02);
  EXPECT_GT(share(0, 40, isSky), 0.75);
  EXPECT_TRUE(IsSky(image.At(0, 0))) << std::hex << image.At(0, 0);
  EXPECT_FALSE(IsSky(image.At(0, 479)));
  EXPECT_FALSE(IsSky(image.At(639, 479)));
  // Deeper blue far above the horizon (the top left corner) than just over it (the top right).
  EXPECT_LT((image.At(0, 0) >> 16) & 0xFFu, (image.At(620, 2) >> 16) & 0xFFu)
      << std::hex << image.At(0, 0) << " " << image.At(620, 2);
  // The fields: at least three colours of 1% or more of the lower half each, lit by day.
  const std::map<uint32_t, int> fields = CommonColours(image, 240, 480, 640 * 240 / 100);
  int ground = 0;
  for (const auto& [colour, n] : fields) {
    if (IsSky(colour)) continue;
    ++ground;
    const uint32_t brightest = std::max({colour >> 16, (colour >> 8) & 0xFFu, colour & 0xFFu});
    EXPECT_GE(brightest, 0x40u) << std::hex << colour;
  }
  EXPECT_GE(ground, 3);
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
