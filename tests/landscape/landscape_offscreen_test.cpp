// The landscape pass drawn for real: the near grid's visible tiles drawn by DrawTile on a Lib3D
// over Mesa's software renderer, read back from the back buffer. A flat landscape of one
// surface whose cell textures are one colour shows that colour below the horizon and the clear
// colour above it.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "landscape/land_texture_grid.h"
#include "landscape/landscape.h"
#include "landscape/tile_files.h"
#include "landscape/tile_writer.h"
#include "render/support/lib3d_gl_fixture.h"

namespace {

constexpr SLong kOffCell = 0x20000;
constexpr ULong kOffClear = 0x203040;
constexpr uint32_t kOffGround = 0x30A050;

std::vector<UByte> OffscreenCell(SLong col, SLong row) {
  if (col < 60 || col > 200 || row < 60 || row > 200) return {};
  return landtile::WriteFlatCell(5);
}

class OffscreenSource : public landtile::TileFileSource {
 public:
  OffscreenSource() : files_(landtile::BuildTileFiles(OffscreenCell)) {}
  std::vector<UByte> LoadDirectory(FileNum n) override {
    return n == landtile::FIL_TILE_ROW_DIR ? files_.rowDirectory : files_.columnDirectory;
  }
  ReadResult ReadRun(FileNum n, ULong offset, ULong size, std::vector<UByte>& out) override {
    const std::vector<UByte>& f = n == landtile::FIL_TILE_ROWS ? files_.rowFile : files_.columnFile;
    if (static_cast<size_t>(offset) + size > f.size()) return ReadResult::PastEnd;
    out.assign(f.begin() + offset, f.begin() + offset + size);
    return ReadResult::Ok;
  }

 private:
  landtile::TileFiles files_;
};

std::unique_ptr<landtile::TileFileSource> MakeOffscreenSource() {
  return std::make_unique<OffscreenSource>();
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

class LandscapeOffscreenTest : public testsupport::Lib3DGlTest {};

TEST_F(LandscapeOffscreenTest, AFlatLandscapeShowsItsTextureBelowTheHorizonAndSkyAbove) {
  offscreenRenderer = r_;
  TLX_Values.LANDSCAPE_TEXTURE_SIZE = 512;
  Land_Scape.SetTileSourceFactory(&MakeOffscreenSource);
  Land_Scape.SetTextureMaker(&OffscreenTexture, nullptr);
  Land_Scape.Init(lib_);
  Land_Scape.NewInitTileManager();
  Land_Scape.Detail().seeded = true;
  landtile::StreamView view;
  view.x = 100 * kOffCell + 0x10000;
  view.z = 100 * kOffCell + 0x10000;
  Land_Scape.Tiles()->Reset(view);
  LandTextureGrid::Rebuild(view.x, view.z, lib_);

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

}  // namespace
