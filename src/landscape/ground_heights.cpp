// Heights in a processed tile: the triangle test, the walk of the fans, the high-ground scans.

#include <algorithm>
#include <cmath>

#include "landscape/ground_index.h"
#include "landscape/ground_query.h"

namespace landtile {

namespace {

constexpr SLong kHighAsker = 15240;  // 500 ft: above every vertex by this, no triangle walk
constexpr double kEdgeTolerance = 1e-8;

bool IsSeaLevelSurface(UByte s) {
  const UByte type = SurfaceType(s);
  return type == 20 || type == 28 || type == 29;
}

// The parts of a processed tile that the height walk reads, bounded by the tile's size; points
// are read where they lie.
struct TileParts {
  int count = 0;
  const UByte* pointsAt = nullptr;
  const UByte* seaFlags = nullptr;  // one byte per point, or null
  size_t groupsAt = 0;
  int groups = 0;

  bool Read(const UByte* tile, size_t size) {
    if (tile == nullptr || size < kAltPointsHdrSize) return false;
    count = tile[0];
    pointsAt = tile + kAltPointsHdrSize;
    const size_t drawAt = kAltPointsHdrSize + kPointDefSize * static_cast<size_t>(count);
    if (drawAt + kProcessedDrawHdrSize > size) return false;
    const ProcessedDrawHdr draw = ProcessedDrawHdr::Read(tile + drawAt);
    groups = draw.polyGroups;
    groupsAt = drawAt + kProcessedDrawHdrSize;
    const size_t seaAt = draw.seaFlagOffset;
    // A flag area that does not fit counts as none.
    if (seaAt < size && tile[seaAt] != 0 && seaAt + 1 + static_cast<size_t>(count) <= size) {
      seaFlags = tile + seaAt + 1;
    }
    return true;
  }
  UWord Alt(int i) const {
    const UByte* p = pointsAt + kPointDefSize * static_cast<size_t>(i) + 4;
    return static_cast<UWord>(p[0] | (p[1] << 8));
  }
  // The point, at altitude 0 when it is a sea-level point and `sea` asks for those.
  PointDef Point(int i, bool sea) const {
    // Read in place: this runs for every triangle the walk passes.
    const UByte* b = pointsAt + kPointDefSize * static_cast<size_t>(i);
    PointDef p;
    p.x = static_cast<UWord>(b[0] | (b[1] << 8));
    p.z = static_cast<UWord>(b[2] | (b[3] << 8));
    p.alt = sea && seaFlags[i] != 0 ? UWord{0} : static_cast<UWord>(b[4] | (b[5] << 8));
    p.shadeVal = b[6];
    return p;
  }
};

// The height (cm) of the triangle of tile points (c the fan centre) at (u, v) when it holds the
// point; the box test first spares most triangles the plane arithmetic.
bool TriangleAt(const TileParts& parts, UByte ci, UByte ai, UByte bi, bool sea, SLong u, SLong v,
                SLong& height) {
  const PointDef c = parts.Point(ci, sea), a = parts.Point(ai, sea), b = parts.Point(bi, sea);
  const SLong loX = std::min({c.x, a.x, b.x}) * kCellUnit;
  const SLong hiX = std::max({c.x, a.x, b.x}) * kCellUnit;
  const SLong loZ = std::min({c.z, a.z, b.z}) * kCellUnit;
  const SLong hiZ = std::max({c.z, a.z, b.z}) * kCellUnit;
  if (u < loX || u > hiX || v < loZ || v > hiZ) return false;
  return TriangleHeight(c, a, b, u, v, height);
}

// The walk of a tile's fans in group and fan order. `group(surface, sea)` starts each group (sea:
// its triangles stand on the sea-level points); `triangle(g, c, a, b)` gets each triangle of a
// fan whose points are all defined (c the centre), and a true answer stops the walk. The walk's
// result: 1 stopped by a triangle, 0 walked to the end, -1 the tile ended before its groups did.
template <typename Group, typename Triangle>
int WalkFans(const UByte* tile, size_t size, const TileParts& parts, Group&& group,
             Triangle&& triangle) {
  size_t p = parts.groupsAt;
  for (int g = 0; g < parts.groups; ++g) {
    if (p + 2 > size) return -1;
    const UByte groupSurface = tile[p];
    const int fans = tile[p + 1];
    p += 2;
    group(groupSurface, parts.seaFlags != nullptr && IsSeaLevelSurface(groupSurface));
    for (int f = 0; f < fans; ++f) {
      if (p + 3 > size) return -1;
      const int n = tile[p];
      if (p + 3 + static_cast<size_t>(n) > size) return -1;
      const UByte* fan = tile + p + 1;  // centre, then n + 1 rim points
      p += 3 + static_cast<size_t>(n);
      bool valid = true;
      for (int k = 0; k < n + 2; ++k) valid = valid && fan[k] < parts.count;
      if (!valid) continue;
      for (int k = 0; k < n; ++k) {
        if (triangle(g, fan[0], fan[1 + k], fan[2 + k])) return 1;
      }
    }
  }
  return 0;
}

}  // namespace

bool TriangleHeight(const PointDef& p0, const PointDef& p1, const PointDef& p2, SLong u, SLong v,
                    SLong& height) {
  const PointDef* p[3] = {&p0, &p1, &p2};
  for (const PointDef* q : p) {
    if (u == static_cast<SLong>(q->x) * kCellUnit && v == static_cast<SLong>(q->z) * kCellUnit) {
      height = static_cast<SLong>(q->alt) * 4;
      return true;
    }
  }
  static constexpr int kRotations[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
  for (const auto& r : kRotations) {
    const PointDef& k = *p[r[0]];
    const PointDef& l = *p[r[1]];
    const PointDef& m = *p[r[2]];
    const double kx = static_cast<double>(k.x) * kCellUnit,
                 kz = static_cast<double>(k.z) * kCellUnit;
    const double lx = static_cast<double>(l.x) * kCellUnit - kx,
                 mx = static_cast<double>(m.x) * kCellUnit - kx;
    const double dz1 = static_cast<double>(l.z) * kCellUnit - kz;
    const double dz2 = static_cast<double>(m.z) * kCellUnit - kz;
    if (dz2 == 0.0 || dz1 == 0.0 || dz2 * lx == dz1 * mx) continue;
    const double du = static_cast<double>(u) - kx;
    const double dv = static_cast<double>(v) - kz;
    const double s = (dz2 * du - mx * dv) / (dz2 * lx - dz1 * mx);
    const double t = (dv - dz1 * s) / dz2;
    constexpr double kHigh = 1.0 + kEdgeTolerance;
    if (s < -kEdgeTolerance || s > kHigh || t < -kEdgeTolerance || t > kHigh || s + t > kHigh) {
      return false;
    }
    const double alt = static_cast<double>(k.alt) +
                       s * (static_cast<double>(l.alt) - static_cast<double>(k.alt)) +
                       t * (static_cast<double>(m.alt) - static_cast<double>(k.alt));
    height = static_cast<SLong>(alt * 4.0);
    return true;
  }
  return false;
}

SLong HeightInTile(const UByte* tile, size_t size, SLong x, SLong y, SLong z, UByte& surface,
                   bool raises, const SurfaceTypeTable& table) {
  TileParts parts;
  if (!parts.Read(tile, size)) return 0;
  const SLong above = y - kHighAsker;
  const UWord q = static_cast<UWord>(above < 0 ? 0 : above / 4);
  UWord highest = 0;
  bool reached = false;
  for (int i = 0; i < parts.count; ++i) {
    const UWord alt = parts.Alt(i);
    highest = std::max(highest, alt);
    if (alt >= q) reached = true;
  }
  if (!reached) return SLong{highest} * 4;

  const SLong u = x & (kCellWorldSize - 1);
  const SLong v = (kCellWorldSize - 1) - (z & (kCellWorldSize - 1));
  UByte groupSurface = 0;
  bool sea = false;
  SLong height = 0;
  const int walked = WalkFans(
      tile, size, parts,
      [&](UByte s, bool seaLevel) {
        surface = groupSurface = s;
        sea = seaLevel;
      },
      [&](int, UByte ci, UByte ai, UByte bi) {
        if (!TriangleAt(parts, ci, ai, bi, sea, u, v, height)) return false;
        if (raises) height += SurfaceRaise(table, groupSurface);
        return true;
      });
  if (walked != 1) return 0;
  return height == 0 ? 1 : height;
}

bool BuildGroundIndex(const UByte* tile, size_t size, GroundIndex& index) {
  index = GroundIndex{};
  TileParts parts;
  if (!parts.Read(tile, size)) return false;
  for (int i = 0; i < parts.count; ++i) index.highest = std::max(index.highest, parts.Alt(i));
  // Each triangle's span of parts, in walk order.
  struct Span {
    UByte x0, x1, z0, z1;
  };
  std::vector<Span> spans;
  auto part = [](SLong units) {
    return static_cast<UByte>(std::clamp<SLong>((units * kCellUnit) >> GroundIndex::kPartShift, 0,
                                                GroundIndex::kSide - 1));
  };
  bool full = false;
  const int walked = WalkFans(
      tile, size, parts,
      [&](UByte s, bool sea) {
        index.groupSurfaces.push_back(s);
        index.groupSea.push_back(sea ? 1 : 0);
      },
      [&](int g, UByte ci, UByte ai, UByte bi) {
        if (index.triangles.size() >= 0xFFFF) return full = true;
        const PointDef c = parts.Point(ci, false), a = parts.Point(ai, false),
                       b = parts.Point(bi, false);
        index.triangles.push_back(GroundIndex::Triangle{ci, ai, bi, static_cast<UWord>(g)});
        spans.push_back(Span{part(std::min({c.x, a.x, b.x})), part(std::max({c.x, a.x, b.x})),
                             part(std::min({c.z, a.z, b.z})), part(std::max({c.z, a.z, b.z}))});
        return false;
      });
  if (walked != 0 || full) return false;
  // Count, then fill, each part's run.
  std::array<UWord, GroundIndex::kSide * GroundIndex::kSide> counts{};
  for (const Span& s : spans) {
    for (int zp = s.z0; zp <= s.z1; ++zp) {
      for (int xp = s.x0; xp <= s.x1; ++xp)
        ++counts[static_cast<size_t>(zp * GroundIndex::kSide + xp)];
    }
  }
  size_t total = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    index.start[i] = static_cast<UWord>(total);
    total += counts[i];
    if (total > 0xFFFF) return false;
  }
  index.start[counts.size()] = static_cast<UWord>(total);
  index.parts.resize(total);
  std::array<UWord, GroundIndex::kSide * GroundIndex::kSide> fill{};
  for (size_t t = 0; t < spans.size(); ++t) {
    const Span& s = spans[t];
    for (int zp = s.z0; zp <= s.z1; ++zp) {
      for (int xp = s.x0; xp <= s.x1; ++xp) {
        const auto cell = static_cast<size_t>(zp * GroundIndex::kSide + xp);
        index.parts[index.start[cell] + fill[cell]++] = static_cast<UWord>(t);
      }
    }
  }
  return true;
}

SLong HeightInIndexedTile(const UByte* tile, size_t size, const GroundIndex& index, SLong x,
                          SLong y, SLong z, UByte& surface, bool raises,
                          const SurfaceTypeTable& table) {
  TileParts parts;
  if (!parts.Read(tile, size)) return 0;
  const SLong above = y - kHighAsker;
  const UWord q = static_cast<UWord>(above < 0 ? 0 : above / 4);
  if (index.highest < q) return SLong{index.highest} * 4;

  const SLong u = x & (kCellWorldSize - 1);
  const SLong v = (kCellWorldSize - 1) - (z & (kCellWorldSize - 1));
  const auto cell = static_cast<size_t>((v >> GroundIndex::kPartShift) * GroundIndex::kSide +
                                        (u >> GroundIndex::kPartShift));
  for (UWord i = index.start[cell]; i < index.start[cell + 1]; ++i) {
    const GroundIndex::Triangle& t = index.triangles[index.parts[i]];
    SLong h = 0;
    if (!TriangleAt(parts, t.centre, t.a, t.b, index.groupSea[t.group] != 0, u, v, h)) continue;
    const UByte groupSurface = index.groupSurfaces[t.group];
    surface = groupSurface;
    if (raises) h += SurfaceRaise(table, groupSurface);
    return h == 0 ? 1 : h;
  }
  // As the whole walk leaves it: the last group's byte.
  if (!index.groupSurfaces.empty()) surface = index.groupSurfaces.back();
  return 0;
}

SLong MaxPointAltitude(const UByte* tile, size_t size) {
  TileParts parts;
  if (!parts.Read(tile, size)) return 0;
  SLong highest = 0;
  for (int i = 0; i < parts.count; ++i) {
    highest = std::max<SLong>(highest, parts.Alt(i));
  }
  return highest;
}

SLong MaxTileAltitude(const UByte* tile, size_t size, SLong y) {
  TileParts parts;
  if (!parts.Read(tile, size)) return 0;
  constexpr SLong kHighGround = 15240;  // 2000 ft in altitude units
  SLong highest = 0;
  for (int i = 0; i < parts.count; ++i) {
    const SLong alt = parts.Alt(i);
    if (alt <= highest) continue;
    highest = alt;
    if (alt + kHighGround < y / 4) break;
  }
  return highest * 4;
}

}  // namespace landtile
