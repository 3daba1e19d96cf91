// The far tiles: one flat quad per cell from the near grid out to the horizon, textured with a
// 32 x 32 DXT3 picture of the cell read from the far-tile file. The file holds one 1 KB record
// per world cell (row x 512 + column), no header; "SAVETILES" writes it from the composed cells.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "core/debug_log.h"
#include "engine3d/draw3d.h"
#include "engine3d/view_point.h"
#include "landscape/landscape.h"
#include "landscape/landscape_frame.h"
#include "platform/gfx/d3d9_types.h"
#include "platform/os/paths.h"
#include "render/image_files.h"
#include "render/render_camera.h"
#include "render/render_vertex.h"
#include "render/renderer.h"

namespace far_tiles {
namespace {

constexpr const char* kFarSource = "far_tiles.cpp";
constexpr SLong kFarCell = 0x20000;
constexpr SLong kFarBoxHeight = 100;
// Every 16th cell up to the world's last: the positions the generator visits.
constexpr SLong kFarSaveStep = 0x200000;
constexpr SLong kFarSaveSteps = 30;
// A picture's edge texels stay inside: no neighbour's texel bleeds in under filtering.
constexpr float kFarUvLow = 0.0009765625f;
constexpr float kFarUvHigh = 0.99902344f;

void FarTrace(int line, const char* format, long value) {
  char text[160];
  std::snprintf(text, sizeof text, format, value);
  DebugLog::Write(text, kFarSource, line);
}

SLong RingOf(SLong column, SLong row, SLong centre) {
  const double d = std::sqrt(
      static_cast<double>((column - centre) * (column - centre) + (row - centre) * (row - centre)));
  return static_cast<SLong>(std::floor(d + 0.5));
}

// The renderer's far-tile textures.
SLong RendererMake(SLong size, ULong format) {
  Renderer* r = TheRenderer();
  if (r == nullptr || r->Device() == nullptr) return 0;
  gfx::UINT w = static_cast<gfx::UINT>(size), h = static_cast<gfx::UINT>(size), levels = 1;
  const int handle =
      r->NewTexture(static_cast<gfx::D3DFORMAT>(format), &w, &h, &levels, gfx::D3DPOOL_MANAGED, 1);
  if (handle != 0 && r->GetTexture(handle) == nullptr) {
    r->ReleaseTexture(handle);
    return 0;
  }
  return handle;
}
void RendererRelease(SLong texture) {
  if (Renderer* r = TheRenderer(); r != nullptr && texture != 0) r->ReleaseTexture(texture);
}
UByte* RendererLock(SLong texture) {
  Renderer* r = TheRenderer();
  if (r == nullptr || texture == 0) return nullptr;
  void* bits = nullptr;
  int pitch = 0;
  if (r->LockTexture(texture, &bits, &pitch, 0) != gfx::D3D_OK) return nullptr;
  return static_cast<UByte*>(bits);
}
void RendererUnlock(SLong texture) {
  if (Renderer* r = TheRenderer(); r != nullptr && texture != 0) r->UnlockTexture(texture);
}
void RendererDrawQuad(SLong texture, const float corners[4][3], const float uv[4][2],
                      const float colour[3]) {
  Renderer* r = TheRenderer();
  if (r == nullptr || r->Device() == nullptr) return;
  r->SetVertexFlags(0);
  r->SetStageTexture(texture, 0);
  RenderVertex quad[4];
  for (int i = 0; i < 4; ++i) {
    quad[i].Clear();
    quad[i].x = corners[i][0];
    quad[i].y = corners[i][1];
    quad[i].z = corners[i][2];
    quad[i].ny = 1.0f;
    quad[i].r = colour[0];
    quad[i].g = colour[1];
    quad[i].b = colour[2];
    quad[i].a = 1.0f;
    quad[i].u0 = uv[i][0];
    quad[i].v0 = uv[i][1];
  }
  r->DrawPolygon(quad, 4, 1.0f);
}

}  // namespace
}  // namespace far_tiles

namespace {
constexpr size_t kFarWorldBytes = static_cast<size_t>(LandScape::kWorldCells) *
                                  static_cast<size_t>(LandScape::kWorldCells) *
                                  static_cast<size_t>(LandScape::kFarRecordBytes);
}  // namespace

LandScape::FarTileOps LandScape::RendererFarTileOps() {
  FarTileOps ops;
  ops.make = &far_tiles::RendererMake;
  ops.release = &far_tiles::RendererRelease;
  ops.lock = &far_tiles::RendererLock;
  ops.unlock = &far_tiles::RendererUnlock;
  ops.drawQuad = &far_tiles::RendererDrawQuad;
  return ops;
}

SLong LandScape::FarGridWidthFor(SLong waterDetail, SLong horizonDistance) {
  if (waterDetail == 0) return 17;
  if (horizonDistance == 0) return 17;
  return horizonDistance == 1 ? 33 : 49;
}

void LandScape::ReleaseFarTextures() {
  for (FarTileRecord& t : farGrid_) {
    if (t.texture != 0 && farOps_.release != nullptr) farOps_.release(t.texture);
    t.texture = 0;
  }
}

void LandScape::NewInitFarTileManager() {
  using far_tiles::FarTrace;
  DebugLog::Write("Entered LandScape::NewInitFarTileManager", far_tiles::kFarSource, __LINE__);
  const SLong water = WeatherClass::WaterDetailSetting();
  const SLong horizon = WeatherClass::HorizonDistanceSetting();
  FarTrace(__LINE__, "WaterDetail = %ld", static_cast<long>(water));
  FarTrace(__LINE__, "HorizonDistance = %ld", static_cast<long>(horizon));
  const SLong width = FarGridWidthFor(water, horizon);
  if (farWidthSet_ && width != farWidth_) {
    ReleaseFarTextures();
    farGrid_.clear();
    farRow_.clear();
  }
  farWidthSet_ = true;
  farWidth_ = width;
  farCentre_ = static_cast<float>((width - 1) / 2);
  farExtent_ = static_cast<float>(width) * 131072.0f;
  farHalfExtent_ = farExtent_ * 0.5f;
  MarkFarTilesForReload();
  ApplyHorizonDistance();
  FarTrace(__LINE__, "FAR_TILE_GRID_WIDTH = %ld", static_cast<long>(width));

  const size_t cells = static_cast<size_t>(width * width);
  if (farGrid_.size() != cells) farGrid_.assign(cells, FarTileRecord{});
  if (farRow_.size() != static_cast<size_t>(width))
    farRow_.assign(static_cast<size_t>(width), FarTileRecord{});
  // A device reset makes every texture again: the old ones go first.
  ReleaseFarTextures();
  const SLong centre = (width - 1) / 2;
  for (SLong row = 0; row < width; ++row)
    for (SLong col = 0; col < width; ++col) {
      FarTileRecord& t = farGrid_[static_cast<size_t>(col + row * width)];
      t = FarTileRecord{};
      t.texture = farOps_.make != nullptr ? farOps_.make(kFarTileRez, gfx::D3DFMT_DXT3) : 0;
      t.ringDistance = far_tiles::RingOf(col, row, centre);
      t.reload = 1;
    }
  farOrigin_[0] = farOrigin_[1] = kNoRecentre;

  FarTrace(__LINE__, "SaveFarTiles = %ld", static_cast<long>(saveFarTiles_));
  if (saveFarTiles_ == 0) {
    if (!farTileFP_.IsOpen()) farTileFP_ = platform::os::File::OpenForRead(kFarTileFile);
    FarTrace(__LINE__, "FarTileFP = %lx", farTileFP_.IsOpen() ? 1L : 0L);
    return;
  }
  // The world table holds the pictures themselves (made on first use): the file is written
  // straight from it, so no placeholder or world textures are made on the device.
}

void LandScape::MarkFarTilesForReload() {
  LandScape& l = Land_Scape;
  for (FarTileRecord& t : l.farGrid_) t.reload = 1;
  l.farReload_ = 1;
}

void LandScape::ReadFarTile(FarTileRecord& record, SLong column, SLong row) {
  record.reload = 0;
  // Cells outside the world have no record: the old picture stays.
  if (column < 0 || column >= kWorldCells || row < 0 || row >= kWorldCells) return;
  if (!farTileFP_.IsOpen() || record.texture == 0 || farOps_.lock == nullptr) return;
  UByte picture[kFarRecordBytes];
  const int64_t offset = (static_cast<int64_t>(row) * kWorldCells + column) * kFarRecordBytes;
  // A record cut short by the file's end leaves the old picture.
  if (farTileFP_.ReadAt(picture, sizeof picture, offset) != kFarRecordBytes) return;
  UByte* bits = farOps_.lock(record.texture);
  if (bits == nullptr) return;
  std::copy(picture, picture + kFarRecordBytes, bits);
  if (farOps_.unlock != nullptr) farOps_.unlock(record.texture);
}

void LandScape::UpdateFarTiles(SLong originColumn, SLong originRow) {
  LandScape& l = Land_Scape;
  if (l.saveFarTiles_ != 0 || l.farGrid_.empty()) return;
  // The frame's camera, its field of view widened a little so that tiles at the frustum's edge
  // are not dropped while turning; its far plane takes in the grid's corners. Before the first
  // frame has a camera every tile counts as visible.
  const Draw3d& d = Draw_3d;
  const bool haveCamera = d.fieldOfView > 0.0f;
  RenderCamera camera = d.camera;
  if (haveCamera) {
    camera.SetPerspective(d.fieldOfView * 1.1f, d.aspect, NearPlane,
                          l.farExtent_ * WeatherClass::DepthEnd());
  }
  // Drawing places the quads from the grid's corner as last updated.
  l.farOrigin_[0] = originColumn;
  l.farOrigin_[1] = originRow;
  bool triedOpen = l.farTileFP_.IsOpen();
  const SLong width = l.farWidth_;
  const SLong centre = (width - 1) / 2;
  for (SLong row = 0; row < width; ++row)
    for (SLong col = 0; col < width; ++col) {
      FarTileRecord& t = l.farGrid_[static_cast<size_t>(col + row * width)];
      t.ringDistance = far_tiles::RingOf(col, row, centre);
      const float x0 = static_cast<float>((originColumn + col) * far_tiles::kFarCell);
      const float z0 = static_cast<float>((originRow + row) * far_tiles::kFarCell);
      t.visible = 1;
      if (haveCamera) {
        const gfx::D3DVECTOR lo{x0, 0.0f, z0};
        const gfx::D3DVECTOR hi{x0 + 131072.0f, static_cast<float>(far_tiles::kFarBoxHeight),
                                z0 + 131072.0f};
        t.visible = camera.AxisBoxInFrustum(lo, hi) ? 1 : 0;
      }
      if (t.reload == 0) continue;
      if (!triedOpen) {
        // One try per pass: a missing file is not looked for once per tile.
        l.farTileFP_ = platform::os::File::OpenForRead(kFarTileFile);
        triedOpen = true;
      }
      l.ReadFarTile(t, originColumn + col, originRow + row);
    }
  l.farReload_ = 0;
}

void LandScape::UpdateFarTilesAtViewer() {
  UpdateFarTilesAt(Land_Scape.viewer_[0], Land_Scape.viewer_[2]);
}

void LandScape::UpdateFarTilesAt(SLong x, SLong z) {
  LandScape& l = Land_Scape;
  if (l.farGrid_.empty()) return;
  const SLong centre = (l.farWidth_ - 1) / 2;
  const SLong column = (x >> 17) - centre;
  const SLong row = (z >> 17) - centre;
  if (l.farOrigin_[0] == kNoRecentre) {
    l.farOrigin_[0] = column;
    l.farOrigin_[1] = row;
    MarkFarTilesForReload();
  } else if (column != l.farOrigin_[0] || row != l.farOrigin_[1]) {
    // The near grid's scroll moves the far grid too; a pass that did not scroll catches up here.
    ScrollFarGrid(column - l.farOrigin_[0], row - l.farOrigin_[1]);
  }
  UpdateFarTiles(l.farOrigin_[0], l.farOrigin_[1]);
}

void LandScape::ScrollFarGrid(SLong dx, SLong dz) {
  LandScape& l = Land_Scape;
  const SLong w = l.farWidth_;
  if (l.farGrid_.empty()) return;
  if (l.farOrigin_[0] != kNoRecentre) {
    l.farOrigin_[0] += dx;
    l.farOrigin_[1] += dz;
  }
  if (std::abs(dx) >= w || std::abs(dz) >= w) {
    // Nothing stays in view: every picture is read again where it is.
    MarkFarTilesForReload();
    return;
  }
  auto at = [&](SLong col, SLong row) -> FarTileRecord& {
    return l.farGrid_[static_cast<size_t>(col + row * w)];
  };
  // One column a step: the column that leaves on one side becomes the new one on the other.
  for (; dx != 0; dx += dx > 0 ? -1 : 1) {
    const bool east = dx > 0;
    for (SLong row = 0; row < w; ++row) {
      const SLong leaving = east ? 0 : w - 1;
      const SLong texture = at(leaving, row).texture;
      if (east) {
        for (SLong col = 0; col < w - 1; ++col) {
          at(col, row).texture = at(col + 1, row).texture;
          at(col, row).reload = at(col + 1, row).reload;
        }
      } else {
        for (SLong col = w - 1; col > 0; --col) {
          at(col, row).texture = at(col - 1, row).texture;
          at(col, row).reload = at(col - 1, row).reload;
        }
      }
      FarTileRecord& arriving = at(east ? w - 1 : 0, row);
      arriving.texture = texture;
      arriving.reload = 1;
    }
  }
  for (; dz != 0; dz += dz > 0 ? -1 : 1) {
    const bool north = dz > 0;
    const SLong leaving = north ? 0 : w - 1;
    for (SLong col = 0; col < w; ++col) l.farRow_[static_cast<size_t>(col)] = at(col, leaving);
    if (north) {
      for (SLong row = 0; row < w - 1; ++row)
        for (SLong col = 0; col < w; ++col) {
          at(col, row).texture = at(col, row + 1).texture;
          at(col, row).reload = at(col, row + 1).reload;
        }
    } else {
      for (SLong row = w - 1; row > 0; --row)
        for (SLong col = 0; col < w; ++col) {
          at(col, row).texture = at(col, row - 1).texture;
          at(col, row).reload = at(col, row - 1).reload;
        }
    }
    const SLong arriving = north ? w - 1 : 0;
    for (SLong col = 0; col < w; ++col) {
      at(col, arriving).texture = l.farRow_[static_cast<size_t>(col)].texture;
      at(col, arriving).reload = 1;
    }
  }
}

void LandScape::DrawFarTiles(bool all) {
  LandScape& l = Land_Scape;
  if (l.farGrid_.empty() || l.farOrigin_[0] == kNoRecentre || l.farOps_.drawQuad == nullptr) return;
  const float colour[3] = {static_cast<float>(l.farColour_[0]) / 255.99f,
                           static_cast<float>(l.farColour_[1]) / 255.99f,
                           static_cast<float>(l.farColour_[2]) / 255.99f};
  const float uv[4][2] = {{far_tiles::kFarUvLow, far_tiles::kFarUvHigh},
                          {far_tiles::kFarUvHigh, far_tiles::kFarUvHigh},
                          {far_tiles::kFarUvHigh, far_tiles::kFarUvLow},
                          {far_tiles::kFarUvLow, far_tiles::kFarUvLow}};
  const SLong w = l.farWidth_;
  for (SLong row = 0; row < w; ++row)
    for (SLong col = 0; col < w; ++col) {
      const FarTileRecord& t = l.farGrid_[static_cast<size_t>(col + row * w)];
      // The near grid covers the first rings.
      if (t.visible == 0 || t.texture == 0 || (!all && t.ringDistance <= 7)) continue;
      const float x = static_cast<float>((l.farOrigin_[0] + col) * far_tiles::kFarCell);
      const float z = static_cast<float>((l.farOrigin_[1] + row) * far_tiles::kFarCell);
      const float corners[4][3] = {{x, 0.0f, z},
                                   {x + 131072.0f, 0.0f, z},
                                   {x + 131072.0f, 0.0f, z + 131072.0f},
                                   {x, 0.0f, z + 131072.0f}};
      l.farOps_.drawQuad(t.texture, corners, uv, colour);
    }
}

void LandScape::DrawFarTilesView() {
  DrawFarTiles(false);
  // The near grid over them.
  DrawVisibleTiles();
}

void LandScape::CloseFarTiles() {
  LandScape& l = Land_Scape;
  l.ReleaseFarTextures();
  if (l.saveFarTiles_ == 0) l.farTileFP_.Close();
}

void LandScape::StoreWorldFarTile(SLong column, SLong row, const ULong* argb) {
  LandScape& l = Land_Scape;
  if (argb == nullptr || column < 0 || column >= kWorldCells || row < 0 || row >= kWorldCells)
    return;
  if (l.saveFarTiles_ == 0) return;
  if (l.worldFarTiles_.empty()) l.worldFarTiles_.assign(kFarWorldBytes, 0);
  uint32_t pixels[kFarTileRez * kFarTileRez];
  for (size_t i = 0; i < std::size(pixels); ++i) pixels[i] = static_cast<uint32_t>(argb[i]);
  const std::vector<uint8_t> blocks =
      render::EncodeDxt(gfx::D3DFMT_DXT3, pixels, kFarTileRez, kFarTileRez);
  if (blocks.size() != static_cast<size_t>(kFarRecordBytes)) return;
  const size_t at = (static_cast<size_t>(row) * kWorldCells + static_cast<size_t>(column)) *
                    static_cast<size_t>(kFarRecordBytes);
  std::copy(blocks.begin(), blocks.end(), l.worldFarTiles_.begin() + static_cast<ptrdiff_t>(at));
}

const UByte* LandScape::WorldFarTile(SLong column, SLong row) const {
  if (worldFarTiles_.empty() || column < 0 || column >= kWorldCells || row < 0 ||
      row >= kWorldCells)
    return nullptr;
  return worldFarTiles_.data() +
         (static_cast<size_t>(row) * kWorldCells + static_cast<size_t>(column)) * kFarRecordBytes;
}

bool LandScape::WriteFarTileFile() {
  LandScape& l = Land_Scape;
  // The reading handle would see a half-written file.
  l.farTileFP_.Close();
  const std::string path = platform::os::ResolveDataPath(kFarTileFile);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = true;
  if (!l.worldFarTiles_.empty()) {
    ok = std::fwrite(l.worldFarTiles_.data(), 1, l.worldFarTiles_.size(), f) ==
         l.worldFarTiles_.size();
  } else {
    // No cell was composed: every record is an empty picture.
    const std::vector<UByte> row(static_cast<size_t>(kWorldCells * kFarRecordBytes), 0);
    for (SLong r = 0; r < kWorldCells && ok; ++r)
      ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  const bool closed = std::fclose(f) == 0;
  platform::os::ForgetFolderCache();
  return ok && closed;
}

void Draw3d::SaveFarTiles() {
  LandScape& l = Land_Scape;
  if (l.SaveFarTiles() == 0) return;
  const ULong keptX = cameraPosition[0];
  const ULong keptZ = cameraPosition[2];
  const UWord heading = view != nullptr ? static_cast<UWord>(view->viewer.hdg) : UWord{0};
  // Without a library nothing can be composed: the file gets empty pictures.
  for (SLong k = 1; renderer != nullptr && k <= far_tiles::kFarSaveSteps; ++k)
    for (SLong j = 1; j <= far_tiles::kFarSaveSteps; ++j) {
      cameraPosition[0] = static_cast<ULong>(far_tiles::kFarSaveStep * j);
      cameraPosition[2] = static_cast<ULong>(far_tiles::kFarSaveStep * k);
      LandScape::SetUpVisibleCones(renderer, view, cameraPosition, heading, false);
    }
  LandScape::WriteFarTileFile();
  cameraPosition[0] = keptX;
  cameraPosition[2] = keptZ;
  l.SaveFarTiles() = 0;
}
