#pragma once
// The tile decoder: stored cell -> decoded tile -> processed tile (see tile_data.h for the
// forms). One decoder belongs to one tile manager; it is not shared between threads.
//
//   TileDecoder dec;
//   size_t n = dec.Decode(cell, cellSize);             // decoded tile in dec.Output()
//   std::vector<UByte> tile(dec.Output(), dec.Output() + n);
//   n = dec.Build(tile.data(), tile.size(), 0, col, row, true, false);   // processed tile
//
// Stored cells come from files: every count, index and walk is bounded, and a cell that breaks a
// bound decodes as the empty tile (a header of zeros), reported once per decoder.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "core/types.h"
#include "landscape/tile_data.h"

namespace landtile {

// A read position in a run of stored cells.
struct CellCursor {
  const UByte* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
};

// Cuts a clockwise outline (x east, z south) into triangle fans. A fan is its triangle count n,
// a centre point, a first rim point and n further rim points: triangles (centre, rim k, rim k+1).
class FanTriangulator {
 public:
  // Appends the fans of the outline's point numbers (coordinates from `points`) to `out`;
  // returns the number of fans and adds the triangles to `triangles`. Parts it cannot cut stay
  // uncovered.
  int Triangulate(const UByte* outline, int n, const PointDef* points, std::vector<UByte>& out,
                  int& triangles);

 private:
  int LongestRun(int start) const;

  std::array<UByte, 256> ring_{};
  int count_ = 0;
  const PointDef* points_ = nullptr;
};

class TileDecoder {
 public:
  TileDecoder();

  // Decodes a stored cell (at most kStoredCellMax of `size` bytes are read) into Output();
  // returns the decoded tile's size.
  size_t Decode(const UByte* cell, size_t size);

  // Builds the processed tile of a decoded tile into Output() for a detail level (0 finest) and
  // the cell's column and row; returns its size. `scatter` adds the scattered points; `full`
  // keeps every point and writes only the polygon and line groups.
  size_t Build(const UByte* tile, size_t size, int level, SLong cellX, SLong cellZ, bool scatter,
               bool full);

  // Steps over one stored cell of a run; false (cursor unchanged) when the cell is bad or runs
  // past the run.
  bool SkipCell(CellCursor& cursor);
  // Copies one stored cell to `dest` (room for `destSize` bytes) and steps over it; `copied`
  // receives its length.
  bool CopyCell(CellCursor& cursor, UByte* dest, size_t destSize, size_t* copied);
  // The length of the stored cell at `cell`, 0 when it is bad.
  size_t CellLength(const UByte* cell, size_t size);

  const UByte* Output() const { return out_.data(); }
  size_t OutputSize() const { return outSize_; }

  // True when the last Decode or Build met bad input and wrote the empty tile.
  bool LastWasBad() const { return lastBad_; }
  SLong BadCount() const { return badCount_; }

  // Bit 8 keeps the bit-7 polygons at the levels 0-2 (the landscape's detail options).
  void SetDetailOptions(ULong options) { detailOptions_ = options; }
  // The surface table and pair list used for rim edges (the built-in ones by default); they
  // must outlive the decoder.
  void SetSurfaces(const SurfaceTypeTable* table, const SurfacePairList* pairs);

  static constexpr ULong kKeepRaisedDetail = 0x100;

 private:
  struct DecPoint {
    SLong x, z, alt;
    std::array<UByte, kMaxLinks> links;
    UByte prev, next, shade;
    std::array<UByte, kMaxAdjacent> adj;
    UByte adjCount;
  };
  struct DecRecord {
    UByte surface;
    bool polygon;
    ULong first;  // into recordPoints_
    ULong count;
  };
  struct CellReader;

  void ResetPoints();
  // Parses a stored cell into the point table and records; returns its length, 0 when bad.
  size_t Parse(const UByte* cell, size_t size);
  bool ReadAltitude(CellReader& r, SLong& alt, UByte& shade);
  bool Step(UByte from, UByte reachedFrom, UByte to, bool polygon, UByte start);
  // The point a vertex code names from `cur`, defining a new point for kNewPoint.
  bool ResolveCode(CellReader& r, UByte code, UByte cur, UByte& point);
  bool Walk(CellReader& r, UByte start, UByte first, bool polygon, UByte& end);
  bool AddAdjacent(UByte a, UByte b);
  bool IsJunction(UByte p) const { return p < 4 || pts_[p].adjCount > 2; }
  size_t WriteDecoded();
  size_t WriteEmptyDecoded();
  size_t WriteEmptyProcessed();
  void ReportBad();

  std::array<DecPoint, kMaxPoints + 1> pts_{};
  SLong pointCount_ = 0;
  SLong reserved_ = 0;
  std::array<UByte, 4> edgeCounts_{};
  AltMode mode_ = AltMode::None;
  SLong base_ = 0;
  SLong scale_ = 0;
  ULong lowAlt_ = 0;
  ULong highAlt_ = 0;
  std::vector<DecRecord> records_;
  std::vector<UByte> recordPoints_;

  // Edge table (inner points in edgePoints_).
  struct DecEdge {
    UByte start, end;
    UWord offset;
    UByte inner;
  };
  std::vector<DecEdge> edges_;
  std::vector<UByte> edgePoints_;

  FanTriangulator fans_;
  std::vector<UByte> out_;
  size_t outSize_ = 0;
  std::vector<UByte> scratch_;
  std::vector<UByte> work_;
  const SurfaceTypeTable* surfaces_;
  const SurfacePairList* pairs_;
  ULong detailOptions_ = kKeepRaisedDetail;
  bool lastBad_ = false;
  bool reported_ = false;
  SLong badCount_ = 0;
};

// The debug dump of a decoded tile as text: the last cell asked for, the header, the points, the
// edges with their points, the draw header and each polygon's edges and direction bytes. A tile
// whose areas run past `size` is dumped as far as it holds.
std::string FormatTileDump(const UByte* tile, size_t size, SLong lastX, SLong lastZ, SLong lastRez);
// Writes that dump to "deb.txt" in `folder` (empty: the working folder); false when it cannot.
bool WriteTileDump(const UByte* tile, size_t size, SLong lastX, SLong lastZ, SLong lastRez,
                   const std::string& folder);

}  // namespace landtile
