#pragma once
// Landscape cells for the tile tests, benches and fuzz corpus: random partitions of a cell into
// convex polygons (written by the cell writer), and a reader of processed tiles' polygon groups.

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "landscape/tile_data.h"
#include "landscape/tile_writer.h"

namespace testsupport {

// Altitude of a point for a mode, from the random source.
inline SLong TileCellAltitude(landtile::AltMode mode, std::mt19937& rng) {
  switch (mode) {
    case landtile::AltMode::Byte:
      return 2 * 64 + 3 * static_cast<SLong>(rng() % 256);
    case landtile::AltMode::Word: {
      SLong alt = static_cast<SLong>(rng() % 30000);
      if ((alt & 0xff) == 0xff) --alt;  // keeps the mode's end mark unique
      return alt;
    }
    default:
      return 0;
  }
}

// The cell split into convex polygons: points are added at lattice midpoints of outline stretches
// (in every polygon that holds the stretch) and polygons are cut along chords, keeping each
// point's neighbours within the stored form's limits. Mode Byte uses base byte 2 and scale 3.
inline landtile::CellDesc RandomPartitionCell(uint32_t seed, int steps, landtile::AltMode mode,
                                              UByte surfaceBase = 1) {
  using landtile::CellDesc;
  std::mt19937 rng(seed);
  CellDesc cell;
  cell.mode = mode;
  cell.baseByte = 2;
  cell.scale = 3;
  const SLong span = landtile::kCellSpan;
  for (auto [x, z] : {std::pair{0, 0}, {span, 0}, {span, span}, {0, span}}) {
    landtile::CellPoint p;
    p.x = x;
    p.z = z;
    p.alt = TileCellAltitude(mode, rng);
    p.shade = static_cast<UByte>(rng() % 200);
    cell.points.push_back(p);
  }
  std::vector<std::vector<int>> polys{{0, 1, 2, 3}};
  auto degree = [&](int pt) {
    std::vector<int> nb;
    for (const auto& v : polys)
      for (size_t k = 0; k < v.size(); ++k)
        if (v[k] == pt) {
          nb.push_back(v[(k + 1) % v.size()]);
          nb.push_back(v[(k + v.size() - 1) % v.size()]);
        }
    std::sort(nb.begin(), nb.end());
    return static_cast<int>(std::unique(nb.begin(), nb.end()) - nb.begin());
  };
  auto area2 = [&](const std::vector<int>& v) {
    int64_t a = 0;
    for (size_t k = 0; k < v.size(); ++k) {
      const auto& p = cell.points[v[k]];
      const auto& q = cell.points[v[(k + 1) % v.size()]];
      a += static_cast<int64_t>(p.x) * q.z - static_cast<int64_t>(q.x) * p.z;
    }
    return a;
  };
  for (int step = 0; step < steps && cell.points.size() < 200; ++step) {
    auto& poly = polys[rng() % polys.size()];
    if (rng() % 2 == 0) {
      // A midpoint on one stretch of the outline.
      const size_t k = rng() % poly.size();
      const int a = poly[k], b = poly[(k + 1) % poly.size()];
      const auto& pa = cell.points[a];
      const auto& pb = cell.points[b];
      if ((pa.x + pb.x) % 2 || (pa.z + pb.z) % 2) continue;
      landtile::CellPoint m;
      m.x = (pa.x + pb.x) / 2;
      m.z = (pa.z + pb.z) / 2;
      if ((m.x == pa.x && m.z == pa.z)) continue;
      m.alt = TileCellAltitude(mode, rng);
      m.shade = static_cast<UByte>(rng() % 200);
      const int mi = static_cast<int>(cell.points.size());
      cell.points.push_back(m);
      for (auto& v : polys)
        for (size_t j = 0; j < v.size(); ++j) {
          const int u = v[j], w = v[(j + 1) % v.size()];
          if ((u == a && w == b) || (u == b && w == a)) {
            v.insert(v.begin() + static_cast<long>(j) + 1, mi);
            break;
          }
        }
    } else {
      // A chord between two points of one polygon.
      const size_t n = poly.size();
      if (n < 4) continue;
      const size_t i = rng() % n;
      const size_t j = (i + 2 + rng() % (n - 3)) % n;
      if (degree(poly[i]) >= 5 || degree(poly[j]) >= 5) continue;
      std::vector<int> first, second;
      for (size_t k = i;; k = (k + 1) % n) {
        first.push_back(poly[k]);
        if (k == j) break;
      }
      for (size_t k = j;; k = (k + 1) % n) {
        second.push_back(poly[k]);
        if (k == i) break;
      }
      if (area2(first) == 0 || area2(second) == 0) continue;
      poly = first;
      polys.push_back(second);
    }
  }
  for (size_t k = 0; k < polys.size(); ++k)
    cell.polygons.push_back({static_cast<UByte>(surfaceBase + k % 4), polys[k]});
  return cell;
}

// A random partition that the writer takes. Mode Word cells must not hold two 0xff bytes
// before their end (a step of -1, -1 to a new point does), so such a draw moves to the next seed.
struct WrittenPartition {
  landtile::CellDesc desc;
  landtile::WrittenCell written;
};
inline WrittenPartition WriteRandomPartition(uint32_t seed, int steps, landtile::AltMode mode) {
  WrittenPartition w;
  for (int tries = 0; tries < 50; ++tries, seed += 7919) {
    w.desc = RandomPartitionCell(seed, steps, mode);
    w.written = landtile::WriteCell(w.desc);
    if (w.written.ok || w.written.error != "mode Word cell holds its end mark early") break;
  }
  return w;
}

// The polygon groups of a processed tile.
struct ProcessedFan {
  UByte centre;
  std::vector<UByte> rim;
};
struct ProcessedGroup {
  UByte surface;
  std::vector<ProcessedFan> fans;
};
struct ProcessedTileView {
  landtile::AltPointsHdr hdr;
  std::vector<landtile::PointDef> points;
  landtile::ProcessedDrawHdr draw;
  std::vector<ProcessedGroup> groups;
  bool ok = false;
};

inline ProcessedTileView ReadProcessedTile(const UByte* t, size_t size) {
  ProcessedTileView v;
  if (!v.hdr.Read(t, size)) return v;
  const size_t m = v.hdr.vertexCount;
  size_t p = landtile::kAltPointsHdrSize;
  if (p + m * landtile::kPointDefSize + landtile::kProcessedDrawHdrSize > size) return v;
  for (size_t i = 0; i < m; ++i) v.points.push_back(landtile::PointDef::Read(t + p + 7 * i));
  p += m * landtile::kPointDefSize;
  v.draw = landtile::ProcessedDrawHdr::Read(t + p);
  p += landtile::kProcessedDrawHdrSize;
  for (int g = 0; g < v.draw.polyGroups; ++g) {
    if (p + 2 > size) return v;
    ProcessedGroup grp;
    grp.surface = t[p];
    const int fans = t[p + 1];
    p += 2;
    for (int f = 0; f < fans; ++f) {
      if (p + 2 > size) return v;
      const int n = t[p];
      if (p + 3 + n > size) return v;
      ProcessedFan fan;
      fan.centre = t[p + 1];
      fan.rim.assign(t + p + 2, t + p + 3 + n);
      grp.fans.push_back(fan);
      p += 3 + n;
    }
    v.groups.push_back(grp);
  }
  v.ok = true;
  return v;
}

// Twice the signed area of the triangle (c, a, b), positive for the clockwise turn of outlines.
inline int64_t TileTriangleArea2(const landtile::PointDef& c, const landtile::PointDef& a,
                                 const landtile::PointDef& b) {
  return static_cast<int64_t>(a.x - c.x) * (b.z - c.z) -
         static_cast<int64_t>(a.z - c.z) * (b.x - c.x);
}

}  // namespace testsupport
