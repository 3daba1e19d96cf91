/*
 * Turns packed landscape cells into drawable tiles in two stages. Decode parses a stored cell into
 * points and surface records, then writes a decoded tile in which outlines share numbered edges.
 * Build takes such a tile, thins its points for the requested level, cuts the polygons into fans
 * and adds lines, scatter points and surface boundaries. Both stages leave their result in the
 * same output buffer, so it lasts only until the next call that fills it. Damaged input yields an
 * empty tile and is counted. The dump functions print a decoded tile as text.
 */
#include "landscape/tile_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/debug_log.h"

namespace landtile {

namespace {

// Lines of these surface types are kept in the decoded tile.
bool DecKeptLineType(UByte s) {
  const UByte t = SurfaceType(s);
  return t <= 4 || t == 6 || t == 7 || (t >= 12 && t <= 14) || (t >= 20 && t <= 23);
}

// Polygons of these types collapse to their first point when they are removed.
bool DecCollapsesWhole(UByte s) {
  const UByte t = SurfaceType(s);
  return t == 4 || t == 5 || (t >= 8 && t <= 11) || t == 16 || t == 17 || t == 24 ||
         (t >= 26 && t <= 28);
}

// Scatter class of a surface byte, -1 for none.
int DecScatterClass(UByte s) {
  if (SurfaceExcluded(s)) return -1;
  const UByte t = SurfaceType(s);
  if ((t >= 10 && t <= 14) || (t >= 17 && t <= 19)) return 0;
  if (t <= 1) return 1;
  if (t == 5 || t == 6) return 2;
  return -1;
}
constexpr SLong kDecScatterDensity[3] = {32, 1, 1};

// Positive when c, a, b turn the same way as the cell corners 0, 1, 2. With c at (0,0), a at
// (10,0) and b at (10,10) it is 10*10 - 0*10 = 100; swapping a and b gives -100, and points in one
// line give 0. The differences are widened before they are multiplied.
SQuad DecCross(const PointDef& c, const PointDef& a, const PointDef& b) {
  return static_cast<SQuad>(a.x - c.x) * (b.z - c.z) - static_cast<SQuad>(a.z - c.z) * (b.x - c.x);
}

int DecSign(SQuad v) {
  return (v > 0) - (v < 0);
}

// True when the segments p-q and r-s cross at a point inside both.
bool DecProperCross(const PointDef& p, const PointDef& q, const PointDef& r, const PointDef& s) {
  // Each segment must have the other's ends strictly on opposite sides. An end lying on the other
  // line has sign 0 and makes the product 0, so mere touching is no crossing.
  const int o1 = DecSign(DecCross(p, q, r));
  const int o2 = DecSign(DecCross(p, q, s));
  const int o3 = DecSign(DecCross(r, s, p));
  const int o4 = DecSign(DecCross(r, s, q));
  return o1 * o2 < 0 && o3 * o4 < 0;
}

void DecPut16(std::vector<UByte>& v, UWord x) {
  v.push_back(static_cast<UByte>(x));
  v.push_back(static_cast<UByte>(x >> 8));
}
void DecPut32(std::vector<UByte>& v, ULong x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<UByte>(x >> (8 * i)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Fan triangulator

int FanTriangulator::LongestRun(int start) const {
  // Grows a fan around the start point, one rim point at a time, and returns how many triangles
  // fit in a row. The first triangle that turns the wrong way, has no area or needs a chord
  // through the outline ends the run, because a fan is stored as one unbroken strip of rim points.
  // A strictly convex outline of 6 points in corner order gives 4.
  const int n = count_;
  const PointDef& c = points_[ring_[start]];
  int d = 0;
  for (int k = 1; k + 1 <= n - 1; ++k) {
    const PointDef& a = points_[ring_[(start + k) % n]];
    const int bi = (start + k + 1) % n;
    const PointDef& b = points_[ring_[bi]];
    if (DecCross(c, a, b) <= 0) break;
    // A chord to any point but the one before the start must keep clear of the outline.
    if (k + 1 < n - 1) {
      bool crosses = false;
      for (int i = 0; i < n && !crosses; ++i) {
        const int j = (i + 1) % n;
        if (i == start || j == start || i == bi || j == bi) continue;
        crosses = DecProperCross(c, b, points_[ring_[i]], points_[ring_[j]]);
      }
      if (crosses) break;
    }
    d = k;
  }
  return d;
}

// Cuts an outline into fans greedily and appends each as a triangle count d and d + 2 point
// numbers, the centre first and then the rim. Returns the number of fans, 0 for outlines outside 3
// to 256 points or when nothing could be cut. The triangle total is added to, not reset, so Build
// can sum it over its polygons. The points must stay valid during the call, as LongestRun reads
// them.
int FanTriangulator::Triangulate(const UByte* outline, int n, const PointDef* points,
                                 std::vector<UByte>& out, int& triangles) {
  if (n < 3 || n > 256) return 0;
  std::copy(outline, outline + n, ring_.begin());
  count_ = n;
  points_ = points;
  int fans = 0;
  int start = 0;
  // The first sweep over the starts takes only fans of two or more triangles, since a single one
  // costs 4 bytes and a pair 5. Singles are accepted once a sweep finds nothing better, and a
  // success switches back to the strict sweep.
  bool secondPass = false;
  while (count_ >= 4) {
    bool found = false;
    for (int t = 0; t < count_; ++t) {
      const int s = (start + t) % count_;
      const int d = LongestRun(s);
      if (d < (secondPass ? 1 : 2)) continue;
      out.push_back(static_cast<UByte>(d));
      for (int k = 0; k <= d + 1; ++k) out.push_back(ring_[(s + k) % count_]);
      const UByte last = ring_[(s + d + 1) % count_];
      // Remove the fan's inner rim points.
      std::array<UByte, 256> kept;
      int m = 0;
      for (int k = 0; k < count_; ++k) {
        // Distance of ring slot k from the fan's centre, counted around the ring. Slots 1 to d lie
        // under the fan and go; the centre at 0 and the last rim point at d + 1 stay, as the chord
        // between them is now an edge of the smaller outline.
        const int off = (k - s + count_) % count_;
        if (off >= 1 && off <= d) continue;
        kept[m++] = ring_[k];
      }
      count_ = m;
      std::copy(kept.begin(), kept.begin() + m, ring_.begin());
      start = 0;
      for (int k = 0; k < count_; ++k) {
        if (ring_[k] == last) {
          start = k;
          break;
        }
      }
      ++fans;
      triangles += d;
      found = true;
      secondPass = false;
      break;
    }
    if (!found) {
      // Neither sweep found a cut, so the rest of the outline stays uncovered and the fans already
      // appended stand.
      if (secondPass) return fans;
      secondPass = true;
    }
  }
  // The last three points are taken without a turn test. A fan that used up the whole outline
  // leaves only two, as a convex quad does with 4 - 2 = 2, and then nothing is added.
  if (count_ == 3) {
    out.push_back(1);
    for (int k = 0; k < 3; ++k) out.push_back(ring_[(start + k) % 3]);
    ++fans;
    triangles += 1;
  }
  return fans;
}

// ---------------------------------------------------------------------------------------------
// Stored cells

struct TileDecoder::CellReader {
  const UByte* data;
  size_t size;
  size_t pos;
  bool ok;
  // Past the end this hands out kEndLast, so loops waiting for an end code stop by themselves. The
  // ok flag stays false from then on, and callers must test it before they use what they read.
  UByte Byte() {
    if (pos >= size) {
      ok = false;
      return kEndLast;
    }
    return data[pos++];
  }
};

TileDecoder::TileDecoder()
    : out_(kOutputSize), surfaces_(&BuiltinSurfaceTypeTable()), pairs_(nullptr) {
  static const SurfacePairList builtinPairs = BuildSurfacePairs(BuiltinSurfaceTypeTable());
  pairs_ = &builtinPairs;
  records_.reserve(64);
  recordPoints_.reserve(1024);
  edges_.reserve(256);
  edgePoints_.reserve(512);
}

// Keeps the pointers, not copies, so the tables must outlive their use here. Null leaves the
// present one in place. Build passes both to one lookup, so a new surface table goes with the pair
// list built from it.
void TileDecoder::SetSurfaces(const SurfaceTypeTable* table, const SurfacePairList* pairs) {
  if (table) surfaces_ = table;
  if (pairs) pairs_ = pairs;
}

// Returns the parser to a state where only the corners exist, in the order north-west, north-east,
// south-east, south-west. Parse begins here, which also clears whatever a rejected cell left in
// the records.
void TileDecoder::ResetPoints() {
  static constexpr SLong kCornerX[4] = {0, kCellSpan, kCellSpan, 0};
  static constexpr SLong kCornerZ[4] = {0, 0, kCellSpan, kCellSpan};
  for (auto& p : pts_) {
    p.x = p.z = p.alt = 0;
    p.links.fill(kNone);
    p.prev = p.next = kNone;
    p.shade = 0;
    p.adj.fill(kNone);
    p.adjCount = 0;
  }
  for (int i = 0; i < 4; ++i) {
    pts_[i].x = kCornerX[i];
    pts_[i].z = kCornerZ[i];
  }
  pointCount_ = 4;
  reserved_ = 4;
  edgeCounts_.fill(0);
  mode_ = AltMode::None;
  base_ = scale_ = 0;
  lowAlt_ = 0xffffffffu;
  highAlt_ = 0;
  records_.clear();
  recordPoints_.clear();
}

// Reads one altitude in the cell's mode and widens the low and high marks. Byte mode takes one
// byte: with a base byte of 2 and a scale of 10, a stored 5 gives 2 * 64 + 5 * 10 = 178. Word mode
// takes low, high and shade bytes. Otherwise nothing is consumed and the altitude is 0. False
// means the data ran out.
bool TileDecoder::ReadAltitude(CellReader& r, SLong& alt, UByte& shade) {
  shade = 0;
  switch (mode_) {
    case AltMode::Byte:
      alt = base_ + r.Byte() * scale_;
      break;
    case AltMode::Word: {
      const UByte lo = r.Byte();
      const UByte hi = r.Byte();
      alt = lo | (hi << 8);
      shade = r.Byte();
      break;
    }
    default:
      alt = 0;
      break;
  }
  // Base and scale can reach past 16 bits; the stored altitude is 16-bit.
  alt = std::min<SLong>(alt, 0xffff);
  lowAlt_ = std::min(lowAlt_, static_cast<ULong>(alt));
  highAlt_ = std::max(highAlt_, static_cast<ULong>(alt));
  return r.ok;
}

bool TileDecoder::AddAdjacent(UByte a, UByte b) {
  auto add = [this](UByte p, UByte q) {
    DecPoint& pt = pts_[p];
    for (int i = 0; i < pt.adjCount; ++i)
      if (pt.adj[i] == q) return true;
    if (pt.adjCount >= kMaxAdjacent) return false;
    pt.adj[pt.adjCount++] = q;
    return true;
  };
  return add(a, b) && add(b, a);
}

// Takes one step of an outline. A point's links name the neighbours to which a polygon has still
// to run from it. A polygon stepping from 5 to 9 clears 9 from the links of 5; if it is not there,
// 5 is put into the links of 9, so that the polygon on the far side can later run from 9 to 5.
// Lines leave the links alone. A step to the same point fails, as does a full link or neighbour
// list.
bool TileDecoder::Step(UByte from, UByte reachedFrom, UByte to, bool polygon, UByte start) {
  if (from == to) return false;
  DecPoint& a = pts_[from];
  // The start keeps its old prev for now, because the point before it is known only when Walk
  // closes the outline.
  if (from != start) a.prev = reachedFrom;
  a.next = to;
  if (!AddAdjacent(from, to)) return false;
  if (!polygon) return true;
  for (auto& l : a.links) {
    if (l == to) {
      l = kNone;
      return true;
    }
  }
  for (auto& l : pts_[to].links) {
    if (l == kNone) {
      l = from;
      return true;
    }
  }
  return false;
}

// Turns a code byte into a point number: an existing point, a new one built from the bytes that
// follow, or the neighbour along the path last walked through cur. Other values fail, end codes
// among them. The ok test comes first because the code itself may have been read past the end.
bool TileDecoder::ResolveCode(CellReader& r, UByte code, UByte cur, UByte& point) {
  if (!r.ok) return false;
  if (code < kNewPoint) {
    if (code >= pointCount_) return false;
    point = code;
  } else if (code == kNewPoint) {
    if (pointCount_ >= reserved_) return false;
    DecPoint& p = pts_[pointCount_];
    // Offsets wrap at 256, so one byte can also move backwards: from x = 10 a byte of 250 gives
    // 260 & 255 = 4.
    p.x = (pts_[cur].x + r.Byte()) & 255;
    p.z = (pts_[cur].z + r.Byte()) & 255;
    if (!ReadAltitude(r, p.alt, p.shade)) return false;
    point = static_cast<UByte>(pointCount_++);
  } else if (code == kPrevPoint || code == kNextPoint) {
    point = code == kPrevPoint ? pts_[cur].prev : pts_[cur].next;
    if (point == kNone) return false;
  } else {
    return false;
  }
  return true;
}

// Follows one outline from start by way of first until an end code, collecting its points in
// recordPoints_ and adding one record for them. The surface is 0 here and is filled in by Parse. A
// polygon's start is not repeated at the end of its list. The end code goes back to Parse, which
// uses it to tell what comes next.
bool TileDecoder::Walk(CellReader& r, UByte start, UByte first, bool polygon, UByte& end) {
  const ULong firstIndex = static_cast<ULong>(recordPoints_.size());
  recordPoints_.push_back(start);
  UByte cur = start;
  UByte from = kNone;
  UByte to = first;
  for (;;) {
    if (!Step(cur, from, to, polygon, start)) return false;
    from = cur;
    cur = to;
    recordPoints_.push_back(cur);
    const UByte code = r.Byte();
    if (!r.ok) return false;
    if (code == kEndMore || code == kEndLast) {
      end = code;
      break;
    }
    if (!ResolveCode(r, code, cur, to)) return false;
  }
  if (polygon) {
    // Close back to the start; the start's previous point is the last one.
    if (!Step(cur, from, start, true, start)) return false;
    pts_[start].prev = cur;
  }
  records_.push_back(
      {0, polygon, firstIndex, static_cast<ULong>(recordPoints_.size()) - firstIndex});
  return true;
}

// Reads one stored cell into the points and records and returns the bytes used, or 0 if it is
// damaged or cut short. The cell holds edge counts, altitude mode, corners, edge points, outlines
// and further lines. They must be read in this order, since each part refers to points numbered by
// the parts before it.
size_t TileDecoder::Parse(const UByte* cell, size_t size) {
  ResetPoints();
  CellReader r{cell, std::min(size, kStoredCellMax), 0, true};
  if (r.size < kFlatCellSize) return 0;
  const UByte b0 = cell[0], b1 = cell[1], b2 = cell[2], b3 = cell[3];
  if (b0 == 255 && b1 == 255 && b3 == 255) {
    mode_ = AltMode::Flat;
    lowAlt_ = highAlt_ = 0;
    for (UByte i = 0; i < 4; ++i) recordPoints_.push_back(i);
    records_.push_back({b2, true, 0, 4});
    for (UByte i = 0; i < 4; ++i) AddAdjacent(i, static_cast<UByte>((i + 1) & 3));
    return kFlatCellSize;
  }
  r.pos = 4;
  const UByte interior = r.Byte();
  edgeCounts_ = {static_cast<UByte>(b0 & kEdgeCountMask), b1, b2, b3};
  const SLong total =
      4 + edgeCounts_[0] + edgeCounts_[1] + edgeCounts_[2] + edgeCounts_[3] + interior;
  // Edge points are stored into pts_ and ring below without a bounds test, so the total has to be
  // checked first.
  if (total > kMaxPoints) return 0;
  if (b0 & kAltitudeFlag) {
    const UByte base = r.Byte();
    const UByte scale = r.Byte();
    if (base == 255 && scale == 255) {
      mode_ = AltMode::Word;
    } else {
      mode_ = AltMode::Byte;
      base_ = base * 64;
      scale_ = scale;
    }
  }
  for (int i = 0; i < 4; ++i)
    if (!ReadAltitude(r, pts_[i].alt, pts_[i].shade)) return 0;

  // Edge points, numbered after the corners: north, east, south, west.
  std::array<UByte, kMaxPoints + 1> ring;
  int ringLen = 0;
  SLong next = 4;
  std::array<SLong, 4> firstOf{};
  for (int side = 0; side < 4; ++side) {
    firstOf[side] = next;
    SLong run = 0;
    for (int i = 0; i < edgeCounts_[side]; ++i) {
      // Each byte is the distance from the previous point on the same side: 10 then 20 means
      // positions 10 and 30. The sides run from west to east or from north to south.
      run += r.Byte();
      if (run > kCellSpan) return 0;
      DecPoint& p = pts_[next++];
      p.x = side == 0 || side == 2 ? run : (side == 1 ? kCellSpan : 0);
      p.z = side == 1 || side == 3 ? run : (side == 0 ? 0 : kCellSpan);
      if (!ReadAltitude(r, p.alt, p.shade)) return 0;
    }
  }
  // The boundary ring, clockwise from above: the south and west points run backwards.
  for (int side = 0; side < 4; ++side) {
    ring[ringLen++] = static_cast<UByte>(side);
    const int n = edgeCounts_[side];
    for (int i = 0; i < n; ++i) {
      // With one north point, 4, and two south points, 5 and 6, the ring is 0, 4, 1, 2, 6, 5, 3.
      const SLong idx = side < 2 ? firstOf[side] + i : firstOf[side] + n - 1 - i;
      ring[ringLen++] = static_cast<UByte>(idx);
    }
  }
  for (int i = 0; i < ringLen; ++i) {
    const UByte p = ring[i];
    const UByte succ = ring[(i + 1) % ringLen];
    const UByte pred = ring[(i + ringLen - 1) % ringLen];
    // Prepares the ring as if a polygon outside the cell had walked it the other way round. Each
    // point has an open link to its successor, ready for an inner polygon to follow, while prev
    // and next run against the ring.
    pts_[p].links[0] = succ;
    pts_[p].prev = succ;
    pts_[p].next = pred;
    AddAdjacent(p, succ);
  }
  pointCount_ = next;
  reserved_ = total;

  // First part: outlines from the existing points.
  const UByte kind = r.Byte();
  if (!r.ok) return 0;
  UByte lastEnd = kind;
  bool anyRecord = false;
  // Visits points in number order and reads records as long as a point has an open link. A
  // finished point takes no bytes. The limit is reserved_ and not pointCount_, because the walks
  // create interior points on the way.
  for (SLong p = 0; p < reserved_; ++p) {
    for (;;) {
      DecPoint& pt = pts_[p];
      const auto link =
          std::find_if(pt.links.begin(), pt.links.end(), [](UByte l) { return l != kNone; });
      const bool hasLink = link != pt.links.end();
      if (p < pointCount_ && pt.next != kNone && !hasLink) break;
      const UByte surface = r.Byte();
      if (p >= pointCount_) {
        // An interior point that no code has defined yet: placed by its own bytes.
        if (p != pointCount_) return 0;
        pt.x = r.Byte();
        pt.z = r.Byte();
        if (!ReadAltitude(r, pt.alt, pt.shade)) return 0;
        ++pointCount_;
      }
      if (!r.ok) return 0;
      anyRecord = true;
      if (!hasLink) {
        lastEnd = kEndLast;
        break;
      }
      // The end code of the record before, or kind for the first one, decides: after kEndLast
      // comes a polygon, after another value a line. A line does not use up the link, so the same
      // point is visited again afterwards.
      const bool polygon = lastEnd == kEndLast;
      if (!Walk(r, static_cast<UByte>(p), *link, polygon, lastEnd)) return 0;
      records_.back().surface = surface;
    }
  }

  // Second part: further lines.
  if (anyRecord ? lastEnd != kEndLast : kind != kEndLast) {
    UByte last = 0;
    for (;;) {
      const UByte surface = r.Byte();
      UByte start;
      if (!ResolveCode(r, r.Byte(), last, start)) return 0;
      const UByte code = r.Byte();
      if (!r.ok) return 0;
      UByte end = code;
      if (code == kEndMore || code == kEndLast) {
        last = start;  // a line of one point draws nothing
      } else {
        UByte first;
        if (!ResolveCode(r, code, start, first)) return 0;
        if (!Walk(r, start, first, false, end)) return 0;
        records_.back().surface = surface;
        last = recordPoints_.back();
      }
      if (end == kEndLast) break;
    }
  }
  if (pointCount_ != reserved_) return 0;
  if (mode_ == AltMode::Word && r.Byte() != kEndLast) return 0;
  // Needed in addition to the test above: a read past the end also returns kEndLast and would pass
  // as the closing byte.
  if (!r.ok) return 0;
  return r.pos;
}

// Marks the current result as bad and counts it, but logs only once per decoder, so many damaged
// cells do not flood the log.
void TileDecoder::ReportBad() {
  lastBad_ = true;
  ++badCount_;
  if (!reported_) {
    reported_ = true;
    DebugLog::Write("Landscape cell data is damaged; the cell is drawn empty",
                    "Landscape\\TileDecoder", __LINE__);
  }
}

size_t TileDecoder::WriteEmptyDecoded() {
  std::fill(out_.begin(), out_.begin() + kAltPointsHdrSize, 0);
  outSize_ = kAltPointsHdrSize;
  return outSize_;
}

// Returns the size of the tile now in out_. Failure gives the size of the bare empty header and
// not 0, so damage shows in lastBad_ and not in the result.
size_t TileDecoder::Decode(const UByte* cell, size_t size) {
  lastBad_ = false;
  if (!cell || Parse(cell, size) == 0) {
    ReportBad();
    return WriteEmptyDecoded();
  }
  const size_t n = WriteDecoded();
  if (n == 0) {
    ReportBad();
    return WriteEmptyDecoded();
  }
  return n;
}

// Writes the parsed cell as header, points, edge list, inner edge points and records. Outlines are
// cut at junctions, and an edge used by several records is stored once. Returns 0 when a count or
// the total goes over its limit; out_ is still untouched at that moment.
size_t TileDecoder::WriteDecoded() {
  edges_.clear();
  edgePoints_.clear();
  // Records as surface, edge count, edge numbers and direction bits; built before the edge
  // table is known, so kept apart and appended afterwards.
  work_.clear();
  UWord polys = 0, lines = 0;
  bool seaLine = false;
  std::array<UWord, 256> recEdges;
  std::array<bool, 256> recDirs;

  // Returns the number of the edge with this point sequence, adding it if it is new. The reverse
  // order is the same edge: once 3, 7, 9, 5 is stored, 5, 9, 7, 3 finds it with backwards set.
  // Gives -1 when an edge number or offset would no longer fit in 16 bits.
  auto findOrAdd = [&](const UByte* seq, int len, bool& backwards) -> int {
    const UByte s = seq[0], e = seq[len - 1];
    const int inner = len - 2;
    for (size_t i = 0; i < edges_.size(); ++i) {
      const DecEdge& ed = edges_[i];
      if (ed.inner != inner) continue;
      const UByte* ip = edgePoints_.data() + ed.offset;
      if (ed.start == s && ed.end == e && std::equal(seq + 1, seq + 1 + inner, ip)) {
        backwards = false;
        return static_cast<int>(i);
      }
      if (ed.start == e && ed.end == s &&
          std::equal(seq + 1, seq + 1 + inner, std::reverse_iterator<const UByte*>(ip + inner))) {
        backwards = true;
        return static_cast<int>(i);
      }
    }
    if (edgePoints_.size() + inner > 0xffff || edges_.size() >= 0xffff) return -1;
    edges_.push_back({s, e, static_cast<UWord>(edgePoints_.size()), static_cast<UByte>(inner)});
    edgePoints_.insert(edgePoints_.end(), seq + 1, seq + 1 + inner);
    backwards = false;
    return static_cast<int>(edges_.size() - 1);
  };

  // Polygons must come before lines: the draw data header holds just the two counts, and Build
  // tells the records apart by their position.
  for (int pass = 0; pass < 2; ++pass) {
    for (const DecRecord& rec : records_) {
      if (rec.polygon != (pass == 0)) continue;
      if (!rec.polygon) {
        if (SurfaceType(rec.surface) == 21) seaLine = true;
        if (!DecKeptLineType(rec.surface) || rec.count < 2) continue;
      }
      const UByte* rp = recordPoints_.data() + rec.first;
      const int n = static_cast<int>(rec.count);
      // The outline as a sequence whose ends are junctions: a polygon starts at its first
      // junction and closes back to it.
      std::array<UByte, 4096 + 2> seq;
      if (n > 4096) return 0;
      int len = 0;
      if (rec.polygon) {
        // Starting at a junction lets neighbouring polygons arrive at the same edges. The outline
        // 4, 5, 6, 7 with junctions 5 and 7 becomes 5, 6, 7, 4, 5 and is cut into 5-6-7 and 7-4-5.
        // Without a junction the whole outline is one edge that begins and ends at its first
        // point.
        int j0 = 0;
        while (j0 < n && !IsJunction(rp[j0])) ++j0;
        if (j0 == n) j0 = 0;
        for (int k = 0; k <= n; ++k) seq[len++] = rp[(j0 + k) % n];
      } else {
        for (int k = 0; k < n; ++k) seq[len++] = rp[k];
      }
      int edgeN = 0;
      int from = 0;
      for (int k = 1; k < len; ++k) {
        if (k != len - 1 && !IsJunction(seq[k])) continue;
        if (k - from - 1 > 255 || edgeN >= 255) return 0;
        bool back = false;
        const int e = findOrAdd(seq.data() + from, k - from + 1, back);
        if (e < 0) return 0;
        recEdges[edgeN] = static_cast<UWord>(e);
        recDirs[edgeN] = back;
        ++edgeN;
        from = k;
      }
      work_.push_back(rec.surface);
      work_.push_back(static_cast<UByte>(edgeN));
      for (int k = 0; k < edgeN; ++k) DecPut16(work_, recEdges[k]);
      // One bit per edge, lowest bit first, set when the edge runs backwards. Ten edges take 2
      // bytes, and edge 9 is bit 1 of the second.
      for (int k = 0; k < (edgeN + 7) / 8; ++k) {
        UByte bits = 0;
        for (int b = 0; b < 8 && k * 8 + b < edgeN; ++b)
          if (recDirs[k * 8 + b]) bits |= static_cast<UByte>(1u << b);
        work_.push_back(bits);
      }
      if (rec.polygon)
        ++polys;
      else
        ++lines;
    }
  }

  AltPointsHdr h;
  h.vertexCount = static_cast<UByte>(pointCount_);
  h.topEdgePoints = edgeCounts_[0];
  h.rightEdgePoints = edgeCounts_[1];
  h.bottomEdgePoints = edgeCounts_[2];
  h.leftEdgePoints = edgeCounts_[3];
  h.hasSeaLine = seaLine ? 1 : 0;
  h.edgeListStart = static_cast<ULong>(kAltPointsHdrSize + kPointDefSize * pointCount_);
  h.edgeCount = static_cast<ULong>(edges_.size());
  h.edgePointsStart = h.edgeListStart + static_cast<ULong>(kEdgeDefSize * edges_.size());
  h.polyDataStart = h.edgePointsStart + static_cast<ULong>(edgePoints_.size());
  h.lowAltitude = lowAlt_;
  h.highAltitude = highAlt_;
  const size_t total = h.polyDataStart + kDrawDataHdrSize + work_.size();
  if (total > out_.size()) return 0;
  h.signature = LandTileKey::Hash(h);
  UByte* o = out_.data();
  h.Write(o);
  for (SLong i = 0; i < pointCount_; ++i) {
    const DecPoint& p = pts_[i];
    PointDef d{static_cast<UWord>(p.x), static_cast<UWord>(p.z), static_cast<UWord>(p.alt),
               p.shade};
    d.Write(o + kAltPointsHdrSize + kPointDefSize * i);
  }
  for (size_t i = 0; i < edges_.size(); ++i) {
    const DecEdge& e = edges_[i];
    EdgeDef d{e.start, e.end, static_cast<UByte>(e.inner + 1), e.inner, e.offset};
    d.Write(o + h.edgeListStart + kEdgeDefSize * i);
  }
  // An empty vector may give a null pointer, which memcpy must not receive even for zero bytes.
  // The copy of work_ below is guarded for the same reason.
  if (!edgePoints_.empty())
    std::memcpy(o + h.edgePointsStart, edgePoints_.data(), edgePoints_.size());
  UByte* dd = o + h.polyDataStart;
  std::memset(dd, 0, kDrawDataHdrSize);
  dd[0] = static_cast<UByte>(polys);
  dd[1] = static_cast<UByte>(polys >> 8);
  dd[2] = static_cast<UByte>(lines);
  dd[3] = static_cast<UByte>(lines >> 8);
  if (!work_.empty()) std::memcpy(dd + kDrawDataHdrSize, work_.data(), work_.size());
  outSize_ = total;
  return total;
}

// Finds a cell's length, by a fixed size or an end marker where the form allows. Other cells need
// a full Parse, which replaces the parsed points and records but leaves out_ alone. The flat test
// comes first because a first byte of 255 has the altitude flag set as well.
size_t TileDecoder::CellLength(const UByte* cell, size_t size) {
  if (!cell || size < kFlatCellSize) return 0;
  size = std::min(size, kStoredCellMax);
  if (cell[0] == 255 && cell[1] == 255 && cell[3] == 255) return kFlatCellSize;
  if ((cell[0] & kAltitudeFlag) && size >= kMode2HeaderSize && cell[5] == 255 && cell[6] == 255) {
    // Mode 2 ends at its first two 0xff bytes after the header.
    for (size_t i = kMode2HeaderSize; i + 1 < size; ++i)
      if (cell[i] == 0xff && cell[i + 1] == 0xff) return i + 2;
    return 0;
  }
  return Parse(cell, size);
}

bool TileDecoder::SkipCell(CellCursor& c) {
  if (!c.data || c.pos >= c.size) return false;
  const size_t n = CellLength(c.data + c.pos, c.size - c.pos);
  if (n == 0) return false;
  c.pos += n;
  return true;
}

// Copies the packed bytes as they are and then advances. On failure, also when dest is too small,
// the cursor, dest and copied stay unchanged, so the call can be repeated with a larger buffer.
bool TileDecoder::CopyCell(CellCursor& c, UByte* dest, size_t destSize, size_t* copied) {
  if (!c.data || c.pos >= c.size) return false;
  const size_t n = CellLength(c.data + c.pos, c.size - c.pos);
  if (n == 0 || n > destSize) return false;
  std::memcpy(dest, c.data + c.pos, n);
  if (copied) *copied = n;
  c.pos += n;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Processed tiles

size_t TileDecoder::WriteEmptyProcessed() {
  // Makes the smallest complete processed tile. The offsets lead a reader to the three closing
  // zero bytes, each standing for an empty section.
  work_.assign(kAltPointsHdrSize, 0);
  ProcessedDrawHdr dh;
  const UWord end = static_cast<UWord>(kAltPointsHdrSize + kProcessedDrawHdrSize);
  dh.lineOffset = dh.scatterOffset = end;
  dh.pairEdgeOffset = static_cast<UWord>(end + 1);
  dh.seaFlagOffset = static_cast<UWord>(end + 2);
  work_.resize(kAltPointsHdrSize + kProcessedDrawHdrSize);
  dh.Write(work_.data() + kAltPointsHdrSize);
  work_.push_back(0);  // scattered line points
  work_.push_back(0);  // boundary records
  work_.push_back(0);  // sea-level flag
  std::copy(work_.begin(), work_.end(), out_.begin());
  outSize_ = work_.size();
  return outSize_;
}

// Turns a decoded tile into a processed one in out_ and returns its size. A higher level drops
// more points; full keeps them all and leaves the scatter and boundary sections empty. Sections
// are appended to work_ in a fixed order while dh notes their offsets. Headers and points are
// written last, because the steps before still change them. A null pointer or a tile without
// vertices gives the empty result and does not count as damage.
size_t TileDecoder::Build(const UByte* tileIn, size_t size, int level, SLong cellX, SLong cellZ,
                          bool scatter, bool full) {
  lastBad_ = false;
  if (!tileIn) return WriteEmptyProcessed();
  // The decoded tile may sit in our own output buffer.
  scratch_.assign(tileIn, tileIn + std::min(size, kOutputSize));
  const UByte* tile = scratch_.data();
  size = scratch_.size();
  AltPointsHdr h;
  if (!h.Read(tile, size)) {
    ReportBad();
    return WriteEmptyProcessed();
  }
  const int n = h.vertexCount;
  if (n == 0) return WriteEmptyProcessed();
  auto bad = [&]() {
    ReportBad();
    return WriteEmptyProcessed();
  };
  const size_t pointsEnd = kAltPointsHdrSize + kPointDefSize * n;
  // Checks the offsets before anything is read through them. Each subtraction follows the test
  // that its offset lies within size, and dividing instead of multiplying keeps a huge edge count
  // from overflowing.
  if (pointsEnd > size || h.edgeListStart > size || h.edgeCount > (size - h.edgeListStart) / 6 ||
      h.edgePointsStart > size || h.polyDataStart > size || size - h.polyDataStart < 16)
    return bad();
  std::array<PointDef, 256> src;
  for (int i = 0; i < n; ++i) src[i] = PointDef::Read(tile + kAltPointsHdrSize + kPointDefSize * i);
  const size_t edgeAreaSize = size - h.edgePointsStart;
  std::vector<EdgeDef> edges(h.edgeCount);
  for (ULong i = 0; i < h.edgeCount; ++i) {
    edges[i] = EdgeDef::Read(tile + h.edgeListStart + kEdgeDefSize * i);
    const EdgeDef& e = edges[i];
    if (e.startPoint >= n || e.endPoint >= n ||
        static_cast<size_t>(e.edgeOffset) + e.noOfPoints > edgeAreaSize)
      return bad();
    for (int k = 0; k < e.noOfPoints; ++k)
      if (tile[h.edgePointsStart + e.edgeOffset + k] >= n) return bad();
  }
  auto edgePoint = [&](const EdgeDef& e, int k) -> UByte {  // k over 0..inner+1
    if (k == 0) return e.startPoint;
    if (k == e.noOfPoints + 1) return e.endPoint;
    return tile[h.edgePointsStart + e.edgeOffset + k - 1];
  };

  // 1. Select points.
  std::array<UByte, 256> newIndex;
  newIndex.fill(kNone);
  std::array<bool, 256> sel{};
  if (level <= 0 || full || h.hasSeaLine) {
    sel.fill(true);
  } else {
    // Edge ends stay, as outlines meet there. Of the other points one in level + 1 is kept: level
    // 1 keeps the 2nd and 4th, level 2 the 3rd and 6th. Choosing by point and not by polygon makes
    // polygons that share an edge lose the same points, so no gap opens between them.
    for (const EdgeDef& e : edges) sel[e.startPoint] = sel[e.endPoint] = true;
    int k = 0;
    for (int i = 0; i < n; ++i) {
      if (sel[i]) continue;
      if (k % (level + 1) == level) sel[i] = true;
      ++k;
    }
  }
  std::array<PointDef, 256> pts;
  int m = 0;
  for (int i = 0; i < n; ++i) {
    if (!sel[i]) continue;
    newIndex[i] = static_cast<UByte>(m);
    pts[m++] = src[i];
  }

  // Records.
  size_t rp = h.polyDataStart;
  const UWord noOfPolys = static_cast<UWord>(tile[rp] | (tile[rp + 1] << 8));
  const UWord noOfLines = static_cast<UWord>(tile[rp + 2] | (tile[rp + 3] << 8));
  rp += kDrawDataHdrSize;
  // Reads one record into a point list (new indices, repeats dropped).
  std::array<UByte, 4096> list;
  auto readRecord = [&](bool closed, UByte& surface, int& len) -> bool {
    if (size - rp < 2) return false;
    surface = tile[rp];
    const int en = tile[rp + 1];
    const size_t need = 2 + 2 * static_cast<size_t>(en) + (en + 7) / 8;
    if (size - rp < need) return false;
    const UByte* edgeNums = tile + rp + 2;
    const UByte* dirs = edgeNums + 2 * en;
    len = 0;
    auto push = [&](UByte p) {
      const UByte q = newIndex[p];
      if (q == kNone) return;
      // Dropping points can bring a point next to itself, as in 3, 8, 3 once 8 is gone.
      if (len > 0 && list[len - 1] == q) return;
      if (len < static_cast<int>(list.size())) list[len++] = q;
    };
    for (int k = 0; k < en; ++k) {
      const UWord ei = static_cast<UWord>(edgeNums[2 * k] | (edgeNums[2 * k + 1] << 8));
      if (ei >= edges.size()) return false;
      const EdgeDef& e = edges[ei];
      const bool back = (dirs[k / 8] >> (k % 8)) & 1;
      const int cnt = e.noOfPoints + 2;
      const bool lastEdge = k == en - 1;
      // The last point of an edge is also the first of the next, so it is left out, except at the
      // end of a line, where nothing follows.
      const int take = (!closed && lastEdge) ? cnt : cnt - 1;
      for (int j = 0; j < take; ++j) push(edgePoint(e, back ? cnt - 1 - j : j));
    }
    if (closed)
      while (len > 1 && list[len - 1] == list[0]) --len;
    rp += need;
    return true;
  };

  work_.assign(kAltPointsHdrSize + kPointDefSize * m + kProcessedDrawHdrSize, 0);
  ProcessedDrawHdr dh;
  int triangles = 0;
  // Outlines of the written polygon groups, for the rim edges.
  std::vector<UByte> outlines;
  std::vector<std::pair<UByte, UWord>> outlineHeads;  // surface, length
  std::vector<std::pair<size_t, UByte>> groupStarts;  // offset in work_, surface
  const bool dropRaised = level > 2 || !(detailOptions_ & kKeepRaisedDetail);
  for (UWord i = 0; i < noOfPolys; ++i) {
    UByte s;
    int len;
    if (!readRecord(true, s, len)) return bad();
    if (len < 3) continue;
    // Such a polygon is removed by folding it shut: its points move onto each other, and
    // neighbours that share them close the gap. Fans hold point numbers and not positions, so
    // polygons cut earlier follow the move too. When the shape does not shrink to one point, the
    // variant picks the direction of the fold: 3 onto 0 and 2 onto 1, or 0 onto 1 and 3 onto 2.
    if (SurfaceExcluded(s) && dropRaised) {
      if (len == 3 || DecCollapsesWhole(s)) {
        for (int k = 1; k < len; ++k) pts[list[k]] = pts[list[0]];
      } else if (SurfaceVariant(s) == 0) {
        pts[list[3]] = pts[list[0]];
        pts[list[2]] = pts[list[1]];
      } else {
        pts[list[0]] = pts[list[1]];
        pts[list[3]] = pts[list[2]];
      }
      continue;
    }
    const size_t at = work_.size();
    work_.push_back(s);
    work_.push_back(0);
    const int f = fans_.Triangulate(list.data(), len, pts.data(), work_, triangles);
    if (f == 0) {
      work_.resize(at);
      continue;
    }
    work_[at + 1] = static_cast<UByte>(f);
    groupStarts.push_back({at, s});
    outlineHeads.push_back({s, static_cast<UWord>(len)});
    outlines.insert(outlines.end(), list.begin(), list.begin() + len);
    ++dh.polyGroups;
  }

  // 3. Lines.
  dh.lineOffset = static_cast<UWord>(std::min<size_t>(work_.size(), 0xffff));
  std::array<bool, 256> onSeaLine{};
  bool seaLine = false;
  std::vector<UByte> scatterLinePoints;
  std::array<bool, 256> listed{};
  for (UWord i = 0; i < noOfLines; ++i) {
    UByte s;
    int len;
    if (!readRecord(false, s, len)) return bad();
    if (SurfaceType(s) == 21) {
      seaLine = true;
      for (int k = 0; k < len; ++k) onSeaLine[list[k]] = true;
    }
    if ((s == 150 || s == 151) && !full) {
      for (int k = 0; k < len; ++k) {
        if (listed[list[k]]) continue;
        listed[list[k]] = true;
        if (scatterLinePoints.size() < 255) scatterLinePoints.push_back(list[k]);
      }
    }
    if (len < 2) continue;
    work_.push_back(s);
    work_.push_back(static_cast<UByte>(len > 255 ? 255 : len));
    work_.insert(work_.end(), list.begin(), list.begin() + std::min(len, 255));
    ++dh.lineGroups;
  }

  // 4. Scatter.
  dh.scatterOffset = static_cast<UWord>(std::min<size_t>(work_.size(), 0xffff));
  if (!full) {
    if (scatter) {
      const size_t scatterStart = work_.size();
      int prevClass = -1;
      size_t countAt = 0;
      UWord groupCount = 0;
      SLong totalPoints = 0;
      const SLong westX = cellX * kCellWorldSize;
      // Tile z grows southwards and world z northwards, so point positions are subtracted from the
      // cell's northern edge.
      const SLong northZ = cellZ * kCellWorldSize + (kCellWorldSize - 1);
      for (const auto& [at, s] : groupStarts) {
        const int cls = DecScatterClass(s);
        if (cls < 0) continue;
        const SLong div = 0x30000 / kDecScatterDensity[cls];
        // Places in work_ are kept as offsets, because the points appended in this loop can move
        // the vector's storage. A fan takes 3 + tn bytes: its count, the centre and tn + 1 rim
        // points.
        size_t p = at + 2;
        const int fanCount = work_[at + 1];
        for (int f = 0; f < fanCount; ++f) {
          const int tn = work_[p];
          const UByte c = work_[p + 1];
          for (int t = 0; t < tn; ++t) {
            const PointDef& A = pts[c];
            const PointDef& B = pts[work_[p + 2 + t]];
            const PointDef& C = pts[work_[p + 3 + t]];
            auto sq = [](const PointDef& u, const PointDef& v) {
              const SLong dx = u.x - v.x, dz = u.z - v.z;
              return dx * dx + dz * dz;
            };
            // The sum of the squared sides grows with the triangle, and the mask keeps count
            // between 1 and 8. A right-angled triangle with legs of 100 has 10000 + 10000 + 20000
            // = 40000. In class 0, with div 6144, that gives 1 + 6 = 7 points; in the other
            // classes, with div 196608, it gives 1.
            const SLong count = 1 + (((sq(A, B) + sq(B, C) + sq(C, A)) / div) & 7);
            // Successive polygons of one class share a scatter group. It starts with the class and
            // a 16-bit count, which is raised in place as 12-byte points are added.
            if (cls != prevClass) {
              work_.push_back(static_cast<UByte>(cls));
              countAt = work_.size();
              DecPut16(work_, 0);
              prevClass = cls;
              ++groupCount;
            }
            for (SLong j = 0; j < count; ++j) {
              // The factors come from the coordinates and not from a random source, so a rebuilt
              // tile gets the same points.
              double fu = (((B.x ^ C.z) + j * 7) & 15) / 20.0 + 0.125;
              double fv = (((C.x ^ A.z) + j * 11) & 15) / 20.0 + 0.125;
              // A sum above 1 lies outside the triangle. Mirroring brings the point back in: 0.875
              // and 0.375 become 0.125 and 0.625.
              if (fu + fv > 1.0) {
                fu = 1.0 - fu;
                fv = 1.0 - fv;
              }
              const double px = A.x + fu * (B.x - A.x) + fv * (C.x - A.x);
              const double pz = A.z + fu * (B.z - A.z) + fv * (C.z - A.z);
              const double alt = A.alt + fu * (B.alt - A.alt) + fv * (C.alt - A.alt) + 1.0;
              DecPut32(work_, static_cast<ULong>(westX + static_cast<SLong>(px * kCellUnit)));
              DecPut32(work_, static_cast<ULong>(static_cast<SLong>(alt) * 4));
              DecPut32(work_, static_cast<ULong>(northZ - static_cast<SLong>(pz * kCellUnit)));
              const UWord had = static_cast<UWord>(work_[countAt] | (work_[countAt + 1] << 8));
              work_[countAt] = static_cast<UByte>(had + 1);
              work_[countAt + 1] = static_cast<UByte>((had + 1) >> 8);
              ++totalPoints;
            }
            if (work_.size() > kOutputSize) return bad();
          }
          p += 3 + tn;
        }
      }
      if (totalPoints < 6) {
        work_.resize(scatterStart);
      } else {
        dh.scatterGroups = groupCount;
      }
    }
    work_.push_back(static_cast<UByte>(scatterLinePoints.size()));
    work_.insert(work_.end(), scatterLinePoints.begin(), scatterLinePoints.end());

    // 5. Rim edges.
    std::vector<std::array<std::pair<UByte, UByte>, kMaxRimNotes>> notes(m);
    std::vector<UByte> noteCount(m, 0);
    size_t op = 0;
    // Each outline edge leaves a note at its first point with the point it runs to and its
    // polygon's surface. The loop further down finds the neighbour across an edge by the note that
    // runs the opposite way. Notes beyond kMaxRimNotes at one point are left out.
    for (const auto& [s, len] : outlineHeads) {
      const UByte t = SurfaceType(s);
      for (int k = 0; k < len; ++k) {
        const UByte a = outlines[op + k];
        const UByte b = outlines[op + (k + 1) % len];
        if (noteCount[a] < kMaxRimNotes) notes[a][noteCount[a]++] = {b, s};
        if (t == 20 || t == 21) pts[a].shadeVal = 0;
      }
      op += len;
    }
    struct Boundary {
      UByte pair;
      UByte count;
      std::array<std::pair<UByte, UByte>, kBoundaryEdges> edges;
    };
    std::vector<Boundary> bounds;
    for (int a = 0; a < m; ++a) {
      for (int k = 0; k < noteCount[a]; ++k) {
        const auto [b, s] = notes[a][k];
        // Stays 0 when no note runs from b to a, as on the cell's border. Just the side with the
        // greater raise goes on, so an edge is not recorded from both sides, and surfaces of equal
        // raise give no record.
        UByte other = 0;
        for (int j = 0; j < noteCount[b]; ++j)
          if (notes[b][j].first == a) {
            other = notes[b][j].second;
            break;
          }
        if (SurfaceRaise(*surfaces_, s) <= SurfaceRaise(*surfaces_, other)) continue;
        const SLong pair = pairs_->Find(*surfaces_, other, s);
        if (pair < 0) continue;
        Boundary* rec = nullptr;
        // Searched from the newest back: a full record is followed by another with the same pair,
        // so only the latest one can have room.
        for (auto it = bounds.rbegin(); it != bounds.rend(); ++it)
          if (it->pair == pair) {
            rec = &*it;
            break;
          }
        if (!rec || rec->count >= kBoundaryEdges) {
          if (bounds.size() >= static_cast<size_t>(kMaxBoundaryRecords)) continue;
          bounds.push_back({static_cast<UByte>(pair), 0, {}});
          rec = &bounds.back();
        }
        rec->edges[rec->count++] = {static_cast<UByte>(a), b};
      }
    }
    dh.pairEdgeOffset = static_cast<UWord>(std::min<size_t>(work_.size(), 0xffff));
    work_.push_back(static_cast<UByte>(bounds.size()));
    for (const Boundary& bd : bounds) {
      work_.push_back(bd.pair);
      work_.push_back(bd.count);
      for (int k = 0; k < bd.count; ++k) {
        work_.push_back(bd.edges[k].first);
        work_.push_back(bd.edges[k].second);
      }
    }
  } else {
    work_.push_back(0);
    dh.pairEdgeOffset = static_cast<UWord>(std::min<size_t>(work_.size(), 0xffff));
    work_.push_back(0);
  }

  // 6. Sea-level flags.
  dh.seaFlagOffset = static_cast<UWord>(std::min<size_t>(work_.size(), 0xffff));
  work_.push_back(seaLine ? 1 : 0);
  if (seaLine)
    for (int i = 0; i < m; ++i) work_.push_back(onSeaLine[i] ? 1 : 0);
  if (work_.size() > 0xffff) return bad();
  dh.triangleCount = static_cast<UWord>(std::min(triangles, 0xffff));

  // Only the vertex count and the signature change. The edge and record offsets carried over from
  // the decoded tile do not point into this output, whose sections are found through dh.
  AltPointsHdr ph = h;
  ph.vertexCount = static_cast<UByte>(m);
  ph.signature = LandTileKey::Hash(ph);
  ph.Write(work_.data());
  for (int i = 0; i < m; ++i) pts[i].Write(work_.data() + kAltPointsHdrSize + kPointDefSize * i);
  dh.Write(work_.data() + kAltPointsHdrSize + kPointDefSize * m);
  std::copy(work_.begin(), work_.end(), out_.begin());
  outSize_ = work_.size();
  return outSize_;
}

// ---------------------------------------------------------------------------------------------
// Debug dump

namespace {

void DumpLine(std::string& out, const char* format, long value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  out += buf;
}

}  // namespace

// Prints a decoded tile and returns the text gathered so far when the data ends early, so the last
// entry shows where it breaks off. Line records are counted but not listed.
std::string FormatTileDump(const UByte* tile, size_t size, SLong lastX, SLong lastZ,
                           SLong lastRez) {
  std::string out;
  char buf[96];
  std::snprintf(buf, sizeof buf, "lastX: %d lastZ: %d lastRez: %d\n\n", lastX, lastZ, lastRez);
  out += buf;
  AltPointsHdr h;
  if (!tile || !h.Read(tile, size)) return out;
  out += "struct AltPointsHdr\n";
  DumpLine(out, "\tvertexCount: %ld\n", h.vertexCount);
  DumpLine(out, "\ttopEdgePoints: %ld\n", h.topEdgePoints);
  DumpLine(out, "\trightEdgePoints: %ld\n", h.rightEdgePoints);
  DumpLine(out, "\tbottomEdgePoints: %ld\n", h.bottomEdgePoints);
  DumpLine(out, "\tleftEdgePoints: %ld\n", h.leftEdgePoints);
  DumpLine(out, "\tedgePointsStart: %ld\n", h.edgePointsStart);
  DumpLine(out, "\tedgeListStart: %ld\n", h.edgeListStart);
  DumpLine(out, "\tpolyDataStart: %ld\n", h.polyDataStart);
  DumpLine(out, "\tedgeCount: %ld\n\n", h.edgeCount);
  for (int i = 0; i < h.vertexCount; ++i) {
    const size_t at = kAltPointsHdrSize + kPointDefSize * i;
    if (at + kPointDefSize > size) return out;
    const PointDef p = PointDef::Read(tile + at);
    out += "struct PointDef\n";
    DumpLine(out, "\tx: %ld\n", p.x);
    DumpLine(out, "\tz: %ld\n", p.z);
    DumpLine(out, "\talt: %ld\n", p.alt);
    DumpLine(out, "\tshadeVal: %ld\n\n", p.shadeVal);
  }
  for (ULong i = 0; i < h.edgeCount; ++i) {
    const size_t at = static_cast<size_t>(h.edgeListStart) + kEdgeDefSize * i;
    if (h.edgeListStart > size || at + kEdgeDefSize > size) return out;
    const EdgeDef e = EdgeDef::Read(tile + at);
    out += "struct EdgeDef\n";
    DumpLine(out, "\tstartPoint: %ld\n", e.startPoint);
    DumpLine(out, "\tendPoint: %ld\n", e.endPoint);
    DumpLine(out, "\tlength: %ld\n", e.length);
    DumpLine(out, "\tnoOfPoints: %ld\n", e.noOfPoints);
    DumpLine(out, "\tedgeOffset: %ld\n", e.edgeOffset);
    out += "Edge points: ";
    for (int k = 0; k < e.noOfPoints; ++k) {
      const size_t pa = static_cast<size_t>(h.edgePointsStart) + e.edgeOffset + k;
      if (pa >= size) break;
      DumpLine(out, "%ld ", tile[pa]);
    }
    out += "\n\n";
  }
  size_t p = h.polyDataStart;
  if (p > size || size - p < kDrawDataHdrSize) return out;
  const int polys = tile[p] | (tile[p + 1] << 8);
  const int lines = tile[p + 2] | (tile[p + 3] << 8);
  out += "struct DrawDataHdr\n";
  DumpLine(out, "\tnoOfPolys: %ld\n", polys);
  DumpLine(out, "\tnoOfLines: %ld\n\n", lines);
  out += "Poly draw data\n";
  p += kDrawDataHdrSize;
  for (int r = 0; r < polys; ++r) {
    if (size - p < 2) return out;
    const int n = tile[p + 1];
    const size_t need = 2 + 2 * static_cast<size_t>(n) + (n + 7) / 8;
    if (size - p < need) return out;
    DumpLine(out, "Colour: %ld ", tile[p]);
    DumpLine(out, "Edges: %ld EdgeList: ", n);
    for (int k = 0; k < n; ++k)
      DumpLine(out, "%ld ", tile[p + 2 + 2 * k] | (tile[p + 3 + 2 * k] << 8));
    out += "DirList: ";
    for (int k = 0; k < (n + 7) / 8; ++k) DumpLine(out, "%ld ", tile[p + 2 + 2 * n + k]);
    out += "\n";
    p += need;
  }
  return out;
}

bool WriteTileDump(const UByte* tile, size_t size, SLong lastX, SLong lastZ, SLong lastRez,
                   const std::string& folder) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += "deb.txt";
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  const std::string text = FormatTileDump(tile, size, lastX, lastZ, lastRez);
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose stands first so that the file is closed even after a short write. Its result matters
  // because buffered text may fail to reach the disk only at this point.
  return std::fclose(f) == 0 && ok;
}

}  // namespace landtile
