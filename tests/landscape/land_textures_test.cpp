// The landscape's tile textures: the 17 x 17 texture grid over a tile manager of written cells,
// and the composition of a cell's texture drawn for real into a render texture on Mesa's
// software renderer, read back texel by texel. The surface and strip textures are DDS files of
// plain colours in a small data tree, read through the file manager and the image maps as the
// program reads them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/dir_table.h"
#include "core/file_man.h"
#include "core/settings_file.h"
#include "engine3d/view_point.h"
#include "landscape/land_texture_grid.h"
#include "landscape/land_texture_table.h"
#include "landscape/landscape.h"
#include "landscape/tile_files.h"
#include "landscape/tile_writer.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "render/image_files.h"
#include "render/image_map_table.h"
#include "render/null_lib3d.h"
#include "render/support/lib3d_gl_fixture.h"
#include "support/plenty_of_memory.h"
#include "world/campaign_hooks.h"

namespace {

using namespace landtile;

constexpr SLong kCell = 0x20000;
constexpr SLong kCol = 100;
constexpr SLong kRow = 100;

// ---- the cells ----

// The cell's corners at altitudes from its place, one polygon of surface 3 (Word mode).
std::vector<UByte> GridCell(SLong col, SLong row) {
  if (col < 80 || col > 120 || row < 80 || row > 120) return {};
  CellDesc c;
  c.mode = AltMode::Word;
  const SLong base = (col - 80) * 100 + (row - 80) * 7;
  const SLong alts[4] = {base + 10, base + 40, base + 20, base + 30};
  const SLong corners[4][2] = {{0, 0}, {256, 0}, {256, 256}, {0, 256}};
  for (int i = 0; i < 4; ++i) {
    CellPoint p;
    p.x = corners[i][0];
    p.z = corners[i][1];
    p.alt = alts[i];
    c.points.push_back(p);
  }
  c.polygons.push_back({3, {0, 1, 2, 3}});
  WrittenCell w = WriteCell(c);
  return w.ok ? w.bytes : std::vector<UByte>{};
}

// The cell under test at (kCol, kRow) (flat 0 around it), as the files the source serves.
std::vector<UByte> landTestCell;
std::unique_ptr<TileFiles> landTestFiles;

std::vector<UByte> ComposedCell(SLong col, SLong row) {
  if (col == kCol && row == kRow) return landTestCell;
  if (col < 80 || col > 120 || row < 80 || row > 120) return {};
  return WriteFlatCell(0);
}

class MemorySource : public TileFileSource {
 public:
  std::vector<UByte> LoadDirectory(FileNum n) override {
    return n == FIL_TILE_ROW_DIR ? landTestFiles->rowDirectory : landTestFiles->columnDirectory;
  }
  ReadResult ReadRun(FileNum n, ULong offset, ULong size, std::vector<UByte>& out) override {
    const std::vector<UByte>& f =
        n == FIL_TILE_ROWS ? landTestFiles->rowFile : landTestFiles->columnFile;
    if (static_cast<size_t>(offset) + size > f.size()) return ReadResult::PastEnd;
    out.assign(f.begin() + offset, f.begin() + offset + size);
    return ReadResult::Ok;
  }
};

std::unique_ptr<TileFileSource> MakeMemorySource() {
  return std::make_unique<MemorySource>();
}

// The landscape's tile manager loaded around cell (col, row) from `cells`.
void LoadLandscapeAt(const CellSource& cells, ViewPoint& view, SLong col, SLong row, CLib3D* lib) {
  landTestFiles = std::make_unique<TileFiles>(BuildTileFiles(cells));
  Land_Scape.SetTileSourceFactory(&MakeMemorySource);
  Land_Scape.Init(lib);
  view.viewer.World.X = col * kCell + 0x8000;
  view.viewer.World.Z = row * kCell + 0x8000;
  Land_Scape.ResetTileManager(&view);
}

// ---- the grid ----

class LandTextureGridTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadLandscapeAt(GridCell, view_, kCol, kRow, nullptr); }
  void TearDown() override { landTestFiles.reset(); }

  static SLong X(SLong col) { return col * kCell + 0x1234; }
  // The lowest and highest corner of GridCell.
  static SLong Low(SLong col, SLong row) { return (col - 80) * 100 + (row - 80) * 7 + 10; }
  static SLong High(SLong col, SLong row) { return (col - 80) * 100 + (row - 80) * 7 + 40; }

  ViewPoint view_{nullptr, nullptr};
};

TEST_F(LandTextureGridTest, FillCoversEightCellsEachWayWithTheCellsRecords) {
  LandTextureGrid::Fill(X(kCol), X(kRow));
  EXPECT_EQ(LandTextureGrid::X0(), (kCol - 8) * kCell);
  EXPECT_EQ(LandTextureGrid::Z0(), (kRow - 8) * kCell);
  for (SLong col : {kCol - 8, kCol, kCol + 3, kCol + 8}) {
    for (SLong row : {kRow - 8, kRow - 1, kRow + 8}) {
      SCOPED_TRACE(testing::Message() << "cell " << col << ", " << row);
      const LandTextureCell c = LandTextureGrid::GetCell(X(col), X(row));
      EXPECT_EQ(c.x, col * kCell);
      EXPECT_EQ(c.z, row * kCell);
      ASSERT_NE(c.tile.data, nullptr);
      SLong low = 0, high = 0;
      LandTextureGrid::AltitudeRange(X(col), X(row), low, high);
      EXPECT_EQ(low, Low(col, row));
      EXPECT_EQ(high, High(col, row));
      // Grid numbering: row by row from the south-west corner.
      const LandTextureCell* byNumber =
          LandTextureGrid::CellAt((row - kRow + 8) * 17 + (col - kCol + 8));
      ASSERT_NE(byNumber, nullptr);
      EXPECT_EQ(byNumber->x, c.x);
      EXPECT_EQ(byNumber->z, c.z);
    }
  }
  EXPECT_EQ(LandTextureGrid::CellAt(-1), nullptr);
  EXPECT_EQ(LandTextureGrid::CellAt(289), nullptr);
}

// Outside the grid every lookup answers (0, 64250) and reads no record; the neighbour's range
// widens a cell's only when both lie inside.
TEST_F(LandTextureGridTest, PointsOutsideTheGridAnswerTheOutsideRange) {
  LandTextureGrid::Fill(X(kCol), X(kRow));
  struct Case {
    SLong x, z;
  };
  for (const Case& p :
       {Case{X(kCol - 9), X(kRow)}, Case{X(kCol + 9), X(kRow)}, Case{X(kCol), X(kRow - 9)},
        Case{X(kCol), X(kRow + 9)}, Case{-0x7FFFFFFF, 5}, Case{0x7FFFFFF0, 0x7FFFFFF0}}) {
    SCOPED_TRACE(testing::Message() << "point " << p.x << ", " << p.z);
    SLong low = -1, high = -1;
    LandTextureGrid::AltitudeRange(p.x, p.z, low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 64250);
    const LandTextureCell c = LandTextureGrid::GetCell(p.x, p.z);
    EXPECT_EQ(c.tile.data, nullptr);
    EXPECT_EQ(c.low, 0);
    EXPECT_EQ(c.high, 64250);
    low = high = -1;
    LandTextureGrid::EdgeAltitudeRange(p.x, p.z, 1, low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 64250);
  }

  // The east edge cell: its eastern neighbour lies outside, its western one inside.
  SLong low = -1, high = -1;
  LandTextureGrid::EdgeAltitudeRange(X(kCol + 8), X(kRow), 1, low, high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 64250);
  LandTextureGrid::EdgeAltitudeRange(X(kCol + 8), X(kRow), 3, low, high);
  EXPECT_EQ(low, Low(kCol + 7, kRow));
  EXPECT_EQ(high, High(kCol + 8, kRow));
  // North (z + 1) and south; a direction that is none of the four.
  LandTextureGrid::EdgeAltitudeRange(X(kCol), X(kRow), 0, low, high);
  EXPECT_EQ(low, Low(kCol, kRow));
  EXPECT_EQ(high, High(kCol, kRow + 1));
  LandTextureGrid::EdgeAltitudeRange(X(kCol), X(kRow), 2, low, high);
  EXPECT_EQ(low, Low(kCol, kRow - 1));
  EXPECT_EQ(high, High(kCol, kRow));
  LandTextureGrid::EdgeAltitudeRange(X(kCol), X(kRow), 4, low, high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 64250);
}

TEST(LandTextureGridNoGrid, LookupsBeforeAnyFillAnswerTheOutsideRange) {
  SLong low = -1, high = -1;
  LandTextureGrid::AltitudeRange(0, 0, low, high);
  EXPECT_EQ(high, 64250);
  LandTextureGrid::EdgeAltitudeRange(0, 0, 0, low, high);
  EXPECT_EQ(high, 64250);
  EXPECT_EQ(LandTextureGrid::GetCell(0, 0).tile.data, nullptr);
  EXPECT_EQ(LandTextureGrid::CellAt(0), nullptr);
}

// A point in the same cell refills nothing; another cell refills every record. Without a tile
// manager a refill gives empty tiles (range 0..0), which shows whether it happened.
TEST_F(LandTextureGridTest, RecentreRefillsOnlyWhenTheCellChanges) {
  LandTextureGrid::Fill(X(kCol), X(kRow));
  LandScape::DeleteTileManager();
  LandTextureGrid::Recentre(kCol * kCell + 0x1FFFF, kRow * kCell);
  SLong low = 0, high = 0;
  LandTextureGrid::AltitudeRange(X(kCol), X(kRow), low, high);
  EXPECT_EQ(high, High(kCol, kRow)) << "refilled for a point in the same cell";

  LandTextureGrid::Recentre(X(kCol + 1), X(kRow));
  EXPECT_EQ(LandTextureGrid::X0(), (kCol - 7) * kCell);
  EXPECT_EQ(LandTextureGrid::Z0(), (kRow - 8) * kCell);
  LandTextureGrid::AltitudeRange(X(kCol), X(kRow), low, high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 0);
}

// The records are the tile manager's decoded tiles: current while its cache holds them, stale
// once the manager was reset (its memory built again), current after a refill.
TEST_F(LandTextureGridTest, AllTexturesCurrentFollowsTheTileManagersCache) {
  LandTextureGrid::Fill(X(kCol), X(kRow));
  EXPECT_TRUE(LandTextureGrid::AllTexturesCurrent());
  Land_Scape.ResetTileManager(&view_);
  EXPECT_FALSE(LandTextureGrid::AllTexturesCurrent());
  LandTextureGrid::Rebuild(X(kCol), X(kRow), nullptr);
  EXPECT_TRUE(LandTextureGrid::AllTexturesCurrent());
}

TEST(LandTextureSegments, SegmentLengthsAreTruncatedHypotenuses) {
  struct Case {
    SLong dx, dy, length;
  };
  for (const Case& c :
       {Case{0, 0, 0}, Case{3, 4, 5}, Case{-3, 4, 5}, Case{1, 1, 1}, Case{255, 255, 360},
        Case{256, 0, 256}, Case{0, -256, 256}, Case{256, 256, 362}, Case{100, 256, 274}}) {
    EXPECT_EQ(land_textures::SegmentLength(c.dx, c.dy), c.length) << c.dx << ", " << c.dy;
  }
}

// ---- landscape.ini ----

class LandscapeIniTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::os::SetDataRoot(dir_.path() + "/"); }
  testsupport::TempFolder dir_;
};

TEST_F(LandscapeIniTest, TheStripsStartAsDocumentedAndReadTheirSixValues) {
  EXPECT_EQ(SeaBeachStrip().WidthScale, 0);
  EXPECT_EQ(SeaBeachStrip().Alpha, 255);
  EXPECT_EQ(SeaLandStrip().WidthScale, 1);
  EXPECT_EQ(SeaLandStrip().Alpha, 255);
  dir_.Write("Landscap/LANDSCAPE.INI",
             "[SeaBeachStrip]\nWidthScale=3.9\nAlpha=128\nExtendLength=1.5\n"
             "[SeaLandStrip]\nWidthScale=2\nAlpha=64\nExtendLength=0.25\n");
  ReadLandscapeIni();
  EXPECT_EQ(SeaBeachStrip().WidthScale, 3);
  EXPECT_EQ(SeaBeachStrip().Alpha, 128);
  EXPECT_FLOAT_EQ(SeaBeachStrip().ExtendLength, 1.5f);
  EXPECT_EQ(SeaLandStrip().WidthScale, 2);
  EXPECT_EQ(SeaLandStrip().Alpha, 64);
  EXPECT_FLOAT_EQ(SeaLandStrip().ExtendLength, 0.25f);
}

TEST_F(LandscapeIniTest, AMissingFileOrKeyGivesZero) {
  dir_.Write("landscap/landscape.ini", "[SeaLandStrip]\nAlpha=77\n");
  ReadLandscapeIni();
  EXPECT_EQ(SeaLandStrip().Alpha, 77);
  EXPECT_EQ(SeaLandStrip().WidthScale, 0);
  EXPECT_EQ(SeaBeachStrip().Alpha, 0);
  std::remove(dir_.File("landscap/landscape.ini").c_str());
  ReadLandscapeIni();
  EXPECT_EQ(SeaLandStrip().Alpha, 0);
  EXPECT_FLOAT_EQ(SeaLandStrip().ExtendLength, 0.0f);
}

// ---- the composite landscape textures ----

// Records the texture calls of the session start's composite textures.
class TextureCallLib : public NullLib3D {
 public:
  struct Upload {
    const ImageMap* holder;
    const ImageMap* image;
    SLong level;
    UWord width;  // the image's width as it was uploaded
  };
  SLong LoadObjectTexture(ImageMap* image) override {
    loads.push_back(image);
    image->textureHandle = 1;
    return 0;
  }
  SLong UploadTexture(ImageMap* holder, const ImageMap* image, SLong level) override {
    uploads.push_back({holder, image, level, image->width});
    return 0;
  }
  SLong SetMaterial(const Material* material, SLong) override {
    materials.push_back(material->maps[0]);
    return 0;
  }
  SLong ReleaseTexture(ImageMap* image) override {
    released.push_back(image);
    return 0;
  }
  std::vector<const ImageMap*> loads;
  std::vector<Upload> uploads;
  std::vector<const ImageMap*> materials;
  std::vector<const ImageMap*> released;
};

class LandInitTexturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string root = dir_.path() + "/";
    platform::os::SetDataRoot(root);
    platform::os::SetInstallRoot(root);
    SetSettingsFolder(root);
    File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
    dir_.Write("ROOTS.DIR", MakeRootsLine(0x96, 0, "landtex"));
    Write("DIR.DIR", MakeBinaryDirList({"DIR.DIR", "ROOTS.DIR"}));
    // Texture 38481 (slot 81) 64 texels wide; 38477 (slot 77) 128.
    std::vector<std::string> names(82);
    names[0] = "DIR.DIR";
    names[77] = "T77.dds";
    names[81] = "T81.dds";
    Write("landtex/DIR.DIR", MakeBinaryDirList(names));
    Write("landtex/T77.dds", Dds(128));
    Write("landtex/T81.dds", Dds(64));
    File_Man.setup();
    saved_ = GetCampaignHooks();
  }
  void TearDown() override { SetCampaignHooks(saved_); }

  void Filtering(SLong filtering) {
    CampaignHooks hooks = saved_;
    static SLong chosen = 0;
    chosen = filtering;
    hooks.gameSettings = [] {
      GameSettingsWords w;
      w.filtering = chosen;
      return w;
    };
    SetCampaignHooks(hooks);
  }

  void Write(const std::string& rel, const std::vector<UByte>& bytes) {
    dir_.Write(rel, std::string(bytes.begin(), bytes.end()));
  }
  static std::vector<UByte> Dds(UWord side);

  static const ImageMap* Map(SLong number) { return &LandTextureNum(number).ImageMap(); }

  testsupport::TempFolder dir_;
  CampaignHooks saved_;
};

std::vector<UByte> LandInitTexturesTest::Dds(UWord side) {
  render::DecodedImage image;
  image.kind = render::ImageFileKind::Dds;
  image.format = gfx::D3DFMT_A8R8G8B8;
  image.width = image.height = side;
  render::ImageLevel level;
  level.width = level.height = side;
  level.pitch = side * 4u;
  level.slicePitch = level.pitch * side;
  level.bits.assign(level.slicePitch, 0x80);
  image.levels.push_back(std::move(level));
  return render::WriteDds(image);
}

// With trilinear filtering the ten sets are built, set 5 before set 4 so that 38477 has set
// 5's size when set 4 copies it; 38477 ends current, sixteen times that size.
TEST_F(LandInitTexturesTest, TrilinearFilteringBuildsTheTenSetsWithSetFiveFirst) {
  Filtering(2);
  TextureCallLib lib;
  Land_Scape.InitTextures(&lib);
  const int order[10] = {0, 1, 2, 3, 5, 4, 6, 7, 8, 9};
  ASSERT_EQ(lib.loads.size(), 10u);
  ASSERT_EQ(lib.uploads.size(), 40u);
  for (int i = 0; i < 10; ++i) {
    const int k = order[i];
    SCOPED_TRACE(testing::Message() << "set " << k);
    EXPECT_EQ(lib.loads[static_cast<size_t>(i)], Map(38448 + k));
    for (int j = 0; j < 4; ++j) {
      const TextureCallLib::Upload& u = lib.uploads[static_cast<size_t>(4 * i + j)];
      EXPECT_EQ(u.holder, Map(38448 + k));
      EXPECT_EQ(u.image, Map(38458 + 4 * k + j));
      EXPECT_EQ(u.level, j + 1);
    }
  }
  // Set 4 (the sixth built) copies 38477 at 38481's width.
  EXPECT_EQ(lib.uploads[5 * 4 + 3].image, Map(38477));
  EXPECT_EQ(lib.uploads[5 * 4 + 3].width, 64);
  ASSERT_EQ(lib.materials.size(), 2u);
  EXPECT_EQ(lib.materials.back(), Map(38477));
  EXPECT_EQ(Map(38477)->width, 16 * 64);
  EXPECT_EQ(Map(38477)->height, 16 * 64);

  // The next session start releases it first.
  Land_Scape.InitTextures(&lib);
  ASSERT_EQ(lib.released.size(), 1u);
  EXPECT_EQ(lib.released[0], Map(38477));
}

TEST_F(LandInitTexturesTest, BelowTrilinearFilteringNoSetIsBuilt) {
  Filtering(1);
  TextureCallLib lib;
  Land_Scape.InitTextures(&lib);
  EXPECT_TRUE(lib.loads.empty());
  EXPECT_TRUE(lib.uploads.empty());
  EXPECT_EQ(lib.materials.size(), 1u) << "the ground markers' material only";
  EXPECT_EQ(Map(38477)->width, 128);
}

// ---- the composition, drawn for real ----

// Surface colours: each type its own; the strip bands their own.
uint32_t SurfaceColour(int t) {
  return 0xFF000000u | static_cast<uint32_t>(((t * 37 + 20) & 0xFF) << 16) |
         static_cast<uint32_t>(((t * 91 + 50) & 0xFF) << 8) |
         static_cast<uint32_t>((t * 53 + 80) & 0xFF);
}
constexpr uint32_t kBand88 = 0xFFFF00FFu;  // beach
constexpr uint32_t kBand76 = 0xFF00FFFFu;  // coast
constexpr uint32_t kBand64 = 0xFFFFFF00u;  // surface border
constexpr uint32_t kBand52 = 0xFFFF0000u;  // line type 0x80

std::vector<UByte> SolidDds(UWord side, uint32_t (*colourOfRow)(int row)) {
  render::DecodedImage image;
  image.kind = render::ImageFileKind::Dds;
  image.format = gfx::D3DFMT_A8R8G8B8;
  image.width = image.height = side;
  render::ImageLevel level;
  level.width = level.height = side;
  level.pitch = side * 4u;
  level.slicePitch = level.pitch * side;
  level.bits.resize(level.slicePitch);
  for (int y = 0; y < side; ++y) {
    const uint32_t c = colourOfRow(y);
    for (int x = 0; x < side; ++x) std::memcpy(&level.bits[(y * side + x) * 4u], &c, 4);
  }
  image.levels.push_back(std::move(level));
  return render::WriteDds(image);
}

int landTestSurface = 0;
uint32_t SurfaceRow(int) {
  return SurfaceColour(landTestSurface);
}
uint32_t StripRow(int row) {
  if (row >= 88 && row < 96) return kBand88;
  if (row >= 76 && row < 84) return kBand76;
  if (row >= 64 && row < 72) return kBand64;
  if (row >= 52 && row < 60) return kBand52;
  return 0xFF000000u;
}

class LandComposeTest : public testsupport::Lib3DGlTest {
 protected:
  static constexpr SLong kSize = 512;

  void SetUp() override {
    testsupport::Lib3DGlTest::SetUp();
    savedCampaign_ = GetCampaignHooks();
    WriteTree();
    Image_Map_Table.LoadDirectories();
  }

  void TearDown() override {
    if (texture_ != LandScape::kNoTexture) land_textures::ReleaseRenderTexture(lib_, texture_);
    FreeSurfaceTextures();
    Land_Scape.ResetForTests();
    landTestFiles.reset();
    SetCampaignHooks(savedCampaign_);
    Image_Map_Table.ResetForTests();
    testsupport::Lib3DGlTest::TearDown();
  }

  // Folders: 0xA0 the surface textures (files 0xA006 + t), 0x97 and its 16-bit twin 0x9A the
  // image maps with the strip texture at index 0x95, 0x8C the landscape with the image
  // directory list.
  void WriteTree() {
    const std::string root = dir_.path() + "/";
    platform::os::SetDataRoot(root);
    platform::os::SetInstallRoot(root);
    File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
    auto write = [this](const std::string& rel, const std::vector<UByte>& bytes) {
      dir_.Write(rel, std::string(bytes.begin(), bytes.end()));
    };
    dir_.Write("ROOTS.DIR", MakeRootsLine(0x8C, 0, "landscape") + MakeRootsLine(0x97, 0, "maps") +
                                MakeRootsLine(0x9A, 0, "maps16") +
                                MakeRootsLine(0xA0, 0, "landmap"));
    write("DIR.DIR", MakeBinaryDirList({"DIR.DIR", "ROOTS.DIR"}));
    write("landscape/DIR.DIR", MakeBinaryDirList({"DIR.DIR", "", "", "", "", "IMAGEDIR.BIN"}));
    write("landscape/IMAGEDIR.BIN", MakeImageDirectoryList({{0x9700, 0x9A00, 256}}));
    std::vector<std::string> maps(256);
    maps[0] = "DIR.DIR";
    maps[0x95] = "STRIPS.dds";
    for (const char* folder : {"maps", "maps16"}) {
      write(std::string(folder) + "/DIR.DIR", MakeBinaryDirList(maps));
      write(std::string(folder) + "/STRIPS.dds", SolidDds(256, StripRow));
    }
    std::vector<std::string> surfaces(6 + 32);
    surfaces[0] = "DIR.DIR";
    for (int t = 0; t < 32; ++t) {
      surfaces[static_cast<size_t>(6 + t)] = "SURF" + std::to_string(t) + ".dds";
      landTestSurface = t;
      write("landmap/SURF" + std::to_string(t) + ".dds", SolidDds(64, SurfaceRow));
    }
    write("landmap/DIR.DIR", MakeBinaryDirList(surfaces));
    File_Man.setup();
  }

  // The cell composed at a detail into a new 512 render texture, the line features on or off.
  void Compose(const std::vector<UByte>& cell, SLong detail, bool lines = true) {
    landTestCell = cell;
    LoadLandscapeAt(ComposedCell, view_, kCol, kRow, lib_);
    CampaignHooks hooks = savedCampaign_;
    hooks.gameSettings = lines ? [] {
      GameSettingsWords w;
      w.detail = 1 << 8;
      return w;
    }
                               : [] { return GameSettingsWords{}; };
    SetCampaignHooks(hooks);
    InitLandscapeTextures(kCol * kCell + 0x8000, kRow * kCell + 0x8000, lib_);
    ASSERT_TRUE(SurfaceTexturesLoaded());
    if (texture_ == LandScape::kNoTexture) {
      texture_ = land_textures::MakeRenderTexture(lib_, kSize, LandScape::kArgbFormat);
    }
    ASSERT_NE(texture_, LandScape::kNoTexture);
    Land_Scape.RenderToSurface(RenderTarget::kTexture, texture_, detail, 8 * 17 + 8);
  }

  // The composed texel under tile point (x, z) (0..256), 0xRRGGBB.
  uint32_t Texel(double x, double z) {
    void* bits = nullptr;
    int pitch = 0;
    EXPECT_EQ(r_->LockTexture(texture_, &bits, &pitch, 0), gfx::D3D_OK);
    if (bits == nullptr) return 0;
    const int px = std::min<int>(kSize - 1, static_cast<int>(x * kSize / 256));
    const int pz = std::min<int>(kSize - 1, static_cast<int>(z * kSize / 256));
    uint32_t value = 0;
    std::memcpy(&value, static_cast<const uint8_t*>(bits) + pz * pitch + px * 4, 4);
    r_->UnlockTexture(texture_);
    return value & 0xFFFFFF;
  }

  static bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift <= 16; shift += 8) {
      const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
      if (std::abs(d) > 12) return false;
    }
    return true;
  }

  // Two polygons split along x = 128 through an interior point at (128, 128): `west` left of
  // it, `east` right; with `line`, a line of that type along the split.
  static std::vector<UByte> SplitCell(UByte west, UByte east, int line = -1) {
    CellDesc c;
    c.mode = AltMode::None;
    const SLong pts[7][2] = {{0, 0},   {256, 0},   {256, 256}, {0, 256},
                             {128, 0}, {128, 256}, {128, 128}};
    for (const auto& p : pts) {
      CellPoint q;
      q.x = p[0];
      q.z = p[1];
      c.points.push_back(q);
    }
    c.polygons.push_back({west, {0, 4, 6, 5, 3}});
    c.polygons.push_back({east, {4, 1, 2, 5, 6}});
    if (line >= 0) c.lines.push_back({static_cast<UByte>(line), {4, 6, 5}});
    WrittenCell w = WriteCell(c);
    EXPECT_TRUE(w.ok) << w.error;
    return w.bytes;
  }

  CampaignHooks savedCampaign_;
  ViewPoint view_{nullptr, nullptr};
  UWord texture_ = LandScape::kNoTexture;
};

TEST_F(LandComposeTest, AFlatCellComposesToItsSurfaceTexturesColour) {
  for (UByte type : {UByte{3}, UByte{15}}) {
    SCOPED_TRACE(testing::Message() << "surface " << int{type});
    Compose(WriteFlatCell(type), 0);
    for (double x : {2.0, 64.0, 128.0, 250.0}) {
      for (double z : {2.0, 100.0, 254.0}) {
        EXPECT_TRUE(Near(Texel(x, z), SurfaceColour(type) & 0xFFFFFF))
            << std::hex << Texel(x, z) << " at " << std::dec << x << ", " << z;
      }
    }
    FreeSurfaceTextures();
    Land_Scape.ResetForTests();
  }
}

// The edge between sea and its neighbour: a beach gets the band-88 strip, other land the
// band-76 coast strip, more sea nothing; away from the edge each side shows its surface.
TEST_F(LandComposeTest, SeaEdgesGetTheirStripAtTheEdgesTexels) {
  struct Case {
    UByte east;
    uint32_t edge;
  };
  for (const Case& c : {Case{28, kBand88}, Case{5, kBand76}, Case{20, SurfaceColour(20)}}) {
    SCOPED_TRACE(testing::Message() << "sea against " << int{c.east});
    Compose(SplitCell(20, c.east), 3);
    for (double z : {40.0, 128.0, 200.0}) {
      EXPECT_TRUE(Near(Texel(128.0, z), c.edge & 0xFFFFFF)) << std::hex << Texel(128.0, z);
    }
    EXPECT_TRUE(Near(Texel(60.0, 128.0), SurfaceColour(20) & 0xFFFFFF));
    EXPECT_TRUE(Near(Texel(200.0, 128.0), SurfaceColour(c.east) & 0xFFFFFF));
    // The strip is 4 units wide each side: 8 units off the edge the surfaces show again.
    EXPECT_TRUE(Near(Texel(119.0, 128.0), SurfaceColour(20) & 0xFFFFFF));
    EXPECT_TRUE(Near(Texel(137.0, 128.0), SurfaceColour(c.east) & 0xFFFFFF));
    FreeSurfaceTextures();
    Land_Scape.ResetForTests();
  }
}

// While far tiles are generated the sea's edges are left bare.
TEST_F(LandComposeTest, FarTileGenerationDrawsNoSeaEdges) {
  Land_Scape.SaveFarTiles() = 1;
  Compose(SplitCell(20, 28), 3);
  const uint32_t at = Texel(128.0, 128.0);
  EXPECT_TRUE(Near(at, SurfaceColour(20) & 0xFFFFFF) || Near(at, SurfaceColour(28) & 0xFFFFFF))
      << std::hex << at;
  EXPECT_FALSE(Near(at, kBand88 & 0xFFFFFF));
}

// Detail 3 draws the border strip between two land surfaces; detail 5 the polygons only.
TEST_F(LandComposeTest, DetailFiveDrawsPolygonsOnlyAndDetailThreeAlsoLinesAndEdges) {
  struct Case {
    SLong detail;
    int line;
    uint32_t edge;
  };
  // Surfaces 5 and 6: both bordered, above type 4.
  for (const Case& c :
       {Case{3, -1, kBand64}, Case{5, -1, 0}, Case{3, 0x80, kBand52}, Case{5, 0x80, 0}}) {
    SCOPED_TRACE(testing::Message() << "detail " << c.detail << " line " << c.line);
    Compose(SplitCell(5, 6, c.line), c.detail);
    const uint32_t at = Texel(128.5, 64.0);
    if (c.edge != 0) {
      EXPECT_TRUE(Near(at, c.edge & 0xFFFFFF)) << std::hex << at;
    } else {
      EXPECT_TRUE(Near(at, SurfaceColour(5) & 0xFFFFFF) || Near(at, SurfaceColour(6) & 0xFFFFFF))
          << std::hex << at;
    }
    EXPECT_TRUE(Near(Texel(60.0, 64.0), SurfaceColour(5) & 0xFFFFFF));
    EXPECT_TRUE(Near(Texel(200.0, 64.0), SurfaceColour(6) & 0xFFFFFF));
    FreeSurfaceTextures();
    Land_Scape.ResetForTests();
  }
}

// A line along a polygon edge draws its own strip there, and the border strip is not drawn over
// it; with the line features off, the border strip is back.
TEST_F(LandComposeTest, ALineOverAPolygonEdgeDrawsItsStripNotTheBorderStrip) {
  Compose(SplitCell(5, 6, 0x80), 3);
  for (double z : {30.0, 100.0, 160.0, 230.0}) {
    EXPECT_TRUE(Near(Texel(128.5, z), kBand52 & 0xFFFFFF)) << std::hex << Texel(128.5, z);
  }
  FreeSurfaceTextures();
  Land_Scape.ResetForTests();
  Compose(SplitCell(5, 6, 0x80), 3, false);
  EXPECT_TRUE(Near(Texel(128.5, 100.0), kBand64 & 0xFFFFFF)) << std::hex << Texel(128.5, 100.0);
}

// The detail ladder switches the line features: once the pass holds the detail bits, its bit 8
// decides, whatever the settings record still says.
TEST_F(LandComposeTest, TheDetailLaddersBitSwitchesTheLineFeatures) {
  for (bool lines : {false, true}) {
    SCOPED_TRACE(lines);
    Land_Scape.Detail().seeded = true;
    Land_Scape.Detail().bits = lines ? 1u << 8 : 0u;
    Compose(SplitCell(5, 6, 0x80), 3, !lines);
    const uint32_t want = lines ? kBand52 : kBand64;
    EXPECT_TRUE(Near(Texel(128.5, 100.0), want & 0xFFFFFF)) << std::hex << Texel(128.5, 100.0);
    FreeSurfaceTextures();
    Land_Scape.ResetForTests();
  }
}

// With the water pass on, the sea strips take "landscape.ini"'s values: length 1 and width 1 is
// the plain strip, a wider one reaches further from the edge.
TEST_F(LandComposeTest, SeaStripsOfTheWaterPassTakeTheirWidthFromTheStripSettings) {
  LandTextureWaterDetail() = 1;
  struct Case {
    const char* ini;
    bool wide;
  };
  for (const Case& c :
       {Case{"[SeaBeachStrip]\nWidthScale=1\nAlpha=255\nExtendLength=1\n", false},
        Case{"[SeaBeachStrip]\nWidthScale=3\nAlpha=255\nExtendLength=1.5\n", true}}) {
    SCOPED_TRACE(c.ini);
    dir_.Write("landscap/landscape.ini", c.ini);
    Compose(SplitCell(20, 28), 3);
    EXPECT_TRUE(Near(Texel(128.0, 128.0), kBand88 & 0xFFFFFF)) << std::hex << Texel(128.0, 128.0);
    const uint32_t off = Texel(137.0, 128.0);
    EXPECT_EQ(Near(off, kBand88 & 0xFFFFFF), c.wide) << std::hex << off;
    FreeSurfaceTextures();
    Land_Scape.ResetForTests();
  }
}

std::vector<SLong> landTestSteps;
void RecordStep(SLong step) {
  landTestSteps.push_back(step);
}

// The loaded table: a texture and a renderer handle for every type, masked to five bits; a
// missing file takes the image maps' fallback; freed at the session's end.
TEST_F(LandComposeTest, TheSurfaceTableHoldsEveryTypesTexture) {
  std::remove(dir_.File("landmap/SURF7.dds").c_str());
  landTestSteps.clear();
  landTestCell = WriteFlatCell(1);
  LoadLandscapeAt(ComposedCell, view_, kCol, kRow, lib_);
  InitLandscapeTextures(kCol * kCell, kRow * kCell, lib_, &RecordStep);
  EXPECT_EQ(landTestSteps, (std::vector<SLong>{326, 341, 356}));
  EXPECT_EQ(LandTextureGrid::X0(), (kCol - 8) * kCell);
  EXPECT_EQ(SurfaceTexture(7), ImageMapTable::FallbackMap());
  for (SLong t = 0; t < 32; ++t) {
    if (t == 7) continue;
    ASSERT_NE(SurfaceTexture(t), nullptr);
    EXPECT_EQ(SurfaceTexture(t)->identity & 0xFFFF, 0xA006u + static_cast<ULong>(t));
    EXPECT_EQ(SurfaceTexture(t)->width, 64);
    EXPECT_NE(SurfaceTextureHandle(t), 0);
    EXPECT_EQ(SurfaceTexture(t + 32), SurfaceTexture(t));
  }
  EXPECT_EQ(SeaLandStrip().WidthScale, 0) << "no landscape.ini: zero";
  FreeSurfaceTextures();
  EXPECT_FALSE(SurfaceTexturesLoaded());
  EXPECT_EQ(SurfaceTexture(3), nullptr);
}

}  // namespace
