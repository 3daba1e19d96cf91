// The fixed-function pipeline the device emulates, read back from what it draws: the texture
// stages' ops and arguments against the same arithmetic done here, the specular add,
// directional lighting against the lighting formula, and fog from the specular alpha or by
// depth.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "gfx_fixture.h"

namespace gfxtest::fixed_function {
namespace {

// The renderer's two vertex records: pre-transformed (FVF 0x2C4) and 3D (FVF 0x2D2).
struct ScreenVertex {
  // Member order is the layout the device reads: position, two colours, then two coordinate pairs,
  // matching the order in which the FVF flags describe a vertex. Reordering fields without
  // changing the FVF would feed the wrong bytes to each input.
  float x, y, z, rhw;
  D3DCOLOR diffuse, specular;
  float u0, v0, u1, v1;
};
// Four position floats, two colour words and four coordinate floats give 16 + 8 + 16 = 40 bytes.
// The size is also the stride passed to DrawPrimitiveUP, so padding or an added field has to fail
// here at compile time.
static_assert(sizeof(ScreenVertex) == 40);
// XYZRHW (0x004), DIFFUSE (0x040), SPECULAR (0x080) and two texture coordinate sets (0x200).
// XYZRHW is what makes the device skip transform and lighting.
constexpr DWORD kScreenFvf = 0x2C4;

struct WorldVertex {
  float x, y, z;
  float nx, ny, nz;
  D3DCOLOR diffuse, specular;
  float u0, v0, u1, v1;
};
// 12 + 12 + 8 + 16 = 48 bytes: position, normal, colours, coordinates.
static_assert(sizeof(WorldVertex) == 48);
// The same flags as kScreenFvf except that XYZ (0x002) and NORMAL (0x010) replace XYZRHW, so these
// vertices go through the transforms and can be lit.
constexpr DWORD kWorldFvf = 0x2D2;

// Channels as fractions, where 1.0 is a full 8-bit 255. Intermediate sums may leave 0..1; the
// functions that produce expected colours do the clamping.
struct Rgba {
  double r, g, b, a;
};

// Takes the word apart as alpha, red, green, blue from the top byte down. For 0x80FF4020 it gives
// r 1.0, g 0.251, b 0.125, a 0.502.
Rgba FromArgb(D3DCOLOR c) {
  return {((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
          ((c >> 24) & 0xFF) / 255.0};
}

// Compares a read-back ARGB word with expected channels, within a couple of 8-bit steps.
void ExpectColour(D3DCOLOR actual, const Rgba& expected, bool withAlpha, const std::string& where) {
  const Rgba got = FromArgb(actual);
  // Two steps of 1/255 pass and three fail when the expected value falls on an 8-bit step. The
  // extra half step leaves room for expected values between two steps: 0.5 is 127.5, so 125 to 130
  // are accepted.
  const double tolerance = 2.5 / 255.0;
  EXPECT_NEAR(got.r, expected.r, tolerance) << where << " red";
  EXPECT_NEAR(got.g, expected.g, tolerance) << where << " green";
  EXPECT_NEAR(got.b, expected.b, tolerance) << where << " blue";
  // Tests that leave the alpha op alone, such as the fog ones, pass false and check colour only.
  if (withAlpha) {
    EXPECT_NEAR(got.a, expected.a, tolerance) << where << " alpha";
  }
}

// An 8 x 8 A8R8G8B8 render-target texture to draw into, so that alpha is kept and read back.
class TargetTest : public DeviceTest {
 protected:
  static constexpr UINT kSize = 8;

  // A fatal failure here skips the test body but TearDown still runs, so target_ may still be null
  // by then.
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_EQ(device_->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                     D3DPOOL_DEFAULT, &target_),
              D3D_OK);
    Surface* level = nullptr;
    ASSERT_EQ(target_->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, level), D3D_OK);
    // GetSurfaceLevel handed out a reference of its own. The device keeps the surface as its
    // render target, so the local reference can go at once.
    level->Release();
    // With no depth buffer, a later quad cannot be rejected by an earlier one. Several tests draw
    // more than once over the same pixels and read the target after each draw.
    ASSERT_EQ(device_->SetDepthStencilSurface(nullptr), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
  }

  void TearDown() override {
    // Bound textures and the target live on in the device's bindings until it goes.
    for (Texture* texture : textures_) texture->Release();
    // Null when texture creation in SetUp failed. The references are dropped before the base class
    // takes the device down.
    if (target_ != nullptr) target_->Release();
    DeviceTest::TearDown();
  }

  // The target's pixels as ARGB words.
  std::vector<uint32_t> ReadTarget() {
    // Starts zeroed at full size, so a caller that indexes the result after a failed lock reads
    // zeros rather than running off the end; the failure itself is already recorded by the EXPECT.
    std::vector<uint32_t> pixels(kSize * kSize);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(target_->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    if (locked.pBits == nullptr) return pixels;
    // Rows are stepped by Pitch, in bytes, because the surface may pad each row beyond kSize * 4.
    // The copy is tightly packed, so pixel (x, y) is at y * kSize + x.
    for (UINT y = 0; y < kSize; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(
          static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
      for (UINT x = 0; x < kSize; ++x) pixels[y * kSize + x] = row[x];
    }
    target_->UnlockRect(0);
    return pixels;
  }

  // A 2 x 2 managed texture of the given texels (row 0 first), kept until the test ends.
  Texture* MakeTexture(const std::array<D3DCOLOR, 4>& texels) {
    Texture* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    // Creation failure comes back as null, which the caller must check before binding the texture.
    if (texture == nullptr) return nullptr;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Texels 0 and 1 fill the top row, 2 and 3 the bottom one, so the texel at (column, row) is
    // texels[row * 2 + column]. The expected-value loop in the stage test uses the same index.
    for (int y = 0; y < 2; ++y) {
      auto* row =
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
      row[0] = texels[y * 2];
      row[1] = texels[y * 2 + 1];
    }
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    // The list holds the one reference made by CreateTexture and TearDown releases it, so callers
    // must not release the returned pointer.
    textures_.push_back(texture);
    return texture;
  }

  // A pre-transformed quad over the whole target; the first coordinate set runs left to right,
  // the second right to left.
  void DrawScreenQuad(D3DCOLOR diffuse, D3DCOLOR specular) {
    // Positions are in pixels, 0 to 8, with rhw 1, so coordinates interpolate linearly across the
    // target. The strip order is top left, top right, bottom left, bottom right. A failed ASSERT
    // here leaves only this helper: the calling test carries on and reads the target.
    const float s = static_cast<float>(kSize);
    const ScreenVertex quad[4] = {{0, 0, 0.5f, 1, diffuse, specular, 0, 0, 1, 0},
                                  {s, 0, 0.5f, 1, diffuse, specular, 1, 0, 0, 0},
                                  {0, s, 0.5f, 1, diffuse, specular, 0, 1, 1, 1},
                                  {s, s, 0.5f, 1, diffuse, specular, 1, 1, 0, 1}};
    ASSERT_EQ(device_->SetFVF(kScreenFvf), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex)), D3D_OK);
  }

  Texture* target_ = nullptr;
  std::vector<Texture*> textures_;
};

// --- texture stages ---

struct StageSetup {
  // Both ops default to DISABLE, so a stage that a case does not fill in ends the chain.
  DWORD colorOp = D3DTOP_DISABLE;
  DWORD colorArg1 = D3DTA_TEXTURE;
  DWORD colorArg2 = D3DTA_CURRENT;
  DWORD alphaOp = D3DTOP_DISABLE;
  DWORD alphaArg1 = D3DTA_TEXTURE;
  DWORD alphaArg2 = D3DTA_CURRENT;
  DWORD texCoordIndex = 0;
};

// One row of the stage table. The name becomes the suffix of the test's name, so it must be unique
// in the table and made of letters, digits or underscores.
struct StageOpCase {
  const char* name;
  std::array<StageSetup, 3> stages;
  bool specularEnable = false;
};

// The three colours have different alphas (0xA0, 0x70, 0x60) and differ in every channel, so
// reading the wrong source or blending by the wrong alpha shifts the result by far more than the
// tolerance.
constexpr D3DCOLOR kDiffuse = D3DCOLOR_ARGB(0xA0, 0x60, 0x80, 0x40);
constexpr D3DCOLOR kSpecular = D3DCOLOR_ARGB(0x70, 0x20, 0x40, 0x60);
constexpr D3DCOLOR kFactor = D3DCOLOR_ARGB(0x60, 0x30, 0xC0, 0x90);
// Indexed by stage, then by row * 2 + column. The first stage's alphas include 0x00 and 0xFF, so
// alpha blends are checked at both ends as well as in between.
constexpr std::array<std::array<D3DCOLOR, 4>, 3> kTexels = {{
    {D3DCOLOR_ARGB(0x80, 0xFF, 0x40, 0x20), D3DCOLOR_ARGB(0x40, 0x20, 0x80, 0x40),
     D3DCOLOR_ARGB(0xFF, 0x10, 0xC0, 0xF0), D3DCOLOR_ARGB(0x00, 0xE0, 0xE0, 0xE0)},
    {D3DCOLOR_ARGB(0xC0, 0x40, 0x40, 0x80), D3DCOLOR_ARGB(0x60, 0xFF, 0x00, 0x00),
     D3DCOLOR_ARGB(0x20, 0x00, 0xFF, 0x00), D3DCOLOR_ARGB(0xFF, 0x00, 0x00, 0xFF)},
    {D3DCOLOR_ARGB(0x30, 0x90, 0x10, 0xA0), D3DCOLOR_ARGB(0xE0, 0x08, 0x70, 0x50),
     D3DCOLOR_ARGB(0x90, 0xFF, 0xFF, 0x00), D3DCOLOR_ARGB(0x50, 0x40, 0x20, 0x10)},
}};

// The stage arithmetic, done here in doubles.
struct StageInputs {
  // Everything a stage can read for one pixel. The texture entry for each stage is the texel that
  // stage samples there, already chosen by its coordinate set.
  Rgba diffuse, specular, factor;
  std::array<Rgba, 3> texture;
};

// Resolves one argument: the low four bits name the source and the bits above are modifier flags.
// A source not listed here comes back as zero in all channels, so a new case that uses another one
// needs a branch first.
Rgba Argument(DWORD arg, int stage, const StageInputs& in, const Rgba& current) {
  Rgba v{};
  switch (arg & 0xF) {
    case D3DTA_DIFFUSE:
      v = in.diffuse;
      break;
    case D3DTA_CURRENT:
      // Nothing has been computed before stage 0, so CURRENT there means the diffuse colour.
      v = stage == 0 ? in.diffuse : current;
      break;
    case D3DTA_TEXTURE:
      v = in.texture[stage];
      break;
    case D3DTA_TFACTOR:
      v = in.factor;
      break;
    case D3DTA_SPECULAR:
      v = in.specular;
      break;
  }
  // Both flags can be set together. Diffuse with INV and REP has alpha 0xA0, 0.627, so every
  // channel becomes 1 - 0.627 = 0.373.
  if (arg & D3DTA_COMPLEMENT) v = {1 - v.r, 1 - v.g, 1 - v.b, 1 - v.a};
  if (arg & D3DTA_ALPHAREPLICATE) v = {v.a, v.a, v.a, v.a};
  return v;
}

// Works on a single channel; RunStages calls it once each for red, green and blue and once for
// alpha. The four alphas are passed whole because the blend ops weight every channel by the same
// alpha. An op with no branch here yields 0.
double Combine(DWORD op, double a1, double a2, double diffuseAlpha, double textureAlpha,
               double factorAlpha, double currentAlpha) {
  double r = 0;
  switch (op) {
    case D3DTOP_SELECTARG1:
      r = a1;
      break;
    case D3DTOP_SELECTARG2:
      r = a2;
      break;
    case D3DTOP_MODULATE:
      r = a1 * a2;
      break;
    case D3DTOP_MODULATE2X:
      // Scaling happens before the clamp. Red 1.0 from the first texel times diffuse 0x60 (0.376)
      // gives 0.753 doubled, and 1.506, so 1.0, when multiplied by four.
      r = a1 * a2 * 2;
      break;
    case D3DTOP_MODULATE4X:
      r = a1 * a2 * 4;
      break;
    case D3DTOP_ADD:
      r = a1 + a2;
      break;
    case D3DTOP_ADDSIGNED:
      // The 0.5 bias makes the second argument act as a signed offset: 0.251 + 0.502 - 0.5 =
      // 0.253.
      r = a1 + a2 - 0.5;
      break;
    case D3DTOP_SUBTRACT:
      r = a1 - a2;
      break;
    case D3DTOP_BLENDDIFFUSEALPHA:
      // In all four blends the first argument is weighted by the alpha and the second by the rest,
      // so an alpha of 1 gives a1 alone and 0 gives a2 alone.
      r = a1 * diffuseAlpha + a2 * (1 - diffuseAlpha);
      break;
    case D3DTOP_BLENDTEXTUREALPHA:
      r = a1 * textureAlpha + a2 * (1 - textureAlpha);
      break;
    case D3DTOP_BLENDFACTORALPHA:
      r = a1 * factorAlpha + a2 * (1 - factorAlpha);
      break;
    case D3DTOP_BLENDCURRENTALPHA:
      r = a1 * currentAlpha + a2 * (1 - currentAlpha);
      break;
  }
  // Clamped at every stage, not just at the end, so a later stage starts from the saturated value.
  // A SUBTRACT that goes negative hands on 0.
  return std::clamp(r, 0.0, 1.0);
}

// Reference result for one pixel: follows the stages in order, feeding each one's output to the
// next as CURRENT, then adds the specular colour if the case enables it.
Rgba RunStages(const StageOpCase& c, const StageInputs& in) {
  Rgba current = in.diffuse;
  for (int s = 0; s < 3; ++s) {
    const StageSetup& st = c.stages[s];
    // A disabled colour op ends the whole chain, whatever its alpha op or the later stages say.
    // The result so far stands.
    if (st.colorOp == D3DTOP_DISABLE) break;
    const double currentAlpha = s == 0 ? in.diffuse.a : current.a;
    // The alpha of the texture bound to this same stage, which BLENDTEXTUREALPHA weights by even
    // when neither argument is the texture.
    const double textureAlpha = in.texture[s].a;
    const Rgba c1 = Argument(st.colorArg1, s, in, current);
    const Rgba c2 = Argument(st.colorArg2, s, in, current);
    Rgba next{};
    next.r = Combine(st.colorOp, c1.r, c2.r, in.diffuse.a, textureAlpha, in.factor.a, currentAlpha);
    next.g = Combine(st.colorOp, c1.g, c2.g, in.diffuse.a, textureAlpha, in.factor.a, currentAlpha);
    next.b = Combine(st.colorOp, c1.b, c2.b, in.diffuse.a, textureAlpha, in.factor.a, currentAlpha);
    // Disabling only the alpha op does not end the chain: the incoming alpha passes through while
    // the colour op still runs.
    if (st.alphaOp == D3DTOP_DISABLE) {
      next.a = currentAlpha;
    } else {
      const Rgba a1 = Argument(st.alphaArg1, s, in, current);
      const Rgba a2 = Argument(st.alphaArg2, s, in, current);
      next.a =
          Combine(st.alphaOp, a1.a, a2.a, in.diffuse.a, textureAlpha, in.factor.a, currentAlpha);
    }
    // Replaced only once colour and alpha are both done, so the alpha arguments of this stage
    // still see the previous stage's result.
    current = next;
  }
  // The add comes after the last stage, saturates each channel and leaves alpha as the stages made
  // it.
  if (c.specularEnable) {
    current.r = std::min(1.0, current.r + in.specular.r);
    current.g = std::min(1.0, current.g + in.specular.g);
    current.b = std::min(1.0, current.b + in.specular.b);
  }
  return current;
}

class StageOpCases : public TargetTest, public ::testing::WithParamInterface<StageOpCase> {};

TEST_P(StageOpCases, StagesComputeTheirOpsOnTheirArguments) {
  const StageOpCase& c = GetParam();
  // All three stages get a texture and a full set of states, including the disabled ones, so a
  // stage that wrongly stays active has something visible to contribute.
  for (DWORD s = 0; s < 3; ++s) {
    Texture* texture = MakeTexture(kTexels[s]);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(device_->SetTexture(s, texture), D3D_OK);
    const StageSetup& st = c.stages[s];
    device_->SetTextureStageState(s, D3DTSS_COLOROP, st.colorOp);
    device_->SetTextureStageState(s, D3DTSS_COLORARG1, st.colorArg1);
    device_->SetTextureStageState(s, D3DTSS_COLORARG2, st.colorArg2);
    device_->SetTextureStageState(s, D3DTSS_ALPHAOP, st.alphaOp);
    device_->SetTextureStageState(s, D3DTSS_ALPHAARG1, st.alphaArg1);
    device_->SetTextureStageState(s, D3DTSS_ALPHAARG2, st.alphaArg2);
    device_->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, st.texCoordIndex);
  }
  device_->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
  device_->SetRenderState(D3DRS_SPECULARENABLE, c.specularEnable ? 1 : 0);
  DrawScreenQuad(kDiffuse, kSpecular);
  const auto pixels = ReadTarget();

  // One pixel inside each texel's quarter; the second coordinate set reads the column mirrored.
  for (int qy = 0; qy < 2; ++qy) {
    for (int qx = 0; qx < 2; ++qx) {
      StageInputs in{FromArgb(kDiffuse), FromArgb(kSpecular), FromArgb(kFactor), {}};
      for (int s = 0; s < 3; ++s) {
        // The second set runs right to left. On the left half (qx 0) a stage using set 1 samples
        // column 1 while one using set 0 samples column 0, so a stage reading the wrong set gets
        // the wrong texel.
        const int column = c.stages[s].texCoordIndex == 1 ? 1 - qx : qx;
        in.texture[s] = FromArgb(kTexels[s][qy * 2 + column]);
      }
      const Rgba expected = RunStages(c, in);
      // Each texel covers four pixels across and four down, with the change at 4. Pixels 1 and 6
      // keep clear of that boundary, where rounding could pick either texel.
      const UINT x = qx == 0 ? 1 : 6;
      const UINT y = qy == 0 ? 1 : 6;
      ExpectColour(pixels[y * kSize + x], expected, true,
                   "texel " + std::to_string(qx) + "," + std::to_string(qy));
    }
  }
}

// Builds a case that uses stage 0 and coordinate set 0. The other two stages keep their DISABLE
// defaults, so the chain ends after the first.
StageOpCase One(const char* name, DWORD colorOp, DWORD colorArg1, DWORD colorArg2, DWORD alphaOp,
                DWORD alphaArg1, DWORD alphaArg2) {
  StageOpCase c{name, {}};
  c.stages[0] = {colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2, 0};
  return c;
}

// Short forms for the table below. INV and REP are flags to be ORed onto one of the sources, not
// sources themselves.
constexpr DWORD T = D3DTA_TEXTURE, D = D3DTA_DIFFUSE, C = D3DTA_CURRENT, F = D3DTA_TFACTOR,
                S = D3DTA_SPECULAR, INV = D3DTA_COMPLEMENT, REP = D3DTA_ALPHAREPLICATE;

std::vector<StageOpCase> StageCaseTable() {
  std::vector<StageOpCase> cases = {
      One("SelectTexture", D3DTOP_SELECTARG1, T, D, D3DTOP_SELECTARG1, T, D),
      One("SelectDiffuse", D3DTOP_SELECTARG2, T, D, D3DTOP_SELECTARG2, T, D),
      One("Modulate", D3DTOP_MODULATE, T, D, D3DTOP_MODULATE, T, D),
      One("Modulate2x", D3DTOP_MODULATE2X, T, D, D3DTOP_MODULATE2X, T, D),
      One("Modulate4x", D3DTOP_MODULATE4X, T, D, D3DTOP_MODULATE4X, T, D),
      One("Add", D3DTOP_ADD, T, D, D3DTOP_ADD, T, D),
      One("AddSigned", D3DTOP_ADDSIGNED, T, D, D3DTOP_ADDSIGNED, T, D),
      One("SubtractTextureLessDiffuse", D3DTOP_SUBTRACT, T, D, D3DTOP_SUBTRACT, T, D),
      One("SubtractDiffuseLessTexture", D3DTOP_SUBTRACT, D, T, D3DTOP_SUBTRACT, D, T),
      One("BlendDiffuseAlpha", D3DTOP_BLENDDIFFUSEALPHA, T, S, D3DTOP_BLENDDIFFUSEALPHA, T, F),
      One("BlendTextureAlpha", D3DTOP_BLENDTEXTUREALPHA, T, D, D3DTOP_BLENDTEXTUREALPHA, F, D),
      One("BlendFactorAlpha", D3DTOP_BLENDFACTORALPHA, T, D, D3DTOP_BLENDFACTORALPHA, T, S),
      One("BlendCurrentAlphaOnStageZeroIsDiffuse", D3DTOP_BLENDCURRENTALPHA, T, F,
          D3DTOP_SELECTARG1, C, T),
      One("SelectFactorAndSpecular", D3DTOP_SELECTARG1, F, D, D3DTOP_SELECTARG2, F, S),
      One("SelectSpecular", D3DTOP_SELECTARG2, T, S, D3DTOP_MODULATE, S, F),
      One("ComplementTexture", D3DTOP_MODULATE, T | INV, D, D3DTOP_MODULATE, T | INV, D),
      One("AlphaReplicateTexture", D3DTOP_SELECTARG1, T | REP, D, D3DTOP_SELECTARG1, T, D),
      One("ComplementedReplicatedDiffuse", D3DTOP_MODULATE, D | INV | REP, T, D3DTOP_SELECTARG1,
          D | INV, T),
      One("AlphaDisabledKeepsDiffuseAlpha", D3DTOP_MODULATE, T, D, D3DTOP_DISABLE, T, D),
  };
  // The renderer's blocks that use more than one stage.
  StageOpCase specularAlpha{"TextureTimesSpecularAlphaThenAddSigned", {}};
  // Texture alpha times specular alpha must survive the second stage, whose alpha op is disabled:
  // at the top left texel 0.502 * 0.439 = 0.220. The second stage reads the mirrored coordinates.
  specularAlpha.stages[0] = {D3DTOP_MODULATE, T, D, D3DTOP_MODULATE, T, S, 0};
  specularAlpha.stages[1] = {D3DTOP_ADDSIGNED, T, C, D3DTOP_DISABLE, T, C, 1};
  cases.push_back(specularAlpha);

  StageOpCase twoTextures{"SecondTextureBlendedByItsAlpha", {}};
  // With the alpha op off, the diffuse alpha 0xA0 goes on to the next stage and is multiplied
  // there by the second texture's alpha. At the top left that texture's mirrored texel has 0x60,
  // giving 0.627 * 0.376 = 0.236.
  twoTextures.stages[0] = {D3DTOP_MODULATE, T, D, D3DTOP_DISABLE, T, D, 0};
  twoTextures.stages[1] = {D3DTOP_BLENDTEXTUREALPHA, T, C, D3DTOP_MODULATE, T, C, 1};
  cases.push_back(twoTextures);

  StageOpCase modulated{"TwoTexturesModulated", {}};
  modulated.stages[0] = {D3DTOP_MODULATE, T, D, D3DTOP_MODULATE, T, D, 0};
  modulated.stages[1] = {D3DTOP_MODULATE, T, C, D3DTOP_MODULATE, T, C, 1};
  cases.push_back(modulated);

  StageOpCase threeStages{"ThreeStageBlend", {}};
  // The alpha subtraction clamps: 0x80 - 0xA0 gives 0 at the top left, 0xFF - 0xA0 gives 0.373 at
  // the bottom left. The next two stages select CURRENT for alpha and so must carry that value
  // through unchanged.
  threeStages.stages[0] = {D3DTOP_SELECTARG1, T, D, D3DTOP_SUBTRACT, T, D, 0};
  threeStages.stages[1] = {D3DTOP_SELECTARG1, T, C, D3DTOP_SELECTARG1, C, C, 0};
  // Weighted by the vertex's diffuse alpha, not by the alpha carried in CURRENT: 0.627 of the
  // second texture, selected by stage 1, and 0.373 of the third.
  threeStages.stages[2] = {D3DTOP_BLENDDIFFUSEALPHA, C, T, D3DTOP_SELECTARG1, C, C, 0};
  cases.push_back(threeStages);

  StageOpCase currentAlpha{"BlendCurrentAlphaOnALaterStage", {}};
  currentAlpha.stages[0] = {D3DTOP_SELECTARG1, T, D, D3DTOP_SELECTARG1, T, D, 0};
  // The weight is the alpha left by stage 0, here the first texture's. At the bottom left it is 1
  // and the second texture shows alone; at the bottom right it is 0 and the diffuse colour does.
  currentAlpha.stages[1] = {D3DTOP_BLENDCURRENTALPHA, T, D, D3DTOP_ADD, T, C, 1};
  cases.push_back(currentAlpha);

  StageOpCase disabledMiddle{"ADisabledStageEndsTheChain", {}};
  disabledMiddle.stages[0] = {D3DTOP_MODULATE, T, D, D3DTOP_MODULATE, T, D, 0};
  disabledMiddle.stages[1] = {D3DTOP_DISABLE, T, C, D3DTOP_DISABLE, T, C, 1};
  // An active op beyond the disabled stage. If the chain did not stop, this add would brighten the
  // result; the expected colour is that of stage 0 alone.
  disabledMiddle.stages[2] = {D3DTOP_ADD, T, C, D3DTOP_ADD, T, C, 0};
  cases.push_back(disabledMiddle);

  StageOpCase specularAdd =
      One("SpecularAddedAfterTheStages", D3DTOP_MODULATE, T, D, D3DTOP_MODULATE, T, D);
  specularAdd.specularEnable = true;
  cases.push_back(specularAdd);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Stages, StageOpCases, ::testing::ValuesIn(StageCaseTable()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- lighting ---

struct Vec3 {
  double x, y, z;
};
// A zero vector is returned as it is instead of being divided by its zero length.
Vec3 Normalised(Vec3 v) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 0 ? Vec3{v.x / l, v.y / l, v.z / l} : v;
}
double Dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

D3DLIGHT9 Directional(Vec3 direction, D3DCOLORVALUE diffuse, D3DCOLORVALUE specular,
                      D3DCOLORVALUE ambient) {
  // Zeroed first, so the position, range and attenuation fields that a directional light does not
  // use hold no stray values. The direction is the way the light travels, and it is stored without
  // being normalised.
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = diffuse;
  light.Specular = specular;
  light.Ambient = ambient;
  light.Direction = {static_cast<float>(direction.x), static_cast<float>(direction.y),
                     static_cast<float>(direction.z)};
  return light;
}

// The table fills the fields up to the specular colour in order and changes the defaulted ones by
// name. LitColour and the test body both read the same case, one to compute and one to set the
// device, so a new field has to be handled in both.
struct LightCase {
  const char* name;
  std::vector<D3DLIGHT9> lights;
  D3DMATERIAL9 material;
  D3DCOLOR ambient;  // the AMBIENT render state
  Vec3 normal;       // as in the vertex (world space)
  D3DCOLOR diffuse;  // the vertex colours
  D3DCOLOR specular;
  bool specularEnable = false;
  bool normalize = true;
  bool colourVertex = false;
  DWORD diffuseSource = D3DMCS_COLOR1;
  DWORD ambientSource = D3DMCS_MATERIAL;
  float worldRotation = 0;  // about z, radians
  float viewRotation = 0;   // about z, radians
};

// The default material and the sun light the renderer sets at device creation.
D3DMATERIAL9 DefaultMaterial() {
  // In order: diffuse, ambient and specular white, emissive black, power 32.
  return D3DMATERIAL9{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, 32};
}
D3DLIGHT9 Sun() {
  return Directional(Normalised({-100, -100, -100}), {0.5f, 0.5f, 0.5f, 0}, {1, 1, 1, 0},
                     {0.5f, 0.5f, 0.5f, 0});
}

D3DMATRIX RotationZ(float angle) {
  // Laid out for row vectors: the x axis goes to (cos, sin, 0). An angle of 0 gives the identity,
  // which is what cases without a rotation use.
  D3DMATRIX m = IdentityMatrix();
  m.m[0][0] = std::cos(angle);
  m.m[0][1] = std::sin(angle);
  m.m[1][0] = -std::sin(angle);
  m.m[1][1] = std::cos(angle);
  return m;
}

// A row vector through the upper 3 x 3 of a matrix.
Vec3 Through(Vec3 v, const D3DMATRIX& m) {
  // The translation row is left out, so this suits directions, and positions under matrices that
  // only rotate.
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

// Direct3D's lighting of one vertex with directional lights and no local viewer: the colour
// the first stage selects, plus the specular when it is enabled.
Rgba LitColour(const LightCase& c) {
  const D3DMATRIX world = RotationZ(c.worldRotation);
  const D3DMATRIX view = RotationZ(c.viewRotation);
  // Rotations keep their inverse transpose: normals go through them as they are.
  Vec3 n = Through(Through(c.normal, world), view);
  // Without this step a long normal scales the diffuse term, just as the NORMALIZENORMALS state
  // being off lets it do.
  if (c.normalize) n = Normalised(n);
  const Rgba vd = FromArgb(c.diffuse);
  const Rgba vs = FromArgb(c.specular);
  const D3DMATERIAL9& m = c.material;
  // A vertex colour is used only when colourVertex is on and the source names it; in every other
  // case the material's colour is taken, even if the source says COLOR1 or COLOR2.
  auto pick = [&](DWORD source, const D3DCOLORVALUE& material) {
    if (c.colourVertex && source == D3DMCS_COLOR1) return vd;
    if (c.colourVertex && source == D3DMCS_COLOR2) return vs;
    return Rgba{material.r, material.g, material.b, material.a};
  };
  const Rgba cd = pick(c.diffuseSource, m.Diffuse);
  const Rgba ca = pick(c.ambientSource, m.Ambient);
  // The source is fixed here because the test always sets SPECULARMATERIALSOURCE to COLOR2.
  // Changing one means changing the other.
  const Rgba cs = pick(D3DMCS_COLOR2, m.Specular);
  Rgba ambient = FromArgb(c.ambient);
  Rgba diffuse{}, specular{};
  for (const D3DLIGHT9& light : c.lights) {
    // Added before the facing test below, so a light behind the surface still gives its ambient.
    ambient.r += light.Ambient.r;
    ambient.g += light.Ambient.g;
    ambient.b += light.Ambient.b;
    // Negated to point at the light, and taken through the view matrix only: light directions are
    // given in world space, so the world matrix must not touch them.
    const Vec3 toLight =
        Normalised(Through({-light.Direction.x, -light.Direction.y, -light.Direction.z}, view));
    const double nl = Dot(n, toLight);
    // A light at or behind the surface's plane gives neither diffuse nor specular.
    if (nl <= 0) continue;
    diffuse.r += light.Diffuse.r * nl;
    diffuse.g += light.Diffuse.g * nl;
    diffuse.b += light.Diffuse.b * nl;
    const Vec3 h = Normalised({toLight.x, toLight.y, toLight.z - 1});  // toward the eye: -z
    // The base is held at 0 or above because pow of a negative number with a fractional power is
    // not a number. In the highlight case n.h is 0.989, and with power 8 the factor is 0.918.
    const double nh = std::pow(std::max(Dot(n, h), 0.0), m.Power);
    specular.r += light.Specular.r * nh;
    specular.g += light.Specular.g * nh;
    specular.b += light.Specular.b * nh;
  }
  // Light sums may pass 1 before this; they are clamped once, after emissive, ambient and diffuse
  // are added.
  auto channel = [](double e, double a, double amb, double d, double l) {
    return std::clamp(e + a * amb + d * l, 0.0, 1.0);
  };
  // Alpha is that of the chosen diffuse colour. No light or ambient term changes it.
  Rgba out{channel(m.Emissive.r, ca.r, ambient.r, cd.r, diffuse.r),
           channel(m.Emissive.g, ca.g, ambient.g, cd.g, diffuse.g),
           channel(m.Emissive.b, ca.b, ambient.b, cd.b, diffuse.b), std::clamp(cd.a, 0.0, 1.0)};
  // The specular term is clamped on its own and then added with saturation, as the add after the
  // texture stages does.
  if (c.specularEnable) {
    out.r = std::min(1.0, out.r + std::clamp(cs.r * specular.r, 0.0, 1.0));
    out.g = std::min(1.0, out.g + std::clamp(cs.g * specular.g, 0.0, 1.0));
    out.b = std::min(1.0, out.b + std::clamp(cs.b * specular.b, 0.0, 1.0));
  }
  return out;
}

class LightCases : public TargetTest, public ::testing::WithParamInterface<LightCase> {};

// Draws one quad with the case's states and compares four pixels with LitColour. Positions are
// arranged to fill the target whatever the rotations, so those show only in the lighting.
TEST_P(LightCases, LitQuadMatchesTheLightingFormula) {
  const LightCase& c = GetParam();
  const D3DMATRIX world = RotationZ(c.worldRotation);
  const D3DMATRIX view = RotationZ(c.viewRotation);
  // The view rotation is undone by the projection, so the quad covers the target either way.
  const D3DMATRIX projection = RotationZ(-c.viewRotation);
  // Corners are turned back by this before the world matrix turns them forward again. The normals
  // are not, so the world rotation really acts on them.
  const D3DMATRIX unrotate = RotationZ(-c.worldRotation);
  device_->SetTransform(D3DTS_WORLD, &world);
  device_->SetTransform(D3DTS_VIEW, &view);
  device_->SetTransform(D3DTS_PROJECTION, &projection);
  device_->SetRenderState(D3DRS_LIGHTING, 1);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetRenderState(D3DRS_AMBIENT, c.ambient);
  device_->SetRenderState(D3DRS_SPECULARENABLE, c.specularEnable ? 1 : 0);
  device_->SetRenderState(D3DRS_NORMALIZENORMALS, c.normalize ? 1 : 0);
  device_->SetRenderState(D3DRS_LOCALVIEWER, 0);
  device_->SetRenderState(D3DRS_COLORVERTEX, c.colourVertex ? 1 : 0);
  device_->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, c.diffuseSource);
  device_->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, c.ambientSource);
  device_->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
  device_->SetMaterial(&c.material);
  // The expected colour counts only the case's lights, so the first eight slots are switched off
  // before any are set.
  for (DWORD i = 0; i < 8; ++i) device_->LightEnable(i, 0);
  for (DWORD i = 0; i < c.lights.size(); ++i) {
    ASSERT_EQ(device_->SetLight(i * 2, &c.lights[i]), D3D_OK);  // not packed from 0
    ASSERT_EQ(device_->LightEnable(i * 2, 1), D3D_OK);
  }
  // The first stage passes the lit vertex colour straight through, alpha included, so the pixels
  // show the lighting result with no texture mixed in.
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);

  // A quad over all of clip space (positions taken back through the world rotation).
  std::vector<WorldVertex> quad;
  const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
  for (const auto& corner : corners) {
    const Vec3 p = Through({corner[0], corner[1], 0}, unrotate);
    quad.push_back({static_cast<float>(p.x), static_cast<float>(p.y), 0.5f,
                    static_cast<float>(c.normal.x), static_cast<float>(c.normal.y),
                    static_cast<float>(c.normal.z), c.diffuse, c.specular, 0, 0, 0, 0});
  }
  ASSERT_EQ(device_->SetFVF(kWorldFvf), D3D_OK);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), sizeof(WorldVertex)),
            D3D_OK);
  const auto pixels = ReadTarget();
  // One expected colour serves for all pixels: the four vertices share their normal and colours,
  // and directional lights without a local viewer do not depend on position.
  const Rgba expected = LitColour(c);
  for (UINT y : {1u, 6u}) {
    for (UINT x : {1u, 6u}) {
      ExpectColour(pixels[y * kSize + x], expected, true,
                   "pixel " + std::to_string(x) + "," + std::to_string(y));
    }
  }
}

std::vector<LightCase> LightCaseTable() {
  const D3DCOLORVALUE none{0, 0, 0, 0};
  const Vec3 facing{0, 0, -1};  // toward the eye
  std::vector<LightCase> cases;
  // The renderer's own set-up: the sun, the default material, the vertex colour as diffuse.
  LightCase sun{"SunOnTheDefaultMaterial",
                {Sun()},
                DefaultMaterial(),
                0,
                facing,
                D3DCOLOR_ARGB(0xFF, 0xFF, 0xFF, 0xFF),
                0};
  // The sun travels toward -z and the normal points to -z as well, so n.l is -0.577. The expected
  // colour is the light's ambient alone, 0.5 in each channel, with alpha 1.
  cases.push_back(sun);
  LightCase sunColour = sun;
  sunColour.name = "SunOnTheVertexColour";
  sunColour.colourVertex = true;
  sunColour.diffuse = D3DCOLOR_ARGB(0x80, 0xC0, 0x40, 0x20);
  cases.push_back(sunColour);
  LightCase tilted{"TiltedNormalWithGlobalAmbient",
                   {Directional(Normalised({0, 0, 1}), {0.8f, 0.6f, 0.4f, 0}, none, none)},
                   DefaultMaterial(),
                   D3DCOLOR_XRGB(0x20, 0x30, 0x40),
                   Normalised({0.6, 0, -0.8}),
                   0,
                   0};
  // With n.l = 0.8, red is 0.8 * 0.8 * 0.5 = 0.32 from the light plus 0x20 (0.125) of ambient,
  // 0.445 in all. Alpha 0.6 comes from the material.
  tilted.material.Diffuse = {0.5f, 1.0f, 0.75f, 0.6f};
  tilted.material.Ambient = {1.0f, 0.5f, 0.25f, 1.0f};
  cases.push_back(tilted);
  LightCase behind = tilted;
  behind.name = "LightBehindTheSurfaceLeavesAmbientAndEmissive";
  // Turned away from the light, so n.l is -1 and red falls to 0.1 emissive plus 0.125 ambient.
  behind.normal = {0, 0, 1};
  behind.material.Emissive = {0.1f, 0.2f, 0.05f, 0};
  cases.push_back(behind);
  LightCase two{
      "TwoLightsAdd",
      {Directional(Normalised({1, 0, 1}), {0.4f, 0.2f, 0.1f, 0}, none, {0.1f, 0, 0, 0}),
       Directional(Normalised({-1, -1, 1}), {0.1f, 0.5f, 0.3f, 0}, none, {0, 0.1f, 0, 0})},
      DefaultMaterial(),
      0,
      facing,
      0,
      0};
  // The lights meet the surface at n.l 0.707 and 0.577. Red is 0.4 * 0.707 + 0.1 * 0.577 = 0.341,
  // plus the first light's ambient 0.1.
  cases.push_back(two);
  LightCase unnormalised = tilted;
  unnormalised.name = "LongNormalUnnormalisedBrightens";
  // The tilted normal scaled by 1.5, so n.l becomes 1.2 and red rises from 0.445 to about 0.605.
  unnormalised.normal = {0.9, 0, -1.2};  // length 1.5
  unnormalised.normalize = false;
  cases.push_back(unnormalised);
  LightCase normalised = unnormalised;
  normalised.name = "LongNormalNormalised";
  // With normalising on, the same long normal has to give the tilted case's colour again.
  normalised.normalize = true;
  cases.push_back(normalised);
  LightCase specular{
      "SpecularHighlightWithThePower",
      {Directional(Normalised({0.3, 0, 1}), {0.3f, 0.3f, 0.3f, 0}, {0.9f, 0.7f, 0.5f, 0}, none)},
      DefaultMaterial(),
      0,
      facing,
      0,
      D3DCOLOR_XRGB(0x80, 0x80, 0x80)};
  specular.specularEnable = true;
  specular.material.Power = 8;
  specular.material.Specular = {1.0f, 0.5f, 0.25f, 1};
  cases.push_back(specular);
  LightCase specularVertex = specular;
  specularVertex.name = "SpecularFromTheVertexColour";
  specularVertex.colourVertex = true;
  // The specular now comes from this colour instead of the material: red is 0.251 * 0.9 * 0.918 =
  // 0.207. The vertex diffuse is 0, so the highlight is all that is seen.
  specularVertex.specular = D3DCOLOR_XRGB(0x40, 0xFF, 0x80);
  cases.push_back(specularVertex);
  LightCase ambientSource = sunColour;
  ambientSource.name = "AmbientFromTheVertexDiffuse";
  ambientSource.ambientSource = D3DMCS_COLOR1;
  // Global and light ambient add up before the vertex colour scales them: red is (0.251 + 0.5) *
  // 0.753 = 0.565.
  ambientSource.ambient = D3DCOLOR_XRGB(0x40, 0x40, 0x40);
  cases.push_back(ambientSource);
  LightCase materialDiffuse = sunColour;
  materialDiffuse.name = "DiffuseFromTheMaterialWhenColourVertexIsOff";
  materialDiffuse.colourVertex = false;
  materialDiffuse.material.Diffuse = {0.25f, 0.5f, 1.0f, 0.5f};
  cases.push_back(materialDiffuse);
  LightCase rotated = tilted;
  rotated.name = "NormalsThroughTheWorldAndLightsThroughTheView";
  rotated.normal = Normalised({0, 0.6, -0.8});
  rotated.lights = {Directional(Normalised({0.5, 0, 1}), {0.8f, 0.6f, 0.4f, 0}, none, none)};
  // Different angles keep the two matrices apart. The normal turns by 0.7 relative to the light,
  // giving n.l = 0.888; if the light also went through the world matrix, or the normal did not, it
  // would be 0.716.
  rotated.worldRotation = 0.7f;
  rotated.viewRotation = -0.4f;
  cases.push_back(rotated);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Lighting, LightCases, ::testing::ValuesIn(LightCaseTable()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TargetTest, LightingLeavesPreTransformedVerticesAndTheUnlitAsTheyAre) {
  device_->SetRenderState(D3DRS_LIGHTING, 1);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // No light is on: lit 3D vertices would be black, pre-transformed ones keep their colour.
  DrawScreenQuad(D3DCOLOR_XRGB(0x20, 0x80, 0xC0), 0);
  // The first alpha stage is not set up in this test, so alpha is left out of the comparison.
  ExpectColour(ReadTarget()[3 * kSize + 3], FromArgb(D3DCOLOR_XRGB(0x20, 0x80, 0xC0)), false,
               "pre-transformed");

  const D3DMATRIX identity = IdentityMatrix();
  device_->SetTransform(D3DTS_WORLD, &identity);
  device_->SetTransform(D3DTS_VIEW, &identity);
  device_->SetTransform(D3DTS_PROJECTION, &identity);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  const D3DCOLOR colour = D3DCOLOR_XRGB(0x20, 0x80, 0xC0);
  const WorldVertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1, colour, 0, 0, 0, 0, 0},
                               {1, 1, 0.5f, 0, 0, -1, colour, 0, 0, 0, 0, 0},
                               {-1, -1, 0.5f, 0, 0, -1, colour, 0, 0, 0, 0, 0},
                               {1, -1, 0.5f, 0, 0, -1, colour, 0, 0, 0, 0, 0}};
  // DrawScreenQuad left the pre-transformed format set, and the records that follow have the
  // 48-byte layout.
  device_->SetFVF(kWorldFvf);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(WorldVertex)), D3D_OK);
  ExpectColour(ReadTarget()[3 * kSize + 3], Rgba{0, 0, 0, 1}, false, "lit without lights");
  // The same vertices and transforms are drawn again, so the change from black to the vertex
  // colour is due to this state alone.
  device_->SetRenderState(D3DRS_LIGHTING, 0);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(WorldVertex)), D3D_OK);
  ExpectColour(ReadTarget()[3 * kSize + 3], FromArgb(colour), false, "unlit");
}

// --- fog ---

constexpr D3DCOLOR kFogColour = D3DCOLOR_XRGB(0xFF, 0x20, 0x00);
constexpr D3DCOLOR kSurface = D3DCOLOR_XRGB(0x00, 0x40, 0xFF);

// The factor is the share of surface colour kept: 1 means no fog and 0 only fog. At 0.5, red is
// 0.5, green 0.188 and blue 0.5.
Rgba Fogged(double f) {
  const Rgba fog = FromArgb(kFogColour);
  const Rgba surface = FromArgb(kSurface);
  return {f * surface.r + (1 - f) * fog.r, f * surface.g + (1 - f) * fog.g,
          f * surface.b + (1 - f) * fog.b, 1};
}

class FogTest : public TargetTest {
 protected:
  // Common ground for the fog tests: unlit vertices, no culling and a first stage that passes the
  // diffuse colour, so a pixel without fog is exactly the vertex colour. Fog itself is switched on
  // by each test.
  void SetUp() override {
    TargetTest::SetUp();
    device_->SetRenderState(D3DRS_LIGHTING, 0);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_FOGCOLOR, kFogColour);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  }
  void SetFloat(D3DRENDERSTATETYPE state, float value) {
    // Float render states travel as the bit pattern of the float in a DWORD. A plain conversion
    // would turn 0.05 into 0.
    device_->SetRenderState(state, std::bit_cast<DWORD>(value));
  }
  // A 3D quad filling the target at view depth `depth` through a perspective projection
  // (near 1, far 100, w = view depth).
  void DrawWorldQuadAt(float depth, D3DCOLOR specular) {
    const D3DMATRIX identity = IdentityMatrix();
    D3DMATRIX projection{};
    // far / (far - near). Depth after the divide is q * (d - 1) / d: 0 at depth 1, 1 at depth 100
    // and already 0.909 at depth 10.
    const float q = 100.0f / 99.0f;
    projection.m[0][0] = 1;
    projection.m[1][1] = 1;
    projection.m[2][2] = q;
    projection.m[2][3] = 1;
    projection.m[3][2] = -q;
    device_->SetTransform(D3DTS_WORLD, &identity);
    device_->SetTransform(D3DTS_VIEW, &identity);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    const float d = depth;
    // x and y reach plus and minus the depth, and w equals the depth, so after the divide the
    // corners land on plus and minus 1. The quad fills the target at any depth between near and
    // far.
    const WorldVertex quad[4] = {{-d, d, d, 0, 0, -1, kSurface, specular, 0, 0, 0, 0},
                                 {d, d, d, 0, 0, -1, kSurface, specular, 0, 0, 0, 0},
                                 {-d, -d, d, 0, 0, -1, kSurface, specular, 0, 0, 0, 0},
                                 {d, -d, d, 0, 0, -1, kSurface, specular, 0, 0, 0, 0}};
    ASSERT_EQ(device_->SetFVF(kWorldFvf), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(WorldVertex)), D3D_OK);
  }
  uint32_t Centre() { return ReadTarget()[4 * kSize + 4]; }
};

TEST_F(FogTest, SpecularAlphaFogsPreTransformedVertices) {
  device_->SetRenderState(D3DRS_FOGENABLE, 1);
  for (DWORD alpha : {255u, 128u, 0u}) {
    // Every draw covers the whole target, so each pass of the loop reads only its own result.
    DrawScreenQuad(kSurface, D3DCOLOR_ARGB(alpha, 0xFF, 0xFF, 0xFF));
    ExpectColour(Centre(), Fogged(alpha / 255.0), false, "alpha " + std::to_string(alpha));
  }
  // The specular colour is not added while SPECULARENABLE is off; fog off leaves the colour.
  device_->SetRenderState(D3DRS_FOGENABLE, 0);
  // Alpha 0 would mean full fog, the strongest contrast with the plain surface colour expected
  // here.
  DrawScreenQuad(kSurface, D3DCOLOR_ARGB(0, 0xFF, 0xFF, 0xFF));
  ExpectColour(Centre(), FromArgb(kSurface), false, "fog off");
}

TEST_F(FogTest, SpecularAlphaFogsThreeDimensionalVerticesWithoutVertexFogMode) {
  device_->SetRenderState(D3DRS_FOGENABLE, 1);
  // With both modes at NONE no factor is computed from depth, and the specular alpha supplies it
  // for 3D vertices too.
  device_->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  device_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
  DrawWorldQuadAt(10, D3DCOLOR_ARGB(128, 0xFF, 0xFF, 0xFF));
  ExpectColour(Centre(), Fogged(128 / 255.0), false, "half-way");
  // Lit, the vertex's specular alpha still carries the fog.
  device_->SetRenderState(D3DRS_LIGHTING, 1);
  // White diffuse with no ambient, specular or emissive, under a white light shining straight at
  // the quad, gives n.l = 1. The lit colour is then the vertex colour itself and any difference
  // comes from the fog.
  const D3DMATERIAL9 material{{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
  device_->SetMaterial(&material);
  const D3DLIGHT9 light = Directional({0, 0, 1}, {1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0});
  device_->SetLight(0, &light);
  device_->LightEnable(0, 1);
  device_->SetRenderState(D3DRS_COLORVERTEX, 1);
  DrawWorldQuadAt(10, D3DCOLOR_ARGB(64, 0xFF, 0xFF, 0xFF));
  ExpectColour(Centre(), Fogged(64 / 255.0), false, "lit");
}

// Only one of the two fog modes is set per case. The expected factor is written out by hand from
// the start, end and density values the test sets.
struct DepthFogCase {
  const char* name;
  D3DRENDERSTATETYPE modeState;  // FOGTABLEMODE or FOGVERTEXMODE
  DWORD mode;
  float depth;
  double expected;  // the fog factor
};

class DepthFogCases : public FogTest, public ::testing::WithParamInterface<DepthFogCase> {};

TEST_P(DepthFogCases, FogFollowsTheViewDepth) {
  const DepthFogCase& c = GetParam();
  device_->SetRenderState(D3DRS_FOGENABLE, 1);
  device_->SetRenderState(c.modeState, c.mode);
  // Linear fog runs from 10 to 30: depth 20 gives (30 - 20) / 20 = 0.5 and 25 gives 0.25. With
  // density 0.05, depth 20 gives an exponent of 1, which squared is still 1, so EXP and EXP2 both
  // expect exp(-1).
  SetFloat(D3DRS_FOGSTART, 10.0f);
  SetFloat(D3DRS_FOGEND, 30.0f);
  SetFloat(D3DRS_FOGDENSITY, 0.05f);
  // The specular alpha says no fog: depth fog does not read it.
  DrawWorldQuadAt(c.depth, D3DCOLOR_ARGB(255, 0, 0, 0));
  // These factors hold for view depth only. Depth after the projection is below 1, so using that
  // instead would leave the linear cases with no fog at all.
  ExpectColour(Centre(), Fogged(c.expected), false, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    FogDepth, DepthFogCases,
    ::testing::Values(
        DepthFogCase{"TableLinearBeforeStart", D3DRS_FOGTABLEMODE, D3DFOG_LINEAR, 5, 1.0},
        DepthFogCase{"TableLinearHalfWay", D3DRS_FOGTABLEMODE, D3DFOG_LINEAR, 20, 0.5},
        DepthFogCase{"TableLinearQuarter", D3DRS_FOGTABLEMODE, D3DFOG_LINEAR, 25, 0.25},
        DepthFogCase{"TableLinearPastEnd", D3DRS_FOGTABLEMODE, D3DFOG_LINEAR, 40, 0.0},
        DepthFogCase{"VertexLinearHalfWay", D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR, 20, 0.5},
        DepthFogCase{"VertexLinearPastEnd", D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR, 35, 0.0},
        DepthFogCase{"TableExp", D3DRS_FOGTABLEMODE, D3DFOG_EXP, 20, std::exp(-1.0)},
        DepthFogCase{"TableExp2", D3DRS_FOGTABLEMODE, D3DFOG_EXP2, 20, std::exp(-1.0)},
        DepthFogCase{"VertexExp", D3DRS_FOGVERTEXMODE, D3DFOG_EXP, 10, std::exp(-0.5)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FogTest, VertexFogModeLeavesPreTransformedVerticesOnTheirSpecularAlpha) {
  device_->SetRenderState(D3DRS_FOGENABLE, 1);
  device_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  SetFloat(D3DRS_FOGSTART, 0.0f);
  SetFloat(D3DRS_FOGEND, 0.1f);  // z 0.5 would be fully fogged by depth
  // Alpha 192 keeps 0.753 of the surface, well away from the full fog that the depth range would
  // give.
  DrawScreenQuad(kSurface, D3DCOLOR_ARGB(192, 0, 0, 0));
  ExpectColour(Centre(), Fogged(192 / 255.0), false, "pre-transformed");
}

TEST_F(FogTest, FogComesAfterTheSpecularAdd) {
  device_->SetRenderState(D3DRS_FOGENABLE, 1);
  device_->SetRenderState(D3DRS_SPECULARENABLE, 1);
  // The order shows in blue: adding first gives 1.0 * 0.502 = 0.502, while fogging first and then
  // adding 0x7F would give about 0.75.
  DrawScreenQuad(D3DCOLOR_XRGB(0, 0x40, 0x80), D3DCOLOR_ARGB(128, 0, 0, 0x7F));
  // (0, 0x40, 0x80) + (0, 0, 0x7F) = kSurface, then half fogged.
  ExpectColour(Centre(), Fogged(128 / 255.0), false, "specular then fog");
}

}  // namespace
}  // namespace gfxtest::fixed_function
