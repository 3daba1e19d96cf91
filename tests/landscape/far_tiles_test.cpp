// The far grid: its width from the weather's detail values, the pictures read from the far-tile
// file (offsets, cells outside the world, short records, a missing file), scrolling, drawing and
// the pictures generated for the file.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "engine3d/draw3d.h"
#include "landscape/landscape.h"
#include "landscape/landscape_frame.h"
#include "platform/gfx/d3d9_types.h"
#include "platform/os/paths.h"
#include "render/image_files.h"
#include "support/temp_folder.h"

namespace {

// FakeMake fills each new picture with this byte, so a cell that still shows it has not been
// written by a read.
constexpr UByte kUntouched = 0xEE;
// One 32 x 32 DXT3 picture: 8 x 8 blocks of 16 bytes, 1024 bytes in all.
constexpr SLong kRecord = LandScape::kFarRecordBytes;

// Far-tile textures held in memory: a picture per handle, and the quads drawn.
struct FakeTextures {
  // The key is the texture handle. A handle is live from FakeMake until FakeRelease, so the size
  // of the map is the number of textures in use and shows up leaks.
  std::map<SLong, std::vector<UByte>> live;
  // Handles start at 1, which leaves 0 to mean a cell without a texture.
  SLong next = 1;
  struct Quad {
    SLong texture;
    float corners[4][3];
    float uv[4][2];
  };
  std::vector<Quad> quads;
};
// The grid's operations are plain function pointers with no context argument, so the fakes have to
// share their state through this global. SetUp replaces it before each test.
FakeTextures fake;

SLong FakeMake(SLong size, ULong format) {
  EXPECT_EQ(size, 32);
  EXPECT_EQ(format, static_cast<ULong>(gfx::D3DFMT_DXT3));
  fake.live[fake.next] = std::vector<UByte>(kRecord, kUntouched);
  return fake.next++;
}
// The erase returns how many entries it removed. Anything but 1 means the handle was already
// released or never made.
void FakeRelease(SLong texture) {
  EXPECT_EQ(fake.live.erase(texture), 1u) << "texture " << texture << " released twice";
}
// Hands out the picture's own storage, so writes land in it directly and unlocking has nothing to
// do. Adding other textures to a std::map does not move this one. An unknown handle gives null.
UByte* FakeLock(SLong texture) {
  auto it = fake.live.find(texture);
  return it == fake.live.end() ? nullptr : it->second.data();
}
void FakeUnlock(SLong) {}
void FakeDraw(SLong texture, const float corners[4][3], const float uv[4][2], const float[3]) {
  FakeTextures::Quad q{texture, {}, {}};
  // The sizes are taken from the Quad's members because the array parameters are really pointers,
  // whose sizeof would cover just the first few bytes.
  std::memcpy(q.corners, corners, sizeof q.corners);
  std::memcpy(q.uv, uv, sizeof q.uv);
  fake.quads.push_back(q);
}

// The byte every record of the test file is filled with: its index, folded.
UByte RecordByte(SLong column, SLong row) {
  return static_cast<UByte>((row * 512 + column) * 7 % 251);
}

// Runs the global Land_Scape against the fake textures, with the data root in a temporary folder.
// A test writes the tile file if it needs one, calls Init to build the grid, and then drives the
// static update, scroll and draw calls.
class FarTilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = FakeTextures{};
    platform::os::SetDataRoot(folder_.path());
    std::filesystem::create_directories(folder_.path() + "/Landscap");
    LandScape::FarTileOps ops;
    ops.make = &FakeMake;
    ops.release = &FakeRelease;
    ops.lock = &FakeLock;
    ops.unlock = &FakeUnlock;
    ops.drawQuad = &FakeDraw;
    Land_Scape.SetFarTileOps(ops);
    WeatherClass::WaterDetailSetting() = 0;
  }
  void TearDown() override {
    Land_Scape.ResetForTests();
    WeatherClass::WaterDetailSetting() = 0;
    // The horizon goes back to the value found when the fixture was constructed, while the water
    // detail is set to 0 on both sides of a test.
    WeatherClass::HorizonDistanceSetting() = horizonKept_;
    platform::os::SetDataRoot("");
  }

  // A far-tile file holding whole records for every cell of rows 0 to `rows` - 1, then
  // `extra` bytes of the next record.
  void WriteFile(SLong rows, SLong extra = 0) {
    // Opening the stream truncates the file, so each call replaces the earlier contents. The
    // stream closes when the function ends, which gets the bytes to disk before the grid reads
    // them.
    std::ofstream out(folder_.path() + "/Landscap/FarTiles.bin", std::ios::binary);
    std::vector<char> record(static_cast<size_t>(kRecord));
    for (SLong row = 0; row < rows; ++row)
      for (SLong col = 0; col < 512; ++col) {
        std::fill(record.begin(), record.end(), static_cast<char>(RecordByte(col, row)));
        out.write(record.data(), kRecord);
      }
    // The tail belongs to cell (0, rows). It is cut from one record's buffer, so `extra` must not
    // exceed kRecord; 0 writes nothing.
    std::fill(record.begin(), record.end(), static_cast<char>(RecordByte(0, rows)));
    out.write(record.data(), extra);
  }

  void Init(SLong water, SLong horizon) {
    // Both settings have to be in place before the call below, which takes the grid's width from
    // them.
    WeatherClass::WaterDetailSetting() = water;
    WeatherClass::HorizonDistanceSetting() = horizon;
    Land_Scape.NewInitFarTileManager();
  }

  // Column and row count from the grid's south-west corner, not from the world's. The world cell
  // is the origin given to UpdateFarTiles plus these.
  const LandScape::FarTileRecord& Cell(SLong col, SLong row) const {
    return Land_Scape.FarGrid()[col + row * Land_Scape.FarGridWidth()];
  }
  const std::vector<UByte>& Picture(SLong col, SLong row) const {
    // at() throws for a handle that is not live, where operator[] would quietly add an empty
    // picture.
    return fake.live.at(Cell(col, row).texture);
  }
  // Every byte of the cell's picture is `value`.
  bool PictureIs(SLong col, SLong row, UByte value) const {
    const std::vector<UByte>& p = Picture(col, row);
    return std::all_of(p.begin(), p.end(), [value](UByte b) { return b == value; });
  }

  testsupport::TempFolder folder_{"zv_far_tiles"};
  SLong horizonKept_ = WeatherClass::HorizonDistanceSetting();
};

struct WidthCase {
  SLong water;
  SLong horizon;
  SLong width;
};
// GoogleTest finds this overload by argument lookup and uses it to name the parameters in its
// messages.
void PrintTo(const WidthCase& c, std::ostream* os) {
  *os << "water " << c.water << " horizon " << c.horizon;
}

class FarTilesWidthTest : public FarTilesTest, public ::testing::WithParamInterface<WidthCase> {};

// The horizon is the half width in cells of 131072 units: a width of 17 gives 8 x 131072 =
// 1048576. One texture is made for each cell, 289 for that width.
TEST_P(FarTilesWidthTest, WidthCentreAndHorizonFollowTheWeatherDetail) {
  const WidthCase& c = GetParam();
  Init(c.water, c.horizon);
  EXPECT_EQ(Land_Scape.FarGridWidth(), c.width);
  EXPECT_EQ(Land_Scape.Horizon(), (c.width - 1) / 2 * 131072);
  EXPECT_EQ(static_cast<SLong>(fake.live.size()), c.width * c.width);
  // Ring distances from the centre cell, rounded.
  const SLong centre = (c.width - 1) / 2;
  EXPECT_EQ(Cell(centre, centre).ringDistance, 0);
  EXPECT_EQ(Cell(0, centre).ringDistance, centre);
  // Three cells across and four up are five away by Pythagoras, so the ring is a true distance and
  // not the larger of the two steps.
  EXPECT_EQ(Cell(centre + 3, centre + 4).ringDistance, 5);
  EXPECT_EQ(Cell(centre + 1, centre + 1).ringDistance, 1);  // 1.414 rounds down
  EXPECT_TRUE(Land_Scape.FarReloadPending());
}

// In these cases the width is 17 plus 16 times the smaller of the two details. Water 2 with
// horizon 7 still gives 49, and water 1 with horizon 0 stays at 17.
INSTANTIATE_TEST_SUITE_P(Widths, FarTilesWidthTest,
                         ::testing::Values(WidthCase{0, 0, 17}, WidthCase{0, 1, 17},
                                           WidthCase{0, 2, 17}, WidthCase{1, 0, 17},
                                           WidthCase{1, 1, 33}, WidthCase{2, 2, 49},
                                           WidthCase{2, 7, 49}));

// The live count falls from 1089 to 289 and then stays there. FakeRelease also fails the test if
// any handle is released twice along the way.
TEST_F(FarTilesTest, ANewWidthDropsTheOldTexturesAndASecondSetUpLeaksNone) {
  Init(1, 1);
  ASSERT_EQ(fake.live.size(), 33u * 33u);
  Init(0, 1);
  EXPECT_EQ(fake.live.size(), 17u * 17u);
  Init(0, 1);  // a device reset: the textures are made again, the old ones released
  EXPECT_EQ(fake.live.size(), 17u * 17u);
}

TEST_F(FarTilesTest, EachCellReadsTheRecordOfItsWorldPosition) {
  WriteFile(40);
  Init(0, 0);
  ASSERT_TRUE(Land_Scape.FarTileFileOpen());
  // The grid's south-west cell is column 5, row 3: record (3 x 512 + 5), at byte 1577984.
  LandScape::UpdateFarTiles(5, 3);
  // Compares one cell with bytes read straight from the file, so the record's offset is checked
  // without going through RecordByte.
  std::ifstream in(folder_.path() + "/Landscap/FarTiles.bin", std::ios::binary);
  in.seekg((3 * 512 + 5) * 1024);
  std::vector<char> record(1024);
  in.read(record.data(), 1024);
  EXPECT_EQ(std::vector<UByte>(record.begin(), record.end()), Picture(0, 0));
  for (SLong row = 0; row < 17; ++row)
    for (SLong col = 0; col < 17; ++col) {
      EXPECT_TRUE(PictureIs(col, row, RecordByte(5 + col, 3 + row))) << col << "," << row;
      EXPECT_EQ(Cell(col, row).reload, 0);
    }
  EXPECT_FALSE(Land_Scape.FarReloadPending());
}

// Grid column 24 is world column 0. Column 23 in world row 1 would have index 512 - 1 = 511, which
// is a real record of cell (511, 0), so the column itself must be checked and not just the file
// offset.
TEST_F(FarTilesTest, AWideGridAtTheWorldsCornerReadsNothingOutsideIt) {
  WriteFile(30);
  Init(2, 2);
  ASSERT_EQ(Land_Scape.FarGridWidth(), 49);
  // Centred on cell (0, 0): the western and southern 24 columns and rows lie outside the world.
  LandScape::UpdateFarTiles(-24, -24);
  for (SLong row = 0; row < 49; ++row)
    for (SLong col = 0; col < 49; ++col) {
      const bool inside = col >= 24 && row >= 24;
      const UByte want = inside ? RecordByte(col - 24, row - 24) : kUntouched;
      ASSERT_TRUE(PictureIs(col, row, want)) << col << "," << row;
      // The flag is cleared for cells outside the world too; otherwise the grid would stay pending
      // for good.
      EXPECT_EQ(Cell(col, row).reload, 0);
    }
}

TEST_F(FarTilesTest, TheEasternAndNorthernEdgesOfTheWorldReadNothingPastThem) {
  // All 512 rows come to 256 MiB on disk. The full size is needed so that a read past the eastern
  // edge would find a record: column 512 of row 504 has the index of cell (0, 505).
  WriteFile(512);
  Init(0, 0);
  LandScape::UpdateFarTiles(504, 504);  // centred on the last cell, (511, 511)
  for (SLong row = 0; row < 17; ++row)
    for (SLong col = 0; col < 17; ++col) {
      const bool inside = col <= 7 && row <= 7;
      ASSERT_TRUE(PictureIs(col, row, inside ? RecordByte(504 + col, 504 + row) : kUntouched))
          << col << "," << row;
    }
}

TEST_F(FarTilesTest, AShortRecordKeepsTheOldPicture) {
  // Rows 0 to 2 whole, then half of cell (0, 3)'s record.
  WriteFile(3, 512);
  Init(0, 0);
  LandScape::UpdateFarTiles(0, 0);
  EXPECT_TRUE(PictureIs(4, 2, RecordByte(4, 2)));
  EXPECT_TRUE(PictureIs(0, 3, kUntouched));
  EXPECT_TRUE(PictureIs(1, 3, kUntouched));
  // A second read of a damaged record still leaves the picture as it was.
  std::vector<UByte>& p = fake.live.at(Cell(0, 3).texture);
  // A new filler tells a picture left alone apart from one cleared or partly overwritten by the
  // second read.
  std::fill(p.begin(), p.end(), UByte{0x11});
  LandScape::MarkFarTilesForReload();
  LandScape::UpdateFarTiles(0, 0);
  EXPECT_TRUE(PictureIs(0, 3, 0x11));
}

TEST_F(FarTilesTest, WithoutTheFileNothingIsReadAndNothingFails) {
  Init(0, 0);
  EXPECT_FALSE(Land_Scape.FarTileFileOpen());
  LandScape::UpdateFarTiles(100, 100);
  EXPECT_TRUE(PictureIs(8, 8, kUntouched));
  // The cell counts as handled even though there was no file, so later passes do not retry it.
  // That is why the tiles are marked again once the file exists.
  EXPECT_EQ(Cell(8, 8).reload, 0);
  // A file that appears later is opened by the next pass that has pictures to read.
  WriteFile(120);
  LandScape::MarkFarTilesForReload();
  LandScape::UpdateFarTiles(100, 100);
  EXPECT_TRUE(Land_Scape.FarTileFileOpen());
  EXPECT_TRUE(PictureIs(8, 8, RecordByte(108, 108)));
}

TEST_F(FarTilesTest, ReloadingReadsOnlyMarkedTiles) {
  WriteFile(40);
  Init(0, 0);
  LandScape::UpdateFarTiles(10, 10);
  std::vector<UByte>& p = fake.live.at(Cell(2, 2).texture);
  // Writes over the picture behind the grid's back, so any later read of this cell can be seen.
  // With the origin at (10, 10), grid cell (2, 2) is world cell (12, 12).
  std::fill(p.begin(), p.end(), UByte{0x22});
  LandScape::UpdateFarTiles(10, 10);  // nothing marked: the changed picture stays
  EXPECT_TRUE(PictureIs(2, 2, 0x22));
  LandScape::MarkFarTilesForReload();
  EXPECT_TRUE(Land_Scape.FarReloadPending());
  EXPECT_EQ(Cell(5, 6).reload, 1);
  LandScape::UpdateFarTiles(10, 10);
  EXPECT_TRUE(PictureIs(2, 2, RecordByte(12, 12)));
  EXPECT_FALSE(Land_Scape.FarReloadPending());
}

struct ScrollCase {
  const char* name;
  SLong dx, dz;
};
void PrintTo(const ScrollCase& c, std::ostream* os) {
  *os << c.name;
}

class FarTilesScrollTest : public FarTilesTest, public ::testing::WithParamInterface<ScrollCase> {};

// Records which texture each cell holds, scrolls by one cell, and checks that the textures moved
// with the ground and wrapped round at the edge. The update that follows must then fill in just
// the arriving row or column.
TEST_P(FarTilesScrollTest, TheLeavingTexturesBecomeTheNewEdgeAndOnlyItIsRead) {
  const ScrollCase& c = GetParam();
  WriteFile(60);
  Init(0, 0);
  LandScape::UpdateFarTiles(20, 20);
  const SLong w = 17;
  std::vector<SLong> before(static_cast<size_t>(w * w));
  for (SLong i = 0; i < w * w; ++i)
    before[static_cast<size_t>(i)] = Land_Scape.FarGrid()[i].texture;
  // Pictures already in place are not read again: mark them so that a read would show.
  for (auto& [handle, picture] : fake.live) picture[1] = 0x5A;

  LandScape::ScrollFarGrid(c.dx, c.dz);
  for (SLong row = 0; row < w; ++row)
    for (SLong col = 0; col < w; ++col) {
      // Adding w keeps the left side of the remainder from going negative for a step of -1. Going
      // east, column 16 takes from (16 + 1 + 17) % 17 = 0, the western column that just left.
      const SLong fromCol = (col + c.dx + w) % w, fromRow = (row + c.dz + w) % w;
      const bool arriving = (c.dx > 0 && col == w - 1) || (c.dx < 0 && col == 0) ||
                            (c.dz > 0 && row == w - 1) || (c.dz < 0 && row == 0);
      EXPECT_EQ(Cell(col, row).texture, before[static_cast<size_t>(fromCol + fromRow * w)])
          << col << "," << row;
      EXPECT_EQ(Cell(col, row).reload, arriving ? 1 : 0) << col << "," << row;
    }
  EXPECT_EQ(fake.live.size(), static_cast<size_t>(w * w));  // re-used, none made

  // The origin passed here has to match the scroll, as it decides which world cell the marked
  // tiles are read for.
  LandScape::UpdateFarTiles(20 + c.dx, 20 + c.dz);
  for (SLong row = 0; row < w; ++row)
    for (SLong col = 0; col < w; ++col) {
      const bool arriving =
          Cell(col, row).texture != 0 && ((c.dx > 0 && col == w - 1) || (c.dx < 0 && col == 0) ||
                                          (c.dz > 0 && row == w - 1) || (c.dz < 0 && row == 0));
      const std::vector<UByte>& p = Picture(col, row);
      EXPECT_EQ(p[0], RecordByte(20 + c.dx + col, 20 + c.dz + row)) << col << "," << row;
      EXPECT_EQ(p[1], arriving ? p[0] : 0x5A) << col << "," << row;
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, FarTilesScrollTest,
                         ::testing::Values(ScrollCase{"east", 1, 0}, ScrollCase{"west", -1, 0},
                                           ScrollCase{"north", 0, 1}, ScrollCase{"south", 0, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A step of 17 is the whole width, so no cell stays in view and there is nothing to shift. All the
// pictures are marked, but the textures themselves are kept.
TEST_F(FarTilesTest, AJumpPastTheGridReloadsEverything) {
  Init(0, 0);
  LandScape::UpdateFarTiles(20, 20);
  LandScape::ScrollFarGrid(17, -3);
  for (SLong i = 0; i < 17 * 17; ++i) EXPECT_EQ(Land_Scape.FarGrid()[i].reload, 1);
  EXPECT_EQ(fake.live.size(), 17u * 17u);
}

TEST_F(FarTilesTest, TheViewerUpdateCentresTheGridAndFollowsTheViewer) {
  WriteFile(60);
  Init(0, 0);
  // A cell is 1 << 17 = 131072 units wide, so the shift puts the viewer in cell (30, 40) and the
  // small additions inside it are dropped. The origin is 8 cells less each way: (22, 32).
  LandScape::UpdateFarTilesAt((30 << 17) + 5, (40 << 17) + 7);
  EXPECT_EQ(Land_Scape.FarOriginColumn(), 22);
  EXPECT_EQ(Land_Scape.FarOriginRow(), 32);
  EXPECT_TRUE(PictureIs(8, 8, RecordByte(30, 40)));
  const SLong eastTexture = Cell(1, 8).texture;
  LandScape::UpdateFarTilesAt(31 << 17, 40 << 17);
  EXPECT_EQ(Land_Scape.FarOriginColumn(), 23);
  // One cell east, the grid has slid over the ground by a column, so what was in column 1 is now
  // in column 0 with the same texture.
  EXPECT_EQ(Cell(0, 8).texture, eastTexture);
  EXPECT_TRUE(PictureIs(8, 8, RecordByte(31, 40)));
  EXPECT_TRUE(PictureIs(16, 8, RecordByte(39, 40)));
}

TEST_F(FarTilesTest, DrawingSkipsTheNearRingsUnlessAllAreAsked) {
  Init(0, 0);
  LandScape::UpdateFarTilesAt(10 << 17, 10 << 17);
  LandScape::DrawFarTiles(true);
  EXPECT_EQ(fake.quads.size(), 17u * 17u);
  fake.quads.clear();
  LandScape::DrawFarTiles(false);
  size_t outer = 0;
  // The near rings, up to 7, are left out. Counting them from the grid avoids a fixed number in
  // the test.
  for (SLong i = 0; i < 17 * 17; ++i) outer += Land_Scape.FarGrid()[i].ringDistance > 7 ? 1 : 0;
  ASSERT_EQ(fake.quads.size(), outer);
  ASSERT_GT(outer, 0u);
  // The south-west corner cell (2, 2): a flat quad one cell wide at height 0, its texture
  // coordinates held a texel's fraction inside the picture.
  const FakeTextures::Quad& q = fake.quads.front();
  EXPECT_EQ(q.texture, Cell(0, 0).texture);
  EXPECT_FLOAT_EQ(q.corners[0][0], 2.0f * 131072.0f);
  EXPECT_FLOAT_EQ(q.corners[0][2], 2.0f * 131072.0f);
  EXPECT_FLOAT_EQ(q.corners[2][0], 3.0f * 131072.0f);
  EXPECT_FLOAT_EQ(q.corners[2][2], 3.0f * 131072.0f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(q.corners[i][1], 0.0f);
    // The two values are 1/1024 and 1 - 1/1024, which is 1/32 of a texel inside a 32-texel
    // picture.
    for (float t : q.uv[i]) EXPECT_TRUE(t == 0.0009765625f || t == 0.99902344f) << t;
  }
}

TEST_F(FarTilesTest, OnlyTilesInTheCamerasViewAreDrawn) {
  Init(0, 0);
  // Looking north from above the centre of cell (100, 100).
  const float x = 100.5f * 131072.0f, z = 100.5f * 131072.0f;
  // Draw_3d is global, so the test's camera would leak into later tests if it were not put back.
  const RenderCamera kept = Draw_3d.camera;
  const float keptFov = Draw_3d.fieldOfView;
  Draw_3d.fieldOfView = 1.2f;
  Draw_3d.camera.SetFromAngles(0.0f, 0.0f, 0.0f, {x, 300.0f, z});
  Draw_3d.camera.SetPerspective(1.2f, Draw_3d.aspect, 10.0f, 1000000.0f);
  LandScape::UpdateFarTilesAt(static_cast<SLong>(x), static_cast<SLong>(z));
  // The camera is restored before anything is drawn. The view test must therefore happen in
  // UpdateFarTilesAt, which leaves its result in `visible` for DrawFarTiles to use.
  Draw_3d.camera = kept;
  Draw_3d.fieldOfView = keptFov;
  EXPECT_EQ(Cell(8, 16).visible, 1);  // ahead
  EXPECT_EQ(Cell(8, 0).visible, 0);   // behind
  EXPECT_EQ(Cell(0, 2).visible, 0);
  // Four cells east and six north is about 34 degrees off the view, inside half of 1.1 x 1.2 rad,
  // which is about 38 degrees.
  EXPECT_EQ(Cell(12, 14).visible, 1);
  EXPECT_EQ(Cell(16, 14).visible, 0);  // 50 degrees off the view, outside 1.1 x 1.2 rad
  LandScape::DrawFarTiles(true);
  // Corner 2 lies on the tile's northern edge. The camera is at 100.5 cells, so this accepts rows
  // from 99 on, whose northern edge is at 100, and rejects tiles further behind.
  for (const FakeTextures::Quad& q : fake.quads) EXPECT_GE(q.corners[2][2], z - 131072.0f);
  EXPECT_FALSE(fake.quads.empty());
}

TEST_F(FarTilesTest, ClosingReleasesEveryTextureAndTheFile) {
  WriteFile(20);
  Init(0, 0);
  LandScape::UpdateFarTiles(0, 0);
  ASSERT_TRUE(Land_Scape.FarTileFileOpen());
  // Drawing once first shows that the grid was drawable, so the empty result after closing comes
  // from CloseFarTiles.
  LandScape::DrawFarTiles(true);
  ASSERT_EQ(fake.quads.size(), 17u * 17u);
  fake.quads.clear();
  LandScape::CloseFarTiles();
  EXPECT_TRUE(fake.live.empty());
  EXPECT_FALSE(Land_Scape.FarTileFileOpen());
  // The records can still be read after closing, but their handles are 0, and DrawFarTiles has to
  // skip them.
  for (SLong i = 0; i < 17 * 17; ++i) EXPECT_EQ(Land_Scape.FarGrid()[i].texture, 0);
  LandScape::DrawFarTiles(true);
  EXPECT_TRUE(fake.quads.empty());
}

TEST_F(FarTilesTest, GeneratingStoresEachCellsPictureAsDxt3AndReadsNothing) {
  WriteFile(20);
  // Has to be set before Init, which then leaves the existing file unopened, so the update has
  // nothing to read from.
  Land_Scape.SaveFarTiles() = 1;
  Init(0, 0);
  EXPECT_FALSE(Land_Scape.FarTileFileOpen());
  LandScape::UpdateFarTiles(0, 0);
  EXPECT_TRUE(PictureIs(0, 0, kUntouched));

  std::array<ULong, 32 * 32> argb{};
  for (size_t i = 0; i < argb.size(); ++i)
    argb[i] = (i / 4 % 8 < 4) ? 0xFF3C7828u : 0xFFD2C8A0u;  // one colour a block
  LandScape::StoreWorldFarTile(5, 3, argb.data());
  const UByte* record = Land_Scape.WorldFarTile(5, 3);
  ASSERT_NE(record, nullptr);
  const std::vector<uint32_t> back = render::DecodeDxt(gfx::D3DFMT_DXT3, record, 32, 32);
  ASSERT_EQ(back.size(), argb.size());
  for (size_t i = 0; i < argb.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      const int want = static_cast<int>((argb[i] >> shift) & 0xFF);
      const int got = static_cast<int>((back[i] >> shift) & 0xFF);
      // DXT colours hold 5 bits for red and blue and 6 for green, in steps of 8 and 4. Rounding
      // can therefore cost up to 7, or 3 for green at shift 8.
      EXPECT_LE(std::abs(want - got), shift == 8 ? 3 : 7) << i;
    }
    // Alpha 255 survives exactly, since DXT3's four-bit alpha expands 15 back to 255.
    EXPECT_EQ(back[i] >> 24, 0xFFu);
  }
  // Other cells stay empty; cells outside the world are not stored.
  EXPECT_EQ(Land_Scape.WorldFarTile(5, 4)[0], 0);
  LandScape::StoreWorldFarTile(512, 3, argb.data());
  EXPECT_EQ(Land_Scape.WorldFarTile(512, 3), nullptr);
}

TEST_F(FarTilesTest, GeneratingWithoutAWritableFolderWritesNothingAndEnds) {
  std::filesystem::remove_all(folder_.path() + "/Landscap");
  Land_Scape.SaveFarTiles() = 1;
  Init(0, 0);
  // Values other than zero, so the checks below can tell that SaveFarTiles put the camera back
  // where it was.
  Draw_3d.cameraPosition[0] = 1234;
  Draw_3d.cameraPosition[2] = 5678;
  Draw_3d.SaveFarTiles();
  // The flag drops to 0 even though nothing could be written, so the program does not try again on
  // each call.
  EXPECT_EQ(Land_Scape.SaveFarTiles(), 0);
  EXPECT_EQ(Draw_3d.cameraPosition[0], 1234u);
  EXPECT_EQ(Draw_3d.cameraPosition[2], 5678u);
  EXPECT_FALSE(std::filesystem::exists(folder_.path() + "/Landscap"));
  // Clears the global camera position for the tests that follow.
  Draw_3d.cameraPosition[0] = Draw_3d.cameraPosition[2] = 0;
  // Once generated, nothing more happens.
  Draw_3d.SaveFarTiles();
  EXPECT_FALSE(std::filesystem::exists(folder_.path() + "/Landscap"));
}

}  // namespace
