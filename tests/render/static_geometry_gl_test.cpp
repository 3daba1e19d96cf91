// The static geometry drawn on a real OpenGL device (Mesa's software renderer, headless): a
// model of four panels read from its static-object block, each block's texture found by its
// number among the renderer's textures: an opaque one, an alpha-tested one (one bit of alpha),
// a translucent one (sorted into the renderer's translucent list) and a fin moved by the rudder
// byte; and the same in fog.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/debug_log.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "platform/gfx/gl_display.h"
#include "platform/ui/message_box.h"
#include "render/lib3d_hooks.h"
#include "render/mesh_anim.h"
#include "render/model_drawing.h"
#include "render/model_geometry.h"
#include "render/render_camera.h"
#include "render/renderer.h"
#include "render/static_geometry.h"
#include "render/static_shape_records.h"
#include "render/texture_info_table.h"
#include "support/temp_folder.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kShape = 60;
constexpr uint32_t kBackground = 0x102040;

gfx::DisplayDescription g_staticDisplay;
gfx::Direct3D* StaticDisplayFactory(gfx::UINT) {
  return gfx::CreateDirect3DForDisplay(g_staticDisplay);
}

class StaticGeometryGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsFolder(dir_.path());
    DebugLog::StartSession(dir_.path());
    platform::ui::Headless().SetEcho(false);
    SetDirect3DFactoryForTests(&StaticDisplayFactory);
    gfx::AdapterDescription a;
    std::snprintf(a.identifier.Description, sizeof a.identifier.Description, "Test card");
    a.desktop = {1024, 768, 60, gfx::D3DFMT_X8R8G8B8};
    a.modes = {{640, 480, 60, gfx::D3DFMT_X8R8G8B8}};
    a.vertexProcessingCaps = gfx::D3DVTXPCAPS_DIRECTIONALLIGHTS;
    a.textureCaps = gfx::D3DPTEXTURECAPS_ALPHA;
    a.depthFormats = {gfx::D3DFMT_D24X8};
    a.fullScreenFormats = {gfx::D3DFMT_X8R8G8B8};
    g_staticDisplay = gfx::DisplayDescription{{a}};
    window_ = gfx::CreateHeadlessWindow(kWidth, kHeight);
    CreateTheRenderer();
    r_ = TheRenderer();
    ASSERT_EQ(r_->CreateDirect3D(), 0);
    ASSERT_EQ(r_->SetDriverAndMode(0, 0, window_.get(), true), 0);
    ASSERT_EQ(r_->SetupRenderBlocks(0), gfx::D3D_OK);
    camera_.SetPerspective(1.2f, 4.0f / 3.0f, 1.0f, 1000.0f);
    camera_.SetDepthRange(0.0f, 1.0f);
    camera_.SetFromAngles(0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f});
    r_->SetCamera(&camera_);
    r_->SetDirectionalLight(0, gfx::D3DLIGHT_DIRECTIONAL, {0, 0, 0}, {0, 0, 1}, {1, 1, 1},
                            {1, 1, 1}, {0, 0, 0});
    lib3d::g_forward.modelEffects = 1;
    MakeTexture(0x101, gfx::D3DFMT_R5G6B5, {0xFFFF0000u, 0xFFFF0000u});    // opaque red
    MakeTexture(0x102, gfx::D3DFMT_A1R5G5B5, {0x0000FF00u, 0xFF00FF00u});  // left half clear
    MakeTexture(0x103, gfx::D3DFMT_A8R8G8B8, {0x80FFFFFFu, 0x80FFFFFFu});  // half white
    MakeTexture(0x104, gfx::D3DFMT_R5G6B5, {0xFF00FF00u, 0xFF00FF00u});    // opaque green
    LoadModel();
  }
  void TearDown() override {
    if (r_ != nullptr) r_->ReleaseDevice(false);
    DestroyTheRenderer();
  }

  // A 2 x 1 texture registered for the texture number, as loaded images are.
  void MakeTexture(int number, gfx::D3DFORMAT format, std::vector<uint32_t> texels) {
    gfx::UINT w = 2, h = 1, levels = 1;
    const int handle = r_->NewTexture(format, &w, &h, &levels, gfx::D3DPOOL_MANAGED, 1);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(r_->UploadTexture(handle, gfx::D3DFMT_A8R8G8B8, 0, texels.data(), 0, 0), 0);
    r_->SetTextureUserValue(handle, number);
  }

  // Four panels 6 wide at depth 20 from x = -13; the fourth (the fin, mesh 3) rises by 6 as
  // the rudder goes from one side to the other.
  void LoadModel() {
    StaticObjectSource src;
    const uint16_t textures[4] = {0x101, 0x102, 0x103, 0x104};
    for (int p = 0; p < 4; ++p) {
      const float x0 = -13.0f + p * 6.5f;
      const uint16_t base = uint16_t(src.vertices.size());
      const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (const auto& c : corners) {
        SourceVertex v;
        v.x = x0 + c[0] * 6.0f;
        v.y = -4.0f + c[1] * 6.0f;
        v.z = 20.0f;
        v.nz = -1.0f;
        v.u = c[0];
        v.v = 0.5f;
        src.vertices.push_back(v);
      }
      StaticBlockSource b;
      b.texture = textures[p];
      // Clockwise as the viewer sees them.
      b.triangles = {{base, uint16_t(base + 2), uint16_t(base + 1)},
                     {base, uint16_t(base + 3), uint16_t(base + 2)}};
      src.blocks.push_back(b);
    }
    AnimBlockSource fin;
    fin.mesh = 3;
    fin.animId = 110;
    AnimKeySource low, high;
    // Normalised to 0 and 255: the rudder hard one way, then the other.
    low.value = -1.0f;
    high.value = 1.0f;
    high.rows[10] = 6.0f;
    fin.keys = {low, high};
    src.anims = {fin};
    const std::vector<uint8_t> bytes = WriteStaticObject(src, 2, false, false);
    r_->BeginScene();
    DrawStaticObject(bytes.data(), bytes.size(), kShape);
    r_->EndScene();
    record_ = StaticShapeRecordOf(kShape);
    ASSERT_EQ(record_->blockCount, 4);
  }

  // One frame: every block with its mesh's transform, the rudder byte as given.
  void Frame(int8_t rudder) {
    anim_[110] = static_cast<uint8_t>(rudder);
    lib3d::g_forward.skinAnimData = anim_.data();
    lib3d::g_forward.skinAnimSize = static_cast<SLong>(anim_.size());
    r_->BeginScene();
    r_->Clear(gfx::D3DCLEAR_TARGET | gfx::D3DCLEAR_ZBUFFER, 0xFF000000u | kBackground);
    for (int b = 0; b < record_->blockCount; ++b) {
      SetupModelTransforms(record_->blockCount - 1 - b, record_, false);
      DrawMeshBlock(kShape, record_->meshArray[size_t(b)], r_->Device(), false);
    }
    r_->EndScene();
  }

  // The back buffer's pixel as 0xRRGGBB, at a point of the view given in view units at depth
  // 20 (x right, y up).
  uint32_t PixelAt(float x, float y) {
    const float scale = 1.0f / (20.0f * std::tan(0.6f));
    const int px = int((0.5f + 0.5f * x * scale) * kWidth);
    const int py = int((0.5f - 0.5f * y * scale * 4.0f / 3.0f) * kHeight);
    gfx::D3DLOCKED_RECT locked{};
    EXPECT_EQ(r_->BackBuffer()->LockRect(&locked, nullptr, gfx::D3DLOCK_READONLY), gfx::D3D_OK);
    uint32_t value = 0;
    std::memcpy(&value, static_cast<const uint8_t*>(locked.pBits) + py * locked.Pitch + px * 4, 4);
    r_->BackBuffer()->UnlockRect();
    return value & 0xFFFFFF;
  }
  static int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

  testsupport::TempFolder dir_;
  std::unique_ptr<gfx::Window> window_;
  Renderer* r_ = nullptr;
  RenderCamera camera_;
  StaticShapeRecord* record_ = nullptr;
  std::vector<uint8_t> anim_ = std::vector<uint8_t>(256, 0);
};

TEST_F(StaticGeometryGlTest, OpaqueAlphaTestedAndTranslucentBlocks) {
  // The block classes as the textures' formats give them.
  EXPECT_EQ(g_textureInfo.Find(0x101)->flags, TextureInfoFlags::kOpaque);
  EXPECT_EQ(g_textureInfo.Find(0x102)->flags, TextureInfoFlags::kAlphaTested);
  EXPECT_EQ(g_textureInfo.Find(0x103)->flags, TextureInfoFlags::kTranslucent);
  Frame(0);
  EXPECT_EQ(PixelAt(-10.0f, -1.0f), 0xFF0000u);
  // The alpha-tested panel: its clear half shows the background, the other half green.
  EXPECT_EQ(PixelAt(-5.5f, -1.0f), kBackground);
  EXPECT_EQ(PixelAt(-1.5f, -1.0f), 0x00FF00u);
  // The translucent panel: half way between the background and white.
  const uint32_t blended = PixelAt(3.0f, -1.0f);
  EXPECT_NEAR(Channel(blended, 16), (0x10 + 0xFF) / 2, 3);
  EXPECT_NEAR(Channel(blended, 0), (0x40 + 0xFF) / 2, 3);
  // Outside the panels.
  EXPECT_EQ(PixelAt(0.0f, 6.0f), kBackground);
}

TEST_F(StaticGeometryGlTest, TheFinFollowsTheRudder) {
  Frame(-128);
  EXPECT_EQ(PixelAt(9.5f, -3.0f), 0x00FF00u);
  EXPECT_EQ(PixelAt(9.5f, 4.0f), kBackground);
  Frame(127);
  EXPECT_EQ(PixelAt(9.5f, -3.0f), kBackground);
  EXPECT_EQ(PixelAt(9.5f, 4.0f), 0x00FF00u);
}

TEST_F(StaticGeometryGlTest, FogCoversTheModelWithTheFogColour) {
  r_->SetFogEnabled(true);
  r_->SetFogColour(0xFF808080u);
  camera_.SetDepthRange(0.0f, 0.01f);  // fog from the eye to 10 units
  r_->SetCamera(&camera_);
  Frame(0);
  const uint32_t fogged = PixelAt(-10.0f, -1.0f);
  EXPECT_NEAR(Channel(fogged, 16), 0x80, 3);
  EXPECT_NEAR(Channel(fogged, 8), 0x80, 3);
  EXPECT_EQ(PixelAt(0.0f, 6.0f), kBackground);
}

}  // namespace
