/*
 * Turns coast outlines, ridges, forests and towns given in degrees into a world of 512 x 512
 * terrain cells, and answers questions about land, surface and height. Geo() projects the features
 * once and rasterises the coast; BuildCell then derives surfaces and altitudes from it for each
 * cell, and the finished cells are packed into four tile files. Each stage is a function-local
 * static, built on first use and then shared read-only, so asking for a later stage runs the
 * earlier ones. Altitudes depend only on world position, which makes neighbouring cells agree
 * along their shared edge.
 */
#include "sample_landscape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "landscape/tile_files.h"
#include "landscape/tile_writer.h"
#include "sample_missions.h"

namespace mkdata {
namespace {

constexpr int kCells = 512;
constexpr double kSquare = static_cast<double>(kSquareSize);
// Must equal kSquaresPerCell * kSquareSize: MarkCells finds cells by this size, BuildCell by
// counting squares.
constexpr double kCellSize = 0x20000;
constexpr double kKm = 100000.0;  // world units

// The airfields' grass: 500 m either side of the runway line, 200 m past each marker; nothing
// rises, and no town or wood stands, within 3 km of an airfield.
constexpr double kAirfieldHalfWidth = 50000.0;
constexpr double kAirfieldHalfLength = kRunwayHalf + 20000.0;
constexpr double kAirfieldClear = 3.0 * kKm;
// Ground higher than this on the downs shows as downland rather than fields.
constexpr double kDownsSurfaceMetres = 40.0;
// This many cells in a hundred (by a hash of their place) are woodland.
constexpr uint32_t kWoodPerCent = 6;
constexpr SLong kFlatShade = 128;

// One straight piece of a ridge. The crest height runs linearly from ha at a to hb at b, and the
// bounds let DownsMetres skip it without measuring a distance.
struct Segment {
  WorldPoint a, b;
  double ha, hb;  // metres at the crest
  double halfWidth;
  double minX, maxX, minZ, maxZ;  // the reach of its slopes
};

struct Disc {
  WorldPoint centre;
  double radius;
};

struct Geography {
  std::vector<uint8_t> land;  // by square: sz * kWorldSquares + sx
  std::vector<Segment> crests;
  std::vector<Disc> forests, towns;
  std::array<WorldPoint, 2> airfields{};
  std::vector<uint8_t> busyCell;  // a cell near a coast or a feature: built square by square

  // Outside the world the nearest edge square answers, so callers may ask for neighbours at index
  // -1 or kWorldSquares.
  bool Land(int sx, int sz) const {
    sx = std::clamp(sx, 0, kWorldSquares - 1);
    sz = std::clamp(sz, 0, kWorldSquares - 1);
    return land[static_cast<size_t>(sz) * kWorldSquares + sx] != 0;
  }
};

// The arithmetic is unsigned and wraps, so a cell gets the same value on every run and from every
// caller.
uint32_t CellHash(int col, int row) {
  uint32_t h = static_cast<uint32_t>(col) * 0x9E3779B1u ^ static_cast<uint32_t>(row) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

double Distance2(WorldPoint p, WorldPoint q) {
  return (p.x - q.x) * (p.x - q.x) + (p.z - q.z) * (p.z - q.z);
}

// Distance from p to the segment and the segment's parameter at the nearest point.
double SegmentDistance(const Segment& s, WorldPoint p, double& t) {
  const double dx = s.b.x - s.a.x, dz = s.b.z - s.a.z;
  const double len2 = dx * dx + dz * dz;
  t = len2 > 0 ? ((p.x - s.a.x) * dx + (p.z - s.a.z) * dz) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const WorldPoint q{s.a.x + t * dx, s.a.z + t * dz};
  return std::sqrt(Distance2(p, q));
}

bool InDisc(const std::vector<Disc>& discs, WorldPoint p) {
  for (const Disc& d : discs) {
    if (Distance2(p, d.centre) <= d.radius * d.radius) return true;
  }
  return false;
}

bool NearAirfield(const Geography& g, WorldPoint p, double reach) {
  for (WorldPoint a : g.airfields) {
    if (Distance2(p, a) <= reach * reach) return true;
  }
  return false;
}

bool OnAirfield(const Geography& g, WorldPoint p) {
  for (WorldPoint a : g.airfields) {
    if (std::abs(p.x - a.x) <= kAirfieldHalfWidth && std::abs(p.z - a.z) <= kAirfieldHalfLength) {
      return true;
    }
  }
  return false;
}

// Height of the downs in metres: each crest falls smoothly to its foot.
double DownsMetres(const Geography& g, WorldPoint p) {
  if (NearAirfield(g, p, kAirfieldClear)) return 0.0;
  double best = 0.0;
  for (const Segment& s : g.crests) {
    if (p.x < s.minX || p.x > s.maxX || p.z < s.minZ || p.z > s.maxZ) continue;
    double t = 0.0;
    const double d = SegmentDistance(s, p, t);
    if (d >= s.halfWidth) continue;
    // Falls from 1 on the crest to 0 at the foot, level at both. Halfway down f is 1 - 0.25 = 0.75
    // and f * f is 0.5625, so a 100 m crest stands 56.25 m high there.
    const double f = 1.0 - (d / s.halfWidth) * (d / s.halfWidth);
    // The highest ridge wins rather than the sum, so segments meeting at a crest point do not
    // double its height.
    best = std::max(best, (s.ha + t * (s.hb - s.ha)) * f * f);
  }
  return best;
}

// The squares whose centres lie inside an odd number of outlines are land, row by row.
void FillLand(Geography& g) {
  std::vector<std::vector<WorldPoint>> outlines;
  for (const GeoOutline& o : SampleCoastOutlines()) {
    std::vector<WorldPoint>& pts = outlines.emplace_back();
    for (GeoPoint p : o.points) pts.push_back(Project(p));
  }
  g.land.assign(static_cast<size_t>(kWorldSquares) * kWorldSquares, 0);
  std::vector<double> crossings;
  for (int sz = 0; sz < kWorldSquares; ++sz) {
    const double z = (sz + 0.5) * kSquare;
    crossings.clear();
    for (const auto& pts : outlines) {
      for (size_t k = 0; k < pts.size(); ++k) {
        const WorldPoint a = pts[k], b = pts[(k + 1) % pts.size()];
        // The half-open test counts a vertex on the row's line once where the outline passes
        // through it, and skips edges parallel to the row, so the division below never has a zero
        // divisor.
        if ((a.z > z) == (b.z > z)) continue;
        crossings.push_back(a.x + (z - a.z) * (b.x - a.x) / (b.z - a.z));
      }
    }
    // All outlines are sorted together, so an outline inside another switches land back to sea.
    std::sort(crossings.begin(), crossings.end());
    uint8_t* row = &g.land[static_cast<size_t>(sz) * kWorldSquares];
    for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
      // Squares whose centre lies in [x0, x1).
      const double first = std::ceil(crossings[k] / kSquare - 0.5);
      // Example: crossings at 2.3 and 5.6 squares give ceil(1.8) = 2 and ceil(5.1) = 6, hence
      // squares 2 to 5, whose centres are 2.5 to 5.5.
      const double last = std::ceil(crossings[k + 1] / kSquare - 0.5);
      // Clamped as a double, before the cast, so that an outline reaching past the world cannot
      // index outside the row.
      const int from = static_cast<int>(std::clamp(first, 0.0, double{kWorldSquares}));
      const int to = static_cast<int>(std::clamp(last, 0.0, double{kWorldSquares}));
      for (int sx = from; sx < to; ++sx) row[sx] = 1;
    }
  }
}

// Marks every cell the rectangle touches, borders included. A cell marked needlessly only costs
// time, since BuildCell still writes it flat when nothing varies; a cell missed would lose its
// detail.
void MarkCells(Geography& g, double x0, double z0, double x1, double z1) {
  const int c0 = std::clamp(static_cast<int>(std::floor(x0 / kCellSize)), 0, kCells - 1);
  const int c1 = std::clamp(static_cast<int>(std::floor(x1 / kCellSize)), 0, kCells - 1);
  const int r0 = std::clamp(static_cast<int>(std::floor(z0 / kCellSize)), 0, kCells - 1);
  const int r1 = std::clamp(static_cast<int>(std::floor(z1 / kCellSize)), 0, kCells - 1);
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) g.busyCell[r * kCells + c] = 1;
  }
}

// Cells within a square of a change between land and sea, or near a feature, are built square
// by square; the rest are flat.
void MarkBusyCells(Geography& g) {
  g.busyCell.assign(kCells * kCells, 0);
  for (int sz = 0; sz < kWorldSquares; ++sz) {
    const uint8_t* here = &g.land[static_cast<size_t>(sz) * kWorldSquares];
    const uint8_t* north = sz + 1 < kWorldSquares ? here + kWorldSquares : here;
    for (int sx = 0; sx < kWorldSquares; ++sx) {
      const bool changes =
          (sx + 1 < kWorldSquares && here[sx + 1] != here[sx]) || north[sx] != here[sx];
      if (changes) {
        MarkCells(g, (sx - 1) * kSquare, (sz - 1) * kSquare, (sx + 2) * kSquare,
                  (sz + 2) * kSquare);
      }
    }
  }
  auto markDisc = [&g](const Disc& d) {
    MarkCells(g, d.centre.x - d.radius - kSquare, d.centre.z - d.radius - kSquare,
              d.centre.x + d.radius + kSquare, d.centre.z + d.radius + kSquare);
  };
  for (const Disc& d : g.forests) markDisc(d);
  for (const Disc& d : g.towns) markDisc(d);
  for (WorldPoint a : g.airfields) markDisc(Disc{a, kAirfieldHalfLength});
  for (const Segment& s : g.crests) {
    const double reach = s.halfWidth + kSquare;
    MarkCells(g, std::min(s.a.x, s.b.x) - reach, std::min(s.a.z, s.b.z) - reach,
              std::max(s.a.x, s.b.x) + reach, std::max(s.a.z, s.b.z) + reach);
  }
}

Geography BuildGeography() {
  Geography g;
  FillLand(g);
  for (const GeoRidge& r : SampleRidges()) {
    for (size_t k = 0; k + 1 < r.crest.size(); ++k) {
      Segment s{Project(r.crest[k].at),
                Project(r.crest[k + 1].at),
                r.crest[k].height,
                r.crest[k + 1].height,
                r.halfWidth * kKm,
                0,
                0,
                0,
                0};
      s.minX = std::min(s.a.x, s.b.x) - s.halfWidth;
      s.maxX = std::max(s.a.x, s.b.x) + s.halfWidth;
      s.minZ = std::min(s.a.z, s.b.z) - s.halfWidth;
      s.maxZ = std::max(s.a.z, s.b.z) + s.halfWidth;
      g.crests.push_back(s);
    }
  }
  for (const GeoArea& a : SampleForests())
    g.forests.push_back(Disc{Project(a.centre), a.radius * kKm});
  for (const GeoArea& a : SampleTowns()) g.towns.push_back(Disc{Project(a.centre), a.radius * kKm});
  g.airfields = {WorldPoint{double{kRafAirfieldX}, double{kRafAirfieldZ}},
                 WorldPoint{double{kLwAirfieldX}, double{kLwAirfieldZ}}};
  // Must come last, as it reads the land, the crests, the discs and the airfields.
  MarkBusyCells(g);
  return g;
}

const Geography& Geo() {
  static const Geography g = BuildGeography();
  return g;
}

WorldPoint SquareCentre(int sx, int sz) {
  return WorldPoint{(sx + 0.5) * kSquare, (sz + 0.5) * kSquare};
}

// The cell's own land surface: one of the fields, or a wood.
UByte CellLandSurface(const Geography& g, int col, int row) {
  const uint32_t h = CellHash(col, row);
  const WorldPoint centre{(col + 0.5) * kCellSize, (row + 0.5) * kCellSize};
  // The hash serves twice: its remainder by 100 picks woods, the bits above the lowest eight pick
  // the field. 1803 leaves 3, below 6, so a wood; 1030 leaves 30, and 1030 >> 8 = 4 gives the
  // first field.
  if (h % 100 < kWoodPerCent && !NearAirfield(g, centre, kAirfieldClear)) return kSurfaceForest;
  return static_cast<UByte>(kSurfaceFieldFirst + (h >> 8) % 4);
}

// True for sea and for land with sea on one of its four sides; diagonal contact does not count.
bool SeaOrBeach(const Geography& g, int sx, int sz) {
  return !g.Land(sx, sz) || !g.Land(sx - 1, sz) || !g.Land(sx + 1, sz) || !g.Land(sx, sz - 1) ||
         !g.Land(sx, sz + 1);
}

// The order of the tests is the precedence: coast before airfield, airfield before town, town
// before forest, and downs only where none of these holds. landSurface is the choice of the whole
// cell, passed in so that BuildCell hashes once per cell.
UByte SquareSurface(const Geography& g, int sx, int sz, UByte landSurface) {
  if (!g.Land(sx, sz)) return kSurfaceSea;
  if (SeaOrBeach(g, sx, sz)) return kSurfaceBeach;
  const WorldPoint p = SquareCentre(sx, sz);
  if (OnAirfield(g, p)) return kSurfaceAirfield;
  const bool clear = NearAirfield(g, p, kAirfieldClear);
  if (!clear && InDisc(g.towns, p)) return kSurfaceTown;
  if (!clear && InDisc(g.forests, p)) return kSurfaceForest;
  if (DownsMetres(g, p) >= kDownsSurfaceMetres) return kSurfaceDowns;
  return landSurface;
}

// Altitude (units of 4 cm) of lattice point (px, pz): 0 where it touches sea, beach or an
// airfield, else the downs.
SLong PointAltitude(const Geography& g, int px, int pz) {
  // The point is the corner shared by squares px - 1 and px, pz - 1 and pz; one of them at the
  // coast is enough to hold it at 0.
  for (int dz = -1; dz <= 0; ++dz) {
    for (int dx = -1; dx <= 0; ++dx) {
      if (SeaOrBeach(g, px + dx, pz + dz)) return 0;
    }
  }
  const WorldPoint p{px * kSquare, pz * kSquare};
  SLong alt = static_cast<SLong>(DownsMetres(g, p) * 25.0);
  if ((alt & 0xff) == 0xff) --alt;  // keeps a mode-2 cell's end mark unique
  return std::clamp<SLong>(alt, 0, 0xfffe);
}

struct BuiltCell {
  std::vector<UByte> bytes;
  UWord highest = 0;
  std::string error;
};

BuiltCell BuildCell(const Geography& g, int col, int row) {
  BuiltCell out;
  const UByte landSurface = CellLandSurface(g, col, row);
  const int sx0 = col * kSquaresPerCell, sz0 = row * kSquaresPerCell;
  // A cell not marked busy is uniform, so its south-west square speaks for all.
  if (!g.busyCell[row * kCells + col]) {
    out.bytes = landtile::WriteFlatCell(g.Land(sx0, sz0) ? landSurface : kSurfaceSea);
    return out;
  }
  constexpr int n = kSquaresPerCell;
  // Squares and lattice points by (i east, j south from the cell's north edge).
  std::array<std::array<UByte, n>, n> surface{};
  // Lattice altitudes with a ring of the neighbours' points, for the shading.
  std::array<std::array<SLong, n + 3>, n + 3> ring{};
  bool uniform = true;
  SLong highest = 0;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      // Squares count north while j counts south, so j = 0 is the cell's northernmost row, sz0 + n
      // - 1.
      surface[j][i] = SquareSurface(g, sx0 + i, sz0 + n - 1 - j, landSurface);
      uniform = uniform && surface[j][i] == surface[0][0];
    }
  }
  // Runs one point past each side: the shading below reads both neighbours even at the cell's
  // edge, and the extra points come from world position, so two busy cells shade a shared edge
  // alike.
  for (int j = -1; j <= n + 1; ++j) {
    for (int i = -1; i <= n + 1; ++i) {
      const SLong a = PointAltitude(g, sx0 + i, sz0 + n - j);
      ring[j + 1][i + 1] = a;
      if (i >= 0 && i <= n && j >= 0 && j <= n) highest = std::max(highest, a);
    }
  }
  if (uniform && highest == 0) {
    out.bytes = landtile::WriteFlatCell(surface[0][0]);
    return out;
  }
  auto alt = [&ring](int i, int j) { return ring[j + 1][i + 1]; };
  landtile::CellDesc desc;
  desc.mode = landtile::AltMode::Word;
  std::array<std::array<int, n + 1>, n + 1> index{};
  auto addPoint = [&](int i, int j) {
    landtile::CellPoint p;
    p.x = i * (landtile::kCellSpan / n);
    p.z = j * (landtile::kCellSpan / n);
    p.alt = alt(i, j);
    // The shade byte rises on slopes that face the south-west, falls on the others.
    const SLong lean = (alt(i + 1, j) - alt(i - 1, j) + alt(i, j - 1) - alt(i, j + 1)) / 16;
    // For example, ground 80 units higher on the east than on the west and 80 higher on the north
    // than on the south leans (80 + 80) / 16 = 10 and gets 138. The clamp keeps the sum inside a
    // byte.
    p.shade = static_cast<UByte>(std::clamp<SLong>(kFlatShade + lean, 1, 254));
    index[j][i] = static_cast<int>(desc.points.size());
    desc.points.push_back(p);
  };
  // The corners take indices 0 to 3, clockwise from the north-west; the loop after them skips
  // corners so that no point is entered twice.
  for (auto [i, j] : {std::pair{0, 0}, {n, 0}, {n, n}, {0, n}}) addPoint(i, j);
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const bool corner = (i == 0 || i == n) && (j == 0 || j == n);
      if (!corner) addPoint(i, j);
    }
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      desc.polygons.push_back(
          {surface[j][i], {index[j][i], index[j][i + 1], index[j + 1][i + 1], index[j + 1][i]}});
    }
  }
  landtile::WrittenCell w = landtile::WriteCell(desc);
  // A refused cell is replaced by a flat one with highest left at 0; BuildLandscape carries on and
  // keeps the first such message.
  if (!w.ok) {
    out.error = "cell " + std::to_string(col) + "," + std::to_string(row) + ": " + w.error;
    out.bytes = landtile::WriteFlatCell(surface[0][0]);
    return out;
  }
  out.bytes = std::move(w.bytes);
  out.highest = static_cast<UWord>(highest);
  return out;
}

SampleLandscape BuildLandscape() {
  const Geography& g = Geo();
  SampleLandscape land;
  land.cells.resize(kCells * kCells);
  land.highest.assign(kCells * kCells, 0);
  for (int row = 0; row < kCells; ++row) {
    for (int col = 0; col < kCells; ++col) {
      BuiltCell c = BuildCell(g, col, row);
      if (!c.error.empty() && land.error.empty()) land.error = c.error;
      land.highest[row * kCells + col] = c.highest;
      land.cells[row * kCells + col] = std::move(c.bytes);
    }
  }
  return land;
}

}  // namespace

// A flat projection about the anchor: a degree has the same length everywhere, so a point one
// degree east of the anchor lies kCmPerDegreeLon from kAnchorX.
WorldPoint Project(GeoPoint p) {
  return WorldPoint{kAnchorX + (p.lon - kAnchorLon) * kCmPerDegreeLon,
                    kAnchorZ + (p.lat - kAnchorLat) * kCmPerDegreeLat};
}

const SampleLandscape& TheSampleLandscape() {
  static const SampleLandscape land = BuildLandscape();
  return land;
}

namespace {

// The four tile files, built once per process.
std::shared_ptr<const landtile::TileFiles> SampleTiles() {
  static const std::shared_ptr<const landtile::TileFiles> files = [] {
    const SampleLandscape& land = TheSampleLandscape();
    return std::make_shared<const landtile::TileFiles>(landtile::BuildTileFiles(
        [&land](SLong col, SLong row) {
          return land.Cell(static_cast<int>(col), static_cast<int>(row));
        },
        kSurfaceSea));
  }();
  return files;
}

std::vector<SampleTileFile> BuildSampleTileFiles() {
  const landtile::TileFiles& files = *SampleTiles();
  std::vector<SampleTileFile> out;
  out.push_back({landtile::FIL_TILE_ROWS, "landscape/AREAROWS.DAT", files.rowFile});
  out.push_back({landtile::FIL_TILE_COLUMNS, "landscape/AREACOLS.DAT", files.columnFile});
  out.push_back({landtile::FIL_TILE_ROW_DIR, "landscape/TILES3.DAT", files.rowDirectory});
  out.push_back({landtile::FIL_TILE_COLUMN_DIR, "landscape/TILES4.DAT", files.columnDirectory});
  return out;
}

}  // namespace

const std::vector<SampleTileFile>& SampleTileFiles() {
  static const std::vector<SampleTileFile> files = BuildSampleTileFiles();
  return files;
}

std::unique_ptr<landtile::TileFileSource> SampleTileSource() {
  return std::make_unique<landtile::MemoryTileSource>(SampleTiles());
}

UWord SampleGridHeight(int gridRow, int gridColumn) {
  // The grid has a border of 64 round the cells, and its row counts columns here: grid row 64,
  // column 70 is cell column 0, row 6. Outside the cells the height is 0.
  const int col = gridRow - 64, row = gridColumn - 64;
  if (col < 0 || col >= kCells || row < 0 || row >= kCells) return 0;
  return TheSampleLandscape().Highest(col, row);
}

// The division drops the fraction, giving the square that holds the point; Land clamps points
// outside the world.
bool SampleIsLand(SLong x, SLong z) {
  return Geo().Land(static_cast<int>(x / kSquareSize), static_cast<int>(z / kSquareSize));
}

// Applies the same cell choice and square rules as BuildCell, without reading the built tiles.
UByte SampleSurfaceAt(SLong x, SLong z) {
  const Geography& g = Geo();
  const int sx = static_cast<int>(x / kSquareSize), sz = static_cast<int>(z / kSquareSize);
  return SquareSurface(g, sx, sz, CellLandSurface(g, sx / kSquaresPerCell, sz / kSquaresPerCell));
}

}  // namespace mkdata
