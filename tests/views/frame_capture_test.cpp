// Screenshots and frame capture: the bitmap file a grab becomes (read back by our own BMP
// reader), the shot names that never overwrite an older shot, the ring of the last 50 frames
// written oldest first, and the pictures built one column a frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "render/image_files.h"
#include "render/null_lib3d.h"
#include "support/temp_folder.h"
#include "views/frame_capture.h"

namespace frame_capture_test {
namespace {

// A screen whose every pixel tells its frame, column and row: blue = frame, green = x,
// red = y. GrabScreen answers as the 3D library does: 24-bit rows bottom row first, padded to
// four bytes, and a header narrower than the screen takes that many middle columns.
class FakeScreenLib : public NullLib3D {
 public:
  FakeScreenLib(int width, int height) : width_(width), height_(height) {}

  SLong GrabScreen(GrabBitmapInfo* info, void* pixels) override {
    BitmapInfoHeader& h = info->header;
    if (pixels == nullptr) {
      h.width = width_;
      h.height = height_;
      h.bitCount = 24;
      info->masks[0] = 0xFF;
      info->masks[1] = 0xFF00;
      info->masks[2] = 0xFF0000;
      return static_cast<SLong>(h.size) + 12;
    }
    if (h.width <= 0 || h.width > width_ || h.height != height_) return 0;
    const int row = ((24 * h.width / 8) + 3) & ~3;
    auto* out = static_cast<uint8_t*>(pixels);
    const int first = (width_ - h.width) / 2;
    for (int y = 0; y < height_; ++y) {
      const int screenRow = height_ - 1 - y;
      for (int x = 0; x < h.width; ++x) {
        uint8_t* p = out + y * row + x * 3;
        p[0] = static_cast<uint8_t>(frame_);
        p[1] = static_cast<uint8_t>(first + x);
        p[2] = static_cast<uint8_t>(screenRow);
      }
    }
    ++grabs_;
    return row * height_;
  }

  void NextFrame() { ++frame_; }
  int grabs() const { return grabs_; }

 private:
  int width_;
  int height_;
  int frame_ = 0;
  int grabs_ = 0;
};

std::vector<uint8_t> ReadBytes(const std::string& path) {
  const std::string text = testsupport::ReadFile(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The pixel (x, y from the top) of a decoded 24-bit image as (red << 16 | green << 8 | blue).
uint32_t PixelAt(const render::DecodedImage& image, int x, int y) {
  const render::ImageLevel& level = image.Level(0, 0);
  const uint8_t* p = level.bits.data() + static_cast<size_t>(y) * level.pitch + x * 3;
  return (p[2] << 16) | (p[1] << 8) | p[0];
}

render::DecodedImage DecodeFile(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  render::ImageResult result = render::DecodeBmp(bytes.data(), bytes.size());
  EXPECT_TRUE(result.ok()) << path << ": " << result.error;
  return result.image;
}

class FrameCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _Error.ResetForTests();
    frame_capture::ResetForTests();
    frame_capture::SetScreenshotFolder(folder_.path());
  }
  void TearDown() override {
    frame_capture::ResetForTests();
    _Error.ResetForTests();
  }

  std::string Shot(int n) const {
    return folder_.path() + "/" + frame_capture::ScreenshotFileName(n);
  }
  int ShotCount() const {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      n += entry.path().filename().string().rfind("shot_", 0) == 0 ? 1 : 0;
    }
    return n;
  }

  testsupport::TempFolder folder_{"zv_shots"};
};

TEST_F(FrameCaptureTest, TheFileHasItsHeadersAndRowsPaddedToFourBytes) {
  // Three pixels at 24 bits are nine bytes a row, stored as twelve.
  GrabBitmapInfo info = frame_capture::TemplateHeader();
  info.header.width = 3;
  info.header.height = 2;
  info.header.bitCount = 24;
  info.masks[0] = 0xFF;
  info.masks[1] = 0xFF00;
  info.masks[2] = 0xFF0000;
  EXPECT_EQ(frame_capture::RowBytes(24, 3), 12);
  // Bottom row: red, green, blue; top row: white, black, grey (blue, green, red bytes).
  std::vector<uint8_t> pixels = {0,   0,   255, 0, 255, 0, 255, 0,   0,   9, 9, 9,
                                 255, 255, 255, 0, 0,   0, 128, 128, 128, 9, 9, 9};
  const SLong headerSize = 52;
  const std::vector<uint8_t> file =
      frame_capture::BuildBmpFile(info, headerSize, pixels.data(), pixels.size());
  ASSERT_EQ(file.size(), 14u + 52u + 24u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(Le32(file, 2), file.size());
  EXPECT_EQ(Le32(file, 6), 0u);  // the reserved words
  EXPECT_EQ(Le32(file, 10), 14u + 52u);
  EXPECT_EQ(Le32(file, 14), 40u);
  EXPECT_EQ(Le32(file, 14 + 24), 100000u);  // pixels a metre
  EXPECT_EQ(Le32(file, 14 + 28), 100000u);

  render::ImageResult result = render::DecodeBmp(file.data(), file.size());
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.image.width, 3u);
  EXPECT_EQ(result.image.height, 2u);
  EXPECT_EQ(PixelAt(result.image, 0, 1), 0xFF0000u);
  EXPECT_EQ(PixelAt(result.image, 1, 1), 0x00FF00u);
  EXPECT_EQ(PixelAt(result.image, 2, 1), 0x0000FFu);
  EXPECT_EQ(PixelAt(result.image, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(result.image, 1, 0), 0x000000u);
  EXPECT_EQ(PixelAt(result.image, 2, 0), 0x808080u);
}

TEST_F(FrameCaptureTest, AScreenshotWritesTheFrameUnderTheNextNumber) {
  frame_capture::Setup(0);
  FakeScreenLib lib(5, 3);
  frame_capture::SetScreenshotCounter(41);
  EXPECT_FALSE(frame_capture::CaptureFrame(&lib)) << "no ring in mode 0";
  ASSERT_TRUE(frame_capture::SaveScreenShot(&lib));
  EXPECT_EQ(frame_capture::ScreenshotCounter(), 42);
  const render::DecodedImage image = DecodeFile(Shot(41));
  ASSERT_EQ(image.width, 5u);
  ASSERT_EQ(image.height, 3u);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(image, x, y), (y << 16) | (x << 8));
  EXPECT_EQ(ShotCount(), 1);
}

TEST_F(FrameCaptureTest, NamesAlreadyTakenAreSkippedAndTheCounterWrapsAt1000) {
  FakeScreenLib lib(2, 2);
  frame_capture::SetScreenshotCounter(998);
  // 998 and 000 hold older shots that must survive.
  folder_.Write(frame_capture::ScreenshotFileName(998), "old 998");
  folder_.Write(frame_capture::ScreenshotFileName(0), "old 000");
  ASSERT_TRUE(frame_capture::SaveScreenShot(&lib));  // 999
  ASSERT_TRUE(frame_capture::SaveScreenShot(&lib));  // 001
  EXPECT_EQ(testsupport::ReadFile(Shot(998)), "old 998");
  EXPECT_EQ(testsupport::ReadFile(Shot(0)), "old 000");
  EXPECT_EQ(DecodeFile(Shot(999)).width, 2u);
  EXPECT_EQ(DecodeFile(Shot(1)).width, 2u);
  EXPECT_EQ(frame_capture::ScreenshotCounter(), 1002);
  EXPECT_EQ(frame_capture::ScreenshotFileName(1002), "shot_002.bmp");
}

TEST_F(FrameCaptureTest, WhenEveryNameIsTakenNothingIsWrittenAndItIsReported) {
  FakeScreenLib lib(2, 2);
  for (int n = 0; n < frame_capture::kNameCount; ++n)
    folder_.Write(frame_capture::ScreenshotFileName(n), "old");
  EXPECT_FALSE(frame_capture::SaveScreenShot(&lib));
  for (int n : {0, 500, 999}) EXPECT_EQ(testsupport::ReadFile(Shot(n)), "old");
  EXPECT_TRUE(_Error.WarningFlag());
  EXPECT_NE(_Error.CollectedText().find("shot_999.bmp"), std::string::npos);
  EXPECT_EQ(ShotCount(), frame_capture::kNameCount);
}

TEST_F(FrameCaptureTest, TheRingWritesTheFramesItHoldsOldestFirst) {
  struct Case {
    int frames;
    int files;
    int oldest;
  };
  for (const Case c : {Case{10, 10, 0}, Case{50, 50, 0}, Case{55, 50, 5}, Case{123, 50, 73}}) {
    SCOPED_TRACE(c.frames);
    frame_capture::ResetForTests();
    frame_capture::SetScreenshotFolder(folder_.path());
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
      std::filesystem::remove(entry.path());
    frame_capture::Setup(1);
    EXPECT_EQ(frame_capture::Current().minFrameMilliseconds, 80);
    FakeScreenLib lib(4, 2);
    for (int f = 0; f < c.frames; ++f) {
      ASSERT_TRUE(frame_capture::CaptureFrame(&lib));
      lib.NextFrame();
    }
    frame_capture::OnScreenshotKey(&lib);
    ASSERT_EQ(ShotCount(), c.files);
    // Consecutive numbers, each a frame later than the one before.
    for (int k = 0; k < c.files; ++k) {
      const render::DecodedImage image = DecodeFile(Shot(k));
      ASSERT_EQ(image.width, 4u);
      EXPECT_EQ(PixelAt(image, 3, 1) & 0xFF, static_cast<uint32_t>(c.oldest + k) & 0xFF) << k;
    }
  }
}

TEST_F(FrameCaptureTest, StripsCompleteAPictureAfterAsManyFramesAsTheScreenIsWide) {
  frame_capture::Setup(2);
  EXPECT_EQ(frame_capture::Current().cameraTurnStep, -10);
  constexpr int kWidth = 6;
  FakeScreenLib lib(kWidth, 3);
  for (int f = 0; f < kWidth - 1; ++f) {
    frame_capture::CaptureFrame(&lib);
    lib.NextFrame();
  }
  EXPECT_EQ(frame_capture::Current().position, 0) << "one column short of a picture";
  frame_capture::CaptureFrame(&lib);
  lib.NextFrame();
  EXPECT_EQ(frame_capture::Current().position, 1);
  EXPECT_EQ(frame_capture::Current().filled, 0);
  // Two columns of the next picture; the key writes the complete one, then the partial one.
  for (int f = 0; f < 2; ++f) {
    frame_capture::CaptureFrame(&lib);
    lib.NextFrame();
  }
  ASSERT_TRUE(frame_capture::SaveCapturedFrames(&lib));
  ASSERT_EQ(ShotCount(), 2);
  const render::DecodedImage first = DecodeFile(Shot(0));
  ASSERT_EQ(first.width, static_cast<uint32_t>(kWidth));
  // Column x was grabbed at frame x, from the middle of the screen (column 2 of 0-5).
  for (int x = 0; x < kWidth; ++x) {
    for (int y = 0; y < 3; ++y) {
      EXPECT_EQ(PixelAt(first, x, y), static_cast<uint32_t>((y << 16) | (2 << 8) | x))
          << x << "," << y;
    }
  }
  const render::DecodedImage second = DecodeFile(Shot(1));
  EXPECT_EQ(PixelAt(second, 0, 0) & 0xFF, static_cast<uint32_t>(kWidth));
  EXPECT_EQ(PixelAt(second, 1, 0) & 0xFF, static_cast<uint32_t>(kWidth + 1));
}

TEST_F(FrameCaptureTest, ModesOutsideTheTableCaptureNothingAndTheKeyWritesOneShot) {
  for (SLong mode : {SLong{0}, SLong{3}, SLong{4}, SLong{7}, SLong{-1}}) {
    SCOPED_TRACE(mode);
    frame_capture::Setup(mode);
    FakeScreenLib lib(3, 3);
    EXPECT_FALSE(frame_capture::CaptureFrame(&lib));
    EXPECT_EQ(lib.grabs(), 0);
  }
  FakeScreenLib lib(3, 3);
  frame_capture::OnScreenshotKey(&lib);
  EXPECT_EQ(ShotCount(), 1);
  // A library that grabs nothing writes nothing.
  NullLib3D none;
  EXPECT_FALSE(frame_capture::SaveScreenShot(&none));
  EXPECT_EQ(ShotCount(), 1);
}

}  // namespace
}  // namespace frame_capture_test
