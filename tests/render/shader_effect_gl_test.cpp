// Effect files drawn through the Renderer's device (Mesa's software renderer, headless): a
// "worldviewprojection" effect lights the pixels the device's own path lights, a decal's texel
// lands where its placement puts it, and the main texture's format.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "platform/gfx/gl_display.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "render/effect_skin_calls.h"
#include "render/image_files.h"
#include "render/renderer.h"
#include "render/shader_effect.h"
#include "sample_effects.h"
#include "support/test_card.h"
#include "support/temp_folder.h"

namespace shader_effect_gl_test {
namespace {

// Draws through a headless 64 by 48 window and compares the pixels read back from the back buffer
// with the expected ones. The fixture brings up settings, window, renderer and device in that
// order, and installs skin callbacks that answer from one global, g_decal. A test writes its
// effect and textures into a temporary folder, loads them, sets device state and the global matrix
// or skin values, and draws between BeginEffect and EndEffect. ReadBack then turns the target into
// plain RGB values to check.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// The one decal skin of a test: its texture handle and placement.
struct DecalSkin {
  int texture = -1;
  // Used as u -> (u - p4/p0)/p2 and v -> (v - p5/p1)/p3, so a test needs nonzero values in the
  // first four.
  float placement[6] = {};
};
// A global because the skin callbacks capture nothing. SetUp resets it, so a test fills it in its
// own body, before it loads the effect that uses it.
DecalSkin g_decal;

// Builds a DDS file in memory, asking `colour` for the ARGB value of each pixel with y counted
// from the top row. The format must have four bytes per pixel, since each pixel is copied as one
// 32-bit value at x * 4.
std::string ImageText(gfx::D3DFORMAT format, int w, int h, uint32_t (*colour)(int x, int y)) {
  render::DecodedImage image =
      render::MakeImage(format, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  render::ImageLevel& level = image.levels[0];
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t argb = colour(x, y);
      // Rows are found through the level's pitch, not w * 4, so the picture stays right if rows
      // are padded.
      std::memcpy(level.bits.data() + static_cast<size_t>(y) * level.pitch + x * 4, &argb, 4);
    }
  }
  const std::vector<uint8_t> bytes = render::WriteDds(image);
  // Built from a range because the bytes contain zeros, at which a C string would end.
  return std::string(bytes.begin(), bytes.end());
}

// Quadrants: red top left, green top right, blue bottom left, white bottom right.
uint32_t Quadrants(int x, int y) {
  static const uint32_t kColours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  // The row half adds 2 and the column half adds 1: (3, 1) gives index 1, green, and (0, 3) gives
  // index 2, blue.
  return kColours[(y >= 2 ? 2 : 0) + (x >= 2 ? 1 : 0)];
}

// Owns one window, renderer and device per test. TearDown runs before the members are destroyed,
// so the window is still there while the device and the renderer go.
class ShaderEffectGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings, data and log share the temporary folder, so a relative name such as Decal.dds
    // finds what dir_.Write put there.
    SetSettingsFolder(dir_.path());
    platform::os::SetDataRoot(dir_.path());
    DebugLog::StartSession(dir_.path());
    platform::ui::Headless().SetEcho(false);
    SetDirect3DFactoryForTests(&testsupport::OneTestCard);
    TLX_Values.LANDSCAPE_TEXTURE_SIZE = 1024;
    TLX_Values.USE_HIRES_LANDSCAPE_TILES = false;
    window_ = gfx::CreateHeadlessWindow(kWidth, kHeight);
    CreateTheRenderer();
    r_ = TheRenderer();
    // A fatal failure here makes the framework skip the test body but still run TearDown.
    ASSERT_EQ(r_->CreateDirect3D(), 0);
    ASSERT_EQ(r_->SetDriverAndMode(0, 0, window_.get(), true), 0);
    // Drops the previous test's texture handle, which belonged to a device that has since been
    // released.
    g_decal = DecalSkin{};
    // Any name finds the same skin and sub-skin 0 is chosen each time. The OneMultiSkin pointer is
    // only a disguised DecalSkin, so nothing but these callbacks may look behind it.
    SetEffectSkinCalls(EffectSkinCalls{
        [](const std::string&) { return reinterpret_cast<OneMultiSkin*>(&g_decal); },
        [](OneMultiSkin*) { return 0; },
        [](OneMultiSkin* s, int) { return reinterpret_cast<DecalSkin*>(s)->texture; },
        [](OneMultiSkin* s, int, float placement[6]) {
          std::memcpy(placement, reinterpret_cast<DecalSkin*>(s)->placement, 6 * sizeof(float));
          return true;
        }});
  }
  void TearDown() override {
    // The effect holds textures made on the device, so it lets go of them before the device is
    // released.
    effect_.Clear();
    if (r_ != nullptr) r_->ReleaseDevice(false);
    DestroyTheRenderer();
  }

  gfx::Device* Device() { return r_->Device(); }

  // Returns the back buffer row by row as 0xRRGGBB, pixel (x, y) at y * kWidth + x, or an empty
  // vector if the lock gives no bits.
  std::vector<uint32_t> ReadBack() {
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    gfx::D3DLOCKED_RECT locked{};
    EXPECT_EQ(r_->BackBuffer()->LockRect(&locked, nullptr, gfx::D3DLOCK_READONLY), gfx::D3D_OK);
    if (locked.pBits == nullptr) return {};
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(&pixels[static_cast<size_t>(y) * kWidth],
                  static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch, kWidth * 4);
    }
    r_->BackBuffer()->UnlockRect();
    // Alpha is dropped so that expected colours need not say what the target keeps there.
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
  }

  // Each call overwrites the same file and loads into the same effect_, so a second Load in one
  // test replaces the first effect.
  void Load(const std::string& text, gfx::D3DFORMAT* format = nullptr) {
    dir_.Write("Effects/test.fx", text);
    LoadEffect(effect_, "Effects\\test.fx", Device(), format);
  }

  testsupport::TempFolder dir_;
  std::unique_ptr<gfx::Window> window_;
  Renderer* r_ = nullptr;
  ShaderEffect effect_;
};

// Row-by-column product for row vectors: `a` is applied first, then `b`. The result starts at zero
// because the inner loop adds into it.
gfx::D3DMATRIX Multiply(const gfx::D3DMATRIX& a, const gfx::D3DMATRIX& b) {
  gfx::D3DMATRIX r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    }
  }
  return r;
}

TEST_F(ShaderEffectGlTest, WorldViewProjectionEffectLightsTheFixedFunctionPixels) {
  Load(R"(
      float4x4 wvp : WORLDVIEWPROJECTION;
      technique T { pass P {
        VertexShader = """ void main() { gl_Position = wvp * vec4(a_position.xyz, 1.0); } """;
        PixelShader = """ void main() { o_colour = vec4(1.0, 1.0, 0.0, 1.0); } """;
      } }
  )");
  ASSERT_NE(effect_.effect, nullptr);
  // The matrix is the one parameter, and it gets one binder.
  ASSERT_EQ(effect_.params.size(), 1u);

  // Translation sits in row 3 and the 0.2 shears x into y, so a transposed matrix would draw a
  // different shape. The vertex (-1, -0.8, 0.3) goes to (-1.1, -1.08, 3.8).
  gfx::D3DMATRIX world{};
  world.m[0][0] = 0.9f;
  world.m[0][1] = 0.2f;
  world.m[1][1] = 1.1f;
  world.m[2][2] = 1.0f;
  world.m[3][0] = -0.2f;
  world.m[3][2] = 3.5f;
  world.m[3][3] = 1.0f;
  gfx::D3DMATRIX view{};
  for (int i = 0; i < 4; ++i) view.m[i][i] = 1.0f;
  // Depth 1 maps to 0 and depth 100 to 1. The 1 in m[2][3] copies z into w, so the first vertex,
  // at z 3.8, is divided by 3.8.
  gfx::D3DMATRIX projection{};
  projection.m[0][0] = 1.2f;
  projection.m[1][1] = 1.6f;
  projection.m[2][2] = 100.0f / 99.0f;
  projection.m[2][3] = 1.0f;
  projection.m[3][2] = -100.0f / 99.0f;
  struct V {
    float x, y, z;
    gfx::D3DCOLOR c;
  };
  const V tri[3] = {{-1.0f, -0.8f, 0.3f, 0xFFFFFFFFu},
                    {0.3f, 1.2f, 0.0f, 0xFFFFFFFFu},
                    {1.2f, -0.3f, -0.2f, 0xFFFFFFFFu}};
  gfx::Device* d = Device();
  // Without lighting the white vertex colours reach the target, and without culling or depth
  // testing neither winding nor old depth values can drop a pixel.
  d->SetRenderState(gfx::D3DRS_LIGHTING, 0);
  d->SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE);
  d->SetRenderState(gfx::D3DRS_ZENABLE, 0);
  d->SetTransform(gfx::D3DTS_WORLD, &world);
  d->SetTransform(gfx::D3DTS_VIEW, &view);
  d->SetTransform(gfx::D3DTS_PROJECTION, &projection);
  d->SetFVF(gfx::D3DFVF_XYZ | gfx::D3DFVF_DIFFUSE);
  d->SetTexture(0, nullptr);
  d->BeginScene();
  // Cleared to black, so a nonzero pixel means that the triangle covered it.
  d->Clear(0, nullptr, gfx::D3DCLEAR_TARGET, 0, 1.0f, 0);
  ASSERT_EQ(d->DrawPrimitiveUP(gfx::D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), gfx::D3D_OK);
  // Has to be read before the next Clear wipes the picture.
  const std::vector<uint32_t> fixed = ReadBack();

  // The renderer keeps the product transposed.
  const gfx::D3DMATRIX all = Multiply(Multiply(world, view), projection);
  for (int i = 0; i < 4; ++i) {
    // The x translation in all.m[3][0] lands in m[0][3], where the shader's wvp * column vector
    // expects it.
    for (int j = 0; j < 4; ++j) worldViewProjMat.m[i][j] = all.m[j][i];
  }
  d->Clear(0, nullptr, gfx::D3DCLEAR_TARGET, 0, 1.0f, 0);
  // worldViewProjMat must be filled by now, because the matrix binder reads that global when it is
  // applied.
  BeginEffect(effect_);
  ASSERT_EQ(d->DrawPrimitiveUP(gfx::D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), gfx::D3D_OK);
  EndEffect(effect_);
  d->EndScene();
  const std::vector<uint32_t> shaded = ReadBack();
  int lit = 0;
  for (size_t i = 0; i < fixed.size(); ++i) {
    lit += fixed[i] != 0 ? 1 : 0;
    // Coverage must agree in both directions. Index 130 is reported as pixel 2, 2.
    EXPECT_EQ(fixed[i] != 0, shaded[i] != 0) << "pixel " << i % kWidth << ", " << i / kWidth;
    if (shaded[i] != 0) {
      // Yellow comes from the effect's pixel shader; the device's own path drew white.
      EXPECT_EQ(shaded[i], 0xFFFF00u);
    }
  }
  // Two black pictures would pass the loop above, so a minimum of covered pixels is required.
  EXPECT_GT(lit, 200);
}

TEST_F(ShaderEffectGlTest, DecalTexelLandsWherePlacementPutsIt) {
  dir_.Write("Decal.dds", ImageText(gfx::D3DFMT_A8R8G8B8, 4, 4, &Quadrants));
  g_decal.texture = r_->CreateTextureFromFile("Decal.dds");
  ASSERT_NE(r_->GetTexture(g_decal.texture), nullptr);
  // The decal starts at u = 0.5/2 = 0.25 and v = 0.1/1 = 0.1 and is 0.5 wide and 0.25 high, so it
  // repeats twice across and four times down.
  const float p[6] = {2.0f, 1.0f, 0.5f, 0.25f, 0.5f, 0.1f};
  std::memcpy(g_decal.placement, p, sizeof p);
  Load(R"(
      texture decal < string name = "Decal.ms"; int decal_index = 6; >;
      float4x4 place : Decal_Texture_Coord_Matrix < int decal_index = 6; >;
      technique T { pass P {
        VertexShader = """ out vec2 uv;
          void main() { gl_Position = vec4(a_position.xy, 0.5, 1.0); uv = a_tex0.xy; } """;
        PixelShader = """ in vec2 uv;
          void main() { o_colour = texture(decal, (place * vec4(uv, 1.0, 0.0)).xy); } """;
      } }
  )");
  ASSERT_NE(effect_.effect, nullptr);
  // Texture and matrix share decal_index 6, so they make one binder, not two.
  ASSERT_EQ(effect_.params.size(), 1u);
  struct V {
    float x, y, z;
    float u, v;
  };
  // The whole target, (u, v) from (0, 0) at the top left to (1, 1).
  const V quad[6] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0},  {-1, -1, 0, 0, 1},
                     {1, 1, 0, 1, 0},  {1, -1, 0, 1, 1}, {-1, -1, 0, 0, 1}};
  gfx::Device* d = Device();
  d->SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE);
  d->SetRenderState(gfx::D3DRS_ZENABLE, 0);
  d->SetFVF(gfx::D3DFVF_XYZ | gfx::D3DFVF_TEX(1));
  d->BeginScene();
  d->Clear(0, nullptr, gfx::D3DCLEAR_TARGET, 0, 1.0f, 0);
  BeginEffect(effect_);
  ASSERT_EQ(d->DrawPrimitiveUP(gfx::D3DPT_TRIANGLELIST, 2, quad, sizeof(V)), gfx::D3D_OK);
  EndEffect(effect_);
  d->EndScene();
  const std::vector<uint32_t> pixels = ReadBack();

  // Each pixel shows the decal at ((u - p4/p0)/p2, (v - p5/p1)/p3), the texture repeating;
  // pixels that sample well inside a quadrant are checked.
  int checked = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Taken at the pixel's centre, where the rasterizer samples: x = 0 gives 0.5/64 = 0.0078.
      const float u = (x + 0.5f) / kWidth;
      const float v = (y + 0.5f) / kHeight;
      float s = (u - p[4] / p[0]) / p[2];
      float t = (v - p[5] / p[1]) / p[3];
      // Wraps into 0..1 for negative values too: u = 0.0078 gives s = -0.484, which becomes 0.516.
      s -= std::floor(s);
      t -= std::floor(t);
      // A quadrant is two texels wide, with centres at 0.125 and 0.375. Between 0.15 and 0.35 a
      // filtered sample therefore blends texels of one colour only.
      auto inside = [](float f) {
        const float q = std::fmod(f, 0.5f);
        return q > 0.15f && q < 0.35f;
      };
      if (!inside(s) || !inside(t)) continue;
      const uint32_t expected = Quadrants(s < 0.5f ? 0 : 2, t < 0.5f ? 0 : 2) & 0xFFFFFF;
      EXPECT_EQ(pixels[static_cast<size_t>(y) * kWidth + x], expected)
          << "pixel " << x << ", " << y << " samples " << s << ", " << t;
      ++checked;
    }
  }
  // Makes sure that the filter above has not skipped nearly everything.
  EXPECT_GT(checked, 100);
}

TEST_F(ShaderEffectGlTest, MainTextureFormatElseTheLastLoaded) {
  // Both files hold the same picture in different formats, so the reported format tells which
  // texture supplied it.
  dir_.Write("Main.dds", ImageText(gfx::D3DFMT_A8R8G8B8, 4, 4, &Quadrants));
  dir_.Write("Other.dds", ImageText(gfx::D3DFMT_X8R8G8B8, 4, 4, &Quadrants));
  gfx::D3DFORMAT format = gfx::D3DFMT_UNKNOWN;
  Load(R"(
      texture MainTexture < string name = "Main.dds"; >;
      texture other < string name = "Other.dds"; >;
  )",
       &format);
  // The main texture decides although the other one is loaded after it.
  EXPECT_EQ(format, gfx::D3DFMT_A8R8G8B8);
  EXPECT_FALSE(shader_effect::ShaderTextureFailed());
  // The effect holds the textures it loaded.
  gfx::BaseTexture* held = nullptr;
  ASSERT_EQ(
      effect_.compiled->GetTexture(effect_.compiled->GetParameterByName(nullptr, "other"), &held),
      gfx::D3D_OK);
  ASSERT_NE(held, nullptr);
  // GetTexture hands out a reference of its own, which has to be given back.
  held->Release();

  Load(R"(
      texture MainTexture < string name = "Missing.dds"; >;
      texture other < string name = "Other.dds"; >;
  )",
       &format);
  // With no main texture loaded, the format comes from the other one.
  EXPECT_EQ(format, gfx::D3DFMT_X8R8G8B8);
  EXPECT_TRUE(shader_effect::ShaderTextureFailed());
}

// The sample tree's effects compile, bind as they should and draw.
TEST_F(ShaderEffectGlTest, SampleEffectsLoadAndValidate) {
  std::vector<mkdata::SampleEffectFile> files;
  std::string error;
  ASSERT_TRUE(mkdata::SampleEffectFiles(files, error)) << error;
  // Written under their own relative paths, so that the loader finds them by the sample names.
  for (const auto& f : files) dir_.Write(f.path, std::string(f.bytes.begin(), f.bytes.end()));

  gfx::D3DFORMAT format = gfx::D3DFMT_UNKNOWN;
  LoadEffect(effect_, mkdata::kSampleGunsightEffect, Device(), &format);
  ASSERT_NE(effect_.effect, nullptr);
  EXPECT_EQ(effect_.hasGunSight, 1);
  EXPECT_EQ(format, gfx::D3DFMT_A8R8G8B8);
  EXPECT_TRUE(shader_effect::GunSightWanted());
  EXPECT_EQ(effect_.params.size(), 2u);  // the matrix, then the gunsight
  EXPECT_FALSE(shader_effect::ShaderTextureFailed());

  // Set only after the gunsight effect has loaded, so just the canopy's widgets enter the tweak
  // tables.
  TLX_Values.SHADER2TWEAK = "*";
  ShaderEffect canopy;
  LoadEffect(canopy, mkdata::kSampleCanopyEffect, Device(), &format);
  ASSERT_NE(canopy.effect, nullptr);
  EXPECT_EQ(canopy.hasGunSight, 0);
  EXPECT_EQ(shader_effect::SliderCount(), 1);
  EXPECT_EQ(shader_effect::VectorCount(), 1);
  // The matrices, the tint, the shine and the environment cube.
  EXPECT_EQ(canopy.params.size(), 5u);

  // The sight draws: its reticle shows through the gunsight values.
  for (int i = 0; i < 4; ++i) {
    // With the identity the quad's corners are already clip coordinates, and the transposed
    // storage makes no difference.
    for (int j = 0; j < 4; ++j) worldViewProjMat.m[i][j] = i == j ? 1.0f : 0.0f;
  }
  shader_effect::SetGunSightValues(1.0f, 1.0f, 1.0f, 1.0f);
  struct V {
    float x, y, z;
    float u, v;
  };
  const V quad[6] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0},  {-1, -1, 0.5f, 0, 1},
                     {1, 1, 0.5f, 1, 0},  {1, -1, 0.5f, 1, 1}, {-1, -1, 0.5f, 0, 1}};
  gfx::Device* d = Device();
  d->SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE);
  d->SetRenderState(gfx::D3DRS_ZENABLE, 0);
  d->SetFVF(gfx::D3DFVF_XYZ | gfx::D3DFVF_TEX(1));
  d->BeginScene();
  d->Clear(0, nullptr, gfx::D3DCLEAR_TARGET, 0, 1.0f, 0);
  BeginEffect(effect_);
  ASSERT_EQ(d->DrawPrimitiveUP(gfx::D3DPT_TRIANGLELIST, 2, quad, sizeof(V)), gfx::D3D_OK);
  EndEffect(effect_);
  d->EndScene();
  int orange = 0;
  // Counts pixels whose red is above 0x80: 0xFF8000 counts, 0x800000 does not.
  for (uint32_t p : ReadBack()) orange += (p & 0xFF0000) > 0x800000 ? 1 : 0;
  EXPECT_GT(orange, 20);
  // TearDown clears effect_ only, so this second effect is cleared here while the device exists.
  canopy.Clear();
}

}  // namespace
}  // namespace shader_effect_gl_test
