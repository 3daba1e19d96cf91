#pragma once
// The sample landscape: south-east England, the Channel and northern France on the world's
// 512 x 512 cells, written as the two tile files with their directories (landscape/AREAROWS.DAT,
// AREACOLS.DAT, TILES3.DAT, TILES4.DAT: files 0x8C01 to 0x8C04) and as the height grid.
//
// Projection: equirectangular about 51 degrees north, true to scale there. One degree of
// latitude is 111.2 km and one of longitude 111.2 km x cos 51 = 69.98 km; the point 51.05 N,
// 0.15 E (Crowborough, in the Weald) lies at x = 300 km, z = 400 km (Northfold):
//
//   x = 30,000,000 + (longitude - 0.15) x 6,998,000 cm
//   z = 40,000,000 + (latitude - 51.05) x 11,120,000 cm
//
// The world so spans 4.14 W to 5.45 E and 47.45 N to 53.49 N. The anchor is chosen so that the
// sample airfields stand on land (Northfold in the Weald, Vauclin in the Pays de Caux), quick
// mission 3 meets over the Channel, and the weather zones fall as they should: Dover in zone 1
// (England), Calais in zone 4 (France).
//
// The ground is flat at sea level but for the chalk downs. Cells wholly of one surface are flat
// cells (sea 20, fields 10-13, forest 15, town 25); every other cell is a mode-2 cell of 8 x 8
// squares, each square one polygon of the surface under its centre: sea, beach (land squares
// beside the sea), downs, fields, forest, town or the grass of an airfield. Altitudes follow the
// downs' ridges and are 0 on every point that touches sea, beach or airfield, so that the coasts
// stand at sea level and the neighbouring cells meet without gaps.

#include <memory>
#include <string>
#include <vector>

#include "core/file_num.h"
#include "core/types.h"
#include "landscape/tile_manager.h"

namespace mkdata {

// Surface bytes of the sample ground.
constexpr UByte kSurfaceFieldFirst = 10;  // fields 10 to 13
constexpr UByte kSurfaceAirfield = 14;    // airfield grass
constexpr UByte kSurfaceForest = 15;
constexpr UByte kSurfaceDowns = 16;  // chalk downland
constexpr UByte kSurfaceSea = 20;
constexpr UByte kSurfaceTown = 25;
constexpr UByte kSurfaceBeach = 28;

// The projection's figures.
constexpr double kCmPerDegreeLat = 11120000.0;
constexpr double kCmPerDegreeLon = 6998000.0;
constexpr double kAnchorLon = 0.15, kAnchorLat = 51.05;
constexpr double kAnchorX = 30000000.0, kAnchorZ = 40000000.0;

// The squares of a mode-2 cell per side, and a square's side in world units.
constexpr int kSquaresPerCell = 8;
constexpr SLong kSquareSize = 0x20000 / kSquaresPerCell;
constexpr int kWorldSquares = 512 * kSquaresPerCell;

struct GeoPoint {
  double lon;
  double lat;
};
struct WorldPoint {
  double x;
  double z;
};
WorldPoint Project(GeoPoint p);

// The geography (sample_coast.cpp): coast outlines of the land (islands apart, no lakes), the
// places named by the tests, the downs' ridge lines, forests and towns.
struct GeoOutline {
  const char* name;
  std::vector<GeoPoint> points;  // closed: the last point joins the first
};
const std::vector<GeoOutline>& SampleCoastOutlines();

struct GeoPlace {
  const char* name;
  GeoPoint at;
};
const std::vector<GeoPlace>& SamplePlaces();
// The place of that name; throws nothing, answers (0, 0) for an unknown name.
GeoPoint SamplePlace(const std::string& name);

struct RidgePoint {
  GeoPoint at;
  double height;  // metres at the crest
};
struct GeoRidge {
  const char* name;
  double halfWidth;  // km from the crest line to the foot
  std::vector<RidgePoint> crest;
};
const std::vector<GeoRidge>& SampleRidges();

struct GeoArea {
  const char* name;
  GeoPoint centre;
  double radius;  // km
};
const std::vector<GeoArea>& SampleForests();
const std::vector<GeoArea>& SampleTowns();

// The built landscape: every cell's stored bytes and its highest altitude (units of 4 cm), by
// cell row (z >> 17, south to north) and column (x >> 17).
struct SampleLandscape {
  std::vector<std::vector<UByte>> cells;  // row * 512 + column
  std::vector<UWord> highest;
  std::string error;  // the first cell the writer refused; empty when all were written

  const std::vector<UByte>& Cell(int column, int row) const { return cells[row * 512 + column]; }
  UWord Highest(int column, int row) const { return highest[row * 512 + column]; }
};

// Built once per process (the tree is written often by the tests) and kept.
const SampleLandscape& TheSampleLandscape();

// The four tile files as the tree holds them (landscape/, directory 0x8C): the row and column
// files and their directories.
struct SampleTileFile {
  FileNum file = FIL_NULL;
  std::string path;  // relative to the tree, with '/'
  std::vector<UByte> bytes;
};
// Built once per process, as the landscape.
const std::vector<SampleTileFile>& SampleTileFiles();
// The tile manager's file layer over those files in memory (benchmarks and tests): no data tree
// to write or read.
std::unique_ptr<landtile::TileFileSource> SampleTileSource();

// The height grid's value at grid (row, column): the highest altitude of landscape cell
// (column row - 64, row column - 64), 0 off the landscape.
UWord SampleGridHeight(int gridRow, int gridColumn);

// Whether the sample ground at world (x, z) is land, by the square under it (the same test the
// cells are built from).
bool SampleIsLand(SLong x, SLong z);
// The surface of the square under world (x, z).
UByte SampleSurfaceAt(SLong x, SLong z);

}  // namespace mkdata
