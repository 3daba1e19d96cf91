/*
 * Exercises the 640 x 640 cell map grids, which are stored as a kind word, a table of tile numbers
 * and the tiles. Cells set through an editable grid travel through a compressed image or a saved
 * file into a second grid, whose answers are compared with the first. Further cases feed damaged
 * images, fill the grid slots by file number, and look up areas from world positions. The fixtures
 * build on one another: the base one supplies files and images, one adds the UID table, and one a
 * directory tree read through the file manager.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "core/file_man.h"
#include "core/math_lib.h"
#include "core/error_reporter.h"
#include "world/item.h"
#include "world/map_grid.h"
#include "world/map_grid_files.h"
#include "world/unique_id.h"
#include "world_test_support.h"

namespace {

// A kind word of 4 bytes and a 4-byte tile number for each of the 80 x 80 = 6400 tile positions,
// 25604 bytes in all. Byte tiles of 8 x 8 = 64 bytes follow.
constexpr size_t kByteHeader = 4 + 4 * 6400;

// Reads four bytes, lowest first. The top byte is cast to unsigned before its shift, because as an
// int a value of 0x80 or more would run into the sign bit. The caller must keep offset + 3 inside
// the vector.
ULong U32At(const std::vector<UByte>& bytes, size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
         static_cast<ULong>(bytes[offset + 3]) << 24;
}

void PutU32(std::vector<UByte>& bytes, size_t offset, ULong v) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<UByte>(v >> (8 * i));
}

class MapGridTest : public WorldTestBase {
 protected:
  void WriteFile(const std::string& name, const std::vector<UByte>& bytes) {
    std::ofstream out(Path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  std::vector<UByte> ReadFile(const std::string& name) {
    std::string text = ReadText(name);
    return std::vector<UByte>(text.begin(), text.end());
  }

  // Loads the given images as grid files by number.
  void LoadFrom(std::map<UWord, std::vector<UByte>> files) {
    // The lambda holds its own copy of the images, and a number not in the map returns nullopt,
    // which is how the loader is told that a file does not exist.
    LoadGrids([files](UWord n) -> std::optional<std::vector<UByte>> {
      auto it = files.find(n);
      if (it == files.end()) return std::nullopt;
      return it->second;
    });
  }
};

TEST_F(MapGridTest, EmptyByteGridSavesAsOneTile) {
  Grid_Byte grid;
  ASSERT_TRUE(grid.Save(Path("empty.grd")));
  std::vector<UByte> file = ReadFile("empty.grd");
  // All 6400 positions share one tile of zeros, so the file has 25604 + 64 = 25668 bytes instead
  // of one tile for each position.
  ASSERT_EQ(file.size(), kByteHeader + 64);
  EXPECT_EQ(U32At(file, 0), 1u);
  // Starting after the kind word, this covers the table, where every position names tile 0, and
  // the cells of that tile.
  for (size_t i = 4; i < file.size(); ++i) ASSERT_EQ(file[i], 0) << i;
}

TEST_F(MapGridTest, EqualTilesShareANumberAndNewTilesTakeTheNext) {
  Grid_Byte grid;
  // The tile position is row / 8 * 80 + column / 8, so (0, 16) falls in position 2 and (8, 0) in
  // position 80.
  grid.Set(0, 8, 7);   // tile position 1
  grid.Set(0, 16, 7);  // tile position 2, same content as 1
  grid.Set(8, 0, 9);   // tile position 80, new content
  std::vector<UByte> file = grid.CompressedImage();
  ASSERT_EQ(file.size(), kByteHeader + 3 * 64);
  // Numbers are given in order of first appearance. Position 0 is empty and takes 0, position 1
  // brings new content and takes 1, position 2 reuses 1, position 3 goes back to 0, and position
  // 80 takes 2.
  EXPECT_EQ(U32At(file, 4 + 4 * 0), 0u);
  EXPECT_EQ(U32At(file, 4 + 4 * 1), 1u);
  EXPECT_EQ(U32At(file, 4 + 4 * 2), 1u);
  EXPECT_EQ(U32At(file, 4 + 4 * 3), 0u);
  EXPECT_EQ(U32At(file, 4 + 4 * 80), 2u);
  EXPECT_EQ(file[kByteHeader + 64], 7);      // tile 1, cell (0, 0)
  EXPECT_EQ(file[kByteHeader + 2 * 64], 9);  // tile 2, cell (0, 0)
}

TEST_F(MapGridTest, ByteGridRoundTripsThroughSaveAndLoad) {
  Grid_Byte grid;
  std::mt19937 gen(7);
  // The order in which the arguments draw from gen is not fixed by the language. That does no
  // harm, because the loaded grid is compared with the saved one and not with written-out values.
  for (int i = 0; i < 500; ++i) grid.Set(gen() % 640, gen() % 640, static_cast<UByte>(gen()));
  ASSERT_TRUE(grid.Save(Path("area.grd")));
  Grid_Byte loaded;
  ASSERT_TRUE(loaded.Load(Path("area.grd")));
  for (int r = 0; r < 640; ++r) {
    for (int c = 0; c < 640; ++c) ASSERT_EQ(loaded.Get(r, c), grid.Get(r, c)) << r << "," << c;
  }
  // Loaded expanded: each position holds its own tile, ready to edit.
  EXPECT_EQ(loaded.TileCount(), 6400u);
  EXPECT_EQ(loaded.TileNumber(6399), 6399);
  // Position 0 owns its tile after loading, so this write works without first splitting a shared
  // tile.
  loaded.Set(3, 3, 200);
  EXPECT_EQ(loaded.Get(3, 3), 200u);
}

// Each kind through its compressed file image, used in place.
TEST_F(MapGridTest, EveryKindAnswersTheSameFromItsFile) {
  std::mt19937 gen(1940);
  for (int kind = 0; kind < 4; ++kind) {
    std::unique_ptr<Grid_Base> grid = MakeGridOfKind(kind);
    for (int i = 0; i < 400; ++i) {
      int r = gen() % 640;
      int c = gen() % 640;
      ULong v = gen();
      // Set belongs to the concrete classes, each with its own cell type, so the casts depend on
      // MakeGridOfKind returning the class that goes with each number.
      switch (kind) {
        case 0:
          static_cast<Grid_Bit&>(*grid).Set(r, c, v & 1);
          break;
        case 1:
          static_cast<Grid_Byte&>(*grid).Set(r, c, static_cast<UByte>(v));
          break;
        case 2:
          static_cast<Grid_Word&>(*grid).Set(r, c, static_cast<UWord>(v));
          break;
        case 3:
          static_cast<Grid_Long&>(*grid).Set(r, c, v);
          break;
      }
    }
    std::vector<UByte> image = grid->CompressedImage();
    // The bit kind is the tightest case: it has only 100 tiles, and about half of its 400 writes
    // store 0, so just a few tiles stay equal. The fixed seed keeps the outcome the same on every
    // run.
    EXPECT_LT(image.size(), grid->Image().size()) << kind;
    std::unique_ptr<Grid_Base> used = Grid_Base::FromBytes(image);
    ASSERT_NE(used, nullptr) << kind;
    EXPECT_EQ(used->Kind(), kind);
    for (int r = 0; r < 640; ++r) {
      for (int c = 0; c < 640; ++c) ASSERT_EQ(used->Get(r, c), grid->Get(r, c)) << kind;
    }
  }
  EXPECT_FALSE(_Error.WarningFlag());
}

TEST_F(MapGridTest, BitCellsLieLeastSignificantFirst) {
  Grid_Bit grid;
  grid.Set(1, 9, true);     // tile 0, row 1, byte 1, bit 1
  grid.Set(64, 130, true);  // tile position 10 + 2 = 12, row 0, byte 0, bit 2
  std::vector<UByte> image = grid.Image();
  // Bit tiles are 64 x 64 cells, so the table has 10 x 10 entries, a tile row takes 8 bytes and a
  // tile 512. Image is not compressed, so position 12 has its tile at index 12; sharing equal
  // tiles would move it.
  const size_t tiles = 4 + 4 * 100;
  EXPECT_EQ(image[tiles + 1 * 8 + 1], 0x02);
  EXPECT_EQ(image[tiles + 12 * 512], 0x04);
  EXPECT_EQ(grid.Get(1, 9), 1u);
  EXPECT_EQ(grid.Get(1, 8), 0u);
  grid.Set(1, 9, false);
  EXPECT_EQ(grid.Get(1, 9), 0u);
}

TEST_F(MapGridTest, LongTileReadsAsFineBytes) {
  Grid_Long grid;
  // Each long cell covers 2 x 2 fine cells. Fine (200, 500) halves to (100, 250), and the byte
  // within the cell is (row & 1) + 2 * (column & 1), so (201, 500) reads byte 1, which is 0x22,
  // and (200, 501) reads byte 2, which is 0x33.
  grid.Set(100, 250, 0x44332211);
  EXPECT_EQ(grid.GetByteFine(200, 500), 0x11);
  EXPECT_EQ(grid.GetByteFine(201, 500), 0x22);
  EXPECT_EQ(grid.GetByteFine(200, 501), 0x33);
  EXPECT_EQ(grid.GetByteFine(201, 501), 0x44);
  grid.SetByteFine(201, 501, 0x99);
  EXPECT_EQ(grid.Get(100, 250), 0x99332211u);
  // The fine grid is 1280 cells on a side, so 1280 is the first row outside.
  EXPECT_EQ(grid.GetByteFine(1280, 0), 0);
  EXPECT_EQ(grid.GetByteFine(0, -1), 0);
}

TEST_F(MapGridTest, WorldCornersAndOutsideTheMap) {
  Grid_Word grid;
  grid.Set(64, 64, 0x1111);
  grid.Set(639, 639, 0x2222);
  grid.Set(0, 0, 0x3333);
  // A world coordinate becomes a cell by a shift of 17 bits plus a border of 64, so the origin is
  // cell 64. 0x47E0000 >> 17 is 575, which gives the last cell, 639, and 0x4800000 gives 640, just
  // outside.
  EXPECT_EQ(Grid_Base::GetAtWorld(grid, 0, 0), 0x1111u);
  EXPECT_EQ(Grid_Base::GetAtWorld(grid, 0x47E0000, 0x47E0000), 0x2222u);
  EXPECT_EQ(Grid_Base::GetAtWorld(grid, 0x1FFFF, 0x1FFFF), 0x1111u);
  // Past the last row, and negative coordinates (huge as unsigned), read 0.
  EXPECT_EQ(Grid_Base::GetAtWorld(grid, 0x4800000, 0), 0u);
  EXPECT_EQ(Grid_Base::GetAtWorld(grid, -1, 0), 0u);
  EXPECT_EQ(Grid_Base::GetAtWorld(grid, 0, -0x20000), 0u);
  EXPECT_EQ(grid.Get(-1, 0), 0u);
  EXPECT_EQ(grid.Get(0, 640), 0u);
  EXPECT_EQ(grid.Get(0, 0), 0x3333u);
}

std::vector<UByte> EmptyByteImage() {
  // A valid image with one tile, which the damaged cases below spoil in one way each.
  return Grid_Byte().CompressedImage();
}

TEST_F(MapGridTest, DamagedFilesAreRefused) {
  struct Case {
    const char* name;
    std::vector<UByte> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"nothing", {}});
  cases.push_back({"kind word cut", {1, 0}});
  {
    std::vector<UByte> b = EmptyByteImage();
    PutU32(b, 0, 4);
    cases.push_back({"unknown kind", b});
  }
  {
    std::vector<UByte> b = EmptyByteImage();
    b.resize(kByteHeader - 8);
    cases.push_back({"table cut", b});
  }
  {
    std::vector<UByte> b = EmptyByteImage();
    b.resize(kByteHeader);
    cases.push_back({"no tiles", b});
  }
  {
    std::vector<UByte> b = EmptyByteImage();
    b.resize(b.size() + 10);
    cases.push_back({"partial tile", b});
  }
  {
    std::vector<UByte> b = EmptyByteImage();
    PutU32(b, 4 + 4 * 1234, 1);  // only tile 0 exists
    cases.push_back({"tile number past the tiles", b});
  }
  {
    std::vector<UByte> b = EmptyByteImage();
    PutU32(b, 4 + 4 * 77, 0xFFFFFFFF);
    cases.push_back({"negative tile number", b});
  }
  {
    std::vector<UByte> b = EmptyByteImage();
    // Any table entry would still be in range here; it is the count of 6401 tiles for 6400
    // positions that must be refused.
    b.resize(kByteHeader + 6401 * 64);
    cases.push_back({"more tiles than positions", b});
  }
  for (const Case& c : cases) {
    // Clears the flag and the text, so that each case has to raise its own warning.
    _Error.ResetForTests();
    EXPECT_EQ(Grid_Base::FromBytes(c.bytes, c.name), nullptr) << c.name;
    EXPECT_TRUE(_Error.WarningFlag()) << c.name;
    EXPECT_NE(_Error.CollectedText().find(c.name), std::string::npos) << c.name;

    // A refused image must leave the grid as it was, so the bytes have to be checked before any
    // cell is replaced.
    Grid_Byte grid;
    grid.Set(5, 5, 42);
    EXPECT_FALSE(grid.LoadBytes(c.bytes)) << c.name;
    EXPECT_EQ(grid.Get(5, 5), 42u) << c.name;
  }
}

TEST_F(MapGridTest, OnlyTheByteKindLoadsIntoAnEditableGrid) {
  Grid_Word word;
  word.Set(1, 1, 5);
  ASSERT_TRUE(word.Save(Path("word.grd")));
  Grid_Byte grid;
  grid.Set(1, 1, 3);
  EXPECT_FALSE(grid.Load(Path("word.grd")));
  EXPECT_EQ(grid.Get(1, 1), 3u);
  // A word grid does not take back even the file it saved itself; word files are read through
  // FromBytes.
  EXPECT_FALSE(word.Load(Path("word.grd")));
  EXPECT_FALSE(grid.Load(Path("missing.grd")));
  EXPECT_FALSE(grid.Save(Path("no/such/folder/x.grd")));
}

TEST_F(MapGridTest, LoadGridsFillsTheSlotsAndAnswersZeroForTheRest) {
  Grid_Byte area;
  area.Set(64, 64, 5);
  Grid_Word height;
  height.Set(100, 100, 1234);
  std::vector<UByte> damaged = EmptyByteImage();
  // Offset 4 is the first table entry, and tile 99 does not exist in an image with one tile.
  PutU32(damaged, 4, 99);
  Grid_Byte extra;
  extra.Set(0, 0, 1);
  // The low byte of the number decides the place: 4 is the area slot, 0x0B the height slot, 8 the
  // fine slot, and 2 the extra grid with index 1.
  LoadFrom({{0x8F04, area.CompressedImage()},
            {0x8F0B, height.CompressedImage()},
            {0x8F08, damaged},
            {0x8F02, extra.CompressedImage()}});
  EXPECT_EQ(GridOfSlot(GRID_SLOT_AREA).Get(64, 64), 5u);
  EXPECT_EQ(GridOfSlot(GRID_SLOT_HEIGHT).Get(100, 100), 1234u);
  // Compared by address: a slot without a usable grid answers with the one shared empty grid, so
  // callers get a grid to read zeros from instead of a null.
  EXPECT_EQ(&GridOfSlot(GRID_SLOT_FINE), &EmptyGrid());  // damaged: refused
  EXPECT_TRUE(_Error.WarningFlag());
  EXPECT_EQ(&GridOfSlot(GRID_SLOT_UNUSED6), &EmptyGrid());  // missing
  EXPECT_EQ(&GridOfSlot(0), &EmptyGrid());
  EXPECT_EQ(&GridOfSlot(-1), &EmptyGrid());
  EXPECT_EQ(&GridOfSlot(GRID_SLOTS), &EmptyGrid());
  EXPECT_EQ(ExtraGrid(1).Get(0, 0), 1u);
  EXPECT_EQ(&ExtraGrid(0), &EmptyGrid());
  EXPECT_EQ(&ExtraGrid(3), &EmptyGrid());
  FreeGrids();
  EXPECT_EQ(&GridOfSlot(GRID_SLOT_AREA), &EmptyGrid());
}

class FindAreaTest : public MapGridTest {
 protected:
  void SetUp() override {
    MapGridTest::SetUp();
    ActivateUIDTable();
  }
  void TearDown() override {
    // The entry may refer to an item local to the test that has just ended, so it must not stay in
    // the table.
    ClearUIDEntry(13412);
    MapGridTest::TearDown();
  }

  // An area grid whose cell under (x, z) holds value.
  void AreaAt(SLong x, SLong z, UByte value) {
    Grid_Byte area;
    // The same mapping as the world lookup: x = 0x200000 gives 16 + 64 = row 80, and z = 0x340000
    // gives 26 + 64 = column 90.
    area.Set(static_cast<int>((static_cast<ULong>(x) >> 17) + 64),
             static_cast<int>((static_cast<ULong>(z) >> 17) + 64), value);
    LoadFrom({{0x8F04, area.CompressedImage()}});
  }
};

TEST_F(FindAreaTest, AreasByValueAndHeight) {
  struct Case {
    UByte cell;
    SLong height;
    UWord result;
    UWord uid;
  };
  // Heights are in centimetres. Above its ceiling a low area gives 0 but still names its UID,
  // while a high area at or below its floor gives 0 for both. The floor of 0x35 is 9000 ft =
  // 274320 cm, and the point must be strictly above it.
  const Case cases[] = {
      {1, 0, 0, 0},
      {5, 0, 13412, 13412},
      {5, 152399, 13412, 13412},
      {5, 152400, 0, 13412},  // low areas end at 5000 ft
      // 0x35: area 3 of the high ones, above 4000 ft + 5 x 1000 ft.
      {0x35, 274321, 13428, 13428},
      {0x35, 274320, 0, 0},
      {0x20, 121921, 13427, 13427},
  };
  const SLong x = 0x200000;
  const SLong z = 0x340000;
  for (const Case& c : cases) {
    AreaAt(x, z, c.cell);
    Coords3D p{x, c.height, z};
    // No case expects 77, so a call that left u unwritten would fail.
    UWord u = 77;
    EXPECT_EQ(FindArea(&p, u), c.result) << int(c.cell) << " at " << c.height;
    EXPECT_EQ(u, c.uid) << int(c.cell) << " at " << c.height;
  }
}

TEST_F(FindAreaTest, DestroyedAreaGivesZero) {
  AreaAt(0, 0, 5);
  item target;
  target.uniqueID.count = 13412;
  ASSERT_TRUE(SetUIDEntry(&target));
  Coords3D p{0, 0, 0};
  UWord u = 0;
  EXPECT_EQ(FindArea(&p, u), 13412);
  target.Status.deaded = 1;
  EXPECT_EQ(FindArea(&p, u), 0);
  // The dead flag changes the result and not the UID, so a caller can still tell which area was
  // hit.
  EXPECT_EQ(u, 13412);
  item holder;
  holder.World = p;
  target.Status.deaded = 0;
  EXPECT_EQ(FindAreaOfItem(&holder, u), 13412);
}

TEST_F(FindAreaTest, PointsOutsideTheAreaRangeGiveZero) {
  AreaAt(0, 0, 5);
  // The area range ends before the grid does: 0x4000001 would fall in cell 576, which exists, yet
  // it must be refused.
  const Coords3D points[] = {{-1, 0, 0}, {0, 0, -1}, {0x4000001, 0, 0}, {0, 0, 0x4000001}};
  for (const Coords3D& p : points) {
    UWord u = 55;
    EXPECT_EQ(FindArea(&p, u), 0);
    EXPECT_EQ(u, 0);
  }
  UWord u = 55;
  EXPECT_EQ(FindArea(nullptr, u), 0);
  EXPECT_EQ(u, 0);
  EXPECT_EQ(FindAreaOfItem(nullptr, u), 0);
}

TEST_F(FindAreaTest, OpenGroundDrawsOneRandomNumber) {
  AreaAt(0, 0, 1);  // the cell at the origin is 1, every other cell 0
  // 0x400000 >> 17 is 32, so the point lies in cell (96, 96), far from the one that was set.
  Coords3D p{0x400000, 0, 0x400000};
  std::vector<UWord> expected;
  for (int i = 0; i < 40; ++i) expected.push_back(Rnd());
  // Restarts the sequence, so that FindArea draws the same numbers that were just recorded.
  Math_Lib.ResetForTests();
  for (int i = 0; i < 40; ++i) {
    UWord u = 0;
    UWord result = FindArea(&p, u);
    EXPECT_EQ(u, UID_NULL);
    // The draw is scaled to 0 to 254 before the comparison: 25957 scales to 100 and gives 0, 25958
    // scales to 101 and gives UID_NULL.
    EXPECT_EQ(result, ((static_cast<ULong>(expected[i]) * 255) >> 16) > 100 ? UID_NULL : 0);
  }
  // Exactly one draw a call: the next draw is the 41st of the sequence.
  UWord next = Rnd();
  Math_Lib.ResetForTests();
  for (int i = 0; i < 40; ++i) Rnd();
  EXPECT_EQ(next, Rnd());
}

}  // namespace

namespace {

// A data tree with the grid directory 0x8F, in a temporary working folder.
class GridFilesTest : public MapGridTest {
 protected:
  void SetUp() override {
    MapGridTest::SetUp();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    std::filesystem::create_directories(Path("data/grids"));
    // 143 is 0x8F, the high byte of the grid file numbers, and the 2 after it places the folder
    // under data. The low byte is the position in DIR.DIR counted from 0, so X2.GRD is 0x8F02 and
    // AREA.GRD 0x8F04.
    WriteText("ROOTS.DIR", "2 data\n143 2 grids\n");
    WriteText("data/grids/DIR.DIR", "DIR.DIR X1.GRD X2.GRD X3.GRD AREA.GRD\n");
  }
  void TearDown() override {
    // The files the manager keeps open lie in the folder about to go.
    File_Man.ResetForTests();
    // The process must leave the temporary folder before the base fixture takes it down.
    ASSERT_EQ(chdir(old_cwd_.c_str()), 0);
    MapGridTest::TearDown();
  }

  void WriteText(const std::string& name, const std::string& text) {
    WriteFile(name, std::vector<UByte>(text.begin(), text.end()));
  }

  std::string old_cwd_;
};

TEST_F(GridFilesTest, GridsLoadByFileNumber) {
  Grid_Byte area;
  area.Set(64, 64, 9);
  ASSERT_TRUE(area.Save(Path("data/grids/AREA.GRD")));
  Grid_Byte extra;
  extra.Set(1, 2, 3);
  ASSERT_TRUE(extra.Save(Path("data/grids/X2.GRD")));
  File_Man.loadroots();
  ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();

  LoadGridsFromFiles();
  EXPECT_EQ(GridOfSlot(GRID_SLOT_AREA).Get(64, 64), 9u);
  EXPECT_EQ(ExtraGrid(1).Get(1, 2), 3u);
  // Files the tree lacks leave their slots empty without an error.
  EXPECT_EQ(&ExtraGrid(0), &EmptyGrid());
  // The height number 0x8F0B lies past the names in DIR.DIR, while X1.GRD is listed but was not
  // written. Both must end as an empty slot.
  EXPECT_EQ(&GridOfSlot(GRID_SLOT_HEIGHT), &EmptyGrid());
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

}  // namespace
