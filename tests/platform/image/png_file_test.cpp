/*
 * Writes generated pictures as PNG files into a temporary folder and checks what comes back, and
 * that bad input is refused. Pattern makes an RGB picture in which misplaced data is visible, and
 * the fixture's File builds paths in the folder that each test's writer and reader share. The
 * refusal tests look at the return value and the error text, and for the reader also that no
 * pixels remain.
 */
#include "platform/image/png_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace {

using platform::image::ReadPng;
using platform::image::RgbImage;
using platform::image::WritePng;

// A picture whose every pixel differs from its neighbours, so that a swapped channel, row or
// column shows.
RgbImage Pattern(int width, int height) {
  RgbImage image;
  image.width = width;
  image.height = height;
  // The cast comes before the multiplication, so the whole product is computed as size_t and not
  // as int.
  image.pixels.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &image.pixels[(static_cast<size_t>(y) * width + x) * 3];
      // One step right adds 7 to red and one step down adds 13 to green, both wrapping at 256.
      // Pixel (3, 0) is 21, 1, 3.
      p[0] = static_cast<uint8_t>(x * 7 + y);
      p[1] = static_cast<uint8_t>(y * 13 + 1);
      p[2] = static_cast<uint8_t>(x ^ y);
    }
  }
  return image;
}

class PngFileTest : public ::testing::Test {
 protected:
  std::string File(const char* name) const {
    return (std::filesystem::path(folder_.path()) / name).string();
  }
  testsupport::TempFolder folder_{"zv_png"};
};

TEST_F(PngFileTest, RoundTripKeepsEveryPixel) {
  // Width and height differ, so swapping them shows. A row is 37 * 3 = 111 bytes, not a multiple
  // of four, so row padding left in the pixels would show too.
  const RgbImage image = Pattern(37, 21);
  std::string error;
  ASSERT_TRUE(WritePng(File("a.png"), image, &error)) << error;
  RgbImage back;
  ASSERT_TRUE(ReadPng(File("a.png"), back, &error)) << error;
  EXPECT_EQ(back.width, 37);
  EXPECT_EQ(back.height, 21);
  EXPECT_EQ(back.pixels, image.pixels);
  // Top row first, red in the high byte.
  EXPECT_EQ(back.At(3, 0), (21u << 16) | (1u << 8) | 3u);
  // Green is 20 * 13 + 1 = 261, which wraps to 5 in a byte; the mask repeats that wrap. Red and
  // blue are both 20 here.
  EXPECT_EQ(back.At(0, 20), (20u << 16) | (static_cast<uint32_t>(20 * 13 + 1) & 0xFF) << 8 | 20u);
}

TEST_F(PngFileTest, SamePixelsGiveTheSameBytesAndNoTimeChunk) {
  const RgbImage image = Pattern(64, 48);
  ASSERT_TRUE(WritePng(File("a.png"), image));
  ASSERT_TRUE(WritePng(File("b.png"), image));
  const std::string a = testsupport::ReadFile(File("a.png"));
  EXPECT_EQ(a, testsupport::ReadFile(File("b.png")));
  // A tIME chunk counts whole seconds, so two files written in quick succession could match even
  // with one; the search for the chunk name settles it.
  EXPECT_EQ(a.find("tIME"), std::string::npos);
  EXPECT_EQ(a.find("tEXt"), std::string::npos);
}

TEST_F(PngFileTest, WriterRefusesSizesThatDoNotMatch) {
  struct Case {
    int width, height;
    size_t bytes;
  };
  // 4 by 4 needs 48 bytes, so 47 and 49 miss by one on each side. The zero sizes and 16385 by 1
  // come with the matching byte count, so the dimension itself must be the reason for refusal.
  const Case cases[] = {{0, 4, 0},  {4, 0, 0},  {-1, 4, 12},
                        {4, 4, 47}, {4, 4, 49}, {16385, 1, 49155}};
  for (const Case& c : cases) {
    RgbImage image;
    image.width = c.width;
    image.height = c.height;
    image.pixels.assign(c.bytes, 0);
    std::string error;
    EXPECT_FALSE(WritePng(File("bad.png"), image, &error)) << c.width << " x " << c.height;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(WritePng(folder_.path() + "/no/such/x.png", Pattern(2, 2)));
}

TEST_F(PngFileTest, ReaderRefusesDamagedAndForeignFiles) {
  ASSERT_TRUE(WritePng(File("a.png"), Pattern(40, 40)));
  const std::string whole = testsupport::ReadFile(File("a.png"));
  {
    // The braces close each stream, and so flush it, before the reader opens the file.
    std::ofstream out(File("cut.png"), std::ios::binary);
    out.write(whole.data(), static_cast<std::streamsize>(whole.size() / 2));
  }
  {
    std::ofstream out(File("text.png"), std::ios::binary);
    out << "not a picture at all";
  }
  {
    // The header's width byte raised past the limit (the CRC then fails as well).
    std::string big = whole;
    // Eight signature bytes, four of chunk length and four of chunk type come before the width, so
    // byte 16 is its highest byte: 40 becomes 0x7F000028.
    big[16] = 0x7F;
    std::ofstream out(File("big.png"), std::ios::binary);
    out.write(big.data(), static_cast<std::streamsize>(big.size()));
  }
  for (const char* name : {"cut.png", "text.png", "big.png", "missing.png"}) {
    RgbImage image;
    std::string error;
    EXPECT_FALSE(ReadPng(File(name), image, &error)) << name;
    EXPECT_FALSE(error.empty()) << name;
    EXPECT_TRUE(image.pixels.empty()) << name;
  }
}

}  // namespace
