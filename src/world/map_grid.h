#pragma once
// Map grids: square rasters of 640 x 640 cells over the whole map, one cell per landscape cell,
// answering what lies at a ground cell. A grid is tiled: a table of tile numbers, one per tile
// position, and the tiles' data, with equal tiles stored once.
//
// File layout (little-endian): the kind (int32), the tile-number table (int32 each), then the
// tiles' data. A loaded file is checked whole before use: every tile number must name a tile
// that the file holds.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/types.h"

class item;
struct Coords3D;

constexpr int GRID_CELLS = 640;

class Grid_Base {
 public:
  virtual ~Grid_Base() = default;

  // The cell's value; 0 outside the 640 x 640 map.
  virtual ULong Get(int row, int column) const = 0;
  // Writes the grid file with equal tiles stored once; false when the file cannot be written.
  virtual bool Save(const std::string& path) const;
  // Loads a grid file into this grid, expanded; only the byte kind loads, the others say false.
  virtual bool Load(const std::string& path);
  virtual int Kind() const = 0;

  // The cell under world point (x, z): row (x >> 17) + 64, column (z >> 17) + 64, coordinates
  // taken as unsigned; 0 outside the map.
  static ULong GetAtWorld(const Grid_Base& grid, SLong x, SLong z);

  // A grid from a file image, validated; null (and a warning reported) for a damaged image.
  static std::unique_ptr<Grid_Base> FromBytes(std::span<const UByte> bytes,
                                              const char* name = "grid");

  // Tiles per side, cells per tile side and bytes per tile of this kind.
  int TilesPerSide() const { return tilesPerSide_; }
  int TileCells() const { return tileCells_; }
  size_t TileBytes() const { return tileBytes_; }
  // Number of tiles held (after a load from file: the distinct tiles).
  size_t TileCount() const { return tileCount_; }
  SLong TileNumber(int position) const;

  // The file image of the grid as it stands (the Save format without de-duplication).
  std::vector<UByte> Image() const;
  // The Save format: equal tiles stored once.
  std::vector<UByte> CompressedImage() const;

 protected:
  Grid_Base(int kind, int tilesPerSide, int tileCells, size_t tileBytes);

  // Byte offset of (row, column)'s tile data, or nothing outside the map.
  std::optional<size_t> TileOffset(int row, int column) const;
  // One data tile per position, the table the identity: ready for Set.
  void Expand();
  ULong ReadLE(size_t offset, int bytes) const;
  void WriteLE(size_t offset, int bytes, ULong value);
  // Takes a validated image's table and tiles.
  bool Assign(std::span<const UByte> bytes);

  int kind_;
  int tilesPerSide_;
  int tileCells_;
  size_t tileBytes_;
  size_t tileCount_;
  std::vector<SLong> table_;
  std::vector<UByte> data_;
  bool expanded_ = true;

  friend std::unique_ptr<Grid_Base> MakeGridOfKind(int kind);
};

// 10 x 10 tiles of 64 x 64 one-bit cells.
class Grid_Bit : public Grid_Base {
 public:
  Grid_Bit();
  ULong Get(int row, int column) const override;
  void Set(int row, int column, bool bit);
  int Kind() const override { return 0; }
};

// 80 x 80 tiles of 8 x 8 byte cells.
class Grid_Byte : public Grid_Base {
 public:
  Grid_Byte();
  ULong Get(int row, int column) const override;
  void Set(int row, int column, UByte value);
  bool Load(const std::string& path) override;
  // Load from a file image already in memory.
  bool LoadBytes(std::span<const UByte> bytes);
  int Kind() const override { return 1; }
};

class Grid_Word : public Grid_Base {
 public:
  Grid_Word();
  ULong Get(int row, int column) const override;
  void Set(int row, int column, UWord value);
  int Kind() const override { return 2; }
};

class Grid_Long : public Grid_Base {
 public:
  Grid_Long();
  ULong Get(int row, int column) const override;
  void Set(int row, int column, ULong value);
  // A tile read as 16 x 16 bytes: a 1280 x 1280 byte raster; 0 outside it.
  UByte GetByteFine(int row, int column) const;
  void SetByteFine(int row, int column, UByte value);
  int Kind() const override { return 3; }

 private:
  std::optional<size_t> FineOffset(int row, int column) const;
};

// An empty grid of the kind (0 to 3), or null for another kind.
std::unique_ptr<Grid_Base> MakeGridOfKind(int kind);

// The grid table: 11 slots and three extra grids, loaded by file number.
constexpr int GRID_SLOTS = 11;
constexpr int GRID_SLOT_AREA = 5;     // file 0x8F04, the target areas
constexpr int GRID_SLOT_UNUSED6 = 6;  // file 0x8F05
constexpr int GRID_SLOT_FINE = 9;     // file 0x8F08, the far-tile byte raster
constexpr int GRID_SLOT_HEIGHT = 10;  // file 0x8F0B, a height per landscape cell

// Reads a file by number into memory; nothing when it cannot.
using GridFileReader = std::function<std::optional<std::vector<UByte>>(UWord fileNum)>;

// Frees the grids and loads the slots and extra grids through reader.
void LoadGrids(const GridFileReader& reader);
void FreeGrids();
// The slot's grid, or the empty grid (all cells 0) for an empty slot or a slot outside 0..10.
const Grid_Base& GridOfSlot(int slot);
// Extra grid 0..2, or the empty grid.
const Grid_Base& ExtraGrid(int index);
const Grid_Base& EmptyGrid();

// The target area at a point: 0, 0x3fff or an area UID; u receives the candidate UID.
UWord FindArea(const Coords3D* point, UWord& u);
UWord FindAreaOfItem(const item* it, UWord& u);

namespace map_grid {
// No grid loaded (tests).
void ResetForTests();
}  // namespace map_grid
