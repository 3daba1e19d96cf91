// Drawing one processed tile of the near grid (fans, sea-level and raised variants, forest rim
// walls, line walls), the wall quads, and the ground marker quads of routes and targets.

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/tlx_values.h"
#include "engine3d/draw3d.h"
#include "landscape/land_texture_grid.h"
#include "landscape/land_texture_table.h"
#include "landscape/landscape.h"
#include "landscape/tile_data.h"
#include "render/image_map_table.h"
#include "render/lib3d.h"
#include "render/lib3d_records.h"

namespace {

// The same size as the shifts by 17 used on the viewer's position: 1 << 17 is 0x20000. Change one
// and the other must follow, or tiles land away from their cells.
constexpr SLong kDrawCell = 0x20000;
constexpr SLong kDrawStack2 = CLib3D::kObjectStack;
constexpr UByte kDrawWater = 20;
constexpr UByte kDrawForest = 15;
constexpr SLong kDrawRaisedAbove = 5;
constexpr ImageNumber kDrawWallImage = 164;
constexpr ImageNumber kDrawLineWallImage = 616;
constexpr ImageNumber kDrawMarkerImage = 523;
constexpr SLong kDrawGroundTypeBase = 38452;
constexpr SLong kDrawGroundExcluded = 38455;
constexpr SLong kDrawGroundNone = 38477;
constexpr float kDrawRimTexelsPerUnit = 0.025f;
constexpr SLong kDrawTileShade = 6;

// A processed tile read with every offset and count bounded by its size.
struct DrawTileView {
  const UByte* data = nullptr;
  size_t size = 0;
  int points = 0;
  size_t drawHdr = 0;
  landtile::ProcessedDrawHdr hdr;
  std::vector<landtile::PointDef> point;
  std::vector<UByte> sea;

  // Reads the point table and the draw header behind it; false when either does not fit, and the
  // caller must then draw nothing. Sea flags that are off or run past the tile do not fail the
  // call: they stay zero, and the points keep their own altitudes.
  bool Open(const UByte* d, size_t n) {
    data = d;
    size = n;
    if (d == nullptr || n < landtile::kAltPointsHdrSize) return false;
    points = d[0];
    drawHdr = landtile::kAltPointsHdrSize + static_cast<size_t>(points) * landtile::kPointDefSize;
    if (drawHdr + landtile::kProcessedDrawHdrSize > n) return false;
    point.resize(static_cast<size_t>(points));
    for (int i = 0; i < points; ++i)
      point[static_cast<size_t>(i)] = landtile::PointDef::Read(
          d + landtile::kAltPointsHdrSize + static_cast<size_t>(i) * landtile::kPointDefSize);
    hdr = landtile::ProcessedDrawHdr::Read(d + drawHdr);
    sea.assign(static_cast<size_t>(points), 0);
    if (hdr.seaFlagOffset < n && d[hdr.seaFlagOffset] != 0 &&
        hdr.seaFlagOffset + 1u + static_cast<size_t>(points) <= n) {
      for (int i = 0; i < points; ++i) sea[static_cast<size_t>(i)] = d[hdr.seaFlagOffset + 1 + i];
    }
    return true;
  }
  // Subtracts rather than adding `at` and `count`, so a huge offset cannot wrap round and pass.
  bool Has(size_t at, size_t count) const { return at <= size && count <= size - at; }
  bool Valid(int p) const { return p >= 0 && p < points; }
};

// The vertex of a tile point: cell corner relative, lifted by `lift`, at altitude 0 for a
// flagged sea-level point when asked.
void DrawVertex(const DrawTileView& t, int p, SLong lift, bool seaLevel, int shift,
                PolyVertex& out) {
  // The point number is not checked here, so callers test it with Valid first.
  const landtile::PointDef& d = t.point[static_cast<size_t>(p)];
  const bool atSea = seaLevel && t.sea[static_cast<size_t>(p)] != 0;
  out = PolyVertex{};
  out.x = static_cast<float>(d.x * landtile::kCellUnit);
  out.y = static_cast<float>((atSea ? 0 : d.alt * 4) + lift);
  // Tile z counts the opposite way to drawing z, so it is mirrored within the cell: a point with z
  // 0 lands at the far side, one with z kCellSpan at 0. The texture v below keeps the unmirrored
  // z.
  out.z = static_cast<float>((landtile::kCellSpan - d.z) * landtile::kCellUnit);
  const auto* normals = Draw_3d.normals.get();
  // `shadeVal` is an index into the normal table; with no table or an index past its end the point
  // gets a normal straight up.
  if (normals != nullptr && d.shadeVal < Draw_3d.normalCount) {
    out.nx = normals[d.shadeVal][0];
    out.ny = normals[d.shadeVal][1];
    out.nz = normals[d.shadeVal][2];
  } else {
    out.nx = 0.0f;
    out.ny = 1.0f;
    out.nz = 0.0f;
  }
  out.u = d.x;
  out.v = d.z;
  if (shift > 0) {
    // Second-stage coordinates are the point's own, scaled by the shift and held below the next
    // power of two. With shift 7 the limit is 32767: 100 becomes 12800, while 256 would give 32768
    // and is cut to 32767.
    const SLong top = (SLong{1} << (shift + 8)) - 1;
    out.u2 = std::min<SLong>(SLong{d.x} << shift, top);
    out.v2 = std::min<SLong>(SLong{d.z} << shift, top);
  }
}

}  // namespace

// Picks the second-stage image for a surface. Excluded surfaces and those with a negative table
// entry each have a fixed number; the others add their entry to the base, so entry 2 gives 38454.
ImageMap* LandScape::GroundTypeImage(UByte surface) {
  SLong number = kDrawGroundExcluded;
  if (!landtile::SurfaceExcluded(surface)) {
    const SLong entry = TLX_Values.KAV_DITHER_LOOK_UP[landtile::SurfaceType(surface)];
    number = entry < 0 ? kDrawGroundNone : kDrawGroundTypeBase + entry;
  }
  return &LandTextureNum(number).ImageMap();
}

// Draws one grid cell in steps that each walk their own part of the tile: polygon groups twice,
// then the pair edges, then the lines. All checks that can leave the method come before
// PushMatrix; a return added further down would have to pop the matrix itself.
void LandScape::DrawTile(const TileResult& tile, SLong column, SLong row, bool raisedApart,
                         bool secondStage) {
  CLib3D* lib = lib_;
  DrawTileView t;
  if (lib == nullptr || !tileGrid_ || column < 0 || row < 0 || column >= gridWidth_ ||
      row >= gridWidth_ || !t.Open(tile.data, tile.size))
    return;
  const TileRecord& rec = tileGrid_[static_cast<size_t>(column + row * gridWidth_)];
  const SLong centre = static_cast<SLong>(gridCentre_);
  // Turns the grid place into a world cell. With the viewer at x 0x500000 (cell 40) and a centre
  // of 8, grid column 0 is world column 32, and its offset is 32 * 0x20000 - 0x500000 = -0x100000,
  // eight cells to the viewer's west.
  const SLong worldColumn = (viewer_[0] >> 17) - centre + column;
  const SLong worldRow = (viewer_[2] >> 17) - centre + row;
  const float offset[3] = {static_cast<float>(worldColumn * kDrawCell - viewer_[0]),
                           static_cast<float>(-viewer_[1]),
                           static_cast<float>(worldRow * kDrawCell - viewer_[2])};
  lib->PushMatrix(&kDrawStack2);
  lib->LoadIdentity(&kDrawStack2);
  lib->Translate(&kDrawStack2, offset);

  ImageMap cellMap;
  cellMap.textureHandle = rec.texture == kNoTexture ? 0 : rec.texture;
  // A cell without a resolution yet still gets a size of 1, so the map never has a zero width or
  // height.
  cellMap.width = cellMap.height = static_cast<UWord>(std::max<SLong>(rec.currentRez, 1));
  Material cellMaterial;
  cellMaterial.SetImageMaps(&cellMap, nullptr, nullptr);
  // The sea's texture is the surface table's (file 0xA006 + 20), which the image maps do not
  // hold.
  Material waterMaterial;
  ImageMap* sea = SurfaceTexture(kDrawWater);
  waterMaterial.SetImageMaps(sea != nullptr ? sea : ImageMapTable::FallbackMap(), nullptr, nullptr);
  // A shift of 0 means no second stage: DrawVertex then leaves u2 and v2 alone and the groups keep
  // a single image map. Detail 0 repeats the ground image twice as densely as the other levels.
  const int shift = secondStage ? (rec.detail == 0 ? 7 : 6) : 0;

  std::vector<PolyVertex> fan;
  // One fan of the group at `at`; the offset after it, or 0 when it runs past the tile.
  auto drawFan = [&](size_t at, const Material& m, SLong lift, bool seaLevel, bool draw) -> size_t {
    // A fan of n triangles takes 1 + n + 2 bytes, so n = 4 moves `at` on by 7. Groups carry no
    // byte length, so a fan that is not drawn must still be walked to find the next one. 0 can
    // mean failure because no fan ends at offset 0.
    if (!t.Has(at, 1)) return 0;
    const int n = t.data[at];
    if (!t.Has(at + 1, static_cast<size_t>(n) + 2)) return 0;
    const SLong count = n + 2;
    fan.resize(static_cast<size_t>(count));
    for (SLong k = 0; k < count; ++k) {
      const int p = t.data[at + 1 + static_cast<size_t>(k)];
      if (!t.Valid(p)) return 0;
      // The vertices are gathered in `fan` before BeginPoly, so a bad point number found halfway
      // never leaves a polygon begun and unfinished.
      DrawVertex(t, p, lift, seaLevel, shift, fan[static_cast<size_t>(k)]);
    }
    if (draw && n > 0) {
      PolyVertex* out = lib->BeginPoly(&m, &count);
      if (out != nullptr) {
        std::copy(fan.begin(), fan.end(), out);
        lib->EndPoly();
      }
    }
    return at + 1 + static_cast<size_t>(count);
  };

  // Flat groups, then the raised forest lifted by its raise.
  for (int pass = 0; pass < 2; ++pass) {
    // Both passes walk the groups from the first one; only the `draw` test differs, so each raised
    // forest group is passed over in pass 0 and drawn in pass 1.
    size_t at = t.drawHdr + landtile::kProcessedDrawHdrSize;
    for (UWord g = 0; g < t.hdr.polyGroups && t.Has(at, 2); ++g) {
      const UByte s = t.data[at];
      const int fans = t.data[at + 1];
      at += 2;
      const UByte type = landtile::SurfaceType(s);
      const SLong raise = landtile::SurfaceRaise(surfaces_, s);
      const bool raisedForest =
          type == kDrawForest && !landtile::SurfaceExcluded(s) && raise > kDrawRaisedAbove;
      bool draw = pass == 0 ? !raisedForest : raisedForest;
      // With `raisedApart` set, types 22 to 26 are drawn by neither pass, as pass 1 takes raised
      // forest only.
      if (pass == 0 && raisedApart && type >= 22 && type <= 26) draw = false;
      // These types put their flagged points at altitude 0. Only water also changes its texture;
      // 28 and 29 keep the cell's own.
      const bool seaLevel = type == kDrawWater || type == 28 || type == 29;
      Material m = type == kDrawWater ? waterMaterial : cellMaterial;
      if (draw && shift > 0 && type != kDrawWater)
        m.SetImageMaps(&cellMap, GroundTypeImage(s), nullptr);
      for (int f = 0; f < fans && at != 0; ++f)
        at = drawFan(at, m, pass == 1 ? raise : 0, seaLevel, draw);
      // A broken fan ends this pass, since the start of the next group is unknown. What was drawn
      // before it stays.
      if (at == 0) break;
    }
  }

  // Rim walls where raised forest meets lower ground; trees along them once a session.
  rimTreeEdges_ = 0;
  // The set is touched only while the option is on, so a cell first drawn with it off can still
  // get its trees later. The key is one number per cell as long as columns stay within 0 to 1023:
  // column 5, row 2 gives 2053.
  const bool trees = TLX_Values.ENABLE_FOREST_RIM_TREES &&
                     rimTreesPlaced_.insert(worldColumn + worldRow * 1024).second;
  size_t at = t.hdr.pairEdgeOffset;
  if (t.Has(at, 1)) {
    const int records = t.data[at++];
    for (int k = 0; k < records && t.Has(at, 2); ++k) {
      const SLong pair = t.data[at];
      const int edges = t.data[at + 1];
      at += 2;
      if (!t.Has(at, static_cast<size_t>(edges) * 2)) break;
      const size_t first = at;
      // Moves on to the next record before the tests below, so that each `continue` leaves `at` in
      // the right place. A record with 3 edges takes 2 + 6 bytes.
      at += static_cast<size_t>(edges) * 2;
      if (pair >= pairs_.count) continue;
      const UByte higher = pairs_.Higher(pair);
      const UByte lower = pairs_.Lower(pair);
      const SLong high = landtile::SurfaceRaise(surfaces_, higher);
      // The same height limit as in pass 1: a wall is put up only where the forest top was lifted,
      // and it spans from the lower surface's raise to the forest's.
      if (landtile::SurfaceType(higher) != kDrawForest || high <= kDrawRaisedAbove) continue;
      const SLong low = landtile::SurfaceRaise(surfaces_, lower);
      Material wall;
      wall.SetImageMaps(Image_Map_Table.GetImageMap(static_cast<ImageNumber>(
                            surfaces_[landtile::SurfaceType(higher)].imageMap)),
                        nullptr, nullptr);
      float along = 0.0f;
      for (int e = 0; e < edges; ++e) {
        const int a = t.data[first + static_cast<size_t>(e) * 2];
        const int b = t.data[first + static_cast<size_t>(e) * 2 + 1];
        if (!t.Valid(a) || !t.Valid(b)) continue;
        PolyVertex q[4];
        // The corners go round the quad: a and b at the foot, then b and a at the top. Any other
        // order would cross its sides.
        DrawVertex(t, a, low, false, 0, q[0]);
        DrawVertex(t, b, low, false, 0, q[1]);
        DrawVertex(t, b, high, false, 0, q[2]);
        DrawVertex(t, a, high, false, 0, q[3]);
        const float dx = q[1].x - q[0].x;
        const float dz = q[1].z - q[0].z;
        const float length = std::sqrt(dx * dx + dz * dz);
        const SLong u0 = static_cast<SLong>(along);
        // The running length stays a float and is cut only when read, so the texture joins up from
        // edge to edge without losing fractions. Two edges of 1020 units each add 25.5: the first
        // runs from 0 to 25, the second from 25 to 51. It starts again at 0 for each record.
        along += length * kDrawRimTexelsPerUnit;
        const SLong u1 = static_cast<SLong>(along);
        q[0].u = q[3].u = u0;
        q[1].u = q[2].u = u1;
        q[0].v = q[1].v = 128;
        q[2].v = q[3].v = 0;
        const SLong four = 4;
        PolyVertex* out = lib->BeginPoly(&wall, &four);
        if (out != nullptr) {
          std::copy(q, q + 4, out);
          lib->EndPoly();
        }
        if (!trees) continue;
        // Long straight edges along x or z are the cell's own border: no trees there.
        const float limit = TLX_Values.RIM_TREE_DIST_TO_NEXT_TREE;
        const bool straight = (std::fabs(dx) > limit && std::fabs(dz) < 1.1f) ||
                              (std::fabs(dz) > limit && std::fabs(dx) < 1.1f);
        if (straight) continue;
        ++rimTreeEdges_;
        // The trees need the edge's start in world units, so the cell's corner is added to the
        // corner-relative vertex; dx and dz give the edge from there.
        PlaceRimTrees(dx, dz, static_cast<float>(worldColumn * kDrawCell) + q[0].x,
                      static_cast<float>(worldRow * kDrawCell) + q[0].z);
      }
    }
  }

  // Line walls: hedges and walls as wall quads, the two high wall kinds as image 616.
  at = t.hdr.lineOffset;
  Material lineWall;
  lineWall.SetImageMaps(Image_Map_Table.GetImageMap(kDrawLineWallImage), nullptr, nullptr);
  for (UWord g = 0; g < t.hdr.lineGroups && t.Has(at, 2); ++g) {
    const UByte s = t.data[at];
    const int n = t.data[at + 1];
    at += 2;
    // A line group is a surface byte, a point count and that many points; n points make n - 1 wall
    // pieces, and 0 or 1 point makes none. `at` passes the group before its kind is tested, so
    // other surfaces are stepped over.
    if (!t.Has(at, static_cast<size_t>(n))) break;
    const UByte* p = t.data + at;
    at += static_cast<size_t>(n);
    if (s == 0x95 || s == 0xB5) {
      for (int k = 0; k + 1 < n; ++k) {
        // Both kinds use the same quad; swapping the ends for 0xB5 reverses the order of its
        // corners and so the side it faces.
        if (s == 0x95)
          DrawWallQuad(tile.data, tile.size, p[k], p[k + 1]);
        else
          DrawWallQuad(tile.data, tile.size, p[k + 1], p[k]);
      }
    } else if (s == 0x96 || s == 0x97) {
      SLong u = 0;
      for (int k = 0; k + 1 < n; ++k) {
        if (!t.Valid(p[k]) || !t.Valid(p[k + 1])) continue;
        PolyVertex q[4];
        DrawVertex(t, p[k], 0, false, 0, q[0]);
        DrawVertex(t, p[k + 1], 0, false, 0, q[1]);
        DrawVertex(t, p[k + 1], wallHeight_, false, 0, q[2]);
        DrawVertex(t, p[k], wallHeight_, false, 0, q[3]);
        const float dx = q[1].x - q[0].x;
        const float dz = q[1].z - q[0].z;
        // Here each piece is cut to a whole number before it is added, so fractions are not
        // carried: two pieces of 120 units give 2 and 4, not 5. Neighbouring pieces still meet, as
        // each starts at the last one's end.
        const SLong next = u + static_cast<SLong>(std::sqrt(dx * dx + dz * dz) / 48.0f);
        q[0].u = q[3].u = u;
        q[1].u = q[2].u = next;
        q[0].v = q[1].v = 1;
        q[2].v = q[3].v = 129;
        u = next;
        const SLong four = 4;
        PolyVertex* out = lib->BeginPoly(&lineWall, &four);
        if (out != nullptr) {
          std::copy(q, q + 4, out);
          lib->EndPoly();
        }
      }
    }
  }
  lib->PopMatrix(&kDrawStack2);
}

// Draws each cached tile of the viewer's grid. Works on the global Land_Scape, and its column and
// row arithmetic must match DrawTile's, or the markers would stand on other cells than the tiles.
void LandScape::DrawVisibleTiles() {
  LandScape& l = Land_Scape;
  if (l.lib_ == nullptr || !l.tileGrid_) return;
  // The table the last tile update filled: the high-detail test fills the second.
  const int variant = (l.detail_.bits & (1u << 1)) != 0 ? 1 : 0;
  const TileResult* results = l.TileResults(variant);
  if (results == nullptr) return;
  // Lit from the ramp the view light set up (sun to ambient); the tree rings left their own
  // mode, which is put back after.
  SLong shade = kDrawTileShade;
  l.lib_->SetShadeMode(&shade);
  const SLong w = l.gridWidth_;
  const SLong centre = static_cast<SLong>(l.gridCentre_);
  const SLong column0 = (l.viewer_[0] >> 17) - centre;
  const SLong row0 = (l.viewer_[2] >> 17) - centre;
  for (SLong r = 0; r < w; ++r)
    for (SLong c = 0; c < w; ++c) {
      const TileResult& tile = results[static_cast<size_t>(c + r * w)];
      if (tile.data == nullptr) continue;
      const TileRecord& rec = l.tileGrid_[static_cast<size_t>(c + r * w)];
      // The ground-type detail texture only on the nearest cells, and only when asked for.
      const bool secondStage = rec.detail <= 1 && l.detail_.textureDetail >= 3;
      l.DrawTile(tile, c, r, false, secondStage);
      // The tile's object adds are drawn by the tree rings for every cached tile; the test
      // markers follow here, once a drawn tile.
      const SLong column = column0 + c, row = row0 + r;
      // Near the world's low edges the grid reaches negative cells. They must not get to the
      // unsigned casts below, where -1 would turn into a huge position.
      if (column < 0 || row < 0) continue;
      DrawTestMarkers(static_cast<ULong>(column) * static_cast<ULong>(kDrawCell),
                      static_cast<ULong>(row) * static_cast<ULong>(kDrawCell));
    }
  // Uses the variable given to the call before the loop, so nothing in between may change it or
  // return early.
  l.lib_->SetShadeMode(&shade);
}

// The vertices are relative to the cell's corner and no matrix is set here, so the cell's matrix
// must already be in place, as it is inside DrawTile. A bad tile or point number draws nothing.
void LandScape::DrawWallQuad(const UByte* tile, size_t size, int a, int b) {
  DrawTileView t;
  if (lib_ == nullptr || !t.Open(tile, size) || !t.Valid(a) || !t.Valid(b)) return;
  Material m;
  m.SetImageMaps(Image_Map_Table.GetImageMap(kDrawWallImage), nullptr, nullptr);
  PolyVertex q[4];
  DrawVertex(t, a, 0, false, 0, q[0]);
  DrawVertex(t, b, 0, false, 0, q[1]);
  DrawVertex(t, b, wallHeight_, false, 0, q[2]);
  DrawVertex(t, a, wallHeight_, false, 0, q[3]);
  const float dx = q[1].x - q[0].x;
  const float dz = q[1].z - q[0].z;
  const SLong c = static_cast<SLong>(std::sqrt(dx * dx + dz * dz) * 0.0125f);
  // Rounds the texture to whole repeats of 128, at least one, so the image is never cut off at a
  // wall's end. A wall 20000 units long gives c = 250 and ub = 128 * 1 + 128 = 256; one under
  // 10240 units gets 128.
  const SLong ub = 128 * (c / 128) + 128;
  q[0].u = q[3].u = 0;
  q[1].u = q[2].u = ub;
  q[0].v = q[1].v = 0;
  q[2].v = q[3].v = 128;
  const SLong four = 4;
  PolyVertex* out = lib_->BeginPoly(&m, &four);
  if (out == nullptr) return;
  std::copy(q, q + 4, out);
  lib_->EndPoly();
}

// Draws a flat, upward-facing square around the position's x and z. The height in `position` is
// not used: the square lies at altitude 0, which is -viewerY as seen from the viewer.
void LandScape::DrawItemSprite(const SLong position[3], SLong viewerX, SLong viewerY, SLong viewerZ,
                               int variant) {
  CLib3D* lib = Land_Scape.lib_;
  if (lib == nullptr || position == nullptr) return;
  static constexpr SLong kCells[4][2] = {{32, 0}, {48, 0}, {32, 16}, {48, 16}};
  // Each variant is a 16 by 16 part of the marker image; a number outside 0 to 3 takes the part at
  // (32, 32).
  const SLong u = variant >= 0 && variant < 4 ? kCells[variant][0] : 32;
  const SLong v = variant >= 0 && variant < 4 ? kCells[variant][1] : 32;
  // The quad grows with the viewer's height so that it keeps its size on the screen.
  const float s = static_cast<float>(viewerY) / 50.0f;
  const float x = static_cast<float>(position[0] - viewerX);
  const float z = static_cast<float>(position[2] - viewerZ);
  const float y = static_cast<float>(-viewerY);
  Material m;
  m.SetImageMaps(Image_Map_Table.GetImageMap(kDrawMarkerImage), nullptr, nullptr);
  PolyVertex q[4] = {};
  const float xs[4] = {x - s, x + s, x + s, x - s};
  const float zs[4] = {z + s, z + s, z - s, z - s};
  const SLong us[4] = {u, u + 16, u + 16, u};
  const SLong vs[4] = {v, v, v + 16, v + 16};
  for (int i = 0; i < 4; ++i) {
    q[i].x = xs[i];
    q[i].y = y;
    q[i].z = zs[i];
    q[i].ny = 1.0f;
    q[i].u = us[i];
    q[i].v = vs[i];
  }
  lib->PushMatrix(&kDrawStack2);
  // The corners are already relative to the viewer, so an identity matrix is enough; the caller's
  // matrix comes back with the pop, also when BeginPoly gives nothing.
  lib->LoadIdentity(&kDrawStack2);
  const SLong four = 4;
  PolyVertex* out = lib->BeginPoly(&m, &four);
  if (out != nullptr) {
    std::copy(q, q + 4, out);
    lib->EndPoly();
  }
  lib->PopMatrix(&kDrawStack2);
}
