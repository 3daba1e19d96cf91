#pragma once
// The three forms of a landscape cell and the records they are made of.
//
// A stored cell is a compact byte stream in the tile files (TileWriter writes it). The decoder
// expands it into a decoded tile: an AltPointsHdr, the points, the shared edges and the polygon
// and line records. Build turns a decoded tile into a processed tile: the points of a detail
// level and the polygons cut into triangle fans, with scatter, rim edges and sea-level flags.
//
// Cell coordinates: x and z run 0..256 in units of 512 world units, x east from the cell's west
// edge, z south from its north edge. Altitudes are unsigned 16-bit in units of 4 cm. Corners are
// points 0 (0,0), 1 (256,0), 2 (256,256) and 3 (0,256).
//
// All multi-byte fields are little-endian; every record is read and written field by field.

#include <array>
#include <cstddef>

#include "core/types.h"

namespace landtile {

constexpr SLong kCellSpan = 256;           // cell side in cell units
constexpr SLong kCellWorldSize = 0x20000;  // cell side in world units
constexpr SLong kCellUnit = 512;           // world units per cell unit
constexpr size_t kStoredCellMax = 4096;    // a stored cell fits one window buffer
constexpr SLong kMaxPoints = 255;          // vertexCount is a byte
constexpr UByte kNone = 255;               // "no point" in links, prev/next, adjacents
constexpr int kMaxLinks = 4;               // open links per point
constexpr int kMaxAdjacent = 7;            // adjacent points per point
constexpr int kMaxRimNotes = 5;            // rim-edge notes per point
constexpr int kBoundaryEdges = 14;         // edges per boundary record
constexpr int kMaxBoundaryRecords = 100;   // boundary records per tile
constexpr size_t kOutputSize = 0x10000;    // decoder output buffer
constexpr SLong kMaxSurfacePairs = 99;     // room in the surface-pair list

// Record sizes in bytes.
constexpr size_t kAltPointsHdrSize = 34;
constexpr size_t kPointDefSize = 7;
constexpr size_t kEdgeDefSize = 6;
constexpr size_t kDrawDataHdrSize = 16;
constexpr size_t kProcessedDrawHdrSize = 16;
constexpr size_t kScatterPointSize = 12;

// Stored-cell header bytes.
constexpr UByte kAltitudeFlag = 0x80;   // byte 0 bit 7: the cell has altitudes
constexpr UByte kEdgeCountMask = 0x7f;  // byte 0 bits 0-6: north-edge point count
constexpr size_t kMode0HeaderSize = 5;
constexpr size_t kMode1HeaderSize = 11;
constexpr size_t kMode2HeaderSize = 19;
constexpr size_t kFlatCellSize = 4;

// Vertex codes of the chain stream; values below kNewPoint name existing points.
constexpr UByte kNewPoint = 251;
constexpr UByte kPrevPoint = 252;
constexpr UByte kNextPoint = 253;
constexpr UByte kEndMore = 254;  // ends a record; the next is a line
constexpr UByte kEndLast = 255;  // ends a record; the next is a polygon / ends the cell

// Surface byte: bits 0-4 type, bits 5-6 variant, bit 7 excludes it from the surface classes.
inline UByte SurfaceType(UByte s) {
  return s & 31;
}
inline UByte SurfaceVariant(UByte s) {
  return (s >> 5) & 3;
}
inline bool SurfaceExcluded(UByte s) {
  return (s & 0x80) != 0;
}

// Altitude modes of a stored cell.
enum class AltMode : UByte { Flat, None, Byte, Word };

// Header of a decoded tile (and, with vertexCount replaced, of a processed tile).
struct AltPointsHdr {
  UByte vertexCount = 0;
  UByte topEdgePoints = 0;
  UByte rightEdgePoints = 0;
  UByte bottomEdgePoints = 0;
  UByte leftEdgePoints = 0;
  UByte hasSeaLine = 0;  // 1 when a line of surface type 21 is present
  ULong edgePointsStart = 0;
  ULong edgeListStart = 0;
  ULong polyDataStart = 0;
  ULong edgeCount = 0;
  ULong lowAltitude = 0;
  ULong highAltitude = 0;
  ULong signature = 0;

  // Reads the 34 header bytes; false when fewer are given.
  bool Read(const UByte* data, size_t size);
  void Write(UByte* out) const;
};

struct PointDef {
  UWord x = 0;
  UWord z = 0;
  UWord alt = 0;
  UByte shadeVal = 0;

  static PointDef Read(const UByte* p);
  void Write(UByte* out) const;
};

struct EdgeDef {
  UByte startPoint = 0;
  UByte endPoint = 0;
  UByte length = 0;      // segments along the edge (inner points + 1)
  UByte noOfPoints = 0;  // inner points, stored at edgeOffset in the edge-point area
  UWord edgeOffset = 0;

  static EdgeDef Read(const UByte* p);
  void Write(UByte* out) const;
};

// Draw header of a processed tile: eight 16-bit words, offsets from the tile's start.
struct ProcessedDrawHdr {
  UWord polyGroups = 0;
  UWord lineGroups = 0;
  UWord scatterGroups = 0;
  UWord scatterOffset = 0;
  UWord lineOffset = 0;
  UWord pairEdgeOffset = 0;
  UWord seaFlagOffset = 0;
  UWord triangleCount = 0;

  static ProcessedDrawHdr Read(const UByte* p);
  void Write(UByte* out) const;
};

// The signature of a tile header; a header that no longer matches it shows that the tile's
// memory was reused.
struct LandTileKey {
  static ULong Hash(const AltPointsHdr& hdr);
};

// One row of the surface table: an image-map number, the raise in cm by variant, and the
// variant slots (1-13, 0 for unraised surfaces) that number the raised surfaces.
struct SurfaceTypeRow {
  SLong imageMap;
  std::array<SLong, 4> raise;
  std::array<UByte, 4> slot;
};
using SurfaceTypeTable = std::array<SurfaceTypeRow, 32>;

// The built-in table (forest 15 and the raised surfaces 23, 25 and 26).
const SurfaceTypeTable& BuiltinSurfaceTypeTable();
// The raise of a surface byte; 0 with bit 7 set.
SLong SurfaceRaise(const SurfaceTypeTable& table, UByte s);
// The variant slot of a surface byte; 0 for unraised surfaces and with bit 7 set.
UByte SurfaceSlot(const SurfaceTypeTable& table, UByte s);

// The boundaries at which a raised surface meets a lower one, as (lower, higher) byte pairs.
struct SurfacePairList {
  std::array<UByte, kMaxSurfacePairs * 2> bytes{};
  SLong count = 0;
  UByte Lower(SLong i) const { return bytes[i * 2]; }
  UByte Higher(SLong i) const { return bytes[i * 2 + 1]; }
  // The first pair whose higher byte is `higher` and whose lower byte has the variant slot of
  // `lower`; -1 when none.
  SLong Find(const SurfaceTypeTable& table, UByte lower, UByte higher) const;
};
// Every ordered pair (j, k) of bytes 0-127 whose raise rises, one per higher byte and lower
// slot, in the order of the walk (j outer).
SurfacePairList BuildSurfacePairs(const SurfaceTypeTable& table);

}  // namespace landtile
