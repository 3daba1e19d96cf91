// The tile-texture composition and its tables: the 32 surface textures, the sea strips of
// "landscap\landscape.ini", the render textures of the near cells and the composite landscape
// textures of the session start.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/file_block.h"
#include "core/file_man.h"
#include "core/ini_store.h"
#include "core/texture_open.h"
#include "core/tlx_values.h"
#include "engine3d/maths3d.h"
#include "landscape/land_texture_grid.h"
#include "landscape/land_texture_table.h"
#include "landscape/landscape.h"
#include "landscape/tile_data.h"
#include "platform/gfx/d3d9_types.h"
#include "platform/os/paths.h"
#include "render/image_map_table.h"
#include "render/lib3d.h"
#include "render/lib3d_records.h"
#include "render/renderer.h"
#include "render/texture_files.h"
#include "world/campaign_hooks.h"

namespace {

constexpr int kLandTexSurfaces = 32;
constexpr SLong kLandTexSpan = 256;
// One bit shared by the groups whose surface byte has 0x80 set; the other groups use the bit of
// their own type.
constexpr ULong kLandTexFlaggedBit = 1u << 27;
// Surface types 0-14 and 16-19: the ones whose borders get a strip.
constexpr ULong kLandTexBorderSet = 0x000F7FFFu;
// The bands are starting v coordinates in the strip image. Quad covers v to v + 8, so the beach
// strip reads 88 to 96.
constexpr SLong kLandTexBeachBand = 88;
constexpr SLong kLandTexCoastBand = 76;
constexpr SLong kLandTexBorderBand = 64;
// Game settings detail bit 8: the line features.
constexpr SLong kLandTexLineDetail = 1 << 8;

// maps is what drawing uses, while owned holds only the maps that loaded. A type that failed to
// load points at the shared fallback map and has no owner here, which keeps FreeSurfaceTextures
// from releasing a map others use.
struct LandTexSurfaceTable {
  std::array<ImageMap*, kLandTexSurfaces> maps{};
  std::array<std::unique_ptr<ImageMap>, kLandTexSurfaces> owned{};
  std::array<SLong, kLandTexSurfaces> handles{};
  bool loaded = false;
};

LandTexSurfaceTable landTexSurfaces;
StripParams landTexBeach{0.0f, 0, 255};
StripParams landTexCoast{0.0f, 1, 255};
// Zero keeps the sea's ground texture and draws its edges as plain strips; from 1 up, Edges uses
// SeaStrip for them.
SLong landTexWaterDetail = 0;
// Surface bits by point pair of the tile being composed; only the points' corner is used.
std::array<ULong, 256 * 256> landTexEdges{};
// The composite texture made current at the last session start.
ImageMap* landTexCurrent = nullptr;

SLong LandTexAbs(SLong v) {
  return v < 0 ? -v : v;
}

// The 3D library has to be set on the grid beforehand: with none, nothing is uploaded and the
// handles are copied as the maps hold them.
void LandTexLoadTable() {
  CLib3D* lib = LandTextureGrid::Lib();
  for (int t = 0; t < kLandTexSurfaces; ++t) {
    const FileNum n = land_textures::SurfaceTextureFile(t);
    std::unique_ptr<ImageMap> map = NewImageMap();
    map->identity = n;
    bool loaded = false;
    if (File_Man.existnumberedfile(n)) {
      std::string dds;
      std::string pcx;
      const fileblock block(n, &dds, &pcx);
      // Types 20 and 21 go blank only when their file gave no DDS and the water detail is on;
      // otherwise they load as the other types do.
      if (dds.empty() && (t == 20 || t == 21) && landTexWaterDetail != 0) {
        // The water pass draws the sea: its ground texture is blank.
        static const UByte kDdsMark[1] = {'D'};
        loaded = LoadImageFile(*map, kDdsMark, 1, ThePathToKav() + "landmap2\\blank", "", n);
      } else if (block.loaded()) {
        loaded = LoadImageFile(*map, block, dds, pcx);
      }
    }
    // The raw pointer is taken before ownership moves into the table below, since map itself is
    // null after the move.
    ImageMap* use = map.get();
    if (!loaded) {
      // The shared stand-in: its record is the image maps', left as it is.
      use = ImageMapTable::FallbackMap();
    } else {
      // No use counted yet, and not a one-bit-alpha texture.
      map->flags = static_cast<UByte>(map->flags & ~0x10);
      landTexSurfaces.owned[static_cast<size_t>(t)] = std::move(map);
    }
    if (lib != nullptr) lib->LoadObjectTexture(use);
    landTexSurfaces.maps[static_cast<size_t>(t)] = use;
    // Copied after LoadObjectTexture, so that a handle set by the upload is the one that
    // SurfaceTextureHandle returns.
    landTexSurfaces.handles[static_cast<size_t>(t)] = use->textureHandle;
  }
}

// ---- composition ----

struct LandTexGroup {
  // The surface byte holds the type in bits 0 to 4, the texture variant in bits 5 and 6 and the
  // flag in bit 7. Thus 0x45 is type 5, variant 2, not flagged.
  UByte surface = 0;
  ULong bit = 0;
  // A range in LandTexTile::fans: firstFan 3 with fans 2 means fans 3 and 4.
  size_t firstFan = 0;
  size_t fans = 0;
};

// A tile copied out of the decoder's buffer, so it can be drawn after the decoder has moved on.
// Point indexes below borderPoints count as rim points, and Polygons relies on that to leave out
// the cell's border.
struct LandTexTile {
  std::vector<landtile::PointDef> points;
  std::vector<LandTexGroup> groups;
  std::vector<std::vector<UByte>> fans;  // n + 2 points each
  std::vector<std::pair<UByte, std::vector<UByte>>> lines;
  SLong borderPoints = 0;
};

// Reads a processed tile, bounding every count and index by the bytes and points it has.
bool LandTexRead(const UByte* t, size_t size, LandTexTile& out) {
  // On a false return the tile may be partly filled and must be dropped, as RenderToSurface does.
  landtile::AltPointsHdr h;
  if (t == nullptr || !h.Read(t, size)) return false;
  const size_t m = h.vertexCount;
  size_t p = landtile::kAltPointsHdrSize;
  // One test covers both the point table and the draw header behind it, because both are read
  // below without further checks.
  if (p + m * landtile::kPointDefSize + landtile::kProcessedDrawHdrSize > size) return false;
  out.points.resize(m);
  for (size_t i = 0; i < m; ++i) {
    out.points[i] = landtile::PointDef::Read(t + p + landtile::kPointDefSize * i);
  }
  p += m * landtile::kPointDefSize;
  const landtile::ProcessedDrawHdr dh = landtile::ProcessedDrawHdr::Read(t + p);
  p += landtile::kProcessedDrawHdrSize;
  // Four is added to the four edge counts: with 3, 2, 3 and 2 the sum is 14, so points 0 to 13 are
  // the rim.
  out.borderPoints = static_cast<SLong>(h.topEdgePoints) + h.rightEdgePoints + h.bottomEdgePoints +
                     h.leftEdgePoints + 4;
  for (UWord g = 0; g < dh.polyGroups; ++g) {
    if (p + 2 > size) return false;
    LandTexGroup group;
    group.surface = t[p];
    // Surface 0x25 is type 5 and gives 1 << 5, while 0x85 is flagged and gives bit 27 whatever its
    // type.
    group.bit = (group.surface & 0x80) != 0 ? kLandTexFlaggedBit : 1u << (group.surface & 31);
    group.firstFan = out.fans.size();
    const int fans = t[p + 1];
    p += 2;
    for (int f = 0; f < fans; ++f) {
      if (p + 1 > size) return false;
      // The count byte n is followed by n + 2 point indexes, 3 + n bytes in all. With n = 1 that
      // is four bytes holding one triangle.
      const size_t n = t[p];
      if (p + 3 + n > size) return false;
      std::vector<UByte> fan(t + p + 1, t + p + 3 + n);
      for (UByte a : fan) {
        // Indexes are checked here once, which lets the composer use them on the point list
        // without testing again.
        if (a >= m) return false;
      }
      out.fans.push_back(std::move(fan));
      p += 3 + n;
    }
    group.fans = out.fans.size() - group.firstFan;
    out.groups.push_back(group);
  }
  // The lines are found by the header's offset and not by where the fans ended, so the bounds are
  // tested afresh. Each record is a type byte, a count and that many point indexes: five points
  // take seven bytes.
  p = dh.lineOffset;
  for (UWord l = 0; l < dh.lineGroups; ++l) {
    if (p + 2 > size) return false;
    const UByte type = t[p];
    const size_t n = t[p + 1];
    if (p + 2 + n > size) return false;
    std::vector<UByte> pts(t + p + 2, t + p + 2 + n);
    for (UByte a : pts) {
      if (a >= m) return false;
    }
    out.lines.emplace_back(type, std::move(pts));
    p += 2 + n;
  }
  return true;
}

// The strip band of a line feature's type; -1 for types drawn without a strip.
SLong LandTexLineBand(UByte type) {
  // The results are v coordinates in the strip image, used like the border bands above.
  switch (type) {
    case 0x80:
    case 0x81:
      return 52;
    case 0x82:
    case 0x83:
      return 28;
    case 0x84:
      return 112;
    case 0x86:
    case 0x87:
      return 40;
    case 0x8C:
    case 0x8D:
    case 0x8E:
      return 16;
    case 0x95:
      return 100;
    case 0x96:
    case 0x97:
      return 64;
    default:
      return -1;
  }
}

// Whether a flagged group of this type is drawn with its own colour and material.
void LandTexFlaggedMaterial(CLib3D* lib, UByte type, Material& m) {
  ULong colour = 0;
  // Stays -1 when no case matches, which chooses the fallback below.
  SLong image = -1;
  switch (type) {
    case 0:
    case 1:
    case 8:
    case 16:
    case 24:
    case 26:
      colour = 0x424242;
      image = 230;
      break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 9:
    case 10:
    case 11:
    case 17:
    case 27:
    case 28:
      colour = 0x3c3c2c;
      image = 47;
      break;
    case 12:
    case 13:
      colour = 0x192942;
      image = 131;
      break;
    default:
      break;
  }
  // A type without a case, such as 2 or 3, takes surface texture 1 and leaves the library's colour
  // as it was.
  if (image < 0) {
    m.SetImageMaps(SurfaceTexture(1), nullptr, nullptr);
    return;
  }
  lib->SetColour(&colour);
  m.SetImageMaps(Image_Map_Table.GetImageMap(static_cast<ImageNumber>(image)), nullptr, nullptr);
}

// Draws one tile in passes that share landTexEdges, so their order matters. Polygons fills in
// which surfaces meet at each edge, Lines wipes the edges its strips cover, and Edges draws strips
// on what is left. The edge table is global, so two tiles can't be composed at once, and the tile
// is held by reference and must outlive the composer.
class LandTexComposer {
 public:
  LandTexComposer(CLib3D* lib, const LandTexTile& tile) : lib_(lib), tile_(tile) {
    strip_.SetImageMaps(Image_Map_Table.GetImageMap(land_textures::kStripImage), nullptr, nullptr);
  }

  // recordEdges may be false only when Lines and Edges are not run afterwards; they would
  // otherwise read the edges of an earlier tile.
  void Polygons(bool recordEdges) {
    const auto n = static_cast<SLong>(tile_.points.size());
    if (recordEdges) {
      // Clears n entries in each of the first n rows. With 40 points, entries beyond 39 may keep
      // old bits, but no index of this tile reaches them.
      for (SLong a = 0; a < n; ++a) std::fill_n(&landTexEdges[static_cast<size_t>(a * 256)], n, 0);
    }
    for (const LandTexGroup& g : tile_.groups) {
      const UByte k = g.surface;
      const SLong type = k & 31;
      SLong variant = (k >> 5) & 3;
      Material m;
      if ((k & 0x80) != 0) {
        variant = 0;
        LandTexFlaggedMaterial(lib_, static_cast<UByte>(type), m);
      } else {
        m.SetImageMaps(SurfaceTexture(type), nullptr, nullptr);
      }
      m.textureKind = (type == 20 || type == 21) ? Material::kAlpha : Material::kPlain;
      // For types 22 to 26 the texture coordinates run to 512 across the cell instead of 256.
      const SLong scale = type >= 22 && type <= 26 ? 2 : 1;
      for (size_t f = g.firstFan; f < g.firstFan + g.fans; ++f) {
        const std::vector<UByte>& fan = tile_.fans[f];
        const auto count = static_cast<SLong>(fan.size());
        // When no vertices are handed out the fan goes undrawn, yet its edges are still recorded
        // below.
        PolyVertex* v = lib_->BeginPoly2(&m, &count);
        if (v != nullptr) {
          for (SLong i = 0; i < count; ++i) {
            const landtile::PointDef& p = tile_.points[fan[static_cast<size_t>(i)]];
            const SLong x = p.x;
            const SLong z = p.z;
            v[i] = PolyVertex{};
            v[i].x = static_cast<float>(x);
            // z is turned over: z = 0 lands at y = 256. Pos does the same, which keeps the strips
            // on the polygon edges.
            v[i].y = static_cast<float>(kLandTexSpan - z);
            v[i].z = 0.0f;
            SLong u = x;
            SLong w = kLandTexSpan - z;
            // The variants turn or flip the texture. For x = 10, z = 20, variant 0 gives (10,
            // 236), variant 1 a quarter turn (236, 246), variant 2 a half turn (246, 20) and
            // variant 3 a vertical flip (10, 20).
            switch (variant) {
              case 1:
                u = kLandTexSpan - z;
                w = kLandTexSpan - x;
                break;
              case 2:
                u = kLandTexSpan - x;
                w = z;
                break;
              case 3:
                u = x;
                w = z;
                break;
              default:
                break;
            }
            v[i].u = u * scale;
            v[i].v = w * scale;
          }
          lib_->EndPoly2();
        }
        if (!recordEdges) continue;
        for (size_t i = 0; i < fan.size(); ++i) {
          const UByte a = fan[i];
          // The remainder closes the fan, joining its last point to its first.
          const UByte b = fan[(i + 1) % fan.size()];
          // Edges along the cell's rim are the neighbour's business.
          if (a < tile_.borderPoints && b < tile_.borderPoints) continue;
          // Stored in both directions because a neighbouring fan may run the edge the other way.
          // An edge between types 3 and 5 ends up as 0x28. The rim test above looks only at the
          // points, so an edge that crosses the cell from rim to rim is left out too.
          landTexEdges[static_cast<size_t>(a * 256 + b)] |= g.bit;
          landTexEdges[static_cast<size_t>(b * 256 + a)] |= g.bit;
        }
      }
    }
  }

  void Lines() {
    // Polygons are drawn at screen depth 5, the line features at 4 and the edge strips at 3.
    lib_->SetGlobalValue(kGlobalScreenDepth, 4);
    for (const auto& [type, pts] : tile_.lines) {
      const SLong band = LandTexLineBand(type);
      // Skipped before the edges are wiped, so an edge under a line type without a strip can still
      // get a border strip.
      if (band < 0) continue;
      SLong u = 0;
      // Written as i + 1 < size so that an empty list ends at once; size() - 1 would wrap round to
      // a huge number.
      for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const UByte a = pts[i];
        const UByte b = pts[i + 1];
        // The line's strip covers the edge: no border strip along it.
        landTexEdges[static_cast<size_t>(a * 256 + b)] = 0;
        landTexEdges[static_cast<size_t>(b * 256 + a)] = 0;
        // Each segment starts at the u where the previous one stopped, which keeps the texture
        // running on along the line.
        u = EdgeStrip(Pos(a), Pos(b), u, band);
      }
    }
  }

  // Far-tile generation draws no sea edges.
  void Edges(bool seaEdges) {
    lib_->SetGlobalValue(kGlobalScreenDepth, 3);
    for (const LandTexGroup& g : tile_.groups) {
      const ULong p = g.bit;
      // Only type 20 counts as sea here; type 21 goes through the land test, where its bit is not
      // in the border set.
      const bool sea = p == (1u << 20);
      for (size_t f = g.firstFan; f < g.firstFan + g.fans; ++f) {
        const std::vector<UByte>& fan = tile_.fans[f];
        SLong u = 0;
        for (size_t i = 0; i < fan.size(); ++i) {
          const UByte a = fan[i];
          const UByte b = fan[(i + 1) % fan.size()];
          // Zero means a rim edge, an edge under a line feature or one that already has its strip.
          const ULong o = landTexEdges[static_cast<size_t>(a * 256 + b)];
          if (o == 0) continue;
          SLong band = -1;
          if (sea) {
            // The land group on the other side doesn't draw this edge instead, because bit 20 is
            // outside the border set.
            if (!seaEdges) continue;
            // A type 28 neighbour makes a beach and any other neighbour a coast. An edge with only
            // sea on both sides keeps band -1 and gets nothing.
            if ((o & (1u << 28)) != 0) {
              band = kLandTexBeachBand;
            } else if ((o & ~(1u << 20)) != 0) {
              band = kLandTexCoastBand;
            }
          } else if ((p & kLandTexBorderSet) != 0 && (o & kLandTexBorderSet & ~p) != 0 &&
                     ((o | p) & ~0x1Fu) != 0) {
            // Both sides must be border types, and at least one bit above type 4 must be present.
            // Types 2 and 3 give 0x0C and no strip; types 3 and 7 give 0x88 and a strip.
            band = kLandTexBorderBand;
          }
          if (band < 0) continue;
          // Wiped in both directions, or the fan across the edge would draw the strip a second
          // time.
          landTexEdges[static_cast<size_t>(a * 256 + b)] = 0;
          landTexEdges[static_cast<size_t>(b * 256 + a)] = 0;
          if (band != kLandTexBorderBand && landTexWaterDetail >= 1) {
            u = SeaStrip(Pos(a), Pos(b), u, band);
          } else {
            u = EdgeStrip(Pos(a), Pos(b), u, band);
          }
        }
      }
    }
  }

 private:
  struct Point {
    SLong x;
    SLong y;
  };
  Point Pos(UByte a) const {
    const landtile::PointDef& p = tile_.points[a];
    return Point{p.x, kLandTexSpan - p.z};
  }

  // A strip of half-width 4 along the segment, u running on from u0; the next u.
  SLong EdgeStrip(Point p0, Point p1, SLong u0, SLong v) {
    const SLong dx = p1.x - p0.x;
    const SLong dy = p1.y - p0.y;
    const SLong d = land_textures::SegmentLength(dx, dy);
    // Two points in the same place would divide by zero below.
    if (d == 0) return u0;
    // Keeps u from growing along a long run: 300 goes on from 44.
    u0 %= 256;
    // The offset is the segment turned by a right angle and scaled to 4. Integer division drops
    // the fraction: dx 30, dy 40 and d 50 give (-3, 2).
    const auto ox = static_cast<SWord>(-dy * 4 / d);
    const auto oy = static_cast<SWord>(dx * 4 / d);
    Quad(static_cast<float>(p0.x), static_cast<float>(p0.y), static_cast<float>(p1.x),
         static_cast<float>(p1.y), ox, oy, 0.0f, u0, d, v);
    return u0 + d;
  }

  // A sea strip: the edge lengthened by the strip's factor about its middle, half-width
  // 4 x WidthScale, drawn at the strip's alpha.
  SLong SeaStrip(Point p0, Point p1, SLong u0, SLong v) {
    // Only the two sea bands reach this method, so whatever isn't the beach is the coast.
    const StripParams& params = v == kLandTexBeachBand ? landTexBeach : landTexCoast;
    const SLong dx = p1.x - p0.x;
    const SLong dy = p1.y - p0.y;
    const SLong d = land_textures::SegmentLength(dx, dy);
    if (d == 0) return u0;
    u0 %= 256;
    SLong id = kGlobalAlpha;
    SLong alpha = params.Alpha;
    lib_->SetGlobal(&id, &alpha);
    // The length is added half at each end. A factor of 1.5 makes c 0.25, and an edge from x = 100
    // to 200 is drawn from 75 to 225. A factor of 1 leaves it alone, and 0 brings both ends to the
    // middle.
    const float c = (params.ExtendLength - 1.0f) * 0.5f;
    const float sx = static_cast<float>(p0.x) + static_cast<float>(dx) * -c;
    const float sy = static_cast<float>(p0.y) + static_cast<float>(dy) * -c;
    const float ex = static_cast<float>(p0.x) + static_cast<float>(dx) * (1.0f + c);
    const float ey = static_cast<float>(p0.y) + static_cast<float>(dy) * (1.0f + c);
    const SLong half = 4 * params.WidthScale;
    const auto ox = static_cast<SWord>(-dy * half / d);
    const auto oy = static_cast<SWord>(dx * half / d);
    // u still advances by the unextended length d, so the texture stretches with the strip and the
    // next segment joins on as with EdgeStrip.
    Quad(sx, sy, ex, ey, ox, oy, 10.0f, u0, d, v);
    // alpha was passed by address above; the value it holds after that call is the one set again
    // here.
    lib_->SetGlobalValue(kGlobalAlpha, alpha);
    return u0 + d;
  }

  void Quad(float x0, float y0, float x1, float y1, SWord ox, SWord oy, float z, SLong u0, SLong d,
            SLong v) {
    const SLong count = 4;
    PolyVertex* q = lib_->BeginPoly(&strip_, &count);
    // With no vertices there is no polygon open, so EndPoly is not called.
    if (q == nullptr) return;
    const float corners[4][2] = {
        {x0 + ox, y0 + oy}, {x1 + ox, y1 + oy}, {x1 - ox, y1 - oy}, {x0 - ox, y0 - oy}};
    // The corners go along one side and back along the other, and the coordinates follow them: u
    // advances by the segment length, v by 8 across the strip.
    const SLong uv[4][2] = {{u0, v}, {u0 + d, v}, {u0 + d, v + 8}, {u0, v + 8}};
    for (int i = 0; i < 4; ++i) {
      q[i] = PolyVertex{};
      q[i].x = corners[i][0];
      q[i].y = corners[i][1];
      q[i].z = z;
      q[i].u = uv[i][0];
      q[i].v = uv[i][1];
    }
    lib_->EndPoly();
  }

  CLib3D* lib_;
  const LandTexTile& tile_;
  Material strip_;
};

}  // namespace

// Returned by reference, so a change shows in the next tile composed.
StripParams& SeaBeachStrip() {
  return landTexBeach;
}
StripParams& SeaLandStrip() {
  return landTexCoast;
}

// Changing this switches the sea strips at the next composition, but the blank sea texture is
// chosen only while the table loads, so that part needs ReloadSurfaceTextures.
SLong& LandTextureWaterDetail() {
  return landTexWaterDetail;
}

void ReadLandscapeIni() {
  IniFile ini;
  // A missing file leaves every section empty: the values convert to 0.
  ini.Load(platform::os::ResolveDataPath("landscap\\landscape.ini"));
  const auto read = [&ini](const char* section, StripParams& params) {
    IniSection& s = ini.Section(section);
    // Parsed as a decimal and then cut to a whole number, so "2.9" gives 2.
    params.WidthScale = static_cast<SLong>(std::atof(s.Value("WidthScale").c_str()));
    params.Alpha = static_cast<SLong>(std::atof(s.Value("Alpha").c_str()));
    params.ExtendLength = static_cast<float>(std::atof(s.Value("ExtendLength").c_str()));
  };
  read("SeaBeachStrip", landTexBeach);
  read("SeaLandStrip", landTexCoast);
}

void InitLandscapeTextures(SLong x, SLong z, CLib3D* lib, void (*loaderStep)(SLong)) {
  if (loaderStep != nullptr) loaderStep(326);
  // Must come before the surface textures, because LandTexLoadTable asks the grid for the library.
  LandTextureGrid::SetLib(lib);
  LoadSurfaceTextures();
  if (loaderStep != nullptr) loaderStep(341);
  LandTextureGrid::Fill(x, z);
  if (loaderStep != nullptr) loaderStep(356);
  ReadLandscapeIni();
}

void LoadSurfaceTextures() {
  // A table already loaded is freed first, so its renderer textures are released before their maps
  // are replaced.
  if (landTexSurfaces.loaded) FreeSurfaceTextures();
  landTexSurfaces.loaded = true;
  LandTexLoadTable();
}

void ReloadSurfaceTextures() {
  LoadSurfaceTextures();
}

// Releases only the maps the table owns and clears every slot. A second call finds no owners and
// changes nothing more.
void FreeSurfaceTextures() {
  // Through the renderer itself: at the session's end the 3D library may have gone with its view.
  Renderer* renderer = TheRenderer();
  for (int t = 0; t < kLandTexSurfaces; ++t) {
    std::unique_ptr<ImageMap>& map = landTexSurfaces.owned[static_cast<size_t>(t)];
    if (map) {
      if (renderer != nullptr && map->textureHandle != 0) {
        renderer->ReleaseTexture(static_cast<int>(map->textureHandle));
      }
      map->textureHandle = 0;
      ReleaseImageData(*map);
      map.reset();
    }
    landTexSurfaces.maps[static_cast<size_t>(t)] = nullptr;
    landTexSurfaces.handles[static_cast<size_t>(t)] = 0;
  }
  landTexSurfaces.loaded = false;
}

// The type is cut to five bits, so 33 reads slot 1. The result is null until the table has been
// loaded.
ImageMap* SurfaceTexture(SLong type) {
  return landTexSurfaces.maps[static_cast<size_t>(type & 31)];
}

SLong SurfaceTextureHandle(SLong type) {
  return landTexSurfaces.handles[static_cast<size_t>(type & 31)];
}

bool SurfaceTexturesLoaded() {
  return landTexSurfaces.loaded;
}

// Copies the cell's tile under the cache lock, then draws it into the given texture with its own
// matrices. Polygons are drawn at every detail; lines and edge strips only up to detail 3.
void LandScape::RenderToSurface(int kind, UWord texture, SLong detail, SLong cell) {
  CLib3D* lib = LandTextureGrid::Lib();
  const LandTextureCell* record = LandTextureGrid::CellAt(cell);
  landtile::TileManager* tm = Tiles();
  if (lib == nullptr || record == nullptr || tm == nullptr) return;

  // Every point of the cell, polygons and lines only.
  LandTexTile tile;
  {
    const landtile::TileData decoded = tm->GetDecodedTile(record->x, record->z);
    // The decoder and its output buffer are shared, so the lock covers both building and reading.
    // LandTexRead copies what it needs, and the drawing can run with the lock released.
    std::lock_guard<std::mutex> guard(tm->CacheLock());
    landtile::TileDecoder& decoder = tm->Decoder();
    const size_t size =
        decoder.Build(decoded.data, decoded.size, 0, record->x >> 17, record->z >> 17, false, true);
    if (!LandTexRead(decoder.Output(), size, tile)) return;
  }

  // A small shift in tile units. Apart from it, the matrix steps below carry 0 to 256 onto -1 to
  // 1: 192 becomes 0.75, then 0.25, then 0.5.
  float offset[3] = {-0.49f, 0.49f, 0.0f};
  if (TLX_Values.USE_HIRES_LANDSCAPE_TILES) {
    offset[0] = -TLX_Values.HIRES_LANDSCAPE_OFFSET;
    offset[1] = TLX_Values.HIRES_LANDSCAPE_OFFSET;
  }
  RenderTarget target;
  target.kind = static_cast<UByte>(kind);
  target.handle = texture;
  // A scene already open (another target) is left alone: nothing is composed.
  if (lib->BeginScene(target) != CLib3D::kOk) return;
  // The caller's camera is kept: the landscape pass tests the frustum again after composing.
  const SLong kept[3] = {CLib3D::kProjectionStack, CLib3D::kViewerStack, CLib3D::kObjectStack};
  // Remembers which pushes worked, so that only those stacks are popped at the end.
  bool pushed[3] = {};
  for (int i = 0; i < 3; ++i) pushed[i] = lib->PushMatrix(&kept[i]) == CLib3D::kOk;
  SLong stack = CLib3D::kObjectStack;
  lib->LoadIdentity(&stack);
  lib->Translate(&stack, offset);
  const float unit = 1.0f / 256.0f;
  lib->ScaleUniform(&stack, &unit);
  const float centre[3] = {-0.5f, -0.5f, 0.0f};
  lib->Translate(&stack, centre);
  const float twice[3] = {2.0f, 2.0f, 1.0f};
  lib->Scale(&stack, twice);
  stack = CLib3D::kViewerStack;
  lib->LoadIdentity(&stack);
  stack = CLib3D::kProjectionStack;
  lib->LoadIdentity(&stack);
  const SLong screenMode = 11;
  lib->SetRenderMode(&screenMode);
  lib->SetGlobalValue(kGlobalScreenDepth, 5);

  LandTexComposer composer(lib, tile);
  composer.Polygons(detail <= 3);
  if (detail <= 3) {
    // The pass's detail bits once it has taken them from the settings: the detail ladder
    // switches the line features off and on there.
    const SLong bits = detail_.seeded
                           ? static_cast<SLong>(detail_.bits)
                           : static_cast<SLong>(GetCampaignHooks().gameSettings().detail);
    if ((bits & kLandTexLineDetail) != 0) composer.Lines();
    composer.Edges(saveFarTiles_ == 0);
  }
  // Ground imprints are not drawn onto the tile textures.
  lib->EndScene();
  for (int i = 2; i >= 0; --i) {
    if (pushed[i]) lib->PopMatrix(&kept[i]);
  }
}

void LandScape::InitTextures(CLib3D* lib) {
  lib_ = lib;
  if (lib == nullptr) return;
  // The composite of the previous session goes before a new one is chosen. If the filtering test
  // below returns early, none is current.
  if (landTexCurrent != nullptr) lib->ReleaseTexture(landTexCurrent);
  landTexCurrent = nullptr;
  originMarkers_.fill(-1);
  SLong mode = 1;
  lib->SetRenderMode(&mode);
  Material markers;
  markers.SetImageMaps(Image_Map_Table.GetImageMap(523), nullptr, nullptr);
  lib->SetMaterial(&markers, 0);
  mode = 0;
  lib->SetRenderMode(&mode);
  if (GetCampaignHooks().gameSettings().filtering < 2) return;

  // Set 4's last copy is 38477, which takes the size of set 5's last texture: set 5 goes first.
  static constexpr int kOrder[10] = {0, 1, 2, 3, 5, 4, 6, 7, 8, 9};
  UWord side = 0;
  for (int k : kOrder) {
    // Set k has its base at 38448 + k and four copies from 38458 + 4k, uploaded into the base as 1
    // to 4. For set 5 the copies are 38478 to 38481.
    ImageMap& base = LandTextureNum(38448 + k).ImageMap();
    lib->LoadObjectTexture(&base);
    for (int j = 0; j < 4; ++j) {
      const ImageMap& part = LandTextureNum(38458 + 4 * k + j).ImageMap();
      lib->UploadTexture(&base, &part, j + 1);
    }
    // Runs before set 4 is uploaded, so 38477 already has the size taken from 38481 when its turn
    // comes.
    if (k == 5) {
      side = LandTextureNum(38481).ImageMap().width;
      ImageMap& shared = LandTextureNum(38477).ImageMap();
      shared.width = side;
      shared.height = side;
    }
  }
  ImageMap& current = LandTextureNum(38477).ImageMap();
  Material m;
  m.SetImageMaps(&current, nullptr, nullptr);
  lib->SetMaterial(&m, 0);
  // Widened before multiplying and capped to what a word can hold: 256 gives 4096, while 8192
  // would give 131072 and becomes 65535.
  const auto big = static_cast<UWord>(std::min<SLong>(SLong{side} * 16, 0xFFFF));
  current.width = big;
  current.height = big;
  landTexCurrent = &current;
}

namespace land_textures {

// Lengths within a cell come from tables, with one of their own for a side of exactly 256. Longer
// sides are computed and cut to a whole number: 300 and 400 give 500.
SLong SegmentLength(SLong dx, SLong dy) {
  const SLong a = LandTexAbs(dx);
  const SLong b = LandTexAbs(dy);
  if (a > 256 || b > 256) {
    return static_cast<SLong>(std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b));
  }
  if (a == 256) return hypot_tables::ToSide256()[b];
  if (b == 256) return hypot_tables::ToSide256()[a];
  return hypot_tables::Grid()[a * hypot_tables::kGridSide + b];
}

UWord MakeRenderTexture(CLib3D*, SLong size, int format) {
  Renderer* renderer = TheRenderer();
  if (renderer == nullptr || renderer->Device() == nullptr || size <= 0) {
    return LandScape::kNoTexture;
  }
  auto side = static_cast<gfx::UINT>(size);
  gfx::UINT high = side;
  const int handle =
      renderer->CreateRenderTargetTexture(static_cast<gfx::D3DFORMAT>(format), &side, &high);
  // The handle is returned as a word and kNoTexture means none, so it has to lie between the two
  // limits. One that was created but can't be used is released again.
  if (handle <= 0 || handle >= LandScape::kNoTexture || renderer->GetTexture(handle) == nullptr) {
    if (handle > 0) renderer->ReleaseTexture(handle);
    return LandScape::kNoTexture;
  }
  return static_cast<UWord>(handle);
}

void ReleaseRenderTexture(CLib3D*, UWord texture) {
  Renderer* renderer = TheRenderer();
  if (renderer != nullptr && texture != LandScape::kNoTexture) renderer->ReleaseTexture(texture);
}

// Frees the image data and restores the starting values without calling the renderer, unlike
// FreeSurfaceTextures.
void ResetForTests() {
  for (int t = 0; t < kLandTexSurfaces; ++t) {
    std::unique_ptr<ImageMap>& map = landTexSurfaces.owned[static_cast<size_t>(t)];
    if (map) ReleaseImageData(*map);
  }
  landTexSurfaces.owned = {};
  landTexSurfaces.maps = {};
  landTexSurfaces.handles = {};
  landTexSurfaces.loaded = false;
  landTexBeach = StripParams{0.0f, 0, 255};
  landTexCoast = StripParams{0.0f, 1, 255};
  landTexWaterDetail = 0;
  landTexCurrent = nullptr;
  ResetGridForTests();
}

}  // namespace land_textures
