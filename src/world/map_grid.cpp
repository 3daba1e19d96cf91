/*
 * Keeps 640 x 640 rasters as a table of tile numbers plus tile data, and looks up map cells in
 * them. A file image passes CheckImage before its table serves as an index, so lookups follow
 * table entries without testing them again. Loaded positions may share a tile; Set first separates
 * them through Expand, and CompressedImage merges equal tiles again for Save. The slot arrays own
 * the loaded grids, and FindArea turns a cell of the area slot and a height into an area UID.
 */
#include "world/map_grid.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "core/error_reporter.h"
#include "core/math_lib.h"
#include "world/item.h"
#include "world/unique_id.h"

namespace {

constexpr const char* kGridSource = "WORLD\\MapGrid";
constexpr int kKindCount = 4;

struct KindShape {
  int tilesPerSide;
  int tileCells;
  size_t tileBytes;
};

// Indexed by the file's kind word. Each row must agree with the numbers its class passes to
// Grid_Base, because CheckImage validates with this table while Assign and TileOffset use the
// members.
constexpr KindShape kShapes[kKindCount] = {
    {10, 64, 512},  // bits: 64 rows of 8 bytes
    {80, 8, 64},    // bytes
    {80, 8, 128},   // words
    {80, 8, 256},   // longs
};

ULong ReadU32(std::span<const UByte> bytes, size_t offset) {
  return static_cast<ULong>(bytes[offset]) | static_cast<ULong>(bytes[offset + 1]) << 8 |
         static_cast<ULong>(bytes[offset + 2]) << 16 | static_cast<ULong>(bytes[offset + 3]) << 24;
}

void AppendU32(std::vector<UByte>& out, ULong value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<UByte>(value >> (8 * i)));
}

std::optional<std::vector<UByte>> ReadWholeFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  std::vector<UByte> bytes;
  UByte buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  // fread returns 0 both at the end of the file and on an error, so ferror has to tell them apart.
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return bytes;
}

void ReportDamaged(const char* name, const char* why) {
  _Error.SetErrorLocation(kGridSource, __LINE__)
      .AppendErrorText("Grid file %s refused: %s\n", name, why);
}

// Why an image of the given kind cannot be used, or null when it can.
const char* CheckImage(std::span<const UByte> bytes, int kind, size_t& tiles) {
  const KindShape& shape = kShapes[kind];
  size_t positions = static_cast<size_t>(shape.tilesPerSide) * shape.tilesPerSide;
  size_t header = 4 + 4 * positions;
  if (bytes.size() < header) return "tile table cut short";
  size_t rest = bytes.size() - header;
  if (rest % shape.tileBytes != 0) return "last tile cut short";
  tiles = rest / shape.tileBytes;
  if (tiles == 0) return "no tiles";
  if (tiles > positions) return "more tiles than tile positions";
  for (size_t i = 0; i < positions; ++i) {
    ULong t = ReadU32(bytes, 4 + 4 * i);
    // The number was read as unsigned, so a negative one in the file is too large and refused here
    // as well.
    if (t >= tiles) return "tile number outside the file";
  }
  return nullptr;
}

}  // namespace

// Starts in the expanded form, all cells 0. Later initialisers use earlier members, so the order
// of their declarations matters.
Grid_Base::Grid_Base(int kind, int tilesPerSide, int tileCells, size_t tileBytes)
    : kind_(kind),
      tilesPerSide_(tilesPerSide),
      tileCells_(tileCells),
      tileBytes_(tileBytes),
      tileCount_(static_cast<size_t>(tilesPerSide) * tilesPerSide),
      table_(tileCount_),
      data_(tileCount_ * tileBytes, 0) {
  for (size_t i = 0; i < table_.size(); ++i) table_[i] = static_cast<SLong>(i);
}

SLong Grid_Base::TileNumber(int position) const {
  if (position < 0 || static_cast<size_t>(position) >= table_.size()) return -1;
  return table_[position];
}

// Gives the start of the tile only; the caller adds the cell's place in it. With 8-cell tiles, row
// 20 and column 9 give position 2 * 80 + 1 = 161.
std::optional<size_t> Grid_Base::TileOffset(int row, int column) const {
  // Division rounds towards zero, so without this test row -1 would give -1 / 8 = 0 and read the
  // first row of tiles.
  if (row < 0 || row >= GRID_CELLS || column < 0 || column >= GRID_CELLS) return std::nullopt;
  size_t position = static_cast<size_t>(row / tileCells_) * tilesPerSide_ + column / tileCells_;
  return static_cast<size_t>(table_[position]) * tileBytes_;
}

// After a load several positions may share a tile, and a write through one would show at the
// others. This replaces both table and data, so Set must call it before it takes an offset.
void Grid_Base::Expand() {
  if (expanded_) return;
  std::vector<UByte> data(table_.size() * tileBytes_);
  for (size_t i = 0; i < table_.size(); ++i) {
    std::memcpy(&data[i * tileBytes_], &data_[static_cast<size_t>(table_[i]) * tileBytes_],
                tileBytes_);
    table_[i] = static_cast<SLong>(i);
  }
  data_ = std::move(data);
  tileCount_ = table_.size();
  expanded_ = true;
}

ULong Grid_Base::ReadLE(size_t offset, int bytes) const {
  ULong value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<ULong>(data_[offset + i]) << (8 * i);
  return value;
}

void Grid_Base::WriteLE(size_t offset, int bytes, ULong value) {
  for (int i = 0; i < bytes; ++i) data_[offset + i] = static_cast<UByte>(value >> (8 * i));
}

// Tests the whole image before it changes any member, so a refused image leaves the grid
// untouched. Nothing is reported here.
bool Grid_Base::Assign(std::span<const UByte> bytes) {
  size_t tiles = 0;
  if (bytes.size() < 4 || ReadU32(bytes, 0) != static_cast<ULong>(kind_)) return false;
  if (CheckImage(bytes, kind_, tiles) != nullptr) return false;
  for (size_t i = 0; i < table_.size(); ++i)
    table_[i] = static_cast<SLong>(ReadU32(bytes, 4 + 4 * i));
  size_t header = 4 + 4 * table_.size();
  data_.assign(bytes.begin() + static_cast<ptrdiff_t>(header), bytes.end());
  tileCount_ = tiles;
  expanded_ = false;
  return true;
}

std::vector<UByte> Grid_Base::Image() const {
  std::vector<UByte> out;
  out.reserve(4 + 4 * table_.size() + data_.size());
  AppendU32(out, static_cast<ULong>(kind_));
  for (SLong t : table_) AppendU32(out, static_cast<ULong>(t));
  out.insert(out.end(), data_.begin(), data_.end());
  return out;
}

// Numbers the tiles by first appearance: positions holding A, A, B get 0, 0, 1, and A and B are
// stored once each. The numbers are collected first because the table precedes the tiles in the
// file.
std::vector<UByte> Grid_Base::CompressedImage() const {
  std::vector<UByte> out;
  AppendU32(out, static_cast<ULong>(kind_));
  std::vector<ULong> numbers(table_.size());
  std::vector<size_t> newTiles;  // data offsets of the tiles given new numbers, in order
  // Tile content -> its file number; the first position with a content names it.
  std::unordered_map<std::string_view, ULong> seen;
  for (size_t i = 0; i < table_.size(); ++i) {
    size_t offset = static_cast<size_t>(table_[i]) * tileBytes_;
    // The view carries its length, so zero bytes are compared too; it points into data_ without
    // copying.
    std::string_view content(reinterpret_cast<const char*>(&data_[offset]), tileBytes_);
    auto [it, fresh] = seen.try_emplace(content, static_cast<ULong>(newTiles.size()));
    if (fresh) newTiles.push_back(offset);
    numbers[i] = it->second;
  }
  for (ULong n : numbers) AppendU32(out, n);
  for (size_t offset : newTiles) {
    out.insert(out.end(), data_.begin() + static_cast<ptrdiff_t>(offset),
               data_.begin() + static_cast<ptrdiff_t>(offset + tileBytes_));
  }
  return out;
}

bool Grid_Base::Save(const std::string& path) const {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::vector<UByte> image = CompressedImage();
  bool ok = std::fwrite(image.data(), 1, image.size(), f) == image.size();
  // fclose stands left of && so that the file is closed even after a failed write; closing can
  // itself fail while flushing.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

bool Grid_Base::Load(const std::string&) {
  return false;
}

// A cell spans 2^17 = 131072 world units, so x = 300000 gives row 2 + 64 = 66. A negative
// coordinate turns into a huge unsigned one and fails the range test.
ULong Grid_Base::GetAtWorld(const Grid_Base& grid, SLong x, SLong z) {
  ULong row = (static_cast<ULong>(x) >> 17) + 64;
  ULong column = (static_cast<ULong>(z) >> 17) + 64;
  if (row >= GRID_CELLS || column >= GRID_CELLS) return 0;
  return grid.Get(static_cast<int>(row), static_cast<int>(column));
}

std::unique_ptr<Grid_Base> MakeGridOfKind(int kind) {
  switch (kind) {
    case 0:
      return std::make_unique<Grid_Bit>();
    case 1:
      return std::make_unique<Grid_Byte>();
    case 2:
      return std::make_unique<Grid_Word>();
    case 3:
      return std::make_unique<Grid_Long>();
    default:
      return nullptr;
  }
}

std::unique_ptr<Grid_Base> Grid_Base::FromBytes(std::span<const UByte> bytes, const char* name) {
  if (bytes.size() < 4) {
    ReportDamaged(name, "no kind word");
    return nullptr;
  }
  ULong kind = ReadU32(bytes, 0);
  if (kind >= kKindCount) {
    ReportDamaged(name, "unknown kind");
    return nullptr;
  }
  size_t tiles = 0;
  if (const char* why = CheckImage(bytes, static_cast<int>(kind), tiles)) {
    ReportDamaged(name, why);
    return nullptr;
  }
  std::unique_ptr<Grid_Base> grid = MakeGridOfKind(static_cast<int>(kind));
  // Succeeds here, as these bytes have just passed the same tests for this kind. Tiles stay shared
  // until the first Set.
  grid->Assign(bytes);
  return grid;
}

Grid_Bit::Grid_Bit() : Grid_Base(0, 10, 64, 512) {}

ULong Grid_Bit::Get(int row, int column) const {
  std::optional<size_t> tile = TileOffset(row, column);
  if (!tile) return 0;
  // Row 70, column 75 is row 6, column 11 of its tile: byte 6 * 8 + 1 = 49, bit 3 counted from the
  // lowest.
  UByte byte = data_[*tile + (row & 63) * 8 + ((column & 63) >> 3)];
  return (byte >> (column & 7)) & 1;
}

void Grid_Bit::Set(int row, int column, bool bit) {
  Expand();
  std::optional<size_t> tile = TileOffset(row, column);
  if (!tile) return;
  UByte& byte = data_[*tile + (row & 63) * 8 + ((column & 63) >> 3)];
  UByte mask = static_cast<UByte>(1 << (column & 7));
  byte = static_cast<UByte>(bit ? (byte | mask) : (byte & ~mask));
}

namespace {
// Byte place of a cell in an 8 x 8 tile: row 10, column 13 with 2-byte cells gives (2 * 8 + 5) * 2
// = 42.
size_t CellOffset(int row, int column, int cellBytes) {
  return static_cast<size_t>(((row & 7) * 8 + (column & 7)) * cellBytes);
}
}  // namespace

Grid_Byte::Grid_Byte() : Grid_Base(1, 80, 8, 64) {}

ULong Grid_Byte::Get(int row, int column) const {
  std::optional<size_t> tile = TileOffset(row, column);
  return tile ? data_[*tile + CellOffset(row, column, 1)] : 0;
}

void Grid_Byte::Set(int row, int column, UByte value) {
  Expand();
  std::optional<size_t> tile = TileOffset(row, column);
  if (tile) data_[*tile + CellOffset(row, column, 1)] = value;
}

bool Grid_Byte::Load(const std::string& path) {
  std::optional<std::vector<UByte>> bytes = ReadWholeFile(path);
  if (!bytes) return false;
  return LoadBytes(*bytes);
}

bool Grid_Byte::LoadBytes(std::span<const UByte> bytes) {
  // A file of another kind, or a damaged one, leaves the grid as it was.
  if (!Assign(bytes)) return false;
  Expand();
  return true;
}

Grid_Word::Grid_Word() : Grid_Base(2, 80, 8, 128) {}

ULong Grid_Word::Get(int row, int column) const {
  std::optional<size_t> tile = TileOffset(row, column);
  return tile ? ReadLE(*tile + CellOffset(row, column, 2), 2) : 0;
}

void Grid_Word::Set(int row, int column, UWord value) {
  Expand();
  std::optional<size_t> tile = TileOffset(row, column);
  if (tile) WriteLE(*tile + CellOffset(row, column, 2), 2, value);
}

Grid_Long::Grid_Long() : Grid_Base(3, 80, 8, 256) {}

ULong Grid_Long::Get(int row, int column) const {
  std::optional<size_t> tile = TileOffset(row, column);
  return tile ? ReadLE(*tile + CellOffset(row, column, 4), 4) : 0;
}

void Grid_Long::Set(int row, int column, ULong value) {
  Expand();
  std::optional<size_t> tile = TileOffset(row, column);
  if (tile) WriteLE(*tile + CellOffset(row, column, 4), 4, value);
}

// Splits each 4-byte cell into 2 x 2 fine cells. The fine row's lowest bit picks the even or odd
// byte, the column's the lower or upper pair. Row 5, column 3 gives 2 * 32 + 3 * 2 + 1 = 71, the
// top byte of cell (2, 1).
std::optional<size_t> Grid_Long::FineOffset(int row, int column) const {
  constexpr int kFine = GRID_CELLS * 2;
  if (row < 0 || row >= kFine || column < 0 || column >= kFine) return std::nullopt;
  size_t position = static_cast<size_t>(row >> 4) * tilesPerSide_ + (column >> 4);
  size_t byte = static_cast<size_t>(((row >> 1) & 7) * 32 + (column & 15) * 2 + (row & 1));
  return static_cast<size_t>(table_[position]) * tileBytes_ + byte;
}

UByte Grid_Long::GetByteFine(int row, int column) const {
  std::optional<size_t> offset = FineOffset(row, column);
  return offset ? data_[*offset] : 0;
}

void Grid_Long::SetByteFine(int row, int column, UByte value) {
  Expand();
  std::optional<size_t> offset = FineOffset(row, column);
  if (offset) data_[*offset] = value;
}

// ---- The grid table ----

namespace {

struct GridFileSlot {
  int slot;
  UWord fileNum;
};

constexpr GridFileSlot kSlotFiles[] = {
    {GRID_SLOT_AREA, 0x8F04},
    {GRID_SLOT_FINE, 0x8F08},
    {GRID_SLOT_UNUSED6, 0x8F05},
    {GRID_SLOT_HEIGHT, 0x8F0B},
};
constexpr UWord kExtraFiles[3] = {0x8F01, 0x8F02, 0x8F03};

// These own the grids, so a reference to a loaded grid must not be kept across FreeGrids or
// LoadGrids.
std::array<std::unique_ptr<Grid_Base>, GRID_SLOTS> grid_slots;
std::array<std::unique_ptr<Grid_Base>, 3> extra_grids;

std::unique_ptr<Grid_Base> LoadOne(const GridFileReader& reader, UWord fileNum) {
  std::optional<std::vector<UByte>> bytes = reader(fileNum);
  if (!bytes) return nullptr;
  char name[16];
  std::snprintf(name, sizeof name, "0x%04X", static_cast<unsigned>(fileNum));
  return Grid_Base::FromBytes(*bytes, name);
}

}  // namespace

const Grid_Base& EmptyGrid() {
  static const Grid_Byte empty;
  return empty;
}

void FreeGrids() {
  for (auto& g : grid_slots) g.reset();
  for (auto& g : extra_grids) g.reset();
}

void LoadGrids(const GridFileReader& reader) {
  // Freed first, so a slot whose file is absent or damaged ends up empty; an empty reader leaves
  // the whole table empty.
  FreeGrids();
  if (!reader) return;
  for (const GridFileSlot& entry : kSlotFiles)
    grid_slots[entry.slot] = LoadOne(reader, entry.fileNum);
  for (int i = 0; i < 3; ++i) extra_grids[i] = LoadOne(reader, kExtraFiles[i]);
}

const Grid_Base& GridOfSlot(int slot) {
  if (slot < 0 || slot >= GRID_SLOTS || grid_slots[slot] == nullptr) return EmptyGrid();
  return *grid_slots[slot];
}

const Grid_Base& ExtraGrid(int index) {
  if (index < 0 || index >= 3 || extra_grids[index] == nullptr) return EmptyGrid();
  return *extra_grids[index];
}

// ---- Target areas ----

namespace {

// 512 cells of 2^17 units. Both ends are allowed, so lookups use rows and columns 64 to 576,
// inside the grid.
constexpr SLong kAreaLimit = 0x4000000;
constexpr SLong kLowAreaCeiling = 152400;  // 5000 ft
constexpr SLong kHighAreaBase = 121920;    // 4000 ft
constexpr SLong kHighAreaStep = 30480;     // 1000 ft
constexpr UWord kLowAreaUIDBase = 13407;
constexpr UWord kHighAreaUIDBase = 13425;

bool IsDestroyed(UWord uid) {
  const item* it = ItemFromUID(uid);
  return it != nullptr && it->Status.deaded;
}

}  // namespace

// The result is the area that applies at the point's height; u can name the cell's area even when
// the result is 0.
UWord FindArea(const Coords3D* point, UWord& u) {
  u = 0;
  if (point == nullptr) return 0;
  if (point->X < 0 || point->X > kAreaLimit || point->Z < 0 || point->Z > kAreaLimit) return 0;
  ULong c = Grid_Base::GetAtWorld(GridOfSlot(GRID_SLOT_AREA), point->X, point->Z);
  // Also the case when no area grid is loaded, since the empty grid reads 0. u is UID_NULL
  // whichever way the draw falls; the result is UID_NULL from Rnd() = 25958 upwards.
  if (c == 0) {
    u = UID_NULL;
    return ((static_cast<ULong>(Rnd()) * 255) >> 16) > 100 ? UID_NULL : 0;
  }
  if (c == 1) return 0;
  // Values 2 to 31 apply below a common ceiling: 2 gives UID 13409. u is set before the height
  // test.
  if (c < 32) {
    u = static_cast<UWord>(c + kLowAreaUIDBase);
    if (point->Y >= kLowAreaCeiling) return 0;
    return IsDestroyed(u) ? 0 : u;
  }
  // The low four bits set the floor, the rest the UID: 0x35 applies above 5 * 30480 + 121920 =
  // 274320 and gives 3 + 13425 = 13428. At or below the floor u stays 0.
  if (point->Y > static_cast<SLong>(c & 15) * kHighAreaStep + kHighAreaBase) {
    u = static_cast<UWord>((c >> 4) + kHighAreaUIDBase);
    return IsDestroyed(u) ? 0 : u;
  }
  return 0;
}

UWord FindAreaOfItem(const item* it, UWord& u) {
  if (it == nullptr) {
    u = 0;
    return 0;
  }
  return FindArea(&it->World, u);
}

void map_grid::ResetForTests() {
  FreeGrids();
}
