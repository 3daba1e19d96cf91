// The Renderer's render lists, textures, lights, fog, gamma, screen surfaces and draw
// primitives on a real OpenGL device (Mesa's software renderer, headless).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "platform/gfx/gl_api.h"
#include "platform/gfx/gl_display.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "render/image_files.h"
#include "render/render_vertex.h"
#include "render/renderer.h"
#include "render/texture_desc.h"
#include "support/temp_folder.h"

namespace draw_test {
namespace {

// The factory is a plain function pointer and can carry no data, so the description it serves
// lives here. SetUp has to fill it before CreateDirect3D runs.
gfx::DisplayDescription g_drawDisplay;
gfx::Direct3D* DrawDisplayFactory(gfx::UINT) {
  return gfx::CreateDirect3DForDisplay(g_drawDisplay);
}

// The back buffer is 64 by 48, the 4:3 shape that the primitive tests give their camera.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Gives each test a new renderer on a described test adapter with a headless window. The renderer
// is the global one; r_ only points at it, and TearDown destroys it before the window and the
// temporary folder go.
class RendererDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings and log go to the temporary folder; a file test later reads the log back from
    // there.
    SetSettingsFolder(dir_.path());
    DebugLog::StartSession(dir_.path());
    platform::ui::Headless().SetEcho(false);
    // Has to come before CreateDirect3D, which gets its Direct3D object from this factory.
    SetDirect3DFactoryForTests(&DrawDisplayFactory);
    gfx::AdapterDescription a;
    std::snprintf(a.identifier.Description, sizeof a.identifier.Description, "Test card");
    a.desktop = {1024, 768, 60, gfx::D3DFMT_X8R8G8B8};
    a.modes = {{640, 480, 60, gfx::D3DFMT_X8R8G8B8}};
    a.vertexProcessingCaps = gfx::D3DVTXPCAPS_DIRECTIONALLIGHTS;
    a.textureCaps = gfx::D3DPTEXTURECAPS_ALPHA;
    a.depthFormats = {gfx::D3DFMT_D24X8};
    a.fullScreenFormats = {gfx::D3DFMT_X8R8G8B8};
    g_drawDisplay = gfx::DisplayDescription{{a}};
    TLX_Values.LANDSCAPE_TEXTURE_SIZE = 1024;
    TLX_Values.USE_HIRES_LANDSCAPE_TILES = false;
    window_ = gfx::CreateHeadlessWindow(kWidth, kHeight);
    CreateTheRenderer();
    r_ = TheRenderer();
    // The order is fixed: the adapters must be known before a device is made, and the render
    // blocks need that device. An assertion stops at the first failure, since the later steps
    // would have nothing to work on.
    ASSERT_EQ(r_->CreateDirect3D(), 0);
    ASSERT_EQ(r_->SetDriverAndMode(0, 0, window_.get(), true), 0);
    ASSERT_EQ(r_->SetupRenderBlocks(0), gfx::D3D_OK);
  }
  void TearDown() override {
    // GoogleTest calls TearDown after a failed SetUp too, so the pointer is tested first.
    if (r_ != nullptr) r_->ReleaseDevice(false);
    DestroyTheRenderer();
  }

  // The back buffer's pixel as 0xRRGGBB.
  gfx::DWORD Pixel(int x, int y) {
    // Rows lie Pitch bytes apart, which may be more than 64 * 4. Read as a 32-bit word a pixel is
    // 0xXXRRGGBB, and the mask drops the top byte. The lock is read-only because the picture must
    // not change.
    gfx::D3DLOCKED_RECT locked{};
    EXPECT_EQ(r_->BackBuffer()->LockRect(&locked, nullptr, gfx::D3DLOCK_READONLY), gfx::D3D_OK);
    gfx::DWORD value = 0;
    std::memcpy(&value, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    r_->BackBuffer()->UnlockRect();
    return value & 0xFFFFFF;
  }

  gfx::DWORD RenderState(gfx::D3DRENDERSTATETYPE state) {
    gfx::DWORD value = 0;
    // Asks the device, so a test sees what really reached it and not only what the renderer was
    // told.
    r_->Device()->GetRenderState(state, &value);
    return value;
  }

  // A pre-transformed quad over (x0,y0)-(x1,y1) queued with the current flags.
  void ScreenQuad(float x0, float y0, float x1, float y1, gfx::D3DCOLOR colour, uint32_t key) {
    // The request names the opaque list, but with the alpha flag set the renderer puts the quad in
    // the transparent one. The flags must include kScreenVertices, because the memory is filled as
    // ScreenVertex.
    auto* v = static_cast<ScreenVertex*>(r_->BeginPrimitive(4, kListOpaque, key));
    ASSERT_NE(v, nullptr);
    const float xs[4] = {x0, x1, x1, x0};
    const float ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i) {
      // Every quad lies at depth 0.5, so only the sort key decides which one is drawn first.
      v[i] = ScreenVertex{xs[i], ys[i], 0.5f, 1.0f, colour, 0xFFFFFFFFu, 0, 0, 0, 0};
    }
  }

  testsupport::TempFolder dir_;
  std::unique_ptr<gfx::Window> window_;
  Renderer* r_ = nullptr;
};

// --- lists ---

// Three overlapping half-transparent quads queued nearest first: blended back to front, the
// nearest colour weighs most where all three overlap.
TEST_F(RendererDrawTest, TransparentQuadsBlendBackToFront) {
  r_->BeginScene();
  r_->Clear(gfx::D3DCLEAR_TARGET, 0);
  // Without culling, the winding order of the quads does not matter.
  r_->Device()->SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE);
  r_->SetVertexFlags(VertexFlags::kScreenVertices | VertexFlags::kAlphaBlend |
                     VertexFlags::kNoTexture | VertexFlags::kNoFog);
  // A larger key means farther away, so the red quad is drawn first although it is queued last.
  ScreenQuad(4, 4, 24, 24, 0x800000FFu, 0x10000000u);    // near: blue
  ScreenQuad(8, 8, 28, 28, 0x8000FF00u, 0x80000000u);    // middle: green
  ScreenQuad(12, 12, 32, 32, 0x80FF0000u, 0xF0000000u);  // far: red
  // List 3 is the transparent one for screen vertices. Nothing is drawn yet: the flush comes with
  // EndScene.
  EXPECT_EQ(r_->List(3).EntryCount(), 3);
  r_->EndScene();
  // Each quad covers about half of what lies under it. Red starts at 128 and is halved twice to
  // 32, green is halved once to 64, and blue, drawn last, stays at 128.
  const gfx::DWORD all = Pixel(16, 16);
  // red 255/8, green 255/4, blue 255/2 (each within a step of rounding)
  EXPECT_NEAR(static_cast<int>(all >> 16 & 0xFF), 32, 2);
  EXPECT_NEAR(static_cast<int>(all >> 8 & 0xFF), 64, 2);
  EXPECT_NEAR(static_cast<int>(all & 0xFF), 128, 2);
  EXPECT_EQ(r_->List(3).EntryCount(), 0);
}

TEST_F(RendererDrawTest, AFlushOfTheOpaqueListsKeepsTransparentPolygonsQueued) {
  r_->BeginScene();
  r_->SetVertexFlags(VertexFlags::kAlphaBlend | VertexFlags::kNoTexture);
  // Asked for as opaque, but the alpha flag sends it to the transparent list 7. The next call,
  // without the flag, ends up in list 6.
  ASSERT_NE(r_->BeginPrimitive(3, kListOpaque, 5), nullptr);
  r_->SetVertexFlags(VertexFlags::kNoTexture);
  ASSERT_NE(r_->BeginPrimitive(3, kListOpaque, 5), nullptr);
  ASSERT_NE(r_->BeginPrimitive(2, kListLines, 0), nullptr);
  EXPECT_EQ(r_->List(7).EntryCount(), 1);
  EXPECT_EQ(r_->List(6).EntryCount(), 1);
  EXPECT_EQ(r_->List(5).EntryCount(), 1);
  // With 0 the transparent polygons stay queued, so others can still be sorted among them.
  // EndScene draws them.
  r_->FlushRenderLists(0);
  EXPECT_EQ(r_->List(7).EntryCount(), 1);
  EXPECT_EQ(r_->List(6).EntryCount(), 0);
  EXPECT_EQ(r_->List(5).EntryCount(), 0);
  r_->EndScene();
  EXPECT_EQ(r_->List(7).EntryCount(), 0);
}

TEST_F(RendererDrawTest, PointsQueuedTogetherShareAnEntry) {
  r_->SetVertexFlags(VertexFlags::kScreenVertices | VertexFlags::kNoTexture);
  // The flags do not change between the calls, so each further point extends the same entry.
  for (int i = 0; i < 3; ++i) ASSERT_NE(r_->BeginPoint(), nullptr);
  EXPECT_EQ(r_->List(0).EntryCount(), 1);
  EXPECT_EQ(r_->List(0).Head()->vertexCount, 3u);
  r_->FlushRenderLists(1);
}

// --- fog, gamma, screen ---

TEST_F(RendererDrawTest, AZeroFogStartOrEndLeavesThatStateAsItIs) {
  r_->SetFogRange(10.0f, 100.0f);
  // The zero start is skipped and the old 10 stays, while the end still moves to 500: the two
  // values are handled separately.
  r_->SetFogRange(0.0f, 500.0f);
  float start = 0.0f;
  float end = 0.0f;
  const gfx::DWORD startBits = RenderState(gfx::D3DRS_FOGSTART);
  const gfx::DWORD endBits = RenderState(gfx::D3DRS_FOGEND);
  // Direct3D carries fog distances as the bits of a float inside a DWORD. Converting the integer
  // value would give a meaningless number, so the bits are copied.
  std::memcpy(&start, &startBits, 4);
  std::memcpy(&end, &endBits, 4);
  EXPECT_EQ(start, 10.0f);
  EXPECT_EQ(end, 500.0f);
  r_->SetFogColour(0xFF102030u);
  EXPECT_EQ(RenderState(gfx::D3DRS_FOGCOLOR), 0xFF102030u);
}

TEST_F(RendererDrawTest, GammaRampFollowsThePower) {
  struct Case {
    double gamma;
    int entry;
    gfx::WORD expected;
  } cases[] = {{1.0, 0, 0}, {1.0, 255, 65280}, {1.0, 128, 32768}, {2.0, 128, 16448}};
  // An entry is 65280 * (i / 255)^gamma, cut to a whole number. For 128 with gamma 2 that is 65280
  // * 0.25197, or 16448; with gamma 1 it is 128 * 256 = 32768.
  for (const Case& c : cases) {
    r_->SetGamma(c.gamma);
    gfx::D3DGAMMARAMP ramp{};
    r_->Device()->GetGammaRamp(&ramp);
    EXPECT_EQ(ramp.red[c.entry], c.expected) << c.gamma << " " << c.entry;
    EXPECT_EQ(ramp.blue[c.entry], c.expected);
    // The device shows the entry's high byte: 128 through gamma 2 shows as 64.
    if (c.gamma == 2.0 && c.entry == 128) {
      EXPECT_EQ(ramp.green[c.entry] >> 8, 64);
    }
    // With gamma 1 the high byte equals the index, so the ramp changes no colour.
    if (c.gamma == 1.0) {
      EXPECT_EQ(ramp.green[c.entry] >> 8, c.entry);
    }
  }
}

TEST_F(RendererDrawTest, ViewportScaleIsReadAgainOnlyAfterAViewportChange) {
  r_->SetViewportEx(8, 4, 40, 30, 0.0f, 1.0f);
  float hw = 0, mhh = 0, xc = 0, yc = 0;
  r_->GetViewportScale(&hw, &mhh, &xc, &yc);
  // Half the width is 20. The half height is negative because screen y runs downwards while clip y
  // runs upwards. The centre is 8 + 20 = 28 and 4 + 15 = 19.
  EXPECT_EQ(hw, 20.0f);
  EXPECT_EQ(mhh, -15.0f);
  EXPECT_EQ(xc, 28.0f);
  EXPECT_EQ(yc, 19.0f);
  // A device viewport set behind the renderer's back is not seen until the flag is set.
  const gfx::D3DVIEWPORT9 other{0, 0, 10, 10, 0.0f, 1.0f};
  r_->Device()->SetViewport(&other);
  // Outputs that are not wanted may be null. The 20 is the remembered value, not the 5 of the new
  // viewport.
  r_->GetViewportScale(&hw, nullptr, nullptr, nullptr);
  EXPECT_EQ(hw, 20.0f);
  // Code that changes the device viewport directly has to set this flag, or the renderer goes on
  // using its remembered scale.
  g_viewportChanged = true;
  r_->GetViewportScale(&hw, nullptr, nullptr, nullptr);
  EXPECT_EQ(hw, 5.0f);
}

TEST_F(RendererDrawTest, ARestoredRectangleOfTheSavedScreenLeavesTheRest) {
  r_->Clear(gfx::D3DCLEAR_TARGET, 0xFF0000FFu);
  r_->SaveScreen();
  ASSERT_TRUE(r_->HasSavedScreen());
  // Every surface holds a reference to its device: a leaked one would keep one more.
  auto deviceReferences = [this] {
    // Release returns the count that remains, so this pair reads the number of references without
    // changing it.
    r_->Device()->AddRef();
    return r_->Device()->Release();
  };
  // Taken while one saved surface exists, so after the next save the number must be the same, not
  // one higher.
  const gfx::DWORD references = deviceReferences();
  r_->Clear(gfx::D3DCLEAR_TARGET, 0xFFFF0000u);
  r_->SaveScreen();  // replaces the first, which is freed
  EXPECT_EQ(deviceReferences(), references);
  r_->Clear(gfx::D3DCLEAR_TARGET, 0xFF00FF00u);
  // The saved screen is the red one. The right and bottom edges are exclusive: (9, 11) is the last
  // pixel restored, while column 10 and row 12 keep the green.
  r_->RestoreScreen(gfx::RECT{2, 3, 10, 12});
  EXPECT_EQ(Pixel(2, 3), 0xFF0000u);
  EXPECT_EQ(Pixel(9, 11), 0xFF0000u);
  EXPECT_EQ(Pixel(10, 11), 0x00FF00u);
  EXPECT_EQ(Pixel(9, 12), 0x00FF00u);
  EXPECT_EQ(Pixel(1, 3), 0x00FF00u);
  // A rectangle past the screen is held to it.
  r_->RestoreScreen(gfx::RECT{60, 40, 1000, 1000});
  EXPECT_EQ(Pixel(63, 47), 0xFF0000u);
  r_->FreeSavedScreen();
  EXPECT_FALSE(r_->HasSavedScreen());
  r_->RestoreScreen(gfx::RECT{0, 0, 4, 4});  // nothing saved: nothing happens
  EXPECT_EQ(Pixel(0, 0), 0x00FF00u);
  int w = 0, h = 0, bits = 0;
  r_->GetBackBufferInfo(&w, &h, &bits);
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  EXPECT_EQ(bits, 32);
}

TEST_F(RendererDrawTest, TheWeathersLightKeepsWhatItDoesNotSet) {
  LightDescription sun;
  sun.index = 2;
  sun.type = gfx::D3DLIGHT_DIRECTIONAL;
  sun.diffuse[0] = 0.8f;
  sun.ambient[0] = 0.25f;
  sun.ambient[1] = 0.5f;
  sun.ambient[2] = 2.0f;  // held to 1 in the ambient word
  sun.direction[1] = -1.0f;
  r_->SetLight(sun);
  gfx::D3DLIGHT9 light{};
  r_->Device()->GetLight(2, &light);
  EXPECT_EQ(light.Diffuse.r, 0.8f);
  EXPECT_EQ(light.Direction.y, -1.0f);
  gfx::BOOL enabled = 0;
  r_->Device()->GetLightEnable(2, &enabled);
  EXPECT_TRUE(enabled);
  // The ambient colour is a single render state, not part of the light: 0.25 gives 0x3F, 0.5 gives
  // 0x7F, 2.0 is held to 0xFF, and alpha is full.
  EXPECT_EQ(RenderState(gfx::D3DRS_AMBIENT), 0xFF3F7FFFu);
  sun.index = 8;  // no such light: nothing changes
  r_->SetLight(sun);
  EXPECT_EQ(RenderState(gfx::D3DRS_AMBIENT), 0xFF3F7FFFu);
}

// --- textures ---

TEST_F(RendererDrawTest, UploadedLevelsReadBackInEveryFormat) {
  struct Case {
    gfx::D3DFORMAT format;
    uint32_t bytesPerPixel;
  } cases[] = {{gfx::D3DFMT_A8R8G8B8, 4}, {gfx::D3DFMT_X8R8G8B8, 4}, {gfx::D3DFMT_R5G6B5, 2},
               {gfx::D3DFMT_A1R5G5B5, 2}, {gfx::D3DFMT_A4R4G4B4, 2}, {gfx::D3DFMT_A8, 1}};
  for (const Case& c : cases) {
    // NewTexture takes these by pointer and can write back what it made, so each case starts from
    // new values.
    gfx::UINT w = 8, h = 4, levels = 1;
    const int handle = r_->NewTexture(c.format, &w, &h, &levels, gfx::D3DPOOL_MANAGED, 1);
    ASSERT_NE(r_->GetTexture(handle), nullptr) << c.format;
    std::vector<uint8_t> source(8 * 4 * c.bytesPerPixel);
    // 37 is odd, so the pattern does not repeat within 256 bytes. The largest source here has 128,
    // so each byte is different and a shifted or swapped row cannot pass.
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 37 + 11);
    // The X byte holds no colour and reads back as 0xFF, so the source gets that value before the
    // comparison.
    if (c.format == gfx::D3DFMT_X8R8G8B8) {
      for (size_t i = 3; i < source.size(); i += 4) source[i] = 0xFF;
    }
    // A width and height of 0 stand for the size of the level itself, with the source rows packed
    // tightly.
    ASSERT_EQ(r_->UploadTexture(handle, c.format, 0, source.data(), 0, 0), 0);
    void* bits = nullptr;
    int pitch = 0;
    ASSERT_EQ(r_->LockTexture(handle, &bits, &pitch, 0), gfx::D3D_OK);
    // Compared row by row, because the locked pitch may be larger than the bytes of a row.
    for (int y = 0; y < 4; ++y) {
      EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(bits) + y * pitch,
                            source.data() + y * 8 * c.bytesPerPixel, 8 * c.bytesPerPixel),
                0)
          << "format " << c.format << " row " << y;
    }
    EXPECT_EQ(r_->UnlockTexture(handle), gfx::D3D_OK);
    r_->ReleaseTexture(handle);
  }
}

// Block rows of the source are a whole row of blocks apart: 8 bytes for a 4-wide DXT1 level,
// 1024 for a 256-wide DXT5 one.
TEST_F(RendererDrawTest, CompressedUploadsReadTheirSourceRowsByBlocks) {
  struct Case {
    gfx::D3DFORMAT format;
    gfx::UINT width;
    size_t rowBytes;
  } cases[] = {{gfx::D3DFMT_DXT1, 4, 8}, {gfx::D3DFMT_DXT5, 256, 1024}};
  for (const Case& c : cases) {
    gfx::UINT w = c.width, h = 8, levels = 1;
    const int handle = r_->NewTexture(c.format, &w, &h, &levels, gfx::D3DPOOL_MANAGED, 1);
    ASSERT_NE(r_->GetTexture(handle), nullptr);
    // Exactly two rows of blocks: a wrong pitch reads past the end (the sanitizer stops it) or
    // puts the second row elsewhere.
    std::vector<uint8_t> source(2 * c.rowBytes);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 13 + 5);
    // The size is given in pixels. The renderer has to turn it into blocks: 4 wide is one 8-byte
    // DXT1 block, 256 wide is 64 DXT5 blocks of 16 bytes.
    ASSERT_EQ(r_->UploadTexture(handle, c.format, 0, source.data(), c.width, 8), 0);
    void* bits = nullptr;
    int pitch = 0;
    ASSERT_EQ(r_->LockTexture(handle, &bits, &pitch, 0), gfx::D3D_OK);
    EXPECT_EQ(static_cast<size_t>(pitch), c.rowBytes);
    // One pitch leads to the next row of blocks, which is four pixel rows further down.
    EXPECT_EQ(
        std::memcmp(static_cast<uint8_t*>(bits) + pitch, source.data() + c.rowBytes, c.rowBytes),
        0);
    r_->UnlockTexture(handle);
    EXPECT_EQ(r_->GetTextureMemorySize(handle), static_cast<int>(c.rowBytes * 2));
    r_->ReleaseTexture(handle);
  }
}

TEST_F(RendererDrawTest, BadHandlesAreRefusedAndChangeNothing) {
  gfx::UINT w = 16, h = 16, levels = 1;
  const int good = r_->NewTexture(gfx::D3DFMT_A8R8G8B8, &w, &h, &levels, gfx::D3DPOOL_MANAGED, 1);
  // A handle without a texture: valid as a number, but with nothing behind it.
  const int empty = r_->NewTextureHandle(1);
  // Handles run from 1 to count - 1, so count is the first number past the end. It also serves as
  // the value that must not change.
  const int count = r_->TextureCount();
  const int64_t memory = g_textureMemoryTotal;
  const int live = g_liveTextureCount;
  uint32_t pixels[256] = {};
  // The reserved 0, a negative number, one past the end and far past it.
  for (int bad : {0, -3, count, count + 100}) {
    void* bits = nullptr;
    int pitch = 0;
    int value = 0;
    EXPECT_EQ(r_->UploadTexture(bad, gfx::D3DFMT_A8R8G8B8, 0, pixels, 0, 0), 1) << bad;
    // The refusals do not share one code: locking gives D3DERR_INVALIDCALL, unlocking E_FAIL, the
    // memory size -1 and the others 1. A test for a single failure value would let some through.
    EXPECT_EQ(r_->LockTexture(bad, &bits, &pitch, 0), gfx::D3DERR_INVALIDCALL) << bad;
    EXPECT_EQ(r_->UnlockTexture(bad), gfx::E_FAIL);
    EXPECT_EQ(r_->FilterTexture(bad), 1);
    EXPECT_EQ(r_->GetTextureWidth(bad, 0, &value), 1);
    EXPECT_EQ(r_->GetTextureMemorySize(bad), -1);
    // A bad handle is refused on either side of a copy, even when the other one is good.
    EXPECT_EQ(r_->CopyTexture(bad, good), 1);
    EXPECT_EQ(r_->CopyTexture(good, bad), 1);
    EXPECT_EQ(r_->SetRenderTargetTexture(bad), 1);
    EXPECT_EQ(r_->GetTexture(bad), nullptr);
    // Returns nothing to check; the counters compared at the end show that it released nothing.
    r_->ReleaseTexture(bad);
  }
  // A handle without a texture.
  void* bits = nullptr;
  int pitch = 0;
  // The answers differ from those for a bad number: 1 instead of D3DERR_INVALIDCALL or E_FAIL, and
  // a size of 0 instead of -1.
  EXPECT_EQ(r_->LockTexture(empty, &bits, &pitch, 0), 1);
  EXPECT_EQ(r_->UnlockTexture(empty), 1);
  EXPECT_EQ(r_->GetTextureMemorySize(empty), 0);
  // A null source is refused although the handle is good.
  EXPECT_EQ(r_->UploadTexture(good, gfx::D3DFMT_A8R8G8B8, 0, nullptr, 0, 0), 1);
  int value = 0;
  EXPECT_EQ(r_->GetTextureWidth(good, 1, &value), 1) << "one level only";
  EXPECT_EQ(r_->GetTextureWidth(good, 0, &value), 0);
  EXPECT_EQ(value, 16);
  EXPECT_EQ(r_->TextureCount(), count);
  EXPECT_EQ(g_textureMemoryTotal, memory);
  EXPECT_EQ(g_liveTextureCount, live);
}

TEST_F(RendererDrawTest, TexturesCountTheirMemoryUntilReleased) {
  // The totals are global to the process, so the test looks at changes from their present values.
  const int64_t memory = g_textureMemoryTotal;
  const int live = g_liveTextureCount;
  gfx::UINT w = 256, h = 256, levels = 0;
  const int handle = r_->NewTexture(gfx::D3DFMT_A8R8G8B8, &w, &h, &levels, gfx::D3DPOOL_MANAGED, 1);
  // The count is written back: 256, 128 and so on down to 1 make nine levels, which together take
  // 349524 bytes.
  EXPECT_EQ(levels, 9u) << "0 asks for the full chain";
  EXPECT_EQ(r_->GetTextureMemorySize(handle), 349524);
  EXPECT_EQ(g_textureMemoryTotal, memory + 349524);
  EXPECT_EQ(g_liveTextureCount, live + 1);
  // Taken before the release on purpose: a reference has to notice by itself that its texture has
  // gone.
  const TextureRef ref = r_->TextureRefOf(handle);
  EXPECT_TRUE(ref.Live());
  r_->ReleaseTexture(handle);
  EXPECT_FALSE(ref.Live()) << "a reference taken before sees the release";
  EXPECT_EQ(g_textureMemoryTotal, memory);
  EXPECT_EQ(g_liveTextureCount, live);
  // Everything goes with the device's objects, and the list starts afresh.
  r_->NewTexture(gfx::D3DFMT_A8R8G8B8, &w, &h, &levels, gfx::D3DPOOL_MANAGED, 1);
  r_->ReleaseAllTextures();
  // Only the reserved slot is left. Here the totals must be exactly zero, not merely back at their
  // earlier values.
  EXPECT_EQ(r_->TextureCount(), 1);
  EXPECT_EQ(g_liveTextureCount, 0);
  EXPECT_EQ(g_textureMemoryTotal, 0);
}

// Every valid handle can be copied, the last one too.
TEST_F(RendererDrawTest, CopyTextureTakesTheLastHandleAndFiltersTheDestination) {
  gfx::UINT w = 4, h = 4, one = 1, chain = 0;
  const int source = r_->NewTexture(gfx::D3DFMT_A8R8G8B8, &w, &h, &one, gfx::D3DPOOL_MANAGED, 1);
  const int destination =
      r_->NewTexture(gfx::D3DFMT_A8R8G8B8, &w, &h, &chain, gfx::D3DPOOL_MANAGED, 1);
  // Makes sure that the copy below really uses the highest valid handle, where a range check that
  // is one too strict would refuse it.
  ASSERT_EQ(destination, r_->TextureCount() - 1);
  // With a single colour every average is that colour, so each filtered level must show it
  // exactly.
  std::vector<uint32_t> pixels(16, 0xFF4080C0u);
  ASSERT_EQ(r_->UploadTexture(source, gfx::D3DFMT_A8R8G8B8, 0, pixels.data(), 0, 0), 0);
  EXPECT_EQ(r_->CopyTexture(source, destination), 0);
  // The source has one level only. Level 0 shows the copy itself; level 2, a single texel, can
  // only have been filled by filtering.
  for (int level : {0, 2}) {
    void* bits = nullptr;
    int pitch = 0;
    ASSERT_EQ(r_->LockTexture(destination, &bits, &pitch, level), gfx::D3D_OK);
    uint32_t texel = 0;
    std::memcpy(&texel, bits, 4);
    EXPECT_EQ(texel, 0xFF4080C0u) << "level " << level;
    r_->UnlockTexture(destination);
  }
  // A copy while level 2 is selected: level 2 locks as itself afterwards (one texel a row).
  EXPECT_EQ(r_->CopyTexture(source, destination), 0);
  void* bits = nullptr;
  int pitch = 0;
  ASSERT_EQ(r_->LockTexture(destination, &bits, &pitch, 2), gfx::D3D_OK);
  // One texel of 4 bytes. Level 0 would report 16 for its four texels.
  EXPECT_EQ(pitch, 4);
  r_->UnlockTexture(destination);
}

TEST_F(RendererDrawTest, ARenderTargetWiderThanTheDepthSurfacesGetsItsOwn) {
  gfx::UINT w = 64, h = 64;
  const int small = r_->CreateRenderTargetTexture(gfx::D3DFMT_A8R8G8B8, &w, &h);
  ASSERT_EQ(r_->SetRenderTargetTexture(small), 0);
  // A 64-pixel target fits one of the shared square depth surfaces, so no extra one is made.
  EXPECT_EQ(r_->WideTargetDepthSurface(), nullptr);
  gfx::Surface* depth = nullptr;
  // The device adds a reference to the surface it returns, so it is released after the comparison.
  r_->Device()->GetDepthStencilSurface(&depth);
  EXPECT_EQ(depth, r_->RenderTargetDepthSurface(2)) << "base 16: 64 is the third";
  if (depth != nullptr) depth->Release();

  // The largest square is 128 x 16 = 2048.
  gfx::UINT wide = 4096, high = 8;
  const int big = r_->CreateRenderTargetTexture(gfx::D3DFMT_A8R8G8B8, &wide, &high);
  ASSERT_NE(r_->GetTexture(big), nullptr);
  ASSERT_EQ(r_->SetRenderTargetTexture(big), 0);
  ASSERT_NE(r_->WideTargetDepthSurface(), nullptr);
  gfx::D3DSURFACE_DESC desc{};
  r_->WideTargetDepthSurface()->GetDesc(&desc);
  EXPECT_GE(desc.Width, 4096u);
  // Colour and depth are cleared together, which needs a depth surface that fits the target.
  EXPECT_EQ(r_->Clear(gfx::D3DCLEAR_TARGET | gfx::D3DCLEAR_ZBUFFER, 0xFF00FF00u), 0);
  // The back buffer must be the target again, or later drawing would go on into the texture.
  r_->RestoreRenderTarget();
  gfx::Surface* target = nullptr;
  r_->Device()->GetRenderTarget(0, &target);
  EXPECT_EQ(target, r_->BackBuffer());
  if (target != nullptr) target->Release();
}

TEST_F(RendererDrawTest, AReleasedDescriptorIsDetachedAndItsStageEmptied) {
  TextureDesc desc;
  // Create returns 1 here and also for the refused combination below, so the handle is what tells
  // whether a texture was made.
  ASSERT_EQ(desc.Create(32, 32, gfx::D3DFMT_A8R8G8B8, 1, "TextureMap\\Sky.dds"), 1);
  EXPECT_STREQ(desc.fileName, "TextureMap\\Sky.dds");
  // One level of 32 * 32 texels at 4 bytes each.
  EXPECT_EQ(desc.memorySize, 4096);
  ASSERT_GT(desc.handle, 0);
  const int handle = desc.handle;
  EXPECT_NE(r_->GetTexture(handle), nullptr);
  r_->BindTextureDesc(&desc, 1);
  EXPECT_TRUE(r_->StageTexture(1).Live());
  // The texture is still bound to stage 1. The release has to empty that stage too, or the
  // renderer would go on using a texture that no longer exists.
  desc.ReleaseTexture();
  EXPECT_EQ(desc.handle, 0);
  EXPECT_FALSE(r_->StageTexture(1).Live());
  // A refused combination fills nothing.
  TextureDesc refused;
  EXPECT_EQ(refused.Create(0, 0, static_cast<gfx::D3DFORMAT>(0xFFFFFFFFu), 1, nullptr), 1);
  EXPECT_EQ(refused.handle, 0);
}

// --- files ---

class FileTextureTest : public RendererDrawTest {
 protected:
  void SetUp() override {
    // The base class runs first. The data root then points file names at the temporary folder,
    // where WriteChecker puts its images.
    RendererDrawTest::SetUp();
    platform::os::SetDataRoot(dir_.path());
  }
  void TearDown() override {
    RendererDrawTest::TearDown();
    platform::os::SetDataRoot("");
  }
  // A DDS file of a two-colour checker written by our writer.
  void WriteChecker(const std::string& name, uint32_t side, uint32_t a, uint32_t b) {
    const std::vector<uint8_t> bytes =
        render::WriteDds(render::MakeCheckerImage(side, side, 1, a, b));
    // An assertion in a helper leaves only the helper; the test itself goes on and fails later at
    // the file it cannot load.
    ASSERT_FALSE(bytes.empty());
    dir_.Write(name, std::string(bytes.begin(), bytes.end()));
  }
  // Works for formats of four bytes a texel only. If the lock fails, the check reports it and the
  // result is 0.
  uint32_t Texel(int handle, int level, int x, int y) {
    void* bits = nullptr;
    int pitch = 0;
    EXPECT_EQ(r_->LockTexture(handle, &bits, &pitch, level), gfx::D3D_OK);
    uint32_t texel = 0;
    if (bits != nullptr) std::memcpy(&texel, static_cast<uint8_t*>(bits) + y * pitch + x * 4, 4);
    r_->UnlockTexture(handle);
    return texel;
  }
};

TEST_F(FileTextureTest, AFileLoadsWithAFullChainAndAMissingOneIsLoggedAndTriedAgain) {
  WriteChecker("TextureMap/Check.dds", 8, 0xFFFF0000u, 0xFF0000FFu);
  // The file was written with a forward slash and other capitals, so the lookup has to ignore both
  // differences.
  const int handle = r_->CreateTextureFromFile("texturemap\\CHECK.DDS");
  ASSERT_NE(r_->GetTexture(handle), nullptr);
  EXPECT_EQ(Texel(handle, 0, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Texel(handle, 0, 1, 0), 0xFF0000FFu);
  // 8, 4, 2 and 1 make four levels.
  EXPECT_EQ(r_->TextureEntryOf(handle)->levelCount, 4);
  // Half red and half blue is 127.5 in both channels, which rounds up to 0x80.
  EXPECT_EQ(Texel(handle, 3, 0, 0), 0xFF800080u & 0xFFFFFFFFu) << "the mean of the checker";
  EXPECT_EQ(r_->GetTextureMemorySize(handle), 256 + 64 + 16 + 4);

  // A handle is given out even when the load fails, so callers must look at the texture and not
  // only at the handle.
  const int missing = r_->CreateTextureFromFile("TextureMap\\None.dds");
  EXPECT_EQ(r_->GetTexture(missing), nullptr);
  const std::string log = dir_.Read("tlx_out.txt");
  size_t tries = 0;
  // The search text has to match the logged message letter for letter, including its spelling.
  // Each hit is one attempt to load.
  for (size_t at = log.find("feailed when trying to load '"); at != std::string::npos;
       at = log.find("feailed when trying to load '", at + 1)) {
    ++tries;
  }
  EXPECT_EQ(tries, 2u);
  EXPECT_NE(log.find("TextureMap\\None.dds"), std::string::npos);
}

TEST_F(FileTextureTest, AReleasedDescriptorLoadsAgainWhenNextBound) {
  WriteChecker("Sky.dds", 4, 0xFF00FF00u, 0xFF00FF00u);
  TextureDesc desc;
  // Only the name is stored here; the file is read when the descriptor is first bound.
  desc.SetFileName("Sky.dds");
  r_->BindTextureDesc(&desc, 0);
  ASSERT_GT(desc.handle, 0);
  // The entry points back at its descriptor, so a descriptor must not disappear while its texture
  // still exists.
  EXPECT_EQ(r_->TextureEntryOf(desc.handle)->owner, &desc);
  EXPECT_TRUE(r_->StageTexture(0).Live());
  ReleaseTextureDesc(&desc);
  EXPECT_EQ(desc.handle, 0);
  EXPECT_FALSE(r_->StageTexture(0).Live());
  // The handle is 0 but the file name is still there, so binding reads the file again, this time
  // for another stage.
  r_->BindTextureDesc(&desc, 2);
  ASSERT_GT(desc.handle, 0);
  EXPECT_TRUE(r_->StageTexture(2).Live());
  EXPECT_EQ(Texel(desc.handle, 0, 1, 1), 0xFF00FF00u);
  // With the device's objects gone, the descriptor's handle is cleared and it loads again.
  r_->ReleaseAllTextures();
  // The descriptor did not ask for this release, yet its handle must be cleared; otherwise it
  // would name a slot that may soon hold another texture.
  EXPECT_EQ(desc.handle, 0);
  r_->BindTextureDesc(&desc, 0);
  EXPECT_NE(r_->GetTexture(desc.handle), nullptr);
  // The descriptor goes with the test: its texture first, as the renderer's users release theirs.
  ReleaseTextureDesc(&desc);
}

TEST_F(FileTextureTest, AnImageFileLoadsIntoTheWholeBackBuffer) {
  WriteChecker("Loading.dds", 4, 0xFFFFFFFFu, 0xFFFFFFFFu);
  r_->Clear(gfx::D3DCLEAR_TARGET, 0xFF000000u);
  // The 4x4 picture has to be stretched over 64 by 48, so two opposite corners are checked.
  EXPECT_EQ(r_->LoadBackBufferFromFile("Loading.dds"), 0);
  EXPECT_EQ(Pixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), 0xFFFFFFu);
  EXPECT_EQ(r_->LoadBackBufferFromFile("Nothing.dds"), 1);
}

// --- primitives ---

class PrimitiveTest : public RendererDrawTest {
 protected:
  void SetUp() override {
    RendererDrawTest::SetUp();
    // The far plane at 1000 makes fog easy to work out: with the depth range from 0 to 1, a depth
    // of 250 is a quarter of the way.
    camera_.SetPerspective(1.2f, 4.0f / 3.0f, 1.0f, 1000.0f);
    camera_.SetDepthRange(0.0f, 1.0f);
    // No turn and no offset: the camera looks along +z, so a vertex's z is also its view depth.
    camera_.SetFromAngles(0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f});
    r_->SetCamera(&camera_);
    r_->SetFogEnabled(true);
  }
  static RenderVertex At(float x, float y, float z) {
    RenderVertex v;
    v.Clear();
    v.x = x;
    v.y = y;
    v.z = z;
    v.r = v.g = v.b = v.a = 1.0f;
    return v;
  }
  // The transparent 3D list's staged vertices of its newest entry.
  const WorldVertex* Newest() {
    // The head of the chain is the newest entry. The pointer leads into the list's staging memory,
    // so it has to be read before the list is flushed.
    const RenderList& list = r_->List(7);
    if (list.Head() == nullptr) return nullptr;
    return static_cast<const WorldVertex*>(list.StagedVertex(list.Head()->firstVertex));
  }
  RenderCamera camera_;
};

TEST_F(PrimitiveTest, FogFactorAndKeyFollowTheViewDepth) {
  r_->SetVertexFlags(VertexFlags::kAlphaBlend);
  RenderVertex quad[4] = {At(-1, -1, 250), At(1, -1, 250), At(1, 1, 250), At(-1, 1, 250)};
  quad[0].r = 2.0f;  // held to 1
  quad[1].a = -1.0f;
  // The key of 0.9 passed here does not decide the order: the entry is sorted by its depth, 250 /
  // 1000 = 0.25.
  r_->DrawPolygon(quad, 4, 0.9f);
  const WorldVertex* v = Newest();
  ASSERT_NE(v, nullptr);
  // DrawPolygon writes the view depth back into the caller's vertices.
  EXPECT_NEAR(quad[0].depth, 250.0f, 1e-3f);
  EXPECT_EQ(r_->List(7).Head()->sortKey, render::SortKeyFromFloat(0.25f));
  // The fog factor travels in the alpha byte of the specular colour, where full means no fog: 0.75
  // * 255 = 191.25, cut to 191.
  EXPECT_EQ(v[0].specular >> 24, 191u);  // 1 - 0.25
  EXPECT_EQ(v[0].diffuse, 0xFFFFFFFFu);
  EXPECT_EQ(v[1].diffuse, 0x00FFFFFFu);
  // Beyond the far end the factor is 0.
  RenderVertex far[3] = {At(0, 0, 2000), At(1, 0, 2000), At(0, 1, 2000)};
  // 2000 is twice the far distance. The factor is held at 0 and the key at its largest value, so
  // neither wraps round.
  r_->DrawPolygon(far, 3, 0.0f);
  EXPECT_EQ(Newest()[0].specular >> 24, 0u);
  EXPECT_EQ(r_->List(7).Head()->sortKey, 0xFFFFFFFFu);
  r_->FlushRenderLists(1);
}

TEST_F(PrimitiveTest, DegenerateFacingQuadsAndTrailsDrawNothing) {
  r_->SetVertexFlags(VertexFlags::kAlphaBlend);
  // A facing quad turns towards the camera by its horizontal offset. In these first two cases x
  // and z are both 0, so there is no direction to turn to.
  r_->DrawFacingQuad(At(0, 0, 0), 1.0f, 0, 0.5f, 0, 1, 0, 1);             // at the camera
  r_->DrawFacingQuad(At(0, 50, 0), 1.0f, 0, 0.5f, 0, 1, 0, 1);            // straight above it
  // A point at view depth 0 cannot be projected, because the division would be by zero.
  r_->DrawTrailStrip(At(0, 0, 0), At(0, 0, 10), 1.0f, 0.0f, 0, 1, 0, 1);  // an end at z 0
  EXPECT_EQ(r_->List(7).EntryCount(), 0);
  r_->DrawFacingQuad(At(0, 0, 50), 1.0f, 0, 0.5f, 0, 1, 0, 1);
  EXPECT_EQ(r_->List(7).EntryCount(), 1);
  // Ends on one screen point: a strip of no width.
  r_->DrawTrailStrip(At(0, 0, 10), At(0, 0, 20), 1.0f, 0.0f, 0, 1, 0, 1);
  ASSERT_EQ(r_->List(7).EntryCount(), 2);
  const WorldVertex* v = Newest();
  EXPECT_EQ(v[0].x, v[1].x);
  EXPECT_EQ(v[0].y, v[1].y);
  r_->FlushRenderLists(1);
}

TEST_F(PrimitiveTest, AContinuedSegmentStartsWhereTheLastOneEnded) {
  r_->SetVertexFlags(VertexFlags::kAlphaBlend);
  r_->DrawTrailSegment(At(0, 0, 10), At(5, 0, 10), 1.0f, 2.0f, 0, 0.0f, 0, 1, 0, 1);
  const WorldVertex* first = Newest();
  ASSERT_NE(first, nullptr);
  // Copied by value, so the comparison does not depend on where the list keeps its vertices once
  // more are queued. The swapped order matches the first two vertices of the next segment.
  const WorldVertex firstEnd[2] = {first[3], first[2]};  // b + o, b - o
  // A segment turned the other way, continued: it starts from the last end offset.
  r_->DrawTrailSegment(At(5, 0, 10), At(5, 7, 10), 3.0f, 0.5f, 1, 0.0f, 0, 1, 0, 1);
  const WorldVertex* second = Newest();
  EXPECT_FLOAT_EQ(second[0].x, firstEnd[0].x);
  EXPECT_FLOAT_EQ(second[0].y, firstEnd[0].y);
  EXPECT_FLOAT_EQ(second[1].x, firstEnd[1].x);
  EXPECT_FLOAT_EQ(second[1].y, firstEnd[1].y);
  // Not continued: its own start width, across its own direction.
  r_->DrawTrailSegment(At(5, 0, 10), At(5, 7, 10), 3.0f, 0.5f, 0, 0.0f, 0, 1, 0, 1);
  const WorldVertex* fresh = Newest();
  EXPECT_FLOAT_EQ(std::fabs(fresh[0].x - fresh[1].x), 6.0f);
  EXPECT_FLOAT_EQ(fresh[0].y, fresh[1].y);
  r_->FlushRenderLists(1);
}

// One small scene against a committed picture: a textured polygon, a billboard and a trail
// segment, fogged. Tolerance: every channel within 3 steps of the picture (the software
// renderer draws the same bytes on any thread count; the margin absorbs a driver's rounding).
// ZV_WRITE_GOLDEN=1 writes the picture instead of comparing.
TEST_F(PrimitiveTest, TheGoldenSceneDrawsAsItsPicture) {
  const uint32_t checker[4] = {0xFFFFFFFFu, 0xFF3060C0u, 0xFFC06030u, 0xFFFFFFFFu};
  gfx::UINT w = 2, h = 2, levels = 1;
  const int texture =
      r_->NewTexture(gfx::D3DFMT_A8R8G8B8, &w, &h, &levels, gfx::D3DPOOL_MANAGED, 1);
  ASSERT_EQ(r_->UploadTexture(texture, gfx::D3DFMT_A8R8G8B8, 0, checker, 0, 0), 0);
  r_->SetFogColour(0xFF808080u);
  r_->SetFogRange(1.0f, 1000.0f);
  camera_.SetDepthRange(0.0f, 0.05f);  // fog from the eye to 50 units
  // The camera is handed over again after its depth range was changed, before anything is drawn
  // with it.
  r_->SetCamera(&camera_);
  r_->BeginScene();
  r_->Clear(gfx::D3DCLEAR_TARGET, 0xFF102040u);
  // The floor is flat and the billboard is turned, so culling is off and either side may face the
  // eye.
  r_->Device()->SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE);

  // A textured square, its far half in the fog.
  r_->SetVertexFlags(0);
  r_->SetStageTexture(texture, 0);
  // A floor at y = -4 from depth 10 to 40. With fog over 50 units its near edge is 0.2 fogged and
  // its far edge 0.8.
  RenderVertex square[4] = {At(-6, -4, 10), At(-1, -4, 10), At(-1, -4, 40), At(-6, -4, 40)};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    square[i].u0 = uv[i][0];
    square[i].v0 = uv[i][1];
  }
  r_->DrawPolygon(square, 4, 0.0f);

  // A turned billboard and a trail, both translucent.
  r_->SetVertexFlags(VertexFlags::kAlphaBlend | VertexFlags::kNoTexture);
  RenderVertex centre = At(3, 2, 12);
  centre.r = 1.0f;
  centre.g = 0.8f;
  centre.b = 0.2f;
  centre.a = 0.75f;
  r_->DrawBillboard(centre, 1.5f, 0.5f, 0.0f, 1, 0, 1, 0);
  RenderVertex a = At(-4, 3, 10);
  RenderVertex b = At(4, 5, 20);
  a.g = 0.3f;
  b.r = 0.2f;
  a.a = b.a = 0.6f;
  r_->DrawTrailSegment(a, b, 0.2f, 0.6f, 0, 0.0f, 0, 1, 0, 1);
  // Draws what is still queued, so it has to come before the back buffer is read.
  r_->EndScene();

  render::DecodedImage picture = render::MakeImage(gfx::D3DFMT_X8R8G8B8, kWidth, kHeight);
  gfx::D3DLOCKED_RECT locked{};
  ASSERT_EQ(r_->BackBuffer()->LockRect(&locked, nullptr, gfx::D3DLOCK_READONLY), gfx::D3D_OK);
  // Copied row by row, since the back buffer and the image may have different pitches.
  for (int y = 0; y < kHeight; ++y) {
    std::memcpy(picture.levels[0].bits.data() + y * picture.levels[0].pitch,
                static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch, kWidth * 4);
  }
  r_->BackBuffer()->UnlockRect();

  const std::string path = std::string(ZV_RENDER_FIXTURES) + "/golden_scene.bmp";
  if (std::getenv("ZV_WRITE_GOLDEN") != nullptr) {
    const std::vector<uint8_t> bytes = render::WriteBmp(picture);
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    // Marks the run as skipped, so that writing the picture does not count as having passed the
    // comparison.
    GTEST_SKIP() << "wrote " << path;
  }
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr) << path;
  std::vector<uint8_t> bytes(1 << 16);
  // Shrinks the 64 KiB buffer to what was read. The picture holds 64 * 48 pixels, at most 12288
  // bytes of them at 4 bytes each, so it fits with its header.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  const render::ImageResult golden = render::DecodeBmp(bytes.data(), bytes.size());
  ASSERT_TRUE(golden.ok()) << golden.error;
  // The sizes are checked first because the loop below uses one index for both pictures.
  ASSERT_EQ(golden.image.width, static_cast<uint32_t>(kWidth));
  ASSERT_EQ(golden.image.height, static_cast<uint32_t>(kHeight));
  const std::vector<uint32_t> want = render::LevelToArgb(golden.image);
  const std::vector<uint32_t> got = render::LevelToArgb(picture);
  int differing = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    // Shifts 0, 8 and 16 cover blue, green and red; the top byte is not compared.
    for (int shift = 0; shift < 24; shift += 8) {
      const int d =
          static_cast<int>(want[i] >> shift & 0xFF) - static_cast<int>(got[i] >> shift & 0xFF);
      if (d > 3 || d < -3) {
        ++differing;
        // One channel out of tolerance is enough, so a pixel counts once.
        break;
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

// The ramp as the window shows it: presenting passes the back buffer through the ramp's high
// bytes (the offscreen video driver's window keeps what was shown).
TEST(RendererGammaTest, TheWindowShowsGreysThroughTheRamp) {
  testsupport::TempFolder dir;
  SetSettingsFolder(dir.path());
  DebugLog::StartSession(dir.path());
  platform::ui::Headless().SetEcho(false);
  TLX_Values.LANDSCAPE_TEXTURE_SIZE = 1024;
  std::unique_ptr<gfx::Window> window = gfx::CreateSdlWindow("Zarvenhold II", 32, 24, false);
  ASSERT_NE(window, nullptr);
  // A local renderer, declared after the window so that it is destroyed before it.
  Renderer r;
  ASSERT_EQ(r.CreateDirect3D(), 0);
  ASSERT_GT(r.AdapterCount(), 0);
  ASSERT_EQ(r.SetDriverAndMode(0, 0, window.get(), true), 0);
  // Reads one pixel from framebuffer 0, which is the window itself and not the renderer's back
  // buffer. The previous binding is put back, so the renderer does not continue with a binding it
  // did not set.
  auto shown = [] {
    GLint readFramebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    uint8_t p[4] = {};
    glReadPixels(4, 4, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, p);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    // The bytes arrive as blue, green, red and are put together as 0xRRGGBB.
    return static_cast<gfx::DWORD>(p[2]) << 16 | p[1] << 8 | p[0];
  };
  struct Case {
    double gamma;
    gfx::D3DCOLOR grey;
    gfx::DWORD expected;
  } cases[] = {{1.0, 0xFF808080u, 0x808080u},
               {1.0, 0xFF404040u, 0x404040u},
               {1.0, 0xFFFFFFFFu, 0xFFFFFFu},
               {2.0, 0xFF808080u, 0x404040u},
               {2.0, 0xFFFFFFFFu, 0xFFFFFFu}};
  for (const Case& c : cases) {
    // The ramp acts when the picture is presented, so it is set before Present. With gamma 2 a
    // grey of 128 becomes 255 * (128 / 255)^2, about 64 or 0x40, while white stays white.
    r.SetGamma(c.gamma);
    r.Clear(gfx::D3DCLEAR_TARGET, c.grey);
    ASSERT_EQ(r.Present(), gfx::D3D_OK);
    EXPECT_EQ(shown(), c.expected) << "gamma " << c.gamma << " grey " << std::hex << c.grey;
  }
  r.ReleaseDevice(false);
}

}  // namespace
}  // namespace draw_test
