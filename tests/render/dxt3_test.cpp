// DXT3 as the far-tile pictures use it: a 32 x 32 picture is 64 blocks of 16 bytes in row order,
// each block four bits of alpha a pixel then a colour block; decoding gives the source back
// within the nearest 4-bit alpha and one 5:6:5 step of colour.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/gfx/d3d9_types.h"
#include "render/image_files.h"

namespace {

constexpr uint32_t kSide = 32;

uint32_t Channel(uint32_t c, int shift) {
  return (c >> shift) & 0xFF;
}

// A repeatable mix: every block one colour, every pixel its own alpha.
std::vector<uint32_t> Picture() {
  std::vector<uint32_t> px(kSide * kSide);
  uint32_t seed = 12345;
  std::vector<uint32_t> blockColour(64);
  for (uint32_t& c : blockColour) {
    seed = seed * 1103515245u + 12345u;
    c = (seed >> 8) & 0xFFFFFF;
  }
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide; ++x) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t alpha = (seed >> 16) & 0xFF;
      px[y * kSide + x] = (alpha << 24) | blockColour[(y / 4) * 8 + x / 4];
    }
  return px;
}

TEST(Dxt3, AThirtyTwoSquarePictureIsOneKilobyteOfBlocksInRowOrder) {
  std::vector<uint32_t> px(kSide * kSide, 0xFF000000u);
  // Block (column 5, row 3) alone is white with its first pixel transparent.
  for (uint32_t y = 12; y < 16; ++y)
    for (uint32_t x = 20; x < 24; ++x) px[y * kSide + x] = 0xFFFFFFFFu;
  px[12 * kSide + 20] = 0x00FFFFFFu;
  const std::vector<uint8_t> blocks = render::EncodeDxt(gfx::D3DFMT_DXT3, px.data(), kSide, kSide);
  ASSERT_EQ(blocks.size(), 1024u);
  const uint8_t* block = blocks.data() + (3 * 8 + 5) * 16;
  EXPECT_EQ(block[0], 0xF0);  // pixel 0's nibble is the low one
  for (int i = 1; i < 8; ++i) EXPECT_EQ(block[i], 0xFF);
  EXPECT_EQ(block[8] | (block[9] << 8), 0xFFFF);  // the colour block's first colour: white
  const uint8_t* other = blocks.data() + (3 * 8 + 4) * 16;
  EXPECT_EQ(other[8] | (other[9] << 8), 0);
}

TEST(Dxt3, DecodingGivesTheNearestAlphaLevelAndTheColourWithinAFiveSixFiveStep) {
  const std::vector<uint32_t> px = Picture();
  const std::vector<uint8_t> blocks = render::EncodeDxt(gfx::D3DFMT_DXT3, px.data(), kSide, kSide);
  const std::vector<uint32_t> back =
      render::DecodeDxt(gfx::D3DFMT_DXT3, blocks.data(), kSide, kSide);
  ASSERT_EQ(back.size(), px.size());
  for (size_t i = 0; i < px.size(); ++i) {
    const int alpha = static_cast<int>(Channel(px[i], 24));
    const int alphaBack = static_cast<int>(Channel(back[i], 24));
    EXPECT_EQ(alphaBack % 17, 0) << i;
    EXPECT_LE(std::abs(alpha - alphaBack), 8) << i;
    EXPECT_LT(
        std::abs(static_cast<int>(Channel(px[i], 16)) - static_cast<int>(Channel(back[i], 16))), 8)
        << i;
    EXPECT_LT(std::abs(static_cast<int>(Channel(px[i], 8)) - static_cast<int>(Channel(back[i], 8))),
              4)
        << i;
    EXPECT_LT(std::abs(static_cast<int>(Channel(px[i], 0)) - static_cast<int>(Channel(back[i], 0))),
              8)
        << i;
  }
}

TEST(Dxt3, ExactLevelsAndTwoFiveSixFiveColoursComeBackExactly) {
  // Alphas of n x 17 and two colours a block that 5:6:5 holds exactly (expanded by bit copy).
  const uint32_t dark = 0x00183C10u;   // 5:6:5 (3, 15, 2)
  const uint32_t light = 0x00D6AEF7u;  // 5:6:5 (26, 43, 30)
  std::vector<uint32_t> px(kSide * kSide);
  for (uint32_t i = 0; i < px.size(); ++i) {
    const uint32_t alpha = (i % 16) * 17;
    px[i] = (alpha << 24) | ((i / 3) % 2 == 0 ? dark : light);
  }
  const std::vector<uint8_t> blocks = render::EncodeDxt(gfx::D3DFMT_DXT3, px.data(), kSide, kSide);
  EXPECT_EQ(render::DecodeDxt(gfx::D3DFMT_DXT3, blocks.data(), kSide, kSide), px);
}

}  // namespace
