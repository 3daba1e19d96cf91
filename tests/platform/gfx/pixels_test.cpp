// What the device draws, read back from its back buffer: clears within the viewport, the
// pixel-centre and fill rules, depth, culling, the first texture stage, blending and the
// alpha test.

#include <gtest/gtest.h>

#include "gfx_fixture.h"

namespace gfxtest {
namespace {

// The XRGB macro sets alpha to 255, while Rgb() masks the alpha byte off, so kRed reads back as
// 0xFF0000 and the expected values below are written without alpha.
constexpr D3DCOLOR kRed = D3DCOLOR_XRGB(255, 0, 0);
constexpr D3DCOLOR kGreen = D3DCOLOR_XRGB(0, 255, 0);
constexpr D3DCOLOR kBlue = D3DCOLOR_XRGB(0, 0, 255);
constexpr D3DCOLOR kBlack = D3DCOLOR_XRGB(0, 0, 0);

using PixelsTest = DeviceTest;

TEST_F(PixelsTest, ClearKeepsWhatLiesOutsideTheViewportAndTheRectangles) {
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
  // The viewport is given as x, y, width, height, but the D3DRECT below as two corners with the
  // far one exclusive. That is why the checks use 4 + 10 = 14 and 2 + 6 = 8 for the first and 30
  // and 5 directly for the second.
  const D3DVIEWPORT9 viewport{4, 2, 10, 6, 0.0f, 1.0f};
  ASSERT_EQ(device_->SetViewport(&viewport), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0), D3D_OK);
  // A rectangle reaching past the viewport clears only its part inside.
  const D3DRECT rect{10, 0, 30, 5};
  ASSERT_EQ(device_->Clear(1, &rect, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);

  const auto pixels = ReadBack();
  for (UINT y = 0; y < kHeight; ++y) {
    for (UINT x = 0; x < kWidth; ++x) {
      const bool inViewport = x >= 4 && x < 14 && y >= 2 && y < 8;
      const bool inRect = x >= 10 && x < 30 && y < 5;
      // The viewport is tested first because it limits the rectangle: pixel (20, 3) lies in the
      // rectangle but must still be red.
      const uint32_t expected = !inViewport ? 0xFF0000 : inRect ? 0x0000FF : 0x00FF00;
      ASSERT_EQ(Rgb(pixels, x, y), expected) << "pixel " << x << "," << y;
    }
  }
}

// Locks the surface directly instead of calling ReadBack(), because the byte order and row order
// that ReadBack() relies on are what is being checked here.
TEST_F(PixelsTest, ReadBackIsBgraBytesTopRowFirst) {
  // Each channel of both colours has a different value, so any swap of two channels changes a
  // compared byte.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0x40, 0x20, 0x10), 1, 0),
            D3D_OK);
  // One pixel high, so it covers row 0 and leaves row 1 to the clear. An image stored bottom row
  // first would fail at the first byte.
  DrawTQuad(0, 0, static_cast<float>(kWidth), 1, D3DCOLOR_XRGB(0x11, 0x22, 0x33));
  Surface* surface = nullptr;
  ASSERT_EQ(device_->GetRenderTarget(0, &surface), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  const auto* bytes = static_cast<const uint8_t*>(locked.pBits);
  // 32 pixels of 4 bytes give 128, with no padding between rows.
  EXPECT_EQ(locked.Pitch, static_cast<int32_t>(kWidth * 4));
  // Row 0 holds the quad, row 1 the clear colour: B, G, R in that order.
  EXPECT_EQ(bytes[0], 0x33);
  EXPECT_EQ(bytes[1], 0x22);
  EXPECT_EQ(bytes[2], 0x11);
  EXPECT_EQ(bytes[locked.Pitch + 0], 0x10);
  EXPECT_EQ(bytes[locked.Pitch + 1], 0x20);
  EXPECT_EQ(bytes[locked.Pitch + 2], 0x40);
  EXPECT_EQ(surface->UnlockRect(), D3D_OK);
  // GetRenderTarget handed out one reference. Giving it back must leave 0, since the device's own
  // hold on its back buffer is not part of the count.
  EXPECT_EQ(surface->Release(), 0u);
}

// Pre-transformed positions put pixel centres at whole numbers, and a centre on a left or top edge
// counts as inside while one on a right or bottom edge does not. So 0..4 fills pixels 0 to 3 and
// leaves pixel 4 alone.
TEST_F(PixelsTest, PreTransformedQuadFillsExactlyItsPixels) {
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0), D3D_OK);
  DrawTQuad(0, 0, 4, 4, kGreen);
  // A second quad on half-pixel edges: pixel centres at integers fall inside for 6..8 only.
  DrawTQuad(5.5f, 10.5f, 8.5f, 12.5f, kBlue);
  const auto pixels = ReadBack();
  // The scanned area is larger than both quads, so a row or column too many fails as surely as one
  // too few. In y, the edges 10.5 and 12.5 enclose the centres 11 and 12.
  for (UINT y = 0; y < 16; ++y) {
    for (UINT x = 0; x < 12; ++x) {
      uint32_t expected = 0;
      if (x < 4 && y < 4) expected = 0x00FF00;
      if (x >= 6 && x <= 8 && y >= 11 && y <= 12) expected = 0x0000FF;
      ASSERT_EQ(Rgb(pixels, x, y), expected) << "pixel " << x << "," << y;
    }
  }
}

// 3D triangles through identity transforms: clip space is the position, y up, z 0 near.
class DepthTest : public DeviceTest {
 protected:
  // The base SetUp must come first because it creates the device. The states set here persist
  // through the test, and DrawTriangle() counts on them, the vertex format included.
  void SetUp() override {
    DeviceTest::SetUp();
    const D3DMATRIX identity = IdentityMatrix();
    device_->SetTransform(D3DTS_WORLD, &identity);
    device_->SetTransform(D3DTS_VIEW, &identity);
    device_->SetTransform(D3DTS_PROJECTION, &identity);
    // Vertex3 has no normal. With lighting on, which is the Direct3D default, the vertex colour
    // would not simply pass through to the pixel.
    device_->SetRenderState(D3DRS_LIGHTING, 0);
    // Without culling, the winding of the test triangles has no influence on the depth and
    // viewport results. CullCases sets its own mode afterwards.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetFVF(kVertex3Fvf);
    // Depth starts at 1.0, the far end, so a first triangle at any z below that passes both LESS
    // and LESSEQUAL.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
  }
  // One oversized triangle covers the whole clip square: its slanted edge runs from (3, 1) to (-1,
  // -3) and just touches the corner (1, -1). Any pixel away from that corner can be sampled. As w
  // is 1 and the viewport's depth range is 0..1, z reaches the depth buffer unchanged.
  void DrawTriangle(float z, D3DCOLOR colour) {
    const Vertex3 tri[3] = {{-1, 1, z, colour}, {3, 1, z, colour}, {-1, -3, z, colour}};
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(Vertex3)), D3D_OK);
  }
};

// One pair of draws under a depth function. The name becomes the suffix of the generated test, and
// expected is the RGB of whichever triangle must be visible at the end.
struct DepthCase {
  const char* name;
  DWORD zfunc;
  float firstZ;
  float secondZ;
  uint32_t expected;  // the first triangle is red, the second green
};

class DepthCases : public DepthTest, public ::testing::WithParamInterface<DepthCase> {};

// The function is set before the first draw, so the red triangle is itself compared with the
// cleared 1.0 and passes in each listed case. The green one is then compared with the depth that
// red stored.
TEST_P(DepthCases, NearerOrEqualDrawWinsAsTheFunctionSays) {
  const DepthCase& c = GetParam();
  device_->SetRenderState(D3DRS_ZFUNC, c.zfunc);
  DrawTriangle(c.firstZ, kRed);
  DrawTriangle(c.secondZ, kGreen);
  const auto pixels = ReadBack();
  EXPECT_EQ(Rgb(pixels, kWidth / 2, kHeight / 2), c.expected);
}

// With LESSEQUAL, 0.3 over 0.6 shows green and 0.6 over 0.3 leaves red. Equal depths of 0.5 tell
// LESSEQUAL from LESS, and ALWAYS lets 0.6 cover 0.3. The lambda names the tests, so the names
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Depth, DepthCases,
    ::testing::Values(DepthCase{"NearerSecondWins", D3DCMP_LESSEQUAL, 0.6f, 0.3f, 0x00FF00},
                      DepthCase{"FartherSecondLoses", D3DCMP_LESSEQUAL, 0.3f, 0.6f, 0xFF0000},
                      DepthCase{"EqualRedrawPassesLessEqual", D3DCMP_LESSEQUAL, 0.5f, 0.5f,
                                0x00FF00},
                      DepthCase{"EqualRedrawFailsLess", D3DCMP_LESS, 0.5f, 0.5f, 0xFF0000},
                      DepthCase{"AlwaysDrawsFarther", D3DCMP_ALWAYS, 0.3f, 0.6f, 0x00FF00}),
    [](const auto& info) { return std::string(info.param.name); });

// Red is drawn at 0.2 but leaves 1.0 in the depth buffer, so green at 0.6 passes the default
// LESSEQUAL. Had red stored its 0.2, the pixel would stay red.
TEST_F(DepthTest, ZWriteOffLeavesTheDepthAsItWas) {
  device_->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  DrawTriangle(0.2f, kRed);
  device_->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  DrawTriangle(0.6f, kGreen);
  EXPECT_EQ(Rgb(ReadBack(), 5, 5), 0x00FF00u);
}

// Here red does store 0.2, and green at 0.6 would lose the comparison. It shows because the test
// is switched off between the two draws.
TEST_F(DepthTest, ZEnableOffDrawsFartherTriangles) {
  DrawTriangle(0.2f, kRed);
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  DrawTriangle(0.6f, kGreen);
  EXPECT_EQ(Rgb(ReadBack(), 5, 5), 0x00FF00u);
}

// With this viewport, x maps to 8 + (x + 1) * 4 and y to 4 + (1 - y) * 4. Clip x -1..0 becomes
// 8..12 and y 1..0 becomes 4..8, which fills pixels 8..11 by 4..7. The y term is flipped because
// clip space points up and the screen down.
TEST_F(DepthTest, ViewportMapsClipSpaceIntoItsRectangle) {
  const D3DVIEWPORT9 viewport{8, 4, 8, 8, 0.0f, 1.0f};
  device_->SetViewport(&viewport);
  // Covers the upper-left quarter of clip space: x -1..0, y 0..1.
  const Vertex3 quad[4] = {
      {-1, 1, 0.5f, kGreen}, {0, 1, 0.5f, kGreen}, {-1, 0, 0.5f, kGreen}, {0, 0, 0.5f, kGreen}};
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex3)), D3D_OK);
  const auto pixels = ReadBack();
  for (UINT y = 0; y < 14; ++y) {
    for (UINT x = 0; x < 20; ++x) {
      const bool inside = x >= 8 && x < 12 && y >= 4 && y < 8;
      ASSERT_EQ(Rgb(pixels, x, y), inside ? 0x00FF00u : 0u) << "pixel " << x << "," << y;
    }
  }
}

// The flag clockwise means as seen on the screen, whichever path is used. threeD chooses between
// clip-space vertices and pre-transformed ones, and drawn says whether the triangle survives the
// cull mode.
struct CullCase {
  const char* name;
  DWORD cull;
  bool clockwise;
  bool threeD;
  bool drawn;
};

class CullCases : public DepthTest, public ::testing::WithParamInterface<CullCase> {};

// The cull mode names the winding that is dropped, not the one kept. Both kinds of triangle
// contain pixel (2, 2), so its colour tells whether the triangle was drawn.
TEST_P(CullCases, CullModeDropsTheNamedWinding) {
  const CullCase& c = GetParam();
  device_->SetRenderState(D3DRS_CULLMODE, c.cull);
  if (c.threeD) {
    // Clockwise on the screen: left-top, right-top, left-bottom (y is up in clip space).
    Vertex3 tri[3] = {{-1, 1, 0.5f, kGreen}, {1, 1, 0.5f, kGreen}, {-1, -1, 0.5f, kGreen}};
    // Swapping two corners reverses the winding but keeps the covered area, so the sampled pixel
    // stays valid for both windings.
    if (!c.clockwise) std::swap(tri[1], tri[2]);
    ASSERT_EQ(device_->SetFVF(kVertex3Fvf), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(Vertex3)), D3D_OK);
  } else {
    // Screen y points down here, yet the corner order is again left-top, right-top, left-bottom,
    // which is clockwise on the screen.
    TVertex tri[3] = {{0, 0, 0.5f, 1, kGreen}, {16, 0, 0.5f, 1, kGreen}, {0, 16, 0.5f, 1, kGreen}};
    if (!c.clockwise) std::swap(tri[1], tri[2]);
    // Replaces the untransformed format chosen in SetUp. With that one still set, these vertices
    // would be read with the wrong layout.
    ASSERT_EQ(device_->SetFVF(kTVertexFvf), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(TVertex)), D3D_OK);
  }
  EXPECT_EQ(Rgb(ReadBack(), 2, 2), c.drawn ? 0x00FF00u : 0u);
}

// The last two cases repeat the D3DCULL_CCW pair with clip-space vertices, to show that the y flip
// on the way to the screen does not reverse which winding is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cull, CullCases,
    ::testing::Values(CullCase{"NoneKeepsClockwise", D3DCULL_NONE, true, false, true},
                      CullCase{"NoneKeepsCounterClockwise", D3DCULL_NONE, false, false, true},
                      CullCase{"CcwKeepsClockwise", D3DCULL_CCW, true, false, true},
                      CullCase{"CcwDropsCounterClockwise", D3DCULL_CCW, false, false, false},
                      CullCase{"CwDropsClockwise", D3DCULL_CW, true, false, false},
                      CullCase{"CwKeepsCounterClockwise", D3DCULL_CW, false, false, true},
                      CullCase{"CcwKeepsClockwise3D", D3DCULL_CCW, true, true, true},
                      CullCase{"CcwDropsCounterClockwise3D", D3DCULL_CCW, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A 2x2 texture: red, green / blue, white; the top-left texel's alpha is 0, the rest opaque.
Texture* MakeFourTexelTexture(Device* device) {
  Texture* texture = nullptr;
  // A single level keeps mipmapping out of the results. The caller owns the one reference and must
  // release it.
  EXPECT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  if (texture == nullptr) return nullptr;
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  auto* row0 = static_cast<uint32_t*>(locked.pBits);
  // Pitch is in bytes and may be larger than the two texels of a row, so the step to row 1 is made
  // on a byte pointer before casting back.
  auto* row1 = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + locked.Pitch);
  row0[0] = D3DCOLOR_ARGB(0, 255, 0, 0);
  row0[1] = D3DCOLOR_ARGB(255, 0, 255, 0);
  row1[0] = D3DCOLOR_ARGB(255, 0, 0, 255);
  row1[1] = D3DCOLOR_ARGB(255, 255, 255, 255);
  EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
  return texture;
}

// Stretches the texture over a square at the origin. With size 8, pixel x samples u = x / 8, so
// pixel 1 (0.125) falls in the first texel and pixel 6 (0.75) in the second. The vertices are in
// strip order, and the texture and stage states must be set beforehand.
void DrawTexturedQuad(Device* device, float size, D3DCOLOR diffuse) {
  const TTexVertex quad[4] = {{0, 0, 0.5f, 1, diffuse, 0, 0},
                              {size, 0, 0.5f, 1, diffuse, 1, 0},
                              {0, size, 0.5f, 1, diffuse, 0, 1},
                              {size, size, 0.5f, 1, diffuse, 1, 1}};
  ASSERT_EQ(device->SetFVF(kTTexVertexFvf), D3D_OK);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TTexVertex)), D3D_OK);
}

// Expected colours at two pixels for one colour operation, with the texture as argument 1 and the
// diffuse colour as argument 2.
struct StageCase {
  const char* name;
  DWORD colorOp;
  uint32_t topLeft;      // the red texel's pixel
  uint32_t bottomRight;  // the white texel's pixel
};

class StageCases : public DeviceTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(StageCases, FirstStageCombinesTextureAndDiffuse) {
  const StageCase& c = GetParam();
  Texture* texture = MakeFourTexelTexture(device_);
  ASSERT_NE(texture, nullptr);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
  device_->SetTexture(0, texture);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, c.colorOp);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // Diffuse red and blue are 128 and green is 64, so the result shows whether the texture, the
  // diffuse colour or their product was used.
  DrawTexturedQuad(device_, 8, D3DCOLOR_ARGB(255, 128, 64, 128));
  const auto pixels = ReadBack();
  EXPECT_EQ(Rgb(pixels, 1, 1), c.topLeft);
  EXPECT_EQ(Rgb(pixels, 6, 6), c.bottomRight);
  // The device holds the bound texture on its own account, so it is unbound before the caller's
  // last reference goes.
  device_->SetTexture(0, nullptr);
  EXPECT_EQ(texture->Release(), 0u);
}

// MODULATE multiplies per channel: the red texel keeps 128 of red and loses the rest, giving
// 0x800000, and the white texel gives the diffuse colour 0x804080. DISABLE on the first stage
// passes the diffuse colour on, so it matches SELECTARG2.
INSTANTIATE_TEST_SUITE_P(
    Stage, StageCases,
    ::testing::Values(StageCase{"Modulate", D3DTOP_MODULATE, 0x800000, 0x804080},
                      StageCase{"SelectTexture", D3DTOP_SELECTARG1, 0xFF0000, 0xFFFFFF},
                      StageCase{"SelectDiffuse", D3DTOP_SELECTARG2, 0x804080, 0x804080},
                      StageCase{"Disabled", D3DTOP_DISABLE, 0x804080, 0x804080}),
    [](const auto& info) { return std::string(info.param.name); });

// The colour operation stays at its default, a multiply, and the diffuse colour is white, so the
// texel colours come through unchanged. What varies is the source of the alpha that the test
// compares.
TEST_F(PixelsTest, TextureAlphaFeedsTheAlphaTest) {
  Texture* texture = MakeFourTexelTexture(device_);
  ASSERT_NE(texture, nullptr);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
  device_->SetTexture(0, texture);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
  // GREATER with a reference of 0 discards alpha 0 exactly; the other three texels have 255 and
  // pass.
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  device_->SetRenderState(D3DRS_ALPHAREF, 0);
  DrawTexturedQuad(device_, 8, D3DCOLOR_XRGB(255, 255, 255));
  const auto pixels = ReadBack();
  EXPECT_EQ(Rgb(pixels, 1, 1), 0u) << "the red texel has alpha 0 and fails GREATER 0";
  EXPECT_EQ(Rgb(pixels, 6, 1), 0x00FF00u);
  // The diffuse alpha instead: every texel passes.
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  // Drawn over the first quad without a clear. Both lie at z 0.5, which the default LESSEQUAL
  // accepts, and the diffuse alpha is 255, so the red texel now appears.
  DrawTexturedQuad(device_, 8, D3DCOLOR_XRGB(255, 255, 255));
  EXPECT_EQ(Rgb(ReadBack(), 1, 1), 0xFF0000u);
  device_->SetTexture(0, nullptr);
  texture->Release();
}

// Source alpha 0x40 is 64 of 255. Red becomes 255 * 64 / 255 = 64 (0x40), and the blue background
// keeps 255 * 191 / 255 = 191 (0xBF).
TEST_F(PixelsTest, AlphaBlendMixesByTheSourceAlpha) {
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // The default alpha operation selects argument 1, so this makes the vertex alpha the source
  // alpha of the blend.
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  DrawTQuad(0, 0, 4, 4, D3DCOLOR_ARGB(0x40, 255, 0, 0));
  // Additive: one, one.
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  // Placed beside the first quad so that the two results don't mix. With both factors at one the
  // alpha has no effect: full red plus full blue gives 0xFF00FF.
  DrawTQuad(8, 0, 12, 4, D3DCOLOR_ARGB(0x40, 255, 0, 0));
  const auto pixels = ReadBack();
  const uint32_t mixed = Rgb(pixels, 1, 1);
  // One step of tolerance allows for different rounding of the blend. The additive result needs
  // none, as its channels are 0 or 255.
  EXPECT_NEAR(static_cast<int>((mixed >> 16) & 0xFF), 0x40, 1);
  EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 0xBF, 1);
  EXPECT_EQ(Rgb(pixels, 9, 1), 0xFF00FFu);
}

// A white quad over 0x102030 may change green alone, so the pixel becomes 0x10FF30. The clear
// comes before the mask is set.
TEST_F(PixelsTest, ColourWriteMaskKeepsTheMaskedChannels) {
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0x10, 0x20, 0x30), 1.0f, 0);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0x2);  // green only
  DrawTQuad(0, 0, 4, 4, D3DCOLOR_XRGB(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(Rgb(ReadBack(), 1, 1), 0x10FF30u);
}

}  // namespace
}  // namespace gfxtest

namespace gfxtest {
namespace {

using SamplingTest = DeviceTest;

// A textured strip 8 pixels wide along row 0, with u from 0 to 2.
void DrawStretchedRow(Device* device, Texture* texture) {
  // The texture stays bound after the draw, so the caller has to unbind it. Going from 0 to 2 over
  // 8 pixels, u grows by 0.25 per pixel, and pixels 4 to 7 sample at 1.0 or beyond.
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  const TTexVertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                              {8, 0, 0.5f, 1, 0xFFFFFFFF, 2, 0},
                              {0, 1, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                              {8, 1, 0.5f, 1, 0xFFFFFFFF, 2, 1}};
  device->SetFVF(kTTexVertexFvf);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TTexVertex)), D3D_OK);
}

struct AddressCase {
  const char* name;
  DWORD address;
  uint32_t row[8];  // the strip's pixels
};

class AddressCases : public DeviceTest, public ::testing::WithParamInterface<AddressCase> {};

// The texture is two texels wide, so each texel covers two pixels of the strip. The v coordinate
// stays inside the texture, and setting the U mode is enough.
TEST_P(AddressCases, AddressModeDecidesWhatLiesPastTheEdge) {
  const AddressCase& c = GetParam();
  // Two texels: black, white.
  Texture* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(2, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  D3DLOCKED_RECT locked{};
  texture->LockRect(0, &locked, nullptr, 0);
  static_cast<uint32_t*>(locked.pBits)[0] = 0xFF000000;
  static_cast<uint32_t*>(locked.pBits)[1] = 0xFFFFFFFF;
  texture->UnlockRect(0);
  device_->SetSamplerState(0, D3DSAMP_ADDRESSU, c.address);
  DrawStretchedRow(device_, texture);
  const auto pixels = ReadBack();
  for (UINT x = 0; x < 8; ++x) EXPECT_EQ(Rgb(pixels, x, 0), c.row[x]) << "pixel " << x;
  device_->SetTexture(0, nullptr);
  texture->Release();
}

// Pixels 0 to 3 are alike in each mode: black, black, white, white. Past the edge, wrap starts
// again with black, clamp repeats the white edge texel, and mirror runs backwards, white first and
// then black.
INSTANTIATE_TEST_SUITE_P(
    Address, AddressCases,
    ::testing::Values(
        AddressCase{"Wrap", D3DTADDRESS_WRAP, {0, 0, 0xFFFFFF, 0xFFFFFF, 0, 0, 0xFFFFFF, 0xFFFFFF}},
        AddressCase{"Clamp",
                    D3DTADDRESS_CLAMP,
                    {0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},
        AddressCase{
            "Mirror", D3DTADDRESS_MIRROR, {0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each level has its own colour, so the pixel drawn tells which level was sampled. Shrinking 4
// texels to 1 pixel is a factor of 4, log2 of which is level 2; shrinking 4 to 2 gives level 1.
TEST_F(SamplingTest, MipFilterPicksTheLevelOfTheMinification) {
  // Level 0 red (4x4), level 1 green (2x2), level 2 blue (1x1).
  Texture* texture = nullptr;
  // A level count of 0 asks for the full chain, here 4x4, 2x2 and 1x1.
  ASSERT_EQ(device_->CreateTexture(4, 4, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  ASSERT_EQ(texture->GetLevelCount(), 3u);
  const uint32_t colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  for (UINT level = 0; level < 3; ++level) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    const UINT size = 4u >> level;
    for (UINT y = 0; y < size; ++y) {
      auto* row =
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
      for (UINT x = 0; x < size; ++x) row[x] = colours[level];
    }
    texture->UnlockRect(level);
  }
  device_->SetTexture(0, texture);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  device_->SetFVF(kTTexVertexFvf);
  // The whole texture on 1x1 pixel: level 2; on 2x2: level 1.
  const TTexVertex one[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                             {1, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                             {0, 1, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                             {1, 1, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
  const TTexVertex two[4] = {{4, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                             {6, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                             {4, 2, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                             {6, 2, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, one, sizeof(TTexVertex)), D3D_OK);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, two, sizeof(TTexVertex)), D3D_OK);
  // No mip filter: the top level whatever the size.
  device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  TTexVertex none[4];
  std::copy(std::begin(one), std::end(one), none);
  // Moves the one-pixel quad to x 10, clear of the other two. Its minification is still 4, so the
  // filter setting alone explains the different level.
  for (auto& v : none) v.x += 10;
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, none, sizeof(TTexVertex)), D3D_OK);
  const auto pixels = ReadBack();
  EXPECT_EQ(Rgb(pixels, 0, 0), 0x0000FFu);
  EXPECT_EQ(Rgb(pixels, 5, 1), 0x00FF00u);
  EXPECT_EQ(Rgb(pixels, 10, 0), 0xFF0000u);
  device_->SetTexture(0, nullptr);
  texture->Release();
}

// The line from x 0 to 8 must light pixels 0 to 7 and leave out its end point. The rows above and
// below stay black, which shows it is one pixel thick, and pixel (4, 9) does the same for the
// first point.
TEST_F(SamplingTest, LinesAndPointsLightTheirPixels) {
  device_->SetFVF(kTVertexFvf);
  const TVertex line[2] = {{0, 5, 0.5f, 1, 0xFF00FF00}, {8, 5, 0.5f, 1, 0xFF00FF00}};
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(TVertex)), D3D_OK);
  const TVertex points[2] = {{3, 9, 0.5f, 1, 0xFFFF0000}, {20, 12, 0.5f, 1, 0xFFFF0000}};
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_POINTLIST, 2, points, sizeof(TVertex)), D3D_OK);
  const auto pixels = ReadBack();
  for (UINT x = 0; x < 10; ++x) {
    EXPECT_EQ(Rgb(pixels, x, 5), x < 8 ? 0x00FF00u : 0u) << "line pixel " << x;
    EXPECT_EQ(Rgb(pixels, x, 4), 0u);
    EXPECT_EQ(Rgb(pixels, x, 6), 0u);
  }
  EXPECT_EQ(Rgb(pixels, 3, 9), 0xFF0000u);
  EXPECT_EQ(Rgb(pixels, 20, 12), 0xFF0000u);
  EXPECT_EQ(Rgb(pixels, 4, 9), 0u);
}

// The arguments after the type are the lowest vertex index, 2, the number of vertices, 4, and the
// number of triangles, 2. Indices still count from the start of the array, so index 2 is
// vertices[2] and not the fourth element.
TEST_F(SamplingTest, IndexedDrawFromUserMemory) {
  const TVertex vertices[6] = {{0, 0, 0, 1, 0},
                               {0, 0, 0, 1, 0},
                               {0, 0, 0.5f, 1, 0xFF00FF00},
                               {6, 0, 0.5f, 1, 0xFF00FF00},
                               {0, 6, 0.5f, 1, 0xFF00FF00},
                               {6, 6, 0.5f, 1, 0xFF00FF00}};
  const uint32_t indices[6] = {2, 3, 4, 3, 5, 4};
  device_->SetFVF(kTVertexFvf);
  ASSERT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 2, 4, 2, indices, D3DFMT_INDEX32,
                                            vertices, sizeof(TVertex)),
            D3D_OK);
  const auto pixels = ReadBack();
  // Pixel (5, 5) lies in the second triangle, as 5 + 5 is beyond the diagonal x + y = 6, so both
  // index triples have to be read correctly. Pixel (6, 6) is on the excluded edge.
  EXPECT_EQ(Rgb(pixels, 5, 5), 0x00FF00u);
  EXPECT_EQ(Rgb(pixels, 6, 6), 0u);
}

}  // namespace
}  // namespace gfxtest
