// Block-compressed textures: the decoder's colour and alpha modes, and a DXT texture drawn
// through the device.

#include <gtest/gtest.h>

#include <array>

#include "gfx_fixture.h"
#include "platform/gfx/gl_dxt.h"

namespace gfxtest {
namespace {

using Block = std::array<uint8_t, 16>;

// A 4x4 level's first row (B, G, R, A of texels 0 and 1) and texel 15.
struct DxtCase {
  const char* name;
  D3DFORMAT format;
  Block block;
  uint8_t texel0[4];
  uint8_t texel1[4];
  uint8_t texel15[4];
};

// Colour block: c0 red (0xF800), c1 blue (0x001F); indices texel 0 -> 0, texel 1 -> 2,
// texel 15 -> 3 (the rest 0).
constexpr uint8_t kRedBlueIndices[8] = {0x00, 0xF8, 0x1F, 0x00, 0x08, 0x00, 0x00, 0xC0};
// The same colours swapped (c0 <= c1): DXT1's three-colour mode, index 3 transparent.
constexpr uint8_t kBlueRedIndices[8] = {0x1F, 0x00, 0x00, 0xF8, 0x08, 0x00, 0x00, 0xC0};

Block ColourOnly(const uint8_t (&colour)[8]) {
  Block b{};
  std::copy(std::begin(colour), std::end(colour), b.begin());
  return b;
}

Block WithAlpha(const uint8_t (&alpha)[8], const uint8_t (&colour)[8]) {
  Block b{};
  std::copy(std::begin(alpha), std::end(alpha), b.begin());
  std::copy(std::begin(colour), std::end(colour), b.begin() + 8);
  return b;
}

// DXT3: texel 0 alpha 0x0 -> 0, texel 1 0xF -> 255, texel 15 0x8 -> 136.
constexpr uint8_t kExplicitAlpha[8] = {0xF0, 0, 0, 0, 0, 0, 0, 0x80};
// DXT5: end points 255 and 0 (eight-value mode); texel 0 index 0 (255), texel 1 index 1 (0),
// texel 15 index 2 (6/7 of 255 = 218).
constexpr uint8_t kInterpolatedAlpha[8] = {255, 0, 0x08, 0, 0, 0, 0, 0x40};

class DxtCases : public ::testing::TestWithParam<DxtCase> {};

TEST_P(DxtCases, DecodesColourAndAlpha) {
  const DxtCase& c = GetParam();
  uint8_t out[4 * 4 * 4] = {};
  gfx::gl::DecodeDxt(c.format, c.block.data(), 4, 4, out);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i], c.texel0[i]) << "texel 0 byte " << i;
    EXPECT_EQ(out[4 + i], c.texel1[i]) << "texel 1 byte " << i;
    EXPECT_EQ(out[60 + i], c.texel15[i]) << "texel 15 byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Dxt, DxtCases,
                         ::testing::Values(
                             // Four-colour mode: index 2 is 2/3 c0 + 1/3 c1, index 3 the other way.
                             DxtCase{"Dxt1FourColours",
                                     D3DFMT_DXT1,
                                     ColourOnly(kRedBlueIndices),
                                     {0, 0, 255, 255},
                                     {85, 0, 170, 255},
                                     {170, 0, 85, 255}},
                             DxtCase{"Dxt1ThreeColoursAndTransparent",
                                     D3DFMT_DXT1,
                                     ColourOnly(kBlueRedIndices),
                                     {255, 0, 0, 255},
                                     {127, 0, 127, 255},
                                     {0, 0, 0, 0}},
                             DxtCase{"Dxt3ExplicitAlpha",
                                     D3DFMT_DXT3,
                                     WithAlpha(kExplicitAlpha, kRedBlueIndices),
                                     {0, 0, 255, 0},
                                     {85, 0, 170, 255},
                                     {170, 0, 85, 136}},
                             DxtCase{"Dxt5InterpolatedAlpha",
                                     D3DFMT_DXT5,
                                     WithAlpha(kInterpolatedAlpha, kRedBlueIndices),
                                     {0, 0, 255, 255},
                                     {85, 0, 170, 0},
                                     {170, 0, 85, 218}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DxtSizes, LevelsTakeWholeBlocks) {
  EXPECT_EQ(gfx::gl::DxtLevelBytes(D3DFMT_DXT1, 1, 1), 8u);
  EXPECT_EQ(gfx::gl::DxtLevelBytes(D3DFMT_DXT1, 5, 4), 16u);
  EXPECT_EQ(gfx::gl::DxtLevelBytes(D3DFMT_DXT5, 8, 8), 64u);
  EXPECT_EQ(gfx::gl::DxtBlockBytes(D3DFMT_A8R8G8B8), 0u);
}

using DxtDeviceTest = DeviceTest;

TEST_F(DxtDeviceTest, CompressedTextureDrawsItsDecodedTexels) {
  Texture* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture), D3D_OK);
  D3DLOCKED_RECT locked{};
  const RECT unaligned{1, 0, 4, 4};
  EXPECT_EQ(texture->LockRect(0, &locked, &unaligned, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(locked.Pitch, 16) << "two blocks a row";
  // Left block all red (index 0), right block all blue (index 1).
  auto* blocks = static_cast<uint8_t*>(locked.pBits);
  const uint8_t red[8] = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
  const uint8_t blue[8] = {0x00, 0xF8, 0x1F, 0x00, 0x55, 0x55, 0x55, 0x55};
  std::memcpy(blocks, red, 8);
  std::memcpy(blocks + 8, blue, 8);
  ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
  device_->SetTexture(0, texture);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  const TTexVertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                              {8, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                              {0, 4, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                              {8, 4, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
  device_->SetFVF(kTTexVertexFvf);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TTexVertex)), D3D_OK);
  const auto pixels = ReadBack();
  EXPECT_EQ(Rgb(pixels, 1, 1), 0xFF0000u);
  EXPECT_EQ(Rgb(pixels, 6, 2), 0x0000FFu);
  device_->SetTexture(0, nullptr);
  texture->Release();
}

}  // namespace
}  // namespace gfxtest
