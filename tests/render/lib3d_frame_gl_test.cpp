// The 3D library's frame on a real OpenGL device: the adapter and mode lists, scenes on the
// back buffer and on texture targets, clears, presents, grabs, saved screens, the loading
// picture and gamma.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "core/settings_file.h"
#include "platform/gfx/gl_display.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "render/image_files.h"
#include "render/lib3d_object.h"
#include "render/render_list.h"
#include "render/renderer.h"
#include "render/support/lib3d_gl_fixture.h"
#include "support/temp_folder.h"

namespace {

using Lib3DFrameGlTest = testsupport::Lib3DGlTest;

// Drives the 3D library through whole frames and reads the results back as pixels, bytes or
// library state. Most tests open a scene on a target, set the Renderer's vertex flags, clear or
// queue quads, end the scene and then look at the back buffer; the list tests need no window and
// run on described cards instead. Library and Renderer share the device, and a few globals, such
// as the viewport-changed, retry and device-lost flags, serve as witnesses of what a call did.
// Flags and textures must be set before a quad is queued, and a scene ended before its pixels are
// read.
RenderTarget Target(UByte kind, UWord handle = 0) {
  RenderTarget t;
  t.kind = kind;
  t.handle = handle;
  return t;
}

// A pre-transformed quad over (x0,y0)-(x1,y1) with texel coordinates 0..1, queued with the
// Renderer's current flags.
void ScreenQuad(Renderer* r, float x0, float y0, float x1, float y1, gfx::D3DCOLOR colour) {
  auto* v = static_cast<ScreenVertex*>(r->BeginPrimitive(4, kListOpaque, 0));
  // A failed ASSERT leaves this helper alone, not the test that called it, so the test goes on
  // without its quad and fails later at its pixel checks.
  ASSERT_NE(v, nullptr);
  // The corners run round the quad: (x0,y0), (x1,y0), (x1,y1), (x0,y1). The texel coordinates
  // below follow the same order, so a texture lands upright and unmirrored.
  const float xs[4] = {x0, x1, x1, x0};
  const float ys[4] = {y0, y0, y1, y1};
  const float us[4] = {0, 1, 1, 0};
  const float vs[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    v[i] = ScreenVertex{xs[i], ys[i], 0.5f, 1.0f, colour, 0xFFFFFFFFu, us[i], vs[i], 0, 0};
  }
}

// --- lists, on described cards (only the adapter object is made) ---

class Lib3DListsGlTest : public ::testing::Test {
 protected:
  // Tests call this themselves, since each describes its own cards. The display description and
  // the factory have to be in place before CreateTheRenderer, which enumerates the adapters, and
  // the library comes last because it works through the Renderer.
  void Start(const std::vector<gfx::AdapterDescription>& cards) {
    SetSettingsFolder(dir_.path());
    DebugLog::StartSession(dir_.path());
    platform::ui::Headless().SetEcho(false);
    testsupport::Lib3DTestDisplay() = gfx::DisplayDescription{cards};
    SetDirect3DFactoryForTests(&testsupport::Lib3DTestDisplayFactory);
    CreateTheRenderer();
    lib_ = static_cast<Lib3D*>(CreateLib3D(IID_ILib3D));
    ASSERT_EQ(lib_->Initialise(nullptr, nullptr), CLib3D::kOk);
  }
  void TearDown() override {
    // The pointer is null when a test ends before Start has made the library. Release comes before
    // the Renderer is destroyed, and the factory is put back last so that later tests do not get
    // this display.
    if (lib_ != nullptr) lib_->Release();
    DestroyTheRenderer();
    SetDirect3DFactoryForTests(nullptr);
  }
  // Describes a card that differs from the others just in name and modes. Modes in X8R8G8B8 and
  // R5G6B5 are the ones the Renderer keeps, so a test's mode list should use these two if it
  // counts entries.
  static gfx::AdapterDescription Card(const char* name, std::vector<gfx::D3DDISPLAYMODE> modes) {
    gfx::AdapterDescription a;
    std::snprintf(a.identifier.Description, sizeof a.identifier.Description, "%s", name);
    a.desktop = {1024, 768, 60, gfx::D3DFMT_X8R8G8B8};
    a.modes = std::move(modes);
    a.vertexProcessingCaps = gfx::D3DVTXPCAPS_DIRECTIONALLIGHTS;
    a.textureCaps = gfx::D3DPTEXTURECAPS_ALPHA;
    a.depthFormats = {gfx::D3DFMT_D24X8, gfx::D3DFMT_D16};
    a.fullScreenFormats = {gfx::D3DFMT_X8R8G8B8, gfx::D3DFMT_R5G6B5};
    return a;
  }

  testsupport::TempFolder dir_;
  Lib3D* lib_ = nullptr;
};

TEST_F(Lib3DListsGlTest, DriverNamesAreCutAt63CharactersAndNumbered) {
  // 80 characters are more than a list entry holds: 63 of them remain, and the name must still end
  // properly to be read back as a string.
  const std::string longName(80, 'x');
  Start({Card("First card", {{640, 480, 60, gfx::D3DFMT_X8R8G8B8}}),
         Card(longName.c_str(), {{800, 600, 60, gfx::D3DFMT_X8R8G8B8}})});
  DriverList list;
  ASSERT_EQ(lib_->GetDriverList(&list), CLib3D::kOk);
  ASSERT_EQ(list.count, 2);
  EXPECT_STREQ(list.entries[0].name, "First card");
  EXPECT_EQ(list.entries[0].index, 0);
  EXPECT_EQ(std::string(list.entries[1].name), longName.substr(0, 63));
  EXPECT_EQ(list.entries[1].index, 1);
  EXPECT_EQ(lib_->GetLastError(), CLib3D::kOk);
}

TEST_F(Lib3DListsGlTest, ModesGiveTheirDepthByFormatAndStopAt512) {
  std::vector<gfx::D3DDISPLAYMODE> modes;
  modes.push_back({640, 480, 60, gfx::D3DFMT_R5G6B5});
  // Together with the 16-bit mode this makes 601 modes, with widths from 320 to 919 so that each
  // can be recognised by its width.
  for (gfx::UINT i = 0; i < 600; ++i) modes.push_back({320 + i, 240, 75, gfx::D3DFMT_X8R8G8B8});
  Start({Card("Many modes", modes)});
  auto list = std::make_unique<ModeList>();
  const SLong driver = 0;
  ASSERT_EQ(lib_->GetModeList(&driver, list.get()), CLib3D::kOk);
  ASSERT_EQ(list->count, ModeList::kMaxModes);
  // The Renderer lists the 16-bit modes first.
  EXPECT_EQ(list->entries[0].width, 640);
  EXPECT_EQ(list->entries[0].bitsPerPixel, 16);
  EXPECT_EQ(list->entries[1].width, 320);
  EXPECT_EQ(list->entries[1].height, 240);
  EXPECT_EQ(list->entries[1].bitsPerPixel, 32);
  EXPECT_EQ(list->entries[1].refresh, 75);
  EXPECT_EQ(list->entries[511].index, 511);
  // Entry 0 is the 16-bit mode, so entry n holds the 32-bit mode n - 1. The last one that fits,
  // entry 511, is mode 510 with a width of 830; the other 89 are dropped.
  EXPECT_EQ(list->entries[511].width, 320 + 510);
}

TEST_F(Lib3DListsGlTest, AModeOfAnotherFormatKeepsTheCallersDepth) {
  Start({Card("Card", {{640, 480, 60, gfx::D3DFMT_X8R8G8B8}, {800, 600, 60, gfx::D3DFMT_R5G6B5}})});
  // The Renderer's enumeration keeps only the two formats it draws in; a table entry of a third
  // format is written here to stand for what another enumeration could keep.
  auto& device = const_cast<DeviceRecord&>(TheRenderer()->Adapters()[0].devices[0]);
  ASSERT_EQ(device.modeCount, 2);
  // With the 16-bit modes first, entry 1 is the 640 x 480 mode, although it was described first.
  // Its format now matches neither depth the list knows.
  device.modes[1].format = gfx::D3DFMT_A8R8G8B8;
  auto list = std::make_unique<ModeList>();
  // 99 is a marker no real depth would give, so an entry the library leaves alone can be told from
  // one it fills in.
  list->entries[0].bitsPerPixel = 99;
  list->entries[1].bitsPerPixel = 99;
  const SLong driver = 0;
  ASSERT_EQ(lib_->GetModeList(&driver, list.get()), CLib3D::kOk);
  EXPECT_EQ(list->entries[0].bitsPerPixel, 16);
  EXPECT_EQ(list->entries[1].bitsPerPixel, 99);
}

TEST_F(Lib3DFrameGlTest, TheDisplayModeIsAcceptedOnlyInASizeTheCardOffers) {
  EXPECT_EQ(lib_->SetDisplayMode(0, 640, 480, 1), CLib3D::kOk);
  // The same size passes or fails by the last argument: with 1 it is looked up among the card's
  // modes, with 0 it is accepted without that check.
  EXPECT_EQ(lib_->SetDisplayMode(0, 800, 600, 1), CLib3D::kFail);
  EXPECT_EQ(lib_->SetDisplayMode(0, 800, 600, 0), CLib3D::kOk);
}

// --- the mode set and the frame ---

TEST_F(Lib3DFrameGlTest, TheModeSetTakesTheWindowAndTheDevicesDepth) {
  ScreenSize size;
  EXPECT_EQ(lib_->GetScreenSize(&size), CLib3D::kOk);
  EXPECT_EQ(size.width, kWidth);
  EXPECT_EQ(size.height, kHeight);
  // The switch overrides the window's size with 512 x 512. It is a global, so it must be put back
  // below or the following tests would measure the wrong screen.
  lib3d::g_offscreen512 = true;
  lib_->GetScreenSize(&size);
  EXPECT_EQ(size.width, 512);
  EXPECT_EQ(size.height, 512);
  lib3d::g_offscreen512 = false;

  SLong bits = 0;
  EXPECT_EQ(lib_->GetDepthBits(&bits), CLib3D::kOk);
  EXPECT_EQ(bits, r_->DepthBits());
  EXPECT_EQ(lib_->Flags(), Lib3D::kWindowed | Lib3D::kFogInSpecular);
  EXPECT_FLOAT_EQ(lib_->AspectRatio(), static_cast<float>(kWidth) / kHeight);
  EXPECT_EQ(lib_->FrameLimitMs(), 30);
  EXPECT_EQ(lib_->ShadeLimit(), 7);
  // Zero means the fixture's own mode set succeeded at its first attempt.
  EXPECT_EQ(lib3d::g_retried, 0);
  EXPECT_EQ(lib_->CurrentTarget().kind, RenderTarget::kPrimary);
  EXPECT_NE(lib_->Arena(), nullptr);
  EXPECT_EQ(lib_->GetAvailableTextureMem(), r_->AvailableTextureMemory());
}

TEST_F(Lib3DFrameGlTest, AFailingModeSetIsTriedOnceMore) {
  const SLong driver = 0;
  const SLong mode = 40;  // the card has two
  void* window = window_.get();
  // The index is outside the card's mode table, so the second attempt fails as well and the error
  // reaches the caller. The flag stays at 1 to show that the retry took place.
  EXPECT_NE(lib_->SetDriverAndMode(&driver, &mode, &window, 1), CLib3D::kOk);
  EXPECT_EQ(lib3d::g_retried, 1);
  // And a good one afterwards clears the flag.
  EXPECT_EQ(lib_->SetDriverAndMode(&driver, &mode_, &window, 1), CLib3D::kOk);
  EXPECT_EQ(lib3d::g_retried, 0);
}

TEST_F(Lib3DFrameGlTest, OpensAFrameClearsAndPresents) {
  ASSERT_EQ(lib_->BeginScene(Target(RenderTarget::kPrimary)), CLib3D::kOk);
  EXPECT_TRUE(lib_->SceneOpen());
  EXPECT_EQ(lib_->ShadeMode(), 5);
  EXPECT_EQ(lib_->ClearTarget(0x00204080), CLib3D::kOk);
  // ClearScreen after ClearTarget must leave the colour alone on the back buffer: both corners
  // still read 0x204080 below.
  EXPECT_EQ(lib_->ClearScreen(), CLib3D::kOk);
  EXPECT_EQ(lib_->EndScene(), CLib3D::kOk);
  EXPECT_FALSE(lib_->SceneOpen());
  EXPECT_EQ(lib3d::g_subSkinIndex, 254);
  // Pixel gives 0xRRGGBB. The corners are read before ScreenSwap, while the back buffer still
  // holds this frame.
  EXPECT_EQ(Pixel(0, 0), 0x204080u);
  EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), 0x204080u);
  EXPECT_EQ(lib_->ScreenSwap(), CLib3D::kOk);
  EXPECT_FALSE(DeviceLostFlag.load());
}

TEST_F(Lib3DFrameGlTest, APolygonLeftOpenIsDroppedByTheNextFrameAndByAModeSet) {
  const SLong three = 3;
  ASSERT_EQ(lib_->BeginScene(Target(RenderTarget::kPrimary)), CLib3D::kOk);
  ASSERT_NE(lib_->BeginPolyNoMat(&three), nullptr);
  EXPECT_EQ(lib_->EndScene(), CLib3D::kOk);
  // The next frame reuses the arena's memory: the old polygon must not be closed in it.
  ASSERT_EQ(lib_->BeginScene(Target(RenderTarget::kPrimary)), CLib3D::kOk);
  EXPECT_EQ(lib_->CurrentPolygon(), nullptr);
  // With no polygon open, closing one is a harmless success and not an error. Without the drop,
  // this call would work on vertices in memory the new frame has already taken over.
  EXPECT_EQ(lib_->EndPoly(), CLib3D::kOk);
  // Left open once more, so that the mode set below has a polygon to drop.
  ASSERT_NE(lib_->BeginPolyNoMat(&three), nullptr);
  EXPECT_EQ(lib_->EndScene(), CLib3D::kOk);
  // A mode set makes a new arena: the polygon went with the old one.
  const SLong driver = 0;
  void* window = window_.get();
  ASSERT_EQ(lib_->SetDriverAndMode(&driver, &mode_, &window, 1), CLib3D::kOk);
  EXPECT_EQ(lib_->CurrentPolygon(), nullptr);
  EXPECT_EQ(lib_->EndPoly2(), CLib3D::kOk);
}

TEST_F(Lib3DFrameGlTest, AFailedPresentRaisesTheDeviceLostFlag) {
  // Arms a single failure in the device. The swap's own result is not looked at: the rest of the
  // program learns of the loss through the flag.
  gfx::FailNextPresent(r_->Device());
  lib_->ScreenSwap();
  EXPECT_TRUE(DeviceLostFlag.load());
}

TEST_F(Lib3DFrameGlTest, TheBackBufferHasAnExtentOfOneRowMore) {
  // The library's texture first (extent 1, its own 128 x 128 viewport), then the switch back.
  ASSERT_EQ(lib_->BeginScene(Target(RenderTarget::kLibraryTexture)), CLib3D::kOk);
  EXPECT_FLOAT_EQ(lib_->ScreenExtent(), 1.0f);
  float tx = 0;
  // The scale is half the viewport's width, so 64 stands for the 128 texels. Outputs that are not
  // wanted may be null.
  lib_->GetViewport(&tx, nullptr, nullptr, nullptr);
  EXPECT_EQ(tx, 64);
  EXPECT_EQ(lib_->ClearScreen(), CLib3D::kOk);
  lib_->EndScene();
  ASSERT_EQ(lib_->BeginScene(Target(RenderTarget::kPrimary)), CLib3D::kOk);
  // The extent goes back from 1 to one plus a single row's share of the height, which shows that
  // the switch to the back buffer was a full one.
  EXPECT_FLOAT_EQ(lib_->ScreenExtent(), 1.0f + 1.0f / kHeight);
  EXPECT_EQ(lib_->VertexFlagWord() & Lib3D::kRenderTargetBit, 0u);
  float sx = 0, sy = 0, cx = 0, cy = 0;
  EXPECT_EQ(lib_->GetViewport(&sx, &sy, &cx, &cy), 0);
  EXPECT_EQ(sx, kWidth / 2);
  // The vertical scale is negative because screen rows count downwards, while the centre stays
  // positive.
  EXPECT_EQ(sy, -kHeight / 2);
  EXPECT_EQ(cx, kWidth / 2);
  EXPECT_EQ(cy, kHeight / 2);
  float ax = 0, ay = 0, acx = 0, acy = 0;
  EXPECT_EQ(lib_->GetViewportAlias(&ax, &ay, &acx, &acy), 0);
  EXPECT_EQ(ax, sx);
  EXPECT_EQ(acy, cy);
  lib_->EndScene();
}

TEST_F(Lib3DFrameGlTest, TheBackBufferTwiceInARowOnlyBeginsTheDevice) {
  ASSERT_EQ(lib_->BeginScene(Target(RenderTarget::kPrimary)), CLib3D::kOk);
  lib_->EndScene();
  float sx = 0;
  lib_->GetViewport(&sx, nullptr, nullptr, nullptr);  // takes the viewport-changed flag down
  // The flag has to be down before the second BeginScene, or a flag left over from the first would
  // look like a new target switch.
  ASSERT_FALSE(g_viewportChanged.load());
  ASSERT_EQ(lib_->BeginScene(Target(RenderTarget::kPrimary)), CLib3D::kOk);
  EXPECT_FALSE(g_viewportChanged.load()) << "no target switch, no viewport set";
  EXPECT_TRUE(lib_->SceneOpen());
  lib_->EndScene();
}

class Lib3DTextureTargetGlTest : public testsupport::Lib3DGlTest {
 protected:
  void SetUp() override {
    // The base class makes the device and the library, so it has to run before the texture can be
    // created. A failed ASSERT here keeps the test body from running at all.
    testsupport::Lib3DGlTest::SetUp();
    // The size goes in by address, so it needs variables of its own and not the constant.
    gfx::UINT w = kSide;
    gfx::UINT h = kSide;
    texture_ = r_->CreateRenderTargetTexture(gfx::D3DFMT_A8R8G8B8, &w, &h);
    ASSERT_GT(texture_, 0);
  }
  static constexpr int kSide = 64;
  int texture_ = 0;
};

TEST_F(Lib3DTextureTargetGlTest, ASecondBeginSceneReturnsOneAndResetsNothing) {
  ASSERT_EQ(lib_->BeginScene(Target(RenderTarget::kTexture, texture_)), CLib3D::kOk);
  // Texture targets start with shade mode 1 and the back buffer with 5, which makes this value a
  // witness: a reset by the refused BeginScene below would show as 5.
  ASSERT_EQ(lib_->ShadeMode(), 1);
  EXPECT_EQ(lib_->BeginScene(Target(RenderTarget::kPrimary)), CLib3D::kNotDone);
  EXPECT_EQ(lib_->ShadeMode(), 1) << "the frame state was reset";
  EXPECT_EQ(lib_->CurrentTarget().kind, RenderTarget::kTexture);
  EXPECT_FLOAT_EQ(lib_->ScreenExtent(), 1.00390625f);
  EXPECT_TRUE(lib_->SceneOpen());
  lib_->EndScene();
}

TEST_F(Lib3DTextureTargetGlTest, ATextureTargetIsDrawnIntoAndALaterQuadSamplesIt) {
  ASSERT_EQ(lib_->BeginScene(Target(RenderTarget::kTexture, texture_)), CLib3D::kOk);
  // A fixed 1 + 1/256, not one row of this texture: by its height of 64 the extent would be
  // 1.015625.
  EXPECT_FLOAT_EQ(lib_->ScreenExtent(), 1.00390625f);
  EXPECT_EQ(lib_->VertexFlagWord() & Lib3D::kRenderTargetBit, Lib3D::kRenderTargetBit);
  float sx = 0, sy = 0, cx = 0, cy = 0;
  lib_->GetViewport(&sx, &sy, &cx, &cy);
  EXPECT_EQ(sx, kSide / 2) << "the viewport is the texture's width";
  EXPECT_EQ(sy, -kSide / 2);
  // Cleared white; the left half drawn red.
  r_->SetVertexFlags(VertexFlags::kScreenVertices | VertexFlags::kNoTexture);
  ScreenQuad(r_, 0, 0, kSide / 2, kSide, 0xFFFF0000u);
  lib_->EndScene();

  ASSERT_EQ(lib_->BeginScene(Target(RenderTarget::kPrimary)), CLib3D::kOk);
  EXPECT_FLOAT_EQ(lib_->ScreenExtent(), 1.0f + 1.0f / kHeight);
  // Black occurs nowhere in the texture, so a quad that failed to draw would show up in both
  // pixels.
  lib_->ClearTarget(0);
  // Leaving out kNoTexture turns sampling on for the next quad. Its white vertex colour lets the
  // texels through unchanged.
  r_->SetVertexFlags(VertexFlags::kScreenVertices);
  r_->SetStageTexture(texture_, 0);
  ScreenQuad(r_, 0, 0, kWidth, kHeight, 0xFFFFFFFFu);
  lib_->EndScene();
  // Both points lie eight pixels in from the sides, well away from the middle, where filtering
  // would mix red and white.
  EXPECT_EQ(Pixel(8, kHeight / 2), 0xFF0000u);
  EXPECT_EQ(Pixel(kWidth - 8, kHeight / 2), 0xFFFFFFu);
}

TEST_F(Lib3DTextureTargetGlTest, TheSameTextureAgainOnlyBeginsUnlessItsHandleWasForgotten) {
  ASSERT_EQ(lib_->BeginScene(Target(RenderTarget::kTexture, texture_)), CLib3D::kOk);
  lib_->EndScene();
  // Called for its side effect: reading the viewport takes the changed flag down, so that the next
  // BeginScene can show whether it sets one.
  lib_->GetViewport(nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(lib_->BeginScene(Target(RenderTarget::kTexture, texture_)), CLib3D::kOk);
  EXPECT_FALSE(g_viewportChanged.load());
  lib_->EndScene();
  // Makes the library forget which texture it is on, so an equal handle no longer counts as the
  // same target. This matters when a handle may have come to mean a new texture.
  lib_->ResetTargetHandle();
  ASSERT_EQ(lib_->BeginScene(Target(RenderTarget::kTexture, texture_)), CLib3D::kOk);
  EXPECT_TRUE(g_viewportChanged.load()) << "the full switch again";
  EXPECT_EQ(lib_->CurrentTarget().handle, texture_);
  lib_->EndScene();
}

TEST_F(Lib3DTextureTargetGlTest, EndAndBeginSceneStaysOnTheTargetWithoutTheFrameReset) {
  ASSERT_EQ(lib_->BeginScene(Target(RenderTarget::kTexture, texture_)), CLib3D::kOk);
  // Ends and reopens the scene in one call, without naming a target: the texture set before must
  // still be the one in use.
  ASSERT_EQ(lib_->EndAndBeginScene(), CLib3D::kOk);
  EXPECT_TRUE(lib_->SceneOpen());
  EXPECT_EQ(lib_->CurrentTarget().kind, RenderTarget::kTexture);
  EXPECT_EQ(lib_->ShadeMode(), 1);
  lib_->EndScene();
}

// --- grabs ---

TEST_F(Lib3DFrameGlTest, AGrabHoldsThePixelsDrawnBottomRowFirst) {
  ASSERT_EQ(lib_->BeginScene(Target(RenderTarget::kPrimary)), CLib3D::kOk);
  lib_->ClearTarget(0x00204080);
  r_->SetVertexFlags(VertexFlags::kScreenVertices | VertexFlags::kNoTexture);
  ScreenQuad(r_, 0, 0, kWidth, 4, 0xFFC00000u);  // the top four rows
  lib_->EndScene();

  GrabBitmapInfo info;
  // Without a pixel pointer the call fills in the header and returns its size: 40 bytes of bitmap
  // header and three masks of 4 bytes make 52.
  EXPECT_EQ(lib_->GrabScreen(&info, nullptr), 52);
  EXPECT_EQ(info.header.width, kWidth);
  EXPECT_EQ(info.header.height, kHeight);
  EXPECT_EQ(info.header.bitCount, 24);
  EXPECT_EQ(info.masks[0], 0xFFu);
  EXPECT_EQ(info.masks[1], 0xFF00u);
  EXPECT_EQ(info.masks[2], 0xFF0000u);
  const int row = kWidth * 3;  // already a multiple of 4
  std::vector<uint8_t> pixels(static_cast<size_t>(row) * kHeight);
  // With a pointer the same call copies the pixels and returns their number of bytes. The buffer
  // must hold all rows, each padded to a multiple of 4.
  EXPECT_EQ(lib_->GrabScreen(&info, pixels.data()), row * kHeight);
  // The first row is the bottom one: the clear colour, as blue, green, red.
  EXPECT_EQ(pixels[0], 0x80);
  EXPECT_EQ(pixels[1], 0x40);
  EXPECT_EQ(pixels[2], 0x20);
  // The last row is the top one: the quad.
  const size_t top = static_cast<size_t>(row) * (kHeight - 1);
  EXPECT_EQ(pixels[top + 0], 0x00);
  EXPECT_EQ(pixels[top + 1], 0x00);
  EXPECT_EQ(pixels[top + 2], 0xC0);
}

TEST_F(Lib3DFrameGlTest, ANarrowHeaderGrabsTheMiddleColumns) {
  // Left half red, right half blue: a grab two pixels wide takes the last red column and the
  // first blue one, in rows two pixels wide.
  ASSERT_EQ(lib_->BeginScene(Target(RenderTarget::kPrimary)), CLib3D::kOk);
  lib_->ClearTarget(0x000000FF);
  r_->SetVertexFlags(VertexFlags::kScreenVertices | VertexFlags::kNoTexture);
  ScreenQuad(r_, 0, 0, kWidth / 2, kHeight, 0xFFFF0000u);
  lib_->EndScene();
  GrabBitmapInfo info;
  lib_->GrabScreen(&info, nullptr);
  // The caller asks for a narrower picture by changing the width in the header it was given; the
  // height stays that of the screen.
  info.header.width = 2;
  const int row = 8;  // six bytes padded to eight
  std::vector<uint8_t> pixels(static_cast<size_t>(row) * kHeight, 0xAB);
  EXPECT_EQ(lib_->GrabScreen(&info, pixels.data()), row * kHeight);
  // The first and the last row are checked because a wrong row length, six bytes in place of
  // eight, would still look right in the first one.
  for (int y : {0, kHeight - 1}) {
    const uint8_t* p = pixels.data() + static_cast<size_t>(row) * y;
    // Bytes come as blue, green, red. Bytes 0 to 2 are the red pixel, with its 0xFF in byte 2;
    // bytes 3 to 5 are the blue one, with its 0xFF in byte 3.
    EXPECT_EQ(p[0], 0x00);
    EXPECT_EQ(p[2], 0xFF) << "red on the left";
    EXPECT_EQ(p[3], 0xFF) << "blue on the right";
    EXPECT_EQ(p[5], 0x00);
  }
  // A header wider than the screen is refused.
  info.header.width = kWidth + 1;
  EXPECT_EQ(lib_->GrabScreen(&info, pixels.data()), 0);
}

TEST_F(Lib3DFrameGlTest, AGrabRefusesABackBufferThatChangedSinceItsHeader) {
  // The header is taken on a small window; the back buffer then grows.
  std::unique_ptr<gfx::Window> small = gfx::CreateHeadlessWindow(kWidth / 2, kHeight / 2);
  const SLong driver = 0;
  void* window = small.get();
  ASSERT_EQ(lib_->SetDriverAndMode(&driver, &mode_, &window, 1), CLib3D::kOk);
  GrabBitmapInfo info;
  lib_->GrabScreen(&info, nullptr);
  ASSERT_EQ(info.header.width, kWidth / 2);
  const size_t bytes = static_cast<size_t>(kWidth / 2 * 3) * (kHeight / 2);
  window = window_.get();
  ASSERT_EQ(lib_->SetDriverAndMode(&driver, &mode_, &window, 1), CLib3D::kOk);
  // Sized for the small window. Copying the grown back buffer would run past its end, so the grab
  // must refuse and leave every 0xAB as it was.
  std::vector<uint8_t> pixels(bytes, 0xAB);
  EXPECT_EQ(lib_->GrabScreen(&info, pixels.data()), 0);
  EXPECT_EQ(lib_->GetLastError(), CLib3D::kFail);
  EXPECT_EQ(pixels, std::vector<uint8_t>(bytes, 0xAB)) << "nothing written";

  // A header of a depth the conversion does not know is refused too.
  lib_->GrabScreen(&info, nullptr);
  info.header.bitCount = 8;
  // Large enough for the whole screen, so the refusal can come from the depth of 8 and not from
  // lack of room.
  std::vector<uint8_t> full(static_cast<size_t>(kWidth * 3) * kHeight, 0xAB);
  EXPECT_EQ(lib_->GrabScreen(&info, full.data()), 0);
}

// --- saved screens, loading picture, gamma ---

TEST_F(Lib3DFrameGlTest, ASavedScreenComesBackInTheRectangleGiven) {
  lib_->BeginScene(Target(RenderTarget::kPrimary));
  lib_->ClearTarget(0x00FF0000);
  lib_->EndScene();
  EXPECT_EQ(lib_->SaveScreen(), CLib3D::kOk);
  EXPECT_TRUE(r_->HasSavedScreen());
  // The screen is overwritten with blue, so that any red seen afterwards must come from the saved
  // copy.
  lib_->BeginScene(Target(RenderTarget::kPrimary));
  lib_->ClearTarget(0x000000FF);
  lib_->EndScene();
  const ScreenRect rect{0, 0, 10, 10};
  EXPECT_EQ(lib_->RestoreScreen(&rect), CLib3D::kOk);
  // The rectangle covers pixels 0 to 9 both ways: (5, 5) lies inside and is red again, (20, 20)
  // lies outside and keeps its blue.
  EXPECT_EQ(Pixel(5, 5), 0xFF0000u);
  EXPECT_EQ(Pixel(20, 20), 0x0000FFu);
  EXPECT_EQ(lib_->FreeSavedScreen(), CLib3D::kOk);
  EXPECT_FALSE(r_->HasSavedScreen());
}

TEST_F(Lib3DFrameGlTest, TheLoadingPictureFillsTheBackBuffer) {
  // One flat colour, so that stretching 16 x 12 to the window cannot alter it. Sixteen pixels of
  // three bytes are 48, a multiple of 4, so the BMP rows need no padding.
  render::DecodedImage image = render::MakeImage(gfx::D3DFMT_R8G8B8, 16, 12);
  for (size_t i = 0; i + 2 < image.levels[0].bits.size(); i += 3) {
    image.levels[0].bits[i + 0] = 0x30;  // blue
    image.levels[0].bits[i + 1] = 0x60;  // green
    image.levels[0].bits[i + 2] = 0x90;  // red
  }
  const std::vector<uint8_t> bytes = render::WriteBmp(image);
  ASSERT_FALSE(bytes.empty());
  const std::filesystem::path folder = std::filesystem::path(dir_.path()) / "artwork" / "DIAL1024";
  std::filesystem::create_directories(folder);
  // The stream is a temporary and closes at the end of this statement, so the file is complete on
  // disk before the library opens it.
  std::ofstream(folder / "loading.bmp", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // The picture is looked up under the data root, which therefore has to point at the test folder
  // before ShowLoadingScreen.
  platform::os::SetDataRoot(dir_.path());

  EXPECT_EQ(lib_->ShowLoadingScreen(0), CLib3D::kOk);
  EXPECT_EQ(Pixel(0, 0), 0x906030u);
  EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), 0x906030u);
}

TEST_F(Lib3DFrameGlTest, GammaPresetsSetTheirRamps) {
  const double gammas[5] = {0.5, 2.0 / 3.0, 1.0, 1.5, 2.0};
  for (SLong preset = 0; preset < 5; ++preset) {
    ASSERT_EQ(lib_->SetGammaPreset(preset), CLib3D::kOk);
    gfx::D3DGAMMARAMP ramp{};
    r_->Device()->GetGammaRamp(&ramp);
    // An entry is (i / 255) to the power of the preset's gamma, times 65280, which is 255 * 256.
    // For entry 128 that is 32768 at gamma 1.0 and about 46250 at 0.5, so smaller values brighten.
    const double expected = std::pow(128.0 / 255.0, gammas[preset]) * 65280.0;
    EXPECT_NEAR(ramp.red[128], expected, 1.0) << preset;
    // The top entry is 1 to any power, so the presets share the same full brightness.
    EXPECT_EQ(ramp.green[255], 65280) << preset;
  }
  gfx::D3DGAMMARAMP before{};
  r_->Device()->GetGammaRamp(&before);
  // Five is the first number past the presets. It is refused, and the ramp of preset 4, set last
  // in the loop, must stay in force.
  EXPECT_EQ(lib_->SetGammaPreset(5), CLib3D::kInvalidArg);
  gfx::D3DGAMMARAMP after{};
  r_->Device()->GetGammaRamp(&after);
  EXPECT_EQ(after.red[128], before.red[128]);
}

}  // namespace
