#pragma once
// Writes stored landscape cells (the form TileDecoder reads) from a cell's points, polygons and
// lines, and runs of cells for the tile files.
//
//   landtile::CellDesc cell;                 // the four corners and any other points
//   cell.mode = landtile::AltMode::Word;
//   cell.polygons.push_back({surface, {0, 1, 2, 3}});
//   landtile::WrittenCell w = landtile::WriteCell(cell);
//   if (!w.ok) ... w.error says why;
//
// Polygons are clockwise seen from above (x east, z south: corner 0, 1, 2, 3 is clockwise) and
// tile the cell: every outline stretch is shared by two polygons in opposite directions, or lies
// on the cell's rim. Points on the rim become edge points; the others interior points.

#include <string>
#include <vector>

#include "core/types.h"
#include "landscape/tile_data.h"

namespace landtile {

struct CellPoint {
  SLong x = 0;  // 0..256
  SLong z = 0;  // 0..256
  SLong alt = 0;
  UByte shade = 0;  // kept in mode Word only
};

struct CellShape {
  UByte surface = 0;
  std::vector<int> points;  // indexes into CellDesc::points
};

struct CellDesc {
  AltMode mode = AltMode::None;
  UByte baseByte = 0;  // mode Byte: altitude = baseByte * 64 + byte * scale
  UByte scale = 1;
  UByte flatSurface = 0;  // mode Flat: the cell is one polygon of this surface
  std::vector<CellPoint> points;
  std::vector<CellShape> polygons;
  std::vector<CellShape> lines;
};

struct WrittenCell {
  bool ok = false;
  std::string error;
  std::vector<UByte> bytes;
  // For each point of the description, its number in the decoded tile.
  std::vector<int> pointNumber;
};

WrittenCell WriteCell(const CellDesc& cell);
std::vector<UByte> WriteFlatCell(UByte surface);

// A run of stored cells one after another, with each cell's offset from the run's start.
struct CellRun {
  std::vector<UByte> bytes;
  std::vector<ULong> offsets;
};
CellRun WriteCellRun(const std::vector<std::vector<UByte>>& cells);

}  // namespace landtile
