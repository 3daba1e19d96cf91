/*
 * Encodes a described landscape cell into the stored bytes that the tile decoder reads, and joins
 * encoded cells into one run. WriteCell numbers the corners and rim points, writes the header with
 * their altitudes, then visits the points in number order and emits the polygons, and after them
 * the lines. CellEncoder holds the state they share: links, point numbers and the output bytes.
 * The order matters, because later records name points by numbers that earlier ones gave out.
 */
#include "landscape/tile_writer.h"

#include <algorithm>
#include <array>

namespace landtile {

namespace {

// The decoder's link state, replayed so that each record starts where the decoder looks for it.
struct WriterPoint {
  // An entry B at point A means that the edge from A to B still waits for a polygon running in
  // that direction.
  std::array<UByte, kMaxLinks> links{kNone, kNone, kNone, kNone};
  UByte next = kNone;
  std::vector<UByte> adj;
  // Index of this point in the cell description; it must be set as soon as the point has a number,
  // since Code reads the coordinates through it.
  int input = -1;
};

struct CellEncoder {
  const CellDesc& cell;
  WrittenCell& result;
  std::vector<WriterPoint> pts;
  SLong defined = 0;
  std::vector<UByte>& out;

  CellEncoder(const CellDesc& c, WrittenCell& r) : cell(c), result(r), out(r.bytes) {}

  // Records the error and returns false, so a caller can return it directly. Bytes already written
  // stay in the result, so they mean nothing unless ok is true.
  bool Fail(const std::string& why) {
    result.ok = false;
    result.error = why;
    return false;
  }

  // Writes nothing, one byte or three bytes, by mode. Altitudes the mode cannot hold exactly are
  // refused, never rounded.
  bool PutAltitude(const CellPoint& p) {
    switch (cell.mode) {
      case AltMode::None:
        if (p.alt != 0) return Fail("mode 0 cell with an altitude");
        return true;
      case AltMode::Byte: {
        // With base 2 and scale 4, altitude 140 gives 140 - 128 = 12 and is stored as 3; 141
        // leaves a remainder and fails.
        const SLong rel = p.alt - cell.baseByte * 64;
        if (cell.scale == 0) {
          if (rel != 0) return Fail("altitude not reachable with scale 0");
          out.push_back(0);
          return true;
        }
        if (rel < 0 || rel % cell.scale != 0 || rel / cell.scale > 255)
          return Fail("altitude not reachable from base and scale");
        out.push_back(static_cast<UByte>(rel / cell.scale));
        return true;
      }
      case AltMode::Word:
        if (p.alt < 0 || p.alt > 0xffff) return Fail("altitude out of 16 bits");
        out.push_back(static_cast<UByte>(p.alt));
        out.push_back(static_cast<UByte>(p.alt >> 8));
        out.push_back(p.shade);
        return true;
      default:
        return Fail("bad mode");
    }
  }

  // Enters each point in the other's list. A pair already known takes no new room, so an edge
  // shared by two polygons counts once towards kMaxAdjacent.
  bool Adjacent(UByte a, UByte b) {
    for (auto [p, q] : {std::pair{a, b}, std::pair{b, a}}) {
      auto& adj = pts[p].adj;
      if (std::find(adj.begin(), adj.end(), q) != adj.end()) continue;
      if (adj.size() >= static_cast<size_t>(kMaxAdjacent)) return Fail("too many adjacent points");
      adj.push_back(q);
    }
    return true;
  }

  // Walks one edge of an outline. A polygon edge either uses up the open link that asked for it
  // or, when none did, leaves the reverse link at its end point, so that the polygon on the other
  // side is asked for later. Lines only record the neighbours and leave the links alone.
  bool Step(UByte from, UByte to, bool polygon) {
    if (from == to) return Fail("a point repeats along an outline");
    pts[from].next = to;
    if (!Adjacent(from, to)) return false;
    if (!polygon) return true;
    for (auto& l : pts[from].links)
      if (l == to) {
        l = kNone;
        return true;
      }
    for (auto& l : pts[to].links)
      if (l == kNone) {
        l = from;
        return true;
      }
    return Fail("more than four open links at a point");
  }

  // The code for input point `in` from the current point, defining it when new.
  bool Code(int in, UByte cur, UByte& number) {
    const int num = result.pointNumber[in];
    if (num >= 0) {
      if (num >= kNewPoint) return Fail("point number too high to name");
      out.push_back(static_cast<UByte>(num));
      number = static_cast<UByte>(num);
      return true;
    }
    const CellPoint& p = cell.points[in];
    const CellPoint& c = cell.points[pts[cur].input];
    out.push_back(kNewPoint);
    // Offsets from the current point are kept modulo 256: going from x 40 to x 30 stores 246.
    out.push_back(static_cast<UByte>((p.x - c.x) & 255));
    out.push_back(static_cast<UByte>((p.z - c.z) & 255));
    if (!PutAltitude(p)) return false;
    number = static_cast<UByte>(defined);
    result.pointNumber[in] = defined;
    pts[defined].input = in;
    ++defined;
    return true;
  }
};

}  // namespace

std::vector<UByte> WriteFlatCell(UByte surface) {
  return {255, 255, surface, 255};
}

// Fails on the first rule broken, with the reason in error; ok is set true only for a flat cell or
// after the last check. Polygons must run the way the rim ring does, corner 0 to 1 to 2 to 3, or
// their edges match no open link.
WrittenCell WriteCell(const CellDesc& cell) {
  WrittenCell result;
  if (cell.mode == AltMode::Flat) {
    result.ok = true;
    result.bytes = WriteFlatCell(cell.flatSurface);
    return result;
  }
  CellEncoder enc(cell, result);
  const int np = static_cast<int>(cell.points.size());
  result.pointNumber.assign(np, -1);

  // Corners, then the rim points side by side.
  static constexpr SLong kCx[4] = {0, kCellSpan, kCellSpan, 0};
  static constexpr SLong kCz[4] = {0, 0, kCellSpan, kCellSpan};
  std::array<std::vector<std::pair<SLong, int>>, 4> sides;
  std::vector<int> interior;
  for (int i = 0; i < np; ++i) {
    const CellPoint& p = cell.points[i];
    if (p.x < 0 || p.x > kCellSpan || p.z < 0 || p.z > kCellSpan) {
      enc.Fail("point outside the cell");
      return result;
    }
    int corner = -1;
    for (int c = 0; c < 4; ++c)
      if (p.x == kCx[c] && p.z == kCz[c]) corner = c;
    if (corner >= 0) {
      if (result.pointNumber[i] >= 0 ||
          std::count(result.pointNumber.begin(), result.pointNumber.end(), corner)) {
        enc.Fail("corner given twice");
        return result;
      }
      result.pointNumber[i] = corner;
    } else if (p.z == 0) {
      sides[0].push_back({p.x, i});
    } else if (p.x == kCellSpan) {
      sides[1].push_back({p.z, i});
    } else if (p.z == kCellSpan) {
      sides[2].push_back({p.x, i});
    } else if (p.x == 0) {
      sides[3].push_back({p.z, i});
    } else {
      interior.push_back(i);
    }
  }
  std::array<int, 4> cornerIn{-1, -1, -1, -1};
  for (int i = 0; i < np; ++i)
    if (result.pointNumber[i] >= 0) cornerIn[result.pointNumber[i]] = i;
  if (std::count(cornerIn.begin(), cornerIn.end(), -1)) {
    enc.Fail("a corner is missing");
    return result;
  }
  SLong total = 4 + static_cast<SLong>(interior.size());
  for (auto& s : sides) {
    std::sort(s.begin(), s.end());
    total += static_cast<SLong>(s.size());
  }
  // The first side shares its count byte with kAltitudeFlag, so its limit is kEdgeCountMask, while
  // the other sides have a whole byte.
  if (sides[0].size() > kEdgeCountMask || sides[1].size() > 255 || sides[2].size() > 255 ||
      sides[3].size() > 255 || total > kMaxPoints) {
    enc.Fail("too many points");
    return result;
  }
  // Sized once for all points, so references into pts stay valid while polygons define new ones.
  enc.pts.resize(total);
  for (int c = 0; c < 4; ++c) enc.pts[c].input = cornerIn[c];
  SLong number = 4;
  for (auto& s : sides)
    for (auto& [pos, in] : s) {
      result.pointNumber[in] = number;
      enc.pts[number].input = in;
      ++number;
    }
  enc.defined = number;

  // Header.
  auto& out = result.bytes;
  const bool alts = cell.mode != AltMode::None;
  out.push_back(static_cast<UByte>(sides[0].size() | (alts ? kAltitudeFlag : 0)));
  out.push_back(static_cast<UByte>(sides[1].size()));
  out.push_back(static_cast<UByte>(sides[2].size()));
  out.push_back(static_cast<UByte>(sides[3].size()));
  out.push_back(static_cast<UByte>(interior.size()));
  if (cell.mode == AltMode::Byte) {
    if (cell.baseByte == 255 && cell.scale == 255) {
      enc.Fail("base and scale 255 select mode Word");
      return result;
    }
    out.push_back(cell.baseByte);
    out.push_back(cell.scale);
  } else if (cell.mode == AltMode::Word) {
    out.push_back(255);
    out.push_back(255);
  }
  for (int c = 0; c < 4; ++c)
    if (!enc.PutAltitude(cell.points[cornerIn[c]])) return result;
  for (auto& s : sides) {
    SLong run = 0;
    for (auto& [pos, in] : s) {
      // Each rim point is stored as its distance from the one before, starting at the side's low
      // end: 100 and 300 become 100 and 200. Two points at the same place give 0 and fail.
      if (pos - run < 1 || pos - run > 255) {
        enc.Fail("rim points too close or too far apart");
        return result;
      }
      out.push_back(static_cast<UByte>(pos - run));
      run = pos;
      if (!enc.PutAltitude(cell.points[in])) return result;
    }
  }

  // The rim ring as the decoder links it: each point's one open link runs clockwise.
  std::vector<UByte> ring;
  for (int side = 0; side < 4; ++side) {
    ring.push_back(static_cast<UByte>(side));
    const auto& s = sides[side];
    for (size_t k = 0; k < s.size(); ++k) {
      // Sides are sorted by rising coordinate, but the ring runs back along the last two, so those
      // are read from the end.
      const auto& e = side < 2 ? s[k] : s[s.size() - 1 - k];
      ring.push_back(static_cast<UByte>(result.pointNumber[e.second]));
    }
  }
  for (size_t i = 0; i < ring.size(); ++i) {
    WriterPoint& p = enc.pts[ring[i]];
    p.links.fill(kNone);
    p.links[0] = ring[(i + 1) % ring.size()];
    p.next = ring[(i + ring.size() - 1) % ring.size()];
    if (!enc.Adjacent(ring[i], ring[(i + 1) % ring.size()])) return result;
  }

  // First part: every polygon starts at the first point (in point order) that holds one of its
  // open links when the decoder comes to it.
  for (const auto& poly : cell.polygons) {
    if (poly.points.size() < 3) {
      enc.Fail("polygon of fewer than three points");
      return result;
    }
    for (int in : poly.points)
      if (in < 0 || in >= np) {
        enc.Fail("polygon names a missing point");
        return result;
      }
  }
  std::vector<bool> done(cell.polygons.size(), false);
  out.push_back(kEndLast);  // the first record is a polygon
  size_t lastEndAt = 0;
  bool lastDummy = false;
  size_t interiorNext = 0;
  // Stays at a point until it has no open link, as closing a polygon can open a new one there. In
  // a square of triangles 0 1 2 and 0 2 3, the first uses links 0 to 1 and 1 to 2, and its closing
  // edge leaves link 0 to 2 at point 0. That link then selects the second triangle, which uses up
  // the rest.
  for (SLong p = 0; p < total; ++p) {
    for (;;) {
      if (p >= enc.defined) {
        // An interior point no outline reached: placed by its own bytes.
        while (interiorNext < interior.size() && result.pointNumber[interior[interiorNext]] >= 0)
          ++interiorNext;
        if (interiorNext >= interior.size()) {
          enc.Fail("interior points out of step");
          return result;
        }
        const int in = interior[interiorNext];
        const CellPoint& ip = cell.points[in];
        out.push_back(0);
        out.push_back(static_cast<UByte>(ip.x));
        out.push_back(static_cast<UByte>(ip.z));
        if (!enc.PutAltitude(ip)) return result;
        result.pointNumber[in] = enc.defined;
        enc.pts[enc.defined].input = in;
        ++enc.defined;
        lastDummy = true;
        break;
      }
      WriterPoint& wp = enc.pts[p];
      const auto link =
          std::find_if(wp.links.begin(), wp.links.end(), [](UByte l) { return l != kNone; });
      const bool hasLink = link != wp.links.end();
      if (wp.next != kNone && !hasLink) break;
      if (!hasLink) {
        out.push_back(0);
        lastDummy = true;
        break;
      }
      const int fromIn = wp.input;
      const int toIn = enc.pts[*link].input;
      size_t which = cell.polygons.size();
      size_t at = 0;
      for (size_t k = 0; k < cell.polygons.size() && which == cell.polygons.size(); ++k) {
        if (done[k]) continue;
        const auto& v = cell.polygons[k].points;
        for (size_t j = 0; j < v.size(); ++j)
          if (v[j] == fromIn && v[(j + 1) % v.size()] == toIn) {
            which = k;
            at = j;
            break;
          }
      }
      if (which == cell.polygons.size()) {
        enc.Fail("no polygon follows the open link at point " + std::to_string(p));
        return result;
      }
      done[which] = true;
      const auto& poly = cell.polygons[which];
      const auto& v = poly.points;
      out.push_back(poly.surface);
      UByte cur = static_cast<UByte>(p);
      // Copied first, because Step clears the link slot it came from.
      UByte nextPt = *link;
      if (!enc.Step(cur, nextPt, true)) return result;
      cur = nextPt;
      // The first two points are not written, as the current point and its open link already give
      // them. A polygon 7 8 9 10 entered at 9 therefore writes only the codes for 7 and 8.
      for (size_t k = 2; k < v.size(); ++k) {
        UByte num;
        if (!enc.Code(v[(at + k) % v.size()], cur, num)) return result;
        if (!enc.Step(cur, num, true)) return result;
        cur = num;
      }
      lastEndAt = out.size();
      out.push_back(kEndLast);
      if (!enc.Step(cur, static_cast<UByte>(p), true)) return result;
      lastDummy = false;
    }
  }
  // A polygon that no open link led to is absent from the bytes, so the cell is refused rather
  // than stored incomplete.
  if (std::count(done.begin(), done.end(), false)) {
    enc.Fail("a polygon was never reached");
    return result;
  }

  // Second part: the lines, after a record that asks for them.
  if (!cell.lines.empty()) {
    if (lastDummy) {
      enc.Fail("lines cannot follow a lone interior point");
      return result;
    }
    // The last polygon's end byte is changed to announce the lines. A lone interior point has no
    // end byte to change, hence the refusal above.
    out[lastEndAt] = kEndMore;
    for (size_t li = 0; li < cell.lines.size(); ++li) {
      const auto& line = cell.lines[li];
      if (line.points.empty()) {
        enc.Fail("empty line");
        return result;
      }
      out.push_back(line.surface);
      UByte cur = kNone;
      for (int in : line.points) {
        if (in < 0 || in >= np) {
          enc.Fail("line names a missing point");
          return result;
        }
        UByte num;
        // The walk above has numbered every point, so this writes just the number; the 0 for a
        // line's first point only fills the argument.
        if (!enc.Code(in, cur == kNone ? 0 : cur, num)) return result;
        if (cur != kNone && !enc.Step(cur, num, false)) return result;
        cur = num;
      }
      out.push_back(li + 1 == cell.lines.size() ? kEndLast : kEndMore);
    }
  }
  if (cell.mode == AltMode::Word) {
    out.push_back(0xff);
    // Looks for two adjacent 0xff bytes anywhere before the closing pair, so an altitude of 0xffff
    // in this range fails the cell.
    for (size_t i = kMode2HeaderSize; i + 2 < out.size(); ++i)
      if (out[i] == 0xff && out[i + 1] == 0xff) {
        enc.Fail("mode Word cell holds its end mark early");
        return result;
      }
  }
  if (out.size() > kStoredCellMax) {
    enc.Fail("cell longer than a window buffer");
    return result;
  }
  result.ok = true;
  return result;
}

// Each offset is where that cell starts in the joined bytes: cells of 4, 10 and 6 bytes get 0, 4
// and 14. An empty cell gets the same offset as the one after it.
CellRun WriteCellRun(const std::vector<std::vector<UByte>>& cells) {
  CellRun run;
  for (const auto& c : cells) {
    run.offsets.push_back(static_cast<ULong>(run.bytes.size()));
    run.bytes.insert(run.bytes.end(), c.begin(), c.end());
  }
  return run;
}

}  // namespace landtile
