// The landscape's per-frame pass: camera, visibility of the near cells, scrolling the grids with
// the viewer, streaming and building the tiles, composing cell textures within a budget; and
// the frame-rate driven detail ladder and the screen tint.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "core/debug_log.h"
#include "core/debug_phrases.h"
#include "core/tlx_values.h"
#include "engine3d/draw3d.h"
#include "engine3d/view_point.h"
#include "landscape/land_texture_grid.h"
#include "landscape/landscape.h"
#include "landscape/landscape_frame.h"
#include "platform/os/clock.h"
#include "render/lib3d.h"
#include "render/renderer.h"
#include "sim/host/view_3d.h"
#include "world/campaign_hooks.h"

namespace {

// One cell is 1 << 17 units wide, so this and the shift below must change together.
constexpr SLong kPassCell = 0x20000;
constexpr SLong kPassCellShift = 17;
constexpr float kPassNearZ = 10.0f;
constexpr SLong kPassStack1 = CLib3D::kViewerStack;
constexpr SLong kPassStack2 = CLib3D::kObjectStack;
constexpr float kPassBoxTop = 100.0f;
// Added to a visible cell's cost so that it is composed before any hidden cell whose resolution
// gap is smaller than this.
constexpr SLong kPassVisibleCost = 2048;
constexpr int kPassComposeKind = 2;
constexpr int kPassSamples = 20;
constexpr ULong kPassAutoPeriod = 256;

// Detail bits of the game settings record.
constexpr ULong kPassHighDetail = 1u << 1;
constexpr ULong kPassAutoDetail = 1u << 3;
// Bits 5 to 7 are used on two different words: the detail ladder changes them in detail_.bits, the
// screen tint tests them in detail_.effects.
constexpr ULong kPassBit5 = 1u << 5;
constexpr ULong kPassBit6 = 1u << 6;
constexpr ULong kPassBit7 = 1u << 7;
constexpr ULong kPassBit8 = 1u << 8;
constexpr ULong kPassBit16 = 1u << 16;

// Used when no coarse height function is set; the corner meshes then lie flat at height 0.
SLong PassFlatHeight(SLong, SLong) {
  return 0;
}

// The four corners of a quad are all outside one plane of the view.
bool PassQuadOut(SLong a, SLong b, SLong c, SLong d) {
  // Codes 1, 1, 3, 1 share bit 1, so the quad is out. Codes 1, 2, 1, 2 share nothing, and the quad
  // stays in because it may still cross the view.
  return (a & b & c & d) != 0;
}

// Truncates, so 0.5 gives 127; fractions outside 0 to 1 are held at the ends.
SLong PassLevel(float fraction) {
  return std::clamp(static_cast<SLong>(fraction * 255.0f), SLong{0}, SLong{255});
}

// A composed cell texture read back as its 32 x 32 ARGB picture (rows top first) for the
// far-tile file; false when the renderer has no such texture of that size.
bool PassReadFarPicture(UWord texture, ULong* argb) {
  Renderer* r = TheRenderer();
  if (r == nullptr || texture == LandScape::kNoTexture) return false;
  constexpr int side = static_cast<int>(LandScape::kFarTileRez);
  int width = 0, height = 0;
  if (r->GetTextureWidth(texture, 0, &width) != 0 || r->GetTextureHeight(texture, 0, &height) != 0)
    return false;
  if (width != side || height != side) return false;
  void* bits = nullptr;
  int pitch = 0;
  if (r->LockTexture(texture, &bits, &pitch, 0) != gfx::D3D_OK) return false;
  // The pitch may be larger than the 128 bytes of a row, which is why each row below starts from
  // the pitch and not from the side.
  const bool ok = bits != nullptr && pitch >= side * 4;
  if (ok) {
    for (int y = 0; y < side; ++y) {
      const auto* row = static_cast<const UByte*>(bits) + static_cast<size_t>(y) * pitch;
      for (int x = 0; x < side; ++x) {
        const UByte* p = row + x * 4;
        argb[y * side + x] = ULong{p[0]} | ULong{p[1]} << 8 | ULong{p[2]} << 16 | ULong{p[3]} << 24;
      }
    }
  }
  // The lock succeeded, so it is undone even when the pitch was refused.
  r->UnlockTexture(texture);
  return ok;
}

}  // namespace

// ---- The per-frame pass ----

void LandScape::SetUpVisibleCones(CLib3D* lib, ViewPoint* view, const ULong camera[3],
                                  UWord heading, bool map) {
  // Stores the frame's inputs in Land_Scape, sets the camera, finds the visible cells, then
  // updates the tiles. The grid must scroll before TileUpdate, so that the new line of cells is
  // composed in the same frame, and in high detail the near visibility decides which tiles are
  // built.
  LandScape& l = Land_Scape;
  platform::os::Clock& clock = platform::os::SystemClock();
  const uint32_t start = clock.NowMs();
  l.lib_ = lib;
  if (view != nullptr) l.view_ = view;
  // The cast back to signed restores negative coordinates; without a camera the viewer stands at
  // the origin.
  for (int i = 0; i < 3; ++i) l.viewer_[i] = camera != nullptr ? static_cast<SLong>(camera[i]) : 0;
  l.viewHeading_ = heading;
  l.mapFlag_ = map;
  // Read once only: the detail ladder changes these bits afterwards, and reading them again would
  // undo its steps.
  if (!l.detail_.seeded) {
    const GameSettingsWords settings = GetCampaignHooks().gameSettings();
    l.detail_.bits = static_cast<ULong>(settings.detail);
    l.detail_.seeded = true;
  }

  // The camera: the view's rotations on stack 1, the viewer's position on stack 2, so that the
  // corner meshes below are tested in world coordinates.
  if (lib != nullptr) {
    lib->LoadIdentity(&kPassStack1);
    lib->LoadIdentity(&kPassStack2);
    if (l.view_ != nullptr) {
      const SLong yaw = 1, pitch = 0, roll = 2;
      // Negated within 16 bits, where a full turn is 65536, so a heading of 0x4000 becomes 0xC000.
      const UWord h = static_cast<UWord>(-static_cast<UWord>(l.view_->viewer.hdg));
      const UWord p = static_cast<UWord>(l.view_->viewer.pitch);
      const UWord r = static_cast<UWord>(l.view_->viewer.roll);
      lib->Rotate(&kPassStack1, &yaw, &h);
      lib->Rotate(&kPassStack1, &pitch, &p);
      lib->Rotate(&kPassStack1, &roll, &r);
    }
    ApplyHorizonDistance();
    const UWord fov = (l.view_ != nullptr && l.view_->current != nullptr)
                          ? l.view_->current->fieldOfView
                          : (l.view_ != nullptr ? l.view_->frameCopy.fieldOfView : UWord{0});
    const float farZ = static_cast<float>(l.horizon_);
    lib->SetViewer(&fov, &kPassNearZ, &farZ, 0);
    const float back[3] = {-static_cast<float>(l.viewer_[0]), -static_cast<float>(l.viewer_[1]),
                           -static_cast<float>(l.viewer_[2])};
    lib->Translate(&kPassStack2, back);
  }
  // Without the grids the camera is still set, but no tile work is done.
  if (!l.tileGrid_ || !l.nearVisible_) return;

  // The shift rounds down, so 0x50000 lies in cell 2 and -1 in cell -1; a division would put -1 in
  // cell 0 with the cells on the other side of the axis.
  const SLong column = l.viewer_[0] >> kPassCellShift;
  const SLong row = l.viewer_[2] >> kPassCellShift;
  const uint32_t camTime = clock.NowMs();
  if ((l.detail_.bits & kPassHighDetail) != 0) {
    l.HighDetailVisibility(column, row);
  } else {
    if (column != l.gridOrigin_[0] || row != l.gridOrigin_[1]) {
      // The scroll needs the distance from the old origin, so the origin is replaced only
      // afterwards.
      l.ScrollTileGrid(column - l.gridOrigin_[0], row - l.gridOrigin_[1]);
      l.gridOrigin_[0] = column;
      l.gridOrigin_[1] = row;
      l.UpdateCornerMesh(column, row);
    }
    l.StandardVisibility();
  }
  l.lastVisibility_[0] = column;
  l.lastVisibility_[1] = row;
  const uint32_t visTime = clock.NowMs();

  l.UpdateFarTilesAtViewer();
  bool done = false;
  // TileUpdate fails when there is no texture grid or when a built tile no longer matches its
  // signature. Each retry streams and builds again; if three fail, everything is marked for
  // renewal, and after that the tiles are recentred by force.
  for (int i = 0; i < 3 && !done; ++i) done = l.TileUpdate();
  if (!done) {
    l.MarkAllDirty();
    l.MarkFarTilesForReload();
    done = l.TileUpdate();
  }
  if (!done) {
    // The frame is drawn with what there is when even this fails.
    l.RecentreTiles(true);
    l.TileUpdate();
  }
  // While far tiles are being saved, every cell is made dirty again so that the next frame
  // composes and stores them all.
  if (l.saveFarTiles_ != 0) {
    l.MarkAllDirty();
    l.MarkFarTilesForReload();
  }
  if (DebugBitSet(DebugBit::kTimings)) {
    const uint32_t end = clock.NowMs();
    DebugOutputPhrase(76, static_cast<long>(end - start), static_cast<long>(camTime - start),
                      static_cast<long>(visTime - camTime), static_cast<long>(end - visTime), 0L,
                      0L);
  }
}

// Follows the viewer by dx columns and dz rows, one line at a time. A positive step moves the
// contents towards lower indices and opens a new line at the high end.
void LandScape::ScrollTileGrid(SLong dx, SLong dz) {
  if (!tileGrid_) return;
  const SLong w = gridWidth_;
  if (std::abs(dx) >= w || std::abs(dz) >= w) {
    // Nothing of the old grid stays in view: start every cell afresh.
    MarkAllDirty();
    if (texCache_) {
      for (SLong i = 0; i < w * w; ++i) {
        TexCacheEntry& e = texCache_[static_cast<size_t>(i)];
        if (e.texture != kNoTexture && releaseTexture_) releaseTexture_(lib_, e.texture);
        e = TexCacheEntry{};
      }
    }
    MarkFarTilesForReload();
    return;
  }
  auto at = [&](SLong c, SLong r) -> TileRecord& {
    return tileGrid_[static_cast<size_t>(c + r * w)];
  };
  auto cache = [&](SLong c, SLong r) -> TexCacheEntry& {
    return texCache_[static_cast<size_t>(c + r * w)];
  };
  // One line of cells moves a step; the texture leaving one side is re-used for the new line on
  // the other side, which is composed again.
  auto shift = [&](bool alongX, int dir) {
    // With a width of 4 and dir 1, cells 0 to 2 take the textures of cells 1 to 3, and cell 3
    // takes the old texture of cell 0 and becomes dirty. The ring distance and index are not
    // moved, since they belong to the place in the grid.
    for (SLong k = 0; k < w; ++k) {
      auto cell = [&](SLong i) -> TileRecord& { return alongX ? at(i, k) : at(k, i); };
      const SLong first = dir > 0 ? 0 : w - 1;
      const SLong last = dir > 0 ? w - 1 : 0;
      const UWord texture = cell(first).texture;
      const SLong rez = cell(first).currentRez;
      for (SLong i = first; i != last; i += dir) {
        cell(i).texture = cell(i + dir).texture;
        cell(i).currentRez = cell(i + dir).currentRez;
      }
      cell(last).texture = texture;
      cell(last).currentRez = rez;
      cell(last).dirty = 1;
      if (texCache_) {
        auto entry = [&](SLong i) -> TexCacheEntry& { return alongX ? cache(i, k) : cache(k, i); };
        // Cached textures are released when they leave instead of being re-used. The last entry is
        // cleared after the move because its texture now belongs to its neighbour, and two entries
        // must not release the same one.
        TexCacheEntry& leaving = entry(first);
        if (leaving.texture != kNoTexture && releaseTexture_)
          releaseTexture_(lib_, leaving.texture);
        for (SLong i = first; i != last; i += dir) entry(i) = entry(i + dir);
        entry(last) = TexCacheEntry{};
      }
    }
    // The far grid moves with every single step, so both grids stay over the same ground.
    if (alongX)
      ScrollFarGrid(dir, 0);
    else
      ScrollFarGrid(0, dir);
  };
  for (SLong s = 0; s < std::abs(dx); ++s) shift(true, dx > 0 ? 1 : -1);
  for (SLong s = 0; s < std::abs(dz); ++s) shift(false, dz > 0 ? 1 : -1);
}

void LandScape::ComposeCell(TileRecord& t, SLong cell, SLong x0, SLong z0, float& sum) {
  // A texture of the wrong size is released before its replacement is made. The current resolution
  // is set even when no texture could be made, so the cell does not count as pending again for
  // that size.
  if (t.texture == kNoTexture || t.currentRez != t.wantedRez) {
    if (t.texture != kNoTexture && releaseTexture_) releaseTexture_(lib_, t.texture);
    t.texture = makeTexture_ ? makeTexture_(lib_, t.wantedRez, kArgbFormat) : kNoTexture;
    t.currentRez = t.wantedRez;
  }
  // Without a render texture (no maker installed) there is nothing to compose into.
  if (t.texture != kNoTexture) RenderToSurface(kPassComposeKind, t.texture, t.detail, cell);
  if (saveFarTiles_ != 0) {
    // Far-tile generation keeps every composed cell's picture for the file.
    std::array<ULong, kFarTileRez * kFarTileRez> picture{};
    if (PassReadFarPicture(t.texture, picture.data())) {
      // The cell index is column plus row times width: in a grid 9 wide, cell 21 is column 3, row
      // 2. The grid's corner, in cells, is added to give the place in the world.
      const SLong w = gridWidth_;
      StoreWorldFarTile((x0 >> kPassCellShift) + cell % w, (z0 >> kPassCellShift) + cell / w,
                        picture.data());
    }
  }
  composed_.push_back(cell);
  t.cost = 0;
  t.dirty = 0;
  // The budget is counted in resolution units, one cell adding its texture's side.
  sum += static_cast<float>(t.currentRez);
}

// Sets each cell's wanted resolution, detail and visibility, then composes. Dirty cells are
// composed whatever the budget, because their picture is for other ground; cells that only need
// another resolution wait their turn. Returns true when none of those is left waiting.
bool LandScape::UpdateTileTextures(SLong x0, SLong z0) {
  composed_.clear();
  if (!tileGrid_) return true;
  const SLong w = gridWidth_;
  const SLong centre = static_cast<SLong>(gridCentre_);
  const bool saving = saveFarTiles_ != 0;
  float sum = 0.0f;
  SLong pending = 0;
  std::vector<float> box(8 * 3);
  SLong codes[8];
  for (SLong r = 0; r < w; ++r)
    for (SLong c = 0; c < w; ++c) {
      TileRecord& t = tileGrid_[static_cast<size_t>(c + r * w)];
      // Far rings share the last table entry; the detail row is clamped in the same way by its own
      // length.
      const SLong ring = std::min<SLong>(t.ringDistance, kRings - 1);
      t.wantedRez = saving ? kSaveFarTilesRez : (rezTable_ ? rezTable_[ring] : kSaveFarTilesRez);
      if (detailRow_ != nullptr)
        t.detail = detailRow_[std::min<SLong>(t.ringDistance, kDetailRings - 1)];
      bool visible = true;
      // The viewer's own cell counts as visible without a test, and so does every cell while
      // saving or when there is no library to test with.
      if (!saving && !(c == centre && r == centre) && lib_ != nullptr) {
        // The cell's box from the ground to 100 up: out when all eight corners lie outside one
        // plane of the view.
        for (int k = 0; k < 8; ++k) {
          // The bits of k choose the corner: bit 0 the x side, bit 1 the z side, bit 2 the top. So
          // k = 5 is the far x side, the near z side, at the top.
          box[static_cast<size_t>(k * 3)] = static_cast<float>(x0 + (c + (k & 1)) * kPassCell);
          box[static_cast<size_t>(k * 3 + 1)] = (k & 4) != 0 ? kPassBoxTop : 0.0f;
          box[static_cast<size_t>(k * 3 + 2)] =
              static_cast<float>(z0 + (r + ((k >> 1) & 1)) * kPassCell);
          codes[k] = 0;
        }
        lib_->ClipCodesVec(box.data(), 8, codes);
        // Starts with all bits set so that the first code passes through the AND unchanged.
        SLong all = -1;
        for (SLong code : codes) all &= code;
        visible = all == 0;
      }
      t.visible = visible ? 1 : 0;
    }
  // Composing draws through the library's own scene and stacks: only after every frustum test.
  for (SLong r = 0; r < w; ++r)
    for (SLong c = 0; c < w; ++c) {
      TileRecord& t = tileGrid_[static_cast<size_t>(c + r * w)];
      if (t.dirty != 0) {
        ComposeCell(t, c + r * w, x0, z0, sum);
      } else if (t.currentRez != t.wantedRez) {
        // Going from 64 to 256 costs 2048 + 192 = 2240 for a visible cell and 192 for a hidden
        // one, so visible cells come first.
        t.cost = t.visible * kPassVisibleCost + std::abs(t.wantedRez - t.currentRez);
        ++pending;
      } else {
        t.cost = 0;
      }
    }
  if (sum < textureBudget_ && pending > 0 && roundRobin_ != nullptr) {
    // Highest cost first; a stable order keeps equal cells taking turns.
    std::vector<TileRecord*> list;
    // The links are copied out before sorting, because the loop below rewrites them and would
    // break a walk still in progress.
    for (TileRecord* t = roundRobin_; t != nullptr; t = t->next) list.push_back(t);
    std::stable_sort(list.begin(), list.end(),
                     [](const TileRecord* a, const TileRecord* b) { return a->cost > b->cost; });
    for (size_t i = 0; i < list.size(); ++i)
      list[i]->next = i + 1 < list.size() ? list[i + 1] : nullptr;
    roundRobin_ = list.front();
    for (TileRecord* t : list) {
      // Tested before each cell, so the last one composed may go over the budget; the rest keep
      // their cost and wait for a later frame.
      if (sum >= textureBudget_) break;
      if (t->cost <= 0) continue;
      ComposeCell(*t, t->index, x0, z0, sum);
      --pending;
    }
  }
  return pending == 0;
}

// Fills one of the two result tables: variant 1 takes the near visibility of the high-detail pass,
// variant 0 the box test of UpdateTileTextures. False means that a tile was overwritten during the
// pass, and the caller must build again.
bool LandScape::BuildVisibleTiles(SLong x0, SLong z0, int variant) {
  if (!tileManager_ || !tileGrid_) return true;
  TileResult* results = results_[variant & 1].get();
  if (results == nullptr) return true;
  tileManager_->ResetBuildCounter();
  const SLong w = gridWidth_;
  for (SLong r = 0; r < w; ++r)
    for (SLong c = 0; c < w; ++c) {
      const size_t i = static_cast<size_t>(c + r * w);
      const bool visible = variant == 1 ? nearVisible_[i] != 0 : tileGrid_[i].visible != 0;
      // Cleared for hidden cells too, so that no pointer from an earlier frame survives and the
      // check below passes over them.
      results[i] = TileResult{};
      if (!visible) continue;
      const SLong x = x0 + c * kPassCell;
      const SLong z = z0 + r * kPassCell;
      const int level = tileGrid_[i].detail;
      const landtile::TileData decoded = tileManager_->GetDecodedTile(x, z);
      const landtile::TileData p = tileManager_->GetProcessedTile(x, z, level, level == 0, decoded);
      results[i].data = p.data;
      results[i].size = p.size;
    }
  // A tile whose memory a later build of this pass reused no longer carries its signature.
  for (SLong i = 0; i < w * w; ++i) {
    const TileResult& t = results[static_cast<size_t>(i)];
    if (t.data == nullptr) continue;
    landtile::AltPointsHdr hdr;
    if (!hdr.Read(t.data, t.size)) return false;
    if (hdr.signature != landtile::LandTileKey::Hash(hdr)) return false;
  }
  return true;
}

bool LandScape::TileUpdate() {
  if (!tileManager_) return true;
  landtile::StreamView s = ViewOf(view_);
  // Streaming uses the stored viewer position, the same one that places the grid below, in place
  // of the view's own.
  s.x = viewer_[0];
  s.z = viewer_[2];
  tileManager_->Stream(s);
  if (!UpdateTextureGridAtViewer(viewer_[0], viewer_[2])) {
    RecentreTiles(false);
    return false;
  }
  const SLong centre = static_cast<SLong>(gridCentre_);
  // The corner of the grid lies gridCentre_ cells before the viewer's cell. With the viewer at
  // 0x50000 (cell 2) and a centre of 1, x0 is 0x20000.
  const SLong x0 = ((viewer_[0] >> kPassCellShift) - centre) * kPassCell;
  const SLong z0 = ((viewer_[2] >> kPassCellShift) - centre) * kPassCell;
  // Must run before the build, which reads the detail and visibility set here. Its result is not
  // needed: cells still waiting for a new resolution do not make the update fail.
  UpdateTileTextures(x0, z0);
  const int variant = (detail_.bits & kPassHighDetail) != 0 ? 1 : 0;
  return BuildVisibleTiles(x0, z0, variant);
}

// Places the corners in world coordinates around the viewer's cell, so the mesh holds until the
// viewer enters another cell.
void LandScape::UpdateCornerMesh(SLong column, SLong row) {
  const CoarseHeight height = coarseHeight_ ? coarseHeight_ : PassFlatHeight;
  const SLong centre = static_cast<SLong>(gridCentre_);
  corners_.assign(kCornerSide * kCornerSide * 3, 0.0f);
  for (int j = 0; j < kCornerSide; ++j)
    for (int i = 0; i < kCornerSide; ++i) {
      const SLong c = column - centre + i;
      const SLong r = row - centre + j;
      float* p = &corners_[static_cast<size_t>((i + j * kCornerSide) * 3)];
      p[0] = static_cast<float>(c * kPassCell);
      // The coarse heights have two samples a cell, hence the doubled indices.
      p[1] = static_cast<float>(height(c * 2, r * 2) * 4);
      p[2] = static_cast<float>(r * kPassCell);
    }
}

void LandScape::StandardVisibility() {
  const SLong w = gridWidth_;
  std::fill(nearVisible_.get(), nearVisible_.get() + w * w, UByte{0});
  // The caller rebuilds the mesh only when the cell changes, so the first frame may arrive without
  // one.
  if (corners_.empty()) UpdateCornerMesh(gridOrigin_[0], gridOrigin_[1]);
  // Zero means inside every plane: without a library all tested cells stay visible.
  cornerCodes_.assign(kCornerSide * kCornerSide, 0);
  if (lib_ != nullptr)
    lib_->ClipCodesVec(corners_.data(), kCornerSide * kCornerSide, cornerCodes_.data());
  // A row of n cells needs n + 1 corners; grid cells beyond the mesh keep the 0 set above.
  const SLong side = std::min<SLong>(w, kCornerSide - 1);
  for (SLong r = 0; r < side; ++r)
    for (SLong c = 0; c < side; ++c) {
      const auto code = [&](SLong i, SLong j) {
        return cornerCodes_[static_cast<size_t>(i + j * kCornerSide)];
      };
      const bool out = PassQuadOut(code(c, r), code(c + 1, r), code(c, r + 1), code(c + 1, r + 1));
      nearVisible_[static_cast<size_t>(c + r * w)] = out ? 0 : 1;
    }
}

// As UpdateCornerMesh, but for the wider ring map and centred on half its width.
void LandScape::FillHighCorners(SLong column, SLong row) {
  const CoarseHeight height = coarseHeight_ ? coarseHeight_ : PassFlatHeight;
  const SLong half = kRingMapWidth / 2;
  highCorners_.assign(kHighCornerSide * kHighCornerSide * 3, 0.0f);
  for (int j = 0; j < kHighCornerSide; ++j)
    for (int i = 0; i < kHighCornerSide; ++i) {
      const SLong c = column - half + i;
      const SLong r = row - half + j;
      float* p = &highCorners_[static_cast<size_t>((i + j * kHighCornerSide) * 3)];
      p[0] = static_cast<float>(c * kPassCell);
      p[1] = static_cast<float>(height(c * 2, r * 2) * 4);
      p[2] = static_cast<float>(r * kPassCell);
    }
}

// Sorts the ring map's cells by view and distance: near cells go to nearVisible_ for the tile
// build, farther ones are marked in ringMap_.
void LandScape::HighDetailVisibility(SLong column, SLong row) {
  const SLong w = gridWidth_;
  std::fill(nearVisible_.get(), nearVisible_.get() + w * w, UByte{0});
  if (column != gridOrigin_[0] || row != gridOrigin_[1] || highCorners_.empty()) {
    // kNoRecentre marks an origin that has not been set yet, and a distance from it would mean
    // nothing.
    if (gridOrigin_[0] != kNoRecentre)
      ScrollTileGrid(column - gridOrigin_[0], row - gridOrigin_[1]);
    gridOrigin_[0] = column;
    gridOrigin_[1] = row;
    // The map image keeps its own centre, so it is sampled again only when that differs from the
    // viewer's cell.
    if (column != mapCentre_[0] || row != mapCentre_[1]) UpdateMapImage(column, row);
    FillHighCorners(column, row);
  }
  cornerCodes_.assign(kHighCornerSide * kHighCornerSide, 0);
  if (lib_ != nullptr)
    lib_->ClipCodesVec(highCorners_.data(), kHighCornerSide * kHighCornerSide, cornerCodes_.data());
  const SLong height = viewer_[1] >> kPassCellShift;
  // The squared radius of the near area, which shrinks as the viewer climbs. For a map 32 wide at
  // height cell 0 it is 1024; cell (0, 0) has u = v = -32 and d = 2048, so it lies outside.
  const SLong q = kRingMapWidth * kRingMapWidth - height * height;
  const SLong half = kRingMapWidth / 2;
  const SLong centre = static_cast<SLong>(gridCentre_);
  for (SLong j = 0; j < kRingMapWidth; ++j)
    for (SLong i = 0; i < kRingMapWidth; ++i) {
      const auto code = [&](SLong a, SLong b) {
        return cornerCodes_[static_cast<size_t>(a + b * kHighCornerSide)];
      };
      UByte& ring = ringMap_[static_cast<size_t>(i + j * kRingMapWidth)];
      ring = 0;
      if (PassQuadOut(code(i, j), code(i + 1, j), code(i, j + 1), code(i + 1, j + 1))) continue;
      const SLong u = 2 * i - kRingMapWidth;
      const SLong v = 2 * j - kRingMapWidth;
      const SLong d = u * u + v * v;
      if (d > q) {
        ring = 1;
        continue;
      }
      // Cells in the outermost band of the near area are marked in both maps, so that the two
      // overlap at the edge.
      ring = d >= q - 110 ? 1 : 0;
      // Moves from the ring map's centre to the tile grid's centre; cells that fall outside the
      // grid are dropped.
      const SLong c = i - half + centre;
      const SLong r = j - half + centre;
      if (c >= 0 && c < w && r >= 0 && r < w) nearVisible_[static_cast<size_t>(c + r * w)] = 1;
    }
}

// Samples the coarse heights around the cell into bytes, holding them between 0 and 255, and
// records the centre that HighDetailVisibility compares.
void LandScape::UpdateMapImage(SLong column, SLong row) {
  LandScape& l = Land_Scape;
  if (!l.mapImage_) return;
  const CoarseHeight height = l.coarseHeight_ ? l.coarseHeight_ : PassFlatHeight;
  // Two samples per cell, 128 cells each way around the centre.
  for (int j = 0; j < kMapImageSide; ++j)
    for (int i = 0; i < kMapImageSide; ++i) {
      const SLong h = height((column - 64) * 2 + i, (row - 64) * 2 + j);
      l.mapImage_[static_cast<size_t>(i + j * kMapImageSide)] =
          static_cast<UByte>(std::clamp<SLong>(h, 0, 255));
    }
  l.mapCentre_[0] = column;
  l.mapCentre_[1] = row;
}

// ---- Automatic detail ----

void LandScape::AutoDetail() {
  // Keeps a running sum of 20 frame times and moves the detail ladder by at most one step per
  // measurement. Only every 256th call measures, so replacing all samples takes 5120 calls.
  LandScape& l = Land_Scape;
  if ((l.detail_.bits & kPassAutoDetail) == 0) return;
  if (++l.autoCalls_ % kPassAutoPeriod != 0) return;
  const SLong target = l.detail_.targetFrameRate;
  // No target, no measure: nothing to step towards.
  if (target <= 0) return;
  if (!l.samplesSeeded_) {
    // Seeded as if the target were already met: for 25 frames a second, 40 ms each and a sum of
    // 800.
    l.frameSamples_.fill(1000 / target);
    l.frameSum_ = (1000 / target) * kPassSamples;
    l.samplesSeeded_ = true;
  }
  const bool accelerated = l.view_ != nullptr && View3d::IsAccelerated(l.view_->owner);
  // Frames run in accelerated time are left out of the samples, but the step below still uses the
  // sum gathered so far.
  if (!accelerated) {
    const SLong sample = std::max<SLong>(Draw_3d.frameTime, 0);
    // The new sample replaces the oldest, so the sum is corrected by their difference without
    // adding up all 20.
    l.frameSum_ += sample - l.frameSamples_[static_cast<size_t>(l.frameSlot_)];
    l.frameSamples_[static_cast<size_t>(l.frameSlot_)] = sample;
    l.frameSlot_ = (l.frameSlot_ + 1) % kPassSamples;
  }
  if (l.frameSum_ <= 0) return;
  // Twenty samples at 1000 ms a second: a sum of 800 gives 25.
  const SLong rate = 20000 / l.frameSum_;
  // Rates from the target up to 5 above it change nothing, which keeps the ladder from stepping up
  // and down in turn.
  if (rate > target + 5)
    DetailUp();
  else if (rate < target)
    DetailDown();
}

namespace {

// The step is stored even without a library; steps 0 to 2 select shade modes 5 to 7.
void PassRendererStep(CLib3D* lib, UWord step) {
  Draw_3d.renderDetailStep = step;
  if (lib == nullptr) return;
  SLong mode = step + 5;
  lib->SetShadeMode(&mode);
}

}  // namespace

void LandScape::DetailDown() {
  // Takes one rung per call, the first that is still switched on. Apart from high detail, which
  // DetailUp does not set, the order is the reverse of DetailUp, so a step down undoes the latest
  // step up.
  LandScape& l = Land_Scape;
  DetailSettings& d = l.detail_;
  auto setLevel = [&](UByte level) {
    // The level and its row of mesh details must change together; a level beyond the table uses
    // the last row.
    l.autoDetail_ = level;
    l.detailRow_ = MeshDetail()[std::min<int>(level, kDetailRows - 1)].data();
  };
  if (l.autoDetail_ == 4 || l.autoDetail_ == 3) {
    setLevel(static_cast<UByte>(l.autoDetail_ - 1));
  } else if ((d.bits2 & kPassBit16) != 0) {
    d.bits2 &= ~kPassBit16;
  } else if ((d.bits & kPassHighDetail) != 0) {
    d.bits &= ~kPassHighDetail;
    // The high-detail pass moves the grid origin without touching this mesh, and the standard pass
    // rebuilds it only on a change of cell, so without this call it would test old corners.
    l.UpdateCornerMesh(l.gridOrigin_[0], l.gridOrigin_[1]);
  } else if ((d.bits & kPassBit8) != 0) {
    d.bits &= ~kPassBit8;
  } else if (l.autoDetail_ == 2 || l.autoDetail_ == 1) {
    setLevel(static_cast<UByte>(l.autoDetail_ - 1));
  } else if ((d.bits & kPassBit7) != 0) {
    d.bits &= ~kPassBit7;
  } else if (d.rendererStep > 0) {
    --d.rendererStep;
    PassRendererStep(l.lib_, d.rendererStep);
  } else if ((d.bits & kPassBit6) != 0) {
    d.bits &= ~kPassBit6;
  } else if ((d.bits & kPassBit5) != 0) {
    d.bits &= ~kPassBit5;
  }
}

void LandScape::DetailUp() {
  // Adds the first rung that is still missing. The mesh levels are climbed in two parts: up to 2
  // before bits 8 and 16, then 3 and 4 as the last rungs.
  LandScape& l = Land_Scape;
  DetailSettings& d = l.detail_;
  auto setLevel = [&](UByte level) {
    l.autoDetail_ = level;
    l.detailRow_ = MeshDetail()[std::min<int>(level, kDetailRows - 1)].data();
  };
  if ((d.bits & kPassBit5) == 0) {
    d.bits |= kPassBit5;
  } else if ((d.bits & kPassBit6) == 0) {
    d.bits |= kPassBit6;
  } else if (d.rendererStep < 2) {
    ++d.rendererStep;
    PassRendererStep(l.lib_, d.rendererStep);
  } else if ((d.bits & kPassBit7) == 0) {
    d.bits |= kPassBit7;
  } else if (l.autoDetail_ == 0 || l.autoDetail_ == 1) {
    setLevel(static_cast<UByte>(l.autoDetail_ + 1));
  } else if ((d.bits & kPassBit8) == 0) {
    d.bits |= kPassBit8;
  } else if ((d.bits2 & kPassBit16) == 0) {
    d.bits2 |= kPassBit16;
  } else if (l.autoDetail_ == 2 || l.autoDetail_ == 3) {
    setLevel(static_cast<UByte>(l.autoDetail_ + 1));
  }
}

// ---- The screen tint ----

LandScape::TintLevels LandScape::LoadFactorTint(float b) {
  // Red fades out as b rises from 0.3333 to 0.6667, and black fades in from 1.1667 to 1.3333;
  // between the two nothing is tinted. Both b = 0.5 (red) and b = 1.25 (black) give a fraction of
  // 0.5, which is level 127.
  TintLevels t;
  if (b < 0.3333f) {
    t.red = 255;
  } else if (b < 0.6667f) {
    t.red = PassLevel(2.0f - 3.0f * b);
  } else if (b < 1.1667f) {
  } else if (b < 1.3333f) {
    t.black = PassLevel(6.0f * b - 7.0f);
  } else {
    t.black = 255;
  }
  return t;
}

void LandScape::SetTintInputs(bool aircraft, float loadFactor, bool wounded, bool oil) {
  tintAircraft_ = aircraft;
  loadFactor_ = loadFactor;
  wounded_ = wounded;
  oil_ = oil;
}

void LandScape::DrawScreenTint() {
  // Works out four levels from the inputs of SetTintInputs and lays each one above zero over the
  // screen: red, black, oil, then the third tint.
  LandScape& l = Land_Scape;
  const ULong effects = l.detail_.effects;
  const bool any = (effects & (kPassBit5 | kPassBit6 | kPassBit7)) != 0;
  if (!any && !TLX_Values.No_Spinning_Death) return;
  SLong red = 0, black = 0;
  if ((effects & kPassBit5) != 0 && l.tintAircraft_) {
    const TintLevels t = LoadFactorTint(l.loadFactor_);
    red = t.red;
    black = t.black;
  }
  // A wound gives at least 100 of red but does not weaken a stronger red from the load factor.
  if ((effects & kPassBit6) != 0 && l.wounded_) red = std::max<SLong>(red, 100);
  // Oil builds up by one per call to 255 and disappears at once when the condition ends.
  l.oilLevel_ = l.oil_ ? std::min<SLong>(l.oilLevel_ + 1, 255) : 0;
  // The third level fades in quickly while its condition holds and out slowly.
  if ((effects & kPassBit7) != 0) {
    const bool hold = l.wounded_ || l.oil_;
    // Rises from 0 to 255 in 85 calls and takes 255 calls to fade away again.
    l.tint_[2] = hold ? std::min<SLong>(l.tint_[2] + 3, 255) : std::max<SLong>(l.tint_[2] - 1, 0);
  } else {
    l.tint_[2] = 0;
  }
  l.tint_[0] = red;
  l.tint_[1] = black;
  // The levels are updated before this test, so the fades go on without a library to draw with.
  if (l.lib_ == nullptr) return;
  if (red > 0) l.lib_->DrawTriangleTable(0xFF0000u, red);
  if (black > 0) l.lib_->DrawTriangleTable(0x000000u, black);
  if (l.oilLevel_ > 0) l.lib_->DrawTriangleTable(0x101008u, l.oilLevel_);
  if (l.tint_[2] > 0) {
    const auto channel = [&](int i) {
      return static_cast<ULong>(std::clamp(l.tintColour_[i], 0.0f, 1.0f) * 255.0f);
    };
    l.lib_->DrawTriangleTable((channel(0) << 16) | (channel(1) << 8) | channel(2), l.tint_[2]);
  }
}

// False makes TileUpdate recentre the tiles and report failure, which leads its caller to try
// again.
bool LandScape::UpdateTextureGridAtViewer(SLong x, SLong z) {
  // The grid is made by the session start; without it there is nothing to compose from.
  if (!LandTextureGrid::Created()) return false;
  LandTextureGrid::Recentre(x, z);
  return true;
}
