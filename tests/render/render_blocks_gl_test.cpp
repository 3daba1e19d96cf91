// Each of the renderer's twelve state blocks drawn on the OpenGL device: a quad with known 2x2
// textures, diffuse and specular colours reads back as the block's stage and blend formula
// computed here; and a lit sphere drawn through the render lists matches the lighting formula.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/debug_log.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "platform/gfx/gl_display.h"
#include "platform/ui/message_box.h"
#include "render/render_vertex.h"
#include "render/renderer.h"
#include "support/temp_folder.h"

namespace blocks_test {
namespace {

gfx::DisplayDescription g_blocksDisplay;
gfx::Direct3D* BlocksDisplayFactory(gfx::UINT) {
  return gfx::CreateDirect3DForDisplay(g_blocksDisplay);
}

struct Colour {
  float r, g, b, a;
};
Colour FromArgb(gfx::D3DCOLOR c) {
  return {static_cast<float>(c >> 16 & 0xFF) / 255.0f, static_cast<float>(c >> 8 & 0xFF) / 255.0f,
          static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>(c >> 24) / 255.0f};
}
Colour Mul(Colour x, Colour y) {
  return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
Colour Lerp(Colour x, Colour y, float t) {  // x * t + y * (1 - t)
  return {x.r * t + y.r * (1 - t), x.g * t + y.g * (1 - t), x.b * t + y.b * (1 - t), 0};
}
float Sat(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

// The colours of the quad.
constexpr gfx::D3DCOLOR kDiffuse = 0x80CC6633u;
constexpr gfx::D3DCOLOR kSpecular = 0x40FFFFFFu;
constexpr gfx::D3DCOLOR kBackground = 0xFF204060u;
// Stage 0's 2x2 texels (row by row), stage 1's and stage 2's single colours.
constexpr gfx::D3DCOLOR kTexels0[4] = {0xFF808080u, 0x80FF4000u, 0x40204080u, 0x00FFFFFFu};
constexpr gfx::D3DCOLOR kTexel1 = 0xC0406080u;
constexpr gfx::D3DCOLOR kTexel2 = 0xFF00FF00u;

// What block b draws over the background for a texel t0 of stage 0.
Colour Expected(int block, Colour t0) {
  const Colour d = FromArgb(kDiffuse);
  const Colour s = FromArgb(kSpecular);
  const Colour t1 = FromArgb(kTexel1);
  const Colour t2 = FromArgb(kTexel2);
  const Colour dst = FromArgb(kBackground);
  Colour src{};
  enum { kNone, kAlpha, kAdd, kAddAlpha } blend = kNone;
  switch (block) {
    case 0:
      src = Mul(t0, d);
      src.a = t0.a * s.a;
      blend = kAlpha;
      break;
    case 1:
      src = Mul(t0, d);
      src = {Sat(t1.r + src.r - 0.5f), Sat(t1.g + src.g - 0.5f), Sat(t1.b + src.b - 0.5f),
             t0.a * s.a};
      blend = kAlpha;
      break;
    case 2:
      src = Mul(t0, d);
      blend = kAlpha;
      break;
    case 3:
      src = Mul(t0, d);
      break;
    case 4:
      src = Lerp(t1, Mul(t0, d), t1.a);
      break;
    case 5:
      src = Mul(t0, d);
      blend = kAdd;
      break;
    case 6:
      src = d;
      break;
    case 7:
      src = Mul(t0, d);
      blend = kAlpha;
      break;
    case 8:
      src = t0;
      blend = kAddAlpha;
      break;
    case 9:
      src = Mul(t1, Mul(t0, d));
      blend = kAlpha;
      break;
    case 10:
      src = d;
      blend = kAlpha;
      break;
    case 11:
      src = Lerp(t1, t2, d.a);
      src.a = Sat(t0.a - d.a);
      blend = kAlpha;
      break;
  }
  switch (blend) {
    case kNone:
      return src;
    case kAdd:
      return {Sat(src.r + dst.r), Sat(src.g + dst.g), Sat(src.b + dst.b), 1};
    case kAddAlpha:
      if (src.a <= 0.0f) return dst;  // the alpha test
      return {Sat(src.r * src.a + dst.r), Sat(src.g * src.a + dst.g), Sat(src.b * src.a + dst.b),
              1};
    case kAlpha:
      if (src.a <= 0.0f) return dst;
      return Lerp(src, dst, src.a);
  }
  return src;
}

class BlocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsFolder(dir_.path());
    DebugLog::StartSession(dir_.path());
    platform::ui::Headless().SetEcho(false);
    SetDirect3DFactoryForTests(&BlocksDisplayFactory);
    gfx::AdapterDescription a;
    a.desktop = {1024, 768, 60, gfx::D3DFMT_X8R8G8B8};
    a.modes = {{640, 480, 60, gfx::D3DFMT_X8R8G8B8}};
    a.vertexProcessingCaps = gfx::D3DVTXPCAPS_DIRECTIONALLIGHTS;
    a.textureCaps = gfx::D3DPTEXTURECAPS_ALPHA;
    a.depthFormats = {gfx::D3DFMT_D24X8};
    a.fullScreenFormats = {gfx::D3DFMT_X8R8G8B8};
    g_blocksDisplay = gfx::DisplayDescription{{a}};
    TLX_Values.LANDSCAPE_TEXTURE_SIZE = 1024;
    window_ = gfx::CreateHeadlessWindow(32, 32);
    r_ = std::make_unique<Renderer>();
    ASSERT_EQ(r_->CreateDirect3D(), 0);
    ASSERT_EQ(r_->SetDriverAndMode(0, 0, window_.get(), true), 0);
    ASSERT_EQ(r_->SetupRenderBlocks(0), gfx::D3D_OK);  // point sampling
  }
  void TearDown() override {
    if (r_ != nullptr) r_->ReleaseDevice(false);
  }

  int Texture2x2(const gfx::D3DCOLOR texels[4]) {
    gfx::UINT w = 2, h = 2, levels = 1;
    const int handle =
        r_->NewTexture(gfx::D3DFMT_A8R8G8B8, &w, &h, &levels, gfx::D3DPOOL_MANAGED, 1);
    EXPECT_EQ(r_->UploadTexture(handle, gfx::D3DFMT_A8R8G8B8, 0, texels, 0, 0), 0);
    return handle;
  }

  Colour Pixel(int x, int y) {
    gfx::D3DLOCKED_RECT locked{};
    EXPECT_EQ(r_->BackBuffer()->LockRect(&locked, nullptr, gfx::D3DLOCK_READONLY), gfx::D3D_OK);
    gfx::DWORD value = 0;
    std::memcpy(&value, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    r_->BackBuffer()->UnlockRect();
    return FromArgb(value | 0xFF000000u);
  }

  testsupport::TempFolder dir_;
  std::unique_ptr<gfx::Window> window_;
  std::unique_ptr<Renderer> r_;
};

TEST_F(BlocksTest, EachBlockDrawsItsStageAndBlendFormula) {
  const gfx::D3DCOLOR uniform1[4] = {kTexel1, kTexel1, kTexel1, kTexel1};
  const gfx::D3DCOLOR uniform2[4] = {kTexel2, kTexel2, kTexel2, kTexel2};
  const int textures[3] = {Texture2x2(kTexels0), Texture2x2(uniform1), Texture2x2(uniform2)};
  struct Vertex {
    float x, y, z, rhw;
    gfx::D3DCOLOR diffuse, specular;
    float u0, v0, u1, v1;
  };
  const Vertex quad[4] = {{0, 0, 0.5f, 1, kDiffuse, kSpecular, 0, 0, 0, 0},
                          {8, 0, 0.5f, 1, kDiffuse, kSpecular, 1, 0, 1, 0},
                          {0, 8, 0.5f, 1, kDiffuse, kSpecular, 0, 1, 0, 1},
                          {8, 8, 0.5f, 1, kDiffuse, kSpecular, 1, 1, 1, 1}};
  gfx::Device* device = r_->Device();
  for (int block = 0; block < Renderer::kStateBlockCount; ++block) {
    r_->BeginScene();
    r_->Clear(gfx::D3DCLEAR_TARGET | gfx::D3DCLEAR_ZBUFFER, kBackground);
    ASSERT_EQ(r_->GetStateBlock(block)->Apply(), gfx::D3D_OK);
    device->SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE);
    device->SetRenderState(gfx::D3DRS_LIGHTING, 0);
    device->SetRenderState(gfx::D3DRS_SPECULARENABLE, 0);
    device->SetRenderState(gfx::D3DRS_FOGENABLE, 0);
    for (int stage = 0; stage < 3; ++stage) {
      device->SetTexture(static_cast<gfx::DWORD>(stage), r_->GetTexture(textures[stage]));
    }
    device->SetFVF(gfx::D3DFVF_XYZRHW | gfx::D3DFVF_DIFFUSE | gfx::D3DFVF_SPECULAR |
                   gfx::D3DFVF_TEX(2));
    ASSERT_EQ(device->DrawPrimitiveUP(gfx::D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)),
              gfx::D3D_OK);
    r_->EndScene();
    for (int texel = 0; texel < 4; ++texel) {
      const int x = (texel % 2) * 4 + 1;
      const int y = (texel / 2) * 4 + 1;
      const Colour want = Expected(block, FromArgb(kTexels0[texel]));
      const Colour got = Pixel(x, y);
      constexpr float kStep = 3.0f / 255.0f;
      EXPECT_NEAR(got.r, want.r, kStep) << "block " << block << " texel " << texel;
      EXPECT_NEAR(got.g, want.g, kStep) << "block " << block << " texel " << texel;
      EXPECT_NEAR(got.b, want.b, kStep) << "block " << block << " texel " << texel;
    }
    // Outside the quad the background stays.
    const Colour outside = Pixel(20, 20);
    EXPECT_NEAR(outside.r, FromArgb(kBackground).r, 1.0f / 255.0f) << "block " << block;
  }
}

// Quads facing the camera with one normal each, drawn through the render lists with flag
// kNormals: light 0 and the default material give ambient + light ambient + diffuse x N.L.
TEST_F(BlocksTest, LitQuadsMatchTheLightingFormula) {
  const float d = 1.0f / std::sqrt(2.0f);
  r_->SetDirectionalLight(0, gfx::D3DLIGHT_DIRECTIONAL, {0, 0, 0}, {-d, 0.0f, d},
                          {0.1f, 0.1f, 0.1f}, {0.6f, 0.6f, 0.6f}, {0.0f, 0.0f, 0.0f});
  RenderCamera camera;
  camera.SetPerspective(1.0f, 1.0f, 1.0f, 100.0f);
  camera.SetFromAngles(0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f});
  const float normals[][3] = {
      {0.0f, 0.0f, -1.0f}, {0.6f, 0.0f, -0.8f}, {-0.6f, 0.0f, -0.8f}, {0.0f, 0.6f, -0.8f}};
  for (const auto& n : normals) {
    r_->ResetRenderer();
    r_->SetCamera(&camera);
    r_->BeginScene();
    r_->Clear(gfx::D3DCLEAR_TARGET, 0xFF000000u);
    r_->SetVertexFlags(VertexFlags::kNormals | VertexFlags::kNoTexture | VertexFlags::kNoFog);
    RenderVertex quad[4];
    const float xs[4] = {-2, -2, 2, 2};
    const float ys[4] = {-2, 2, 2, -2};
    for (int i = 0; i < 4; ++i) {
      quad[i].Clear();
      quad[i].x = xs[i];
      quad[i].y = ys[i];
      quad[i].z = 5.0f;
      quad[i].nx = n[0];
      quad[i].ny = n[1];
      quad[i].nz = n[2];
      quad[i].r = quad[i].g = quad[i].b = quad[i].a = 0.25f;  // the material's colour is used
    }
    r_->DrawPolygon(quad, 4, 0.0f);
    r_->EndScene();
    // The ambient state (0.1 x 255 truncated), the light's ambient, its diffuse by N.L.
    const float lit = std::max(0.0f, d * (n[0] - n[2]));
    const float want = 25.0f / 255.0f + 0.1f + 0.6f * lit;
    EXPECT_NEAR(Pixel(16, 16).r, want, 2.0f / 255.0f) << n[0] << " " << n[1];
    EXPECT_NEAR(Pixel(16, 16).b, want, 2.0f / 255.0f);
  }
}

// A sphere of quads with normals drawn through the render lists with flag kNormals: lit by
// light 0 with the default material, every sampled pixel is the fixed-function formula
// ambient + light ambient + diffuse x max(0, N.L) for the sphere's normal there (lit per
// vertex, so within a few steps). The device samples pixel (x, y) at x, y itself, not at the
// half-integers, so the view ray is cast through the whole coordinate.
TEST_F(BlocksTest, ALitSphereMatchesTheLightingFormula) {
  const float d = 1.0f / std::sqrt(2.0f);
  const gfx::D3DVECTOR direction{-d, 0.0f, d};  // from the right, into the screen
  r_->SetDirectionalLight(0, gfx::D3DLIGHT_DIRECTIONAL, {0, 0, 0}, direction, {0.1f, 0.1f, 0.1f},
                          {0.6f, 0.6f, 0.6f}, {0.0f, 0.0f, 0.0f});
  RenderCamera camera;
  camera.SetPerspective(1.0f, 1.0f, 1.0f, 100.0f);
  camera.SetDepthRange(0.0f, 1.0f);
  camera.SetFromAngles(0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f});
  const gfx::D3DVECTOR centre{0.0f, 0.0f, 5.0f};
  constexpr float kRadius = 1.5f;
  constexpr int kSlices = 64;
  constexpr int kStacks = 32;
  constexpr float kPi = 3.14159265f;

  r_->ResetRenderer();
  r_->SetCamera(&camera);
  r_->BeginScene();
  r_->Clear(gfx::D3DCLEAR_TARGET, 0xFF000000u);
  r_->SetVertexFlags(VertexFlags::kNormals | VertexFlags::kNoTexture | VertexFlags::kNoFog);
  auto point = [&](int slice, int stack) {
    const float theta = kPi * static_cast<float>(stack) / kStacks;  // from the top
    const float phi = 2.0f * kPi * static_cast<float>(slice) / kSlices;
    RenderVertex v;
    v.Clear();
    v.nx = std::sin(theta) * std::cos(phi);
    v.ny = std::cos(theta);
    v.nz = std::sin(theta) * std::sin(phi);
    v.x = centre.x + kRadius * v.nx;
    v.y = centre.y + kRadius * v.ny;
    v.z = centre.z + kRadius * v.nz;
    v.r = v.g = v.b = v.a = 1.0f;
    return v;
  };
  for (int stack = 0; stack < kStacks; ++stack) {
    for (int slice = 0; slice < kSlices; ++slice) {
      RenderVertex quad[4] = {point(slice, stack), point(slice + 1, stack),
                              point(slice + 1, stack + 1), point(slice, stack + 1)};
      r_->DrawPolygon(quad, 4, 0.0f);
    }
  }
  r_->EndScene();

  // The view ray of a pixel's sample point, and the sphere's normal where it first meets it.
  const float sx = camera.projection.m[0][0];
  const float sy = camera.projection.m[1][1];
  const float ambient = 25.0f / 255.0f + 0.1f;  // the render state (0.1 x 255 truncated) + light
  int sampled = 0;
  for (int y = 8; y <= 24; y += 2) {
    for (int x = 8; x <= 24; x += 2) {
      const float ndcX = static_cast<float>(x) / 16.0f - 1.0f;
      const float ndcY = 1.0f - static_cast<float>(y) / 16.0f;
      gfx::D3DVECTOR ray{ndcX / sx, ndcY / sy, 1.0f};
      const float length = std::sqrt(ray.x * ray.x + ray.y * ray.y + 1.0f);
      ray = {ray.x / length, ray.y / length, ray.z / length};
      const float b = ray.x * centre.x + ray.y * centre.y + ray.z * centre.z;
      const float c =
          centre.x * centre.x + centre.y * centre.y + centre.z * centre.z - kRadius * kRadius;
      const float disc = b * b - c;
      if (disc < 0.2f) continue;  // off the sphere or at its rim
      const float t = b - std::sqrt(disc);
      const gfx::D3DVECTOR n{(ray.x * t - centre.x) / kRadius, (ray.y * t - centre.y) / kRadius,
                             (ray.z * t - centre.z) / kRadius};
      const float lit =
          std::max(0.0f, -(n.x * direction.x + n.y * direction.y + n.z * direction.z));
      const float want = std::min(1.0f, ambient + 0.6f * lit);
      const Colour got = Pixel(x, y);
      EXPECT_NEAR(got.r, want, 3.0f / 255.0f) << x << "," << y;
      EXPECT_NEAR(got.g, want, 3.0f / 255.0f) << x << "," << y;
      ++sampled;
    }
  }
  EXPECT_GE(sampled, 40);

  EXPECT_NEAR(Pixel(1, 1).r, 0.0f, 1.0f / 255.0f) << "off the sphere";
}

// Vertex fog comes from the specular alpha: 128 leaves the colour half-way to the fog colour.
TEST_F(BlocksTest, SpecularAlphaOneHalfFogsHalfWay) {
  r_->SetFogEnabled(true);
  r_->SetFogColour(0xFF000000u);
  r_->BeginScene();
  r_->Clear(gfx::D3DCLEAR_TARGET, 0xFF0000FFu);
  r_->SetVertexFlags(VertexFlags::kScreenVertices | VertexFlags::kNoTexture);
  auto* v = static_cast<ScreenVertex*>(r_->BeginPrimitive(4, kListOpaque, 0));
  ASSERT_NE(v, nullptr);
  const float xs[4] = {0, 8, 8, 0};
  const float ys[4] = {0, 0, 8, 8};
  for (int i = 0; i < 4; ++i) {
    v[i] = ScreenVertex{xs[i], ys[i], 0.5f, 1.0f, 0xFFFFFFFFu, 0x80FFFFFFu, 0, 0, 0, 0};
  }
  r_->EndScene();
  const Colour got = Pixel(4, 4);
  EXPECT_NEAR(got.r, 128.0f / 255.0f, 2.0f / 255.0f);
  EXPECT_NEAR(got.b, 128.0f / 255.0f, 2.0f / 255.0f);
  EXPECT_NEAR(Pixel(20, 20).b, 1.0f, 1.0f / 255.0f);
}

}  // namespace
}  // namespace blocks_test
