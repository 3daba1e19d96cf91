// The picture of a headless battle: zarvenhold-sim draws quick mission 1 of the sample tree from
// the chase view on the player's aircraft, airborne over the land, as a 640 x 480 PNG. The sky
// fills the top rows, bluer than the horizon colour the frame cleared with; the ground's lit
// fields fill the lower rows; the aircraft is what the picture shows in the middle (the same
// frame drawn without it differs there and nowhere far from it); the info line's text is drawn
// in its colour along the bottom; and two runs write the same bytes. Run by ctest with Mesa's
// software renderer (EGL surfaceless, two raster threads).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/image/png_file.h"
#include "support/temp_folder.h"

namespace picture_milestone {
namespace {

using platform::image::ReadPng;
using platform::image::RgbImage;

// Airborne over the land: the Bf 109s fly in from the south at some 500 m, nearly level.
constexpr int kTick = 10;
constexpr int kTicks = 20;

struct Rgb {
  int r, g, b;
};
Rgb Split(uint32_t c) {
  return {static_cast<int>(c >> 16), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF)};
}
// How much blue leads red and green.
int Blueness(uint32_t c) {
  const Rgb p = Split(c);
  return p.b - std::max(p.r, p.g);
}

class PictureMilestone : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* data = std::getenv("ZV_SAMPLE_DATA");
    ASSERT_NE(data, nullptr) << "run through ctest (the sample_data fixture)";
    data_ = data;
  }

  // One run: the picture read back and the run's account.
  void Shoot(const std::string& name, bool hidePlayer, RgbImage& image, std::string& account) {
    const std::string file = folder_.path() + "/" + name;
    const std::string out = folder_.path() + "/" + name + ".txt";
    std::string command = ZV_SIM;
    command.append(" --data '").append(data_).append("' --mission 1 --view chase --ticks ");
    command.append(std::to_string(kTicks)).append(" --screenshot '").append(file);
    command.append("' --at ").append(std::to_string(kTick));
    if (hidePlayer) command.append(" --hide-player");
    command.append(" >'").append(out).append("' 2>&1");
    const int rc = std::system(command.c_str());
    account = testsupport::ReadFile(out);
    ASSERT_EQ(rc, 0) << account;
    std::string error;
    ASSERT_TRUE(ReadPng(file, image, &error)) << error;
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
  }

  // The colours the run reports it drew with.
  void Facts(const std::string& account, uint32_t& clear, uint32_t& info) {
    unsigned c = 0, i = 0;
    const std::string key = "picture at tick " + std::to_string(kTick) + ": ";
    const size_t at = account.find(key);
    ASSERT_NE(at, std::string::npos) << account;
    ASSERT_EQ(std::sscanf(account.c_str() + at + key.size(), "clear colour %x, info line colour %x",
                          &c, &i),
              2)
        << account;
    clear = c;
    info = i;
  }

  std::string Bytes(const std::string& name) const {
    return testsupport::ReadFile(folder_.path() + "/" + name);
  }

  std::string data_;
  testsupport::TempFolder folder_{"zv_picture"};
};

TEST_F(PictureMilestone, TheChaseViewOfABattleOverTheLand) {
  RgbImage shot, again, hidden;
  std::string account, accountAgain, accountHidden;
  Shoot("shot.png", false, shot, account);
  Shoot("again.png", false, again, accountAgain);
  Shoot("hidden.png", true, hidden, accountHidden);
  if (HasFatalFailure()) return;
  uint32_t clear = 0, info = 0;
  Facts(account, clear, info);
  if (HasFatalFailure()) return;

  // Two runs: the same file, byte for byte, and the same account.
  EXPECT_EQ(Bytes("shot.png"), Bytes("again.png"));
  EXPECT_EQ(account, accountAgain);

  // The top rows: sky, every pixel blue before anything else and bluer on average than the
  // horizon colour the frame cleared with.
  {
    long blueness = 0;
    int notSky = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 640; ++x) {
        const uint32_t p = shot.At(x, y);
        blueness += Blueness(p);
        notSky += Blueness(p) > 0 ? 0 : 1;
      }
    EXPECT_EQ(notSky, 0);
    EXPECT_GT(static_cast<double>(blueness) / (16 * 640), Blueness(clear)) << std::hex << clear;
    EXPECT_GT(Blueness(shot.At(0, 0)), Blueness(clear)) << std::hex << shot.At(0, 0);
  }

  // The lower rows above the info line: the ground, never the clear colour nor sky; the fields'
  // colours (two fields or more), each lit by day.
  {
    std::map<uint32_t, int> count;
    int cleared = 0, sky = 0;
    for (int y = 380; y < 440; ++y)
      for (int x = 0; x < 640; ++x) {
        const uint32_t p = shot.At(x, y);
        ++count[p];
        cleared += p == clear ? 1 : 0;
        sky += Blueness(p) > 20 ? 1 : 0;
      }
    EXPECT_EQ(cleared, 0);
    EXPECT_LT(sky, 640 * 60 / 100);
    int fields = 0;
    for (const auto& [colour, n] : count) {
      if (n < 640 * 60 / 100) continue;
      ++fields;
      const Rgb c = Split(colour);
      EXPECT_GE(std::max({c.r, c.g, c.b}), 0x40) << std::hex << colour;
    }
    EXPECT_GE(fields, 2);
  }

  // The aircraft: the frame drawn without it differs near the middle of the picture and
  // nowhere far from it.
  {
    int near = 0, far = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        if (shot.At(x, y) == hidden.At(x, y)) continue;
        const bool inMiddle = std::abs(x - 320) <= 40 && std::abs(y - 240) <= 40;
        ++(inMiddle ? near : far);
      }
    EXPECT_GE(near, 40) << "the aircraft covers a few dozen pixels";
    EXPECT_EQ(far, 0);
  }

  // The info line: text in its colour along the bottom rows. The small font's glyphs are
  // thinner than a pixel in places and drawn at the colour's alpha over the ground, so a text
  // pixel is the ground moved towards the colour: its channel that leads in the colour leads
  // the others by far. None such in the ground above the line.
  {
    const Rgb colour = Split(info);
    const int lead =
        colour.r >= colour.g && colour.r >= colour.b ? 0 : (colour.g >= colour.b ? 1 : 2);
    const auto towardsColour = [&](uint32_t p) {
      const Rgb q = Split(p);
      const int c[3] = {q.r, q.g, q.b};
      return c[lead] > c[(lead + 1) % 3] + 40 && c[lead] > c[(lead + 2) % 3] + 40;
    };
    ASSERT_EQ(lead, 0) << "INFOLINE_COLOUR is red: the ground and the sky lead with other channels";
    int bottom = 0, ground = 0;
    for (int y = 380; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        if (!towardsColour(shot.At(x, y))) continue;
        ++(y >= 460 ? bottom : ground);
      }
    EXPECT_GE(bottom, 300) << std::hex << info;
    EXPECT_EQ(ground, 0);
  }
}

}  // namespace
}  // namespace picture_milestone
