// The landscape pass drawn for real: the near grid's visible tiles drawn by DrawTile on a Lib3D
// over Mesa's software renderer, read back from the back buffer. A flat landscape of one
// surface whose cell textures are one colour shows that colour below the horizon and the clear
// colour above it: with stand-in cell textures on a small screen, and through the whole pass with
// the sample tree's surface textures composed on a full one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/file_man.h"
#include "engine3d/draw3d.h"
#include "engine3d/view_point.h"
#include "landscape/land_texture_grid.h"
#include "landscape/landscape.h"
#include "landscape/tile_files.h"
#include "landscape/tile_writer.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "render/image_files.h"
#include "render/image_map_table.h"
#include "render/support/lib3d_gl_fixture.h"
#include "sample_land_textures.h"
#include "support/plenty_of_memory.h"

namespace {

constexpr SLong kOffCell = 0x20000;
constexpr ULong kOffClear = 0x203040;
constexpr uint32_t kOffGround = 0x30A050;

std::vector<UByte> OffscreenCell(SLong col, SLong row) {
  if (col < 60 || col > 200 || row < 60 || row > 200) return {};
  return landtile::WriteFlatCell(5);
}

std::unique_ptr<landtile::TileFileSource> MakeOffscreenSource() {
  return std::make_unique<landtile::MemoryTileSource>(
      std::make_shared<const landtile::TileFiles>(landtile::BuildTileFiles(OffscreenCell)));
}

// Cell textures of one colour, standing in for the composed ones.
Renderer* offscreenRenderer = nullptr;
UWord OffscreenTexture(CLib3D*, SLong, int) {
  gfx::UINT w = 8, h = 8, levels = 1;
  const int handle =
      offscreenRenderer->NewTexture(gfx::D3DFMT_A8R8G8B8, &w, &h, &levels, gfx::D3DPOOL_MANAGED, 1);
  std::vector<uint32_t> pixels(64, 0xFF000000u | kOffGround);
  offscreenRenderer->UploadTexture(handle, gfx::D3DFMT_A8R8G8B8, 0, pixels.data(), 8, 8);
  return static_cast<UWord>(handle);
}

// Cell textures of the size asked, each of its own colour, so that a picture read back for the
// far-tile file shows which cell it came from.
UWord OffscreenSizedTexture(CLib3D*, SLong size, int) {
  auto side = static_cast<gfx::UINT>(size);
  gfx::UINT w = side, h = side, levels = 1;
  const int handle =
      offscreenRenderer->NewTexture(gfx::D3DFMT_A8R8G8B8, &w, &h, &levels, gfx::D3DPOOL_MANAGED, 1);
  const auto k = static_cast<uint32_t>(handle);
  std::vector<uint32_t> pixels(
      static_cast<size_t>(side) * side,
      0xFF000000u | ((k * 37u) & 0xFF) << 16 | ((k * 91u) & 0xFF) << 8 | ((k * 53u) & 0xFF));
  offscreenRenderer->UploadTexture(handle, gfx::D3DFMT_A8R8G8B8, 0, pixels.data(), side, side);
  return static_cast<UWord>(handle);
}

class LandscapeOffscreenTest : public testsupport::Lib3DGlTest {
 protected:
  void StartLandscape(LandScape::TextureMaker maker) {
    offscreenRenderer = r_;
    TLX_Values.LANDSCAPE_TEXTURE_SIZE = 512;
    Land_Scape.SetTileSourceFactory(&MakeOffscreenSource);
    Land_Scape.SetTextureMaker(maker, nullptr);
    Land_Scape.Init(lib_);
    Land_Scape.NewInitTileManager();
    Land_Scape.Detail().seeded = true;
    view_.x = 100 * kOffCell + 0x10000;
    view_.z = 100 * kOffCell + 0x10000;
    Land_Scape.Tiles()->Reset(view_);
    LandTextureGrid::Rebuild(view_.x, view_.z, lib_);
  }

  // The texture's texels, 0xAARRGGBB, rows top first.
  std::vector<uint32_t> Texels(UWord texture, int side) {
    std::vector<uint32_t> out(static_cast<size_t>(side) * side);
    void* bits = nullptr;
    int pitch = 0;
    EXPECT_EQ(r_->LockTexture(texture, &bits, &pitch, 0), gfx::D3D_OK);
    if (bits == nullptr) return {};
    for (int y = 0; y < side; ++y)
      std::memcpy(&out[static_cast<size_t>(y * side)], static_cast<const UByte*>(bits) + y * pitch,
                  static_cast<size_t>(side) * 4);
    r_->UnlockTexture(texture);
    return out;
  }

  landtile::StreamView view_;
};

TEST_F(LandscapeOffscreenTest, AFlatLandscapeShowsItsTextureBelowTheHorizonAndSkyAbove) {
  StartLandscape(&OffscreenTexture);
  const landtile::StreamView& view = view_;

  std::vector<UByte> palettes(768 * 8, 0x80);
  ASSERT_EQ(lib_->SetPalettes(palettes.data()), CLib3D::kOk);
  ASSERT_EQ(lib_->BeginScene(RenderTarget{}), CLib3D::kOk);
  const ULong camera[3] = {static_cast<ULong>(view.x), 2000, static_cast<ULong>(view.z)};
  LandScape::SetUpVisibleCones(lib_, nullptr, camera, 0, false);
  const UWord fov = 16384;
  const float nearZ = 10.0f;
  const float farZ = static_cast<float>(LandScape::HorizonDistance());
  ASSERT_EQ(lib_->SetViewer(&fov, &nearZ, &farZ, 0), CLib3D::kOk);
  ASSERT_EQ(lib_->ClearTarget(kOffClear), CLib3D::kOk);
  // Unlit: the ground shows its texture as it is (the time-of-day lighting is not under test).
  SLong shade = 1;
  lib_->SetShadeMode(&shade);
  const LandScape::TileResult* results = Land_Scape.TileResults(0);
  const SLong w = LandScape::kGridWidth;
  int drawn = 0;
  for (SLong r = 0; r < w; ++r)
    for (SLong c = 0; c < w; ++c) {
      const LandScape::TileResult& t = results[c + r * w];
      if (t.data == nullptr) continue;
      Land_Scape.DrawTile(t, c, r, false, false);
      ++drawn;
    }
  ASSERT_GT(drawn, 0);
  ASSERT_EQ(lib_->EndScene(), CLib3D::kOk);

  // Looking level from 2000 up: the lower half is ground, the upper the clear colour.
  EXPECT_EQ(Pixel(kWidth / 2, 0), kOffClear);
  EXPECT_EQ(Pixel(0, kHeight / 4), kOffClear);
  EXPECT_EQ(Pixel(kWidth / 2, kHeight - 1), kOffGround);
  EXPECT_EQ(Pixel(kWidth / 4, kHeight * 3 / 4), kOffGround);
}

// Far-tile generation: every cell the pass composes is kept, as its 32 x 32 picture, in the world
// table the far-tile file is written from, at the cell's own world position.
TEST_F(LandscapeOffscreenTest, FarTileGenerationKeepsEachComposedCellsPicture) {
  StartLandscape(&OffscreenSizedTexture);
  Land_Scape.SaveFarTiles() = 1;
  const ULong camera[3] = {static_cast<ULong>(view_.x), 2000, static_cast<ULong>(view_.z)};
  LandScape::SetUpVisibleCones(lib_, nullptr, camera, 0, false);
  ASSERT_EQ(Land_Scape.ComposedCells().size(), static_cast<size_t>(17 * 17));

  const SLong w = LandScape::kGridWidth;
  for (SLong r = 0; r < w; r += 4)
    for (SLong c = 0; c < w; c += 4) {
      SCOPED_TRACE(testing::Message() << "cell " << c << ", " << r);
      const LandScape::TileRecord& t = Land_Scape.TileGrid()[c + r * w];
      ASSERT_EQ(t.currentRez, 32);
      const UByte* record = Land_Scape.WorldFarTile(100 - 8 + c, 100 - 8 + r);
      ASSERT_NE(record, nullptr);
      const std::vector<uint32_t> picture = render::DecodeDxt(gfx::D3DFMT_DXT3, record, 32, 32);
      const std::vector<uint32_t> texels = Texels(t.texture, 32);
      ASSERT_EQ(picture.size(), texels.size());
      for (size_t i = 0; i < texels.size(); i += 33) {
        EXPECT_EQ(picture[i] >> 24, texels[i] >> 24) << i;
        for (int shift : {0, 8, 16}) {
          const int want = static_cast<int>((texels[i] >> shift) & 0xFF);
          const int got = static_cast<int>((picture[i] >> shift) & 0xFF);
          EXPECT_LE(std::abs(want - got), shift == 8 ? 4 : 8) << i;
        }
      }
    }
  // A cell beyond the near grid was not composed: its record stays empty.
  const UByte* outside = Land_Scape.WorldFarTile(100 + 9, 100);
  ASSERT_NE(outside, nullptr);
  const std::vector<UByte> zero(LandScape::kFarRecordBytes, 0);
  EXPECT_EQ(std::memcmp(outside, zero.data(), zero.size()), 0);
  Land_Scape.SaveFarTiles() = 0;
}

}  // namespace

namespace {

// The whole landscape pass of a frame on a 640 x 480 screen, with the sample tree's own surface
// textures composed into the cell textures: set up the visible cells (streaming, composing),
// then the landscape step of the frame (lighting, tree rings, far and near tiles).
constexpr SLong kPassColumn = 100;
constexpr SLong kPassRow = 100;
constexpr ULong kPassClear = 0x203040;
int passSurface = 12;

std::vector<UByte> PassFlatCell(SLong, SLong) {
  return landtile::WriteFlatCell(static_cast<UByte>(passSurface));
}

std::unique_ptr<landtile::TileFileSource> MakePassSource() {
  return std::make_unique<landtile::MemoryTileSource>(
      std::make_shared<const landtile::TileFiles>(landtile::BuildTileFiles(PassFlatCell)));
}

class LandscapePassScreenTest : public testsupport::Lib3DGlTest {
 protected:
  static constexpr int kScreenW = 640;
  static constexpr int kScreenH = 480;

  LandscapePassScreenTest() {
    width_ = kScreenW;
    height_ = kScreenH;
  }

  void SetUp() override {
    const char* data = std::getenv("ZV_SAMPLE_DATA");
    ASSERT_NE(data, nullptr) << "run through ctest (the sample_data fixture)";
    testsupport::Lib3DGlTest::SetUp();
    TLX_Values.LANDSCAPE_TEXTURE_SIZE = 512;
    platform::os::SetDataRoot(std::string(data) + "/");
    platform::os::SetInstallRoot(dir_.path() + "/");
    File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
    File_Man.setup();
    Image_Map_Table.LoadDirectories();
  }

  void TearDown() override {
    Draw_3d.view = nullptr;
    Draw_3d.renderer = nullptr;
    FreeSurfaceTextures();
    Land_Scape.ResetForTests();
    Image_Map_Table.ResetForTests();
    testsupport::Lib3DGlTest::TearDown();
  }

  // One frame's landscape over flat cells of the surface, seen level from `height` up.
  void DrawPass(int surface, SLong height) {
    passSurface = surface;
    const SLong x = kPassColumn * kOffCell + 0x10000;
    const SLong z = kPassRow * kOffCell + 0x10000;
    view_.viewer.World.X = x;
    view_.viewer.World.Y = height;
    view_.viewer.World.Z = z;
    view_.frameCopy.fieldOfView = 16384;
    Draw_3d.view = &view_;
    Draw_3d.renderer = lib_;
    Draw_3d.cameraPosition[0] = static_cast<ULong>(x);
    Draw_3d.cameraPosition[1] = static_cast<ULong>(height);
    Draw_3d.cameraPosition[2] = static_cast<ULong>(z);

    // The view's set-up and the session start, as the program runs them.
    Land_Scape.SetTileSourceFactory(&MakePassSource);
    Land_Scape.Init(lib_);
    Land_Scape.NewInitTileManager();
    Land_Scape.ResetTileManager(&view_);
    InitLandscapeTextures(x, z, lib_);
    ASSERT_TRUE(SurfaceTexturesLoaded());
    ASSERT_NE(SurfaceTexture(surface), ImageMapTable::FallbackMap()) << "surface " << surface;

    // The frame: visible cells (composed outside the frame's scene), then the landscape step.
    LandScape::SetUpVisibleCones(lib_, &view_, Draw_3d.cameraPosition, 0, false);
    ASSERT_EQ(lib_->BeginScene(RenderTarget{}), CLib3D::kOk);
    const SLong stack1 = CLib3D::kViewerStack;
    lib_->LoadIdentity(&stack1);
    const UWord fov = 16384;
    const float nearZ = 10.0f;
    const float farZ = static_cast<float>(LandScape::HorizonDistance());
    ASSERT_EQ(lib_->SetViewer(&fov, &nearZ, &farZ, 0), CLib3D::kOk);
    ASSERT_EQ(lib_->ClearTarget(kPassClear), CLib3D::kOk);
    LandScape::DrawLandscape(lib_);
    ASSERT_EQ(lib_->EndScene(), CLib3D::kOk);
  }

  // The back buffer read once, 0xRRGGBB by row.
  void ReadScreen() {
    gfx::D3DLOCKED_RECT locked{};
    ASSERT_EQ(r_->BackBuffer()->LockRect(&locked, nullptr, gfx::D3DLOCK_READONLY), gfx::D3D_OK);
    screen_.resize(static_cast<size_t>(kScreenW) * kScreenH);
    for (int y = 0; y < kScreenH; ++y)
      for (int x = 0; x < kScreenW; ++x) {
        uint32_t value = 0;
        std::memcpy(&value, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4,
                    4);
        screen_[static_cast<size_t>(y * kScreenW + x)] = value & 0xFFFFFF;
      }
    r_->BackBuffer()->UnlockRect();
  }
  uint32_t At(int x, int y) const { return screen_[static_cast<size_t>(y * kScreenW + x)]; }

  // The share of the rows [top, bottom) whose pixels pass the test.
  template <typename Test>
  double Share(int top, int bottom, Test test) const {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < kScreenW; ++x) n += test(At(x, y)) ? 1 : 0;
    return static_cast<double>(n) / ((bottom - top) * kScreenW);
  }

  static bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift <= 16; shift += 8) {
      const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
      if (std::abs(d) > 12) return false;
    }
    return true;
  }

  ViewPoint view_{nullptr, nullptr};
  std::vector<uint32_t> screen_;
};

// Fields and chalk downs: the near cells' composed textures in the surface's own colour, lit by
// day, fill the screen below the horizon; above it the clear colour stays.
TEST_F(LandscapePassScreenTest, AFlatLandscapeOfOneSurfaceShowsItsColourBelowTheHorizon) {
  for (int surface : {12, 16}) {
    SCOPED_TRACE(testing::Message() << "surface " << surface);
    DrawPass(surface, 2000);
    if (HasFatalFailure()) return;
    ReadScreen();
    const uint32_t colour = mkdata::SurfaceColour(surface) & 0xFFFFFF;
    EXPECT_EQ(Share(0, kScreenH / 2 - 8, [](uint32_t p) { return p == kPassClear; }), 1.0);
    EXPECT_EQ(Share(kScreenH / 2 + 40, kScreenH, [&](uint32_t p) { return Near(p, colour); }), 1.0)
        << std::hex << At(kScreenW / 2, kScreenH - 1) << " for " << colour;
    EXPECT_GT(Land_Scape.ComposedCells().size(), 0u);
    FreeSurfaceTextures();
    Land_Scape.ResetForTests();
  }
}

}  // namespace
