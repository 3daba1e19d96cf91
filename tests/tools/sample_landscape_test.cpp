// The sample landscape as the shared sample tree holds it: the tile files read back through their
// directories and decoded, the height grid read back, and both checked against the geography.

#include "sample_landscape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/error_reporter.h"
#include "core/file_man.h"
#include "core/settings_file.h"
#include "landscape/ground_query.h"
#include "landscape/landscape.h"
#include "landscape/tile_decoder.h"
#include "landscape/tile_files.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "sample_missions.h"
#include "sample_tree.h"
#include "world/map_grid.h"

#include "support/plenty_of_memory.h"
#include "support/temp_folder.h"
#include "support/tile_cells.h"

namespace fs = std::filesystem;

namespace {

const fs::path& LandscapeTree() {
  static const fs::path* const tree = [] {
    if (const char* given = std::getenv("ZV_SAMPLE_DATA"); given != nullptr && *given != 0) {
      return new fs::path(given);
    }
    static const testsupport::TempFolder folder("zv_sample_landscape");
    auto* own = new fs::path(fs::path(folder.path()) / "data");
    if (!mkdata::WriteSampleTree(own->string()).ok) own->clear();
    return own;
  }();
  return *tree;
}

std::vector<UByte> LandscapeFileBytes(const std::string& rel) {
  const std::string text = testsupport::ReadFile(LandscapeTree() / rel);
  return std::vector<UByte>(text.begin(), text.end());
}

// The weather model's zones by landscape cell.
int WeatherZone(double x, double z) {
  const double cx = x / 131072.0, cz = z / 131072.0;
  if (cz < 161 || cx >= 314) return 4;
  if (cz < 318) return cx < 158 ? 0 : 1;
  return cz < 438 ? 2 : 3;
}

// The 64 stored cells of one run of a tile file, stepped over once; empty when the run is absent
// or does not hold 64 cells.
std::vector<std::vector<UByte>> RunCells(const std::vector<UByte>& file,
                                         const landtile::DirEntry& entry,
                                         landtile::TileDecoder& dec) {
  std::vector<std::vector<UByte>> cells;
  if (!entry.Present() || static_cast<size_t>(entry.offset) + entry.size > file.size()) {
    return cells;
  }
  size_t at = static_cast<size_t>(entry.offset);
  const size_t end = at + static_cast<size_t>(entry.size);
  for (int k = 0; k < landtile::kRunCells; ++k) {
    const size_t length = dec.CellLength(file.data() + at, end - at);
    if (length == 0) return {};
    cells.emplace_back(file.begin() + static_cast<long>(at),
                       file.begin() + static_cast<long>(at + length));
    at += length;
  }
  return cells;
}

// The ground of the stored cells under a world point: the first triangle of the level-0
// processed tile that holds it, with its surface and its altitude there (units of 4 cm).
struct CellGround {
  bool found = false;
  UByte surface = 0;
  double alt = 0;
  bool mode2 = false;
};

class SampleLandscapeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_FALSE(LandscapeTree().empty()) << "the sample tree cannot be written";
    rows_ = new std::vector<UByte>(LandscapeFileBytes("landscape/AREAROWS.DAT"));
    columns_ = new std::vector<UByte>(LandscapeFileBytes("landscape/AREACOLS.DAT"));
    rowDir_ = new landtile::TileDirectory();
    columnDir_ = new landtile::TileDirectory();
    const std::vector<UByte> rd = LandscapeFileBytes("landscape/TILES3.DAT");
    const std::vector<UByte> cd = LandscapeFileBytes("landscape/TILES4.DAT");
    rowDir_->Parse(rd.data(), rd.size());
    columnDir_->Parse(cd.data(), cd.size());
    const std::vector<UByte> grid = LandscapeFileBytes("mapgrids/HEIGHT.GRD");
    height_ = Grid_Base::FromBytes(grid, "HEIGHT.GRD").release();
  }
  static void TearDownTestSuite() {
    delete rows_;
    delete columns_;
    delete rowDir_;
    delete columnDir_;
    delete height_;
  }

  static std::vector<UByte> Stored(SLong col, SLong row) {
    return landtile::ReadStoredCell(*rows_, *rowDir_, false, col, row);
  }

  static CellGround GroundAt(SLong x, SLong z) {
    CellGround g;
    const SLong col = landtile::CellColumn(x), row = landtile::CellRow(z);
    const std::vector<UByte> cell = Stored(col, row);
    if (cell.empty()) return g;
    g.mode2 = cell.size() > 6 && (cell[0] & 0x80) != 0 && cell[5] == 255 && cell[6] == 255;
    landtile::TileDecoder dec;
    const size_t dsize = dec.Decode(cell.data(), cell.size());
    const std::vector<UByte> decoded(dec.Output(), dec.Output() + dsize);
    const size_t psize = dec.Build(decoded.data(), decoded.size(), 0, col, row, false, false);
    const testsupport::ProcessedTileView v = testsupport::ReadProcessedTile(dec.Output(), psize);
    if (!v.ok) return g;
    const double u = (x & 0x1ffff) / 512.0, w = (0x1ffff - (z & 0x1ffff)) / 512.0;
    for (const auto& group : v.groups) {
      for (const auto& fan : group.fans) {
        for (size_t k = 0; k + 1 < fan.rim.size(); ++k) {
          const landtile::PointDef& a = v.points.at(fan.centre);
          const landtile::PointDef& b = v.points.at(fan.rim[k]);
          const landtile::PointDef& c = v.points.at(fan.rim[k + 1]);
          const double det = double(b.x - a.x) * (c.z - a.z) - double(c.x - a.x) * (b.z - a.z);
          if (det == 0) continue;
          const double s = ((u - a.x) * (c.z - a.z) - (c.x - a.x) * (w - a.z)) / det;
          const double t = ((b.x - a.x) * (w - a.z) - (u - a.x) * (b.z - a.z)) / det;
          if (s < -1e-9 || t < -1e-9 || s + t > 1 + 1e-9) continue;
          g.found = true;
          g.surface = group.surface;
          g.alt = a.alt + s * (b.alt - a.alt) + t * (c.alt - a.alt);
          return g;
        }
      }
    }
    return g;
  }

  static std::vector<UByte>* rows_;
  static std::vector<UByte>* columns_;
  static landtile::TileDirectory* rowDir_;
  static landtile::TileDirectory* columnDir_;
  static Grid_Base* height_;
};

std::vector<UByte>* SampleLandscapeTest::rows_ = nullptr;
std::vector<UByte>* SampleLandscapeTest::columns_ = nullptr;
landtile::TileDirectory* SampleLandscapeTest::rowDir_ = nullptr;
landtile::TileDirectory* SampleLandscapeTest::columnDir_ = nullptr;
Grid_Base* SampleLandscapeTest::height_ = nullptr;

TEST_F(SampleLandscapeTest, TheProjectionPutsDoverAndCalaisInTheirWeatherZones) {
  struct Case {
    const char* place;
    int zone;
  };
  for (const Case& c : {Case{"Dover", 1}, Case{"Calais", 4}, Case{"London", 2}}) {
    const mkdata::WorldPoint p = mkdata::Project(mkdata::SamplePlace(c.place));
    EXPECT_EQ(WeatherZone(p.x, p.z), c.zone) << c.place;
    // Each stands on land in the written cells too.
    const CellGround g = GroundAt(static_cast<SLong>(p.x), static_cast<SLong>(p.z));
    ASSERT_TRUE(g.found) << c.place;
    EXPECT_NE(g.surface, mkdata::kSurfaceSea) << c.place;
  }
}

TEST_F(SampleLandscapeTest, RunwayMarkersStandOnTheirAirfieldsGrassAtItsHeight) {
  struct Field {
    const char* name;
    SLong x, z;
  };
  for (const Field& f : {Field{"Northfold", mkdata::kRafAirfieldX, mkdata::kRafAirfieldZ},
                         Field{"Vauclin", mkdata::kLwAirfieldX, mkdata::kLwAirfieldZ}}) {
    const CellGround field = GroundAt(f.x, f.z);
    ASSERT_TRUE(field.found) << f.name;
    EXPECT_EQ(field.surface, mkdata::kSurfaceAirfield) << f.name;
    // The airfield items stand at height 0: so does the ground under them.
    EXPECT_EQ(field.alt, 0) << f.name;
    EXPECT_EQ(Grid_Base::GetAtWorld(*height_, f.x, f.z), 0u) << f.name;
    for (SLong dz : {-mkdata::kRunwayHalf, mkdata::kRunwayHalf}) {
      const CellGround marker = GroundAt(f.x, f.z + dz);
      ASSERT_TRUE(marker.found) << f.name << " " << dz;
      EXPECT_EQ(marker.surface, mkdata::kSurfaceAirfield) << f.name << " " << dz;
      EXPECT_EQ(marker.alt, field.alt) << f.name << " " << dz;
    }
    // The circuits fly over flat ground: no cell within 10 km rises.
    for (SLong dx = -1000000; dx <= 1000000; dx += 0x20000) {
      for (SLong dz = -1000000; dz <= 1000000; dz += 0x20000) {
        ASSERT_EQ(Grid_Base::GetAtWorld(*height_, f.x + dx, f.z + dz), 0u)
            << f.name << " " << dx << "," << dz;
      }
    }
    // Land all round, kilometres from any coast.
    for (auto [dx, dz] : {std::pair{-400000, 0}, {400000, 0}, {0, -400000}, {0, 400000}}) {
      EXPECT_TRUE(mkdata::SampleIsLand(f.x + dx, f.z + dz)) << f.name << " " << dx << "," << dz;
    }
  }
}

TEST_F(SampleLandscapeTest, TheMissionsTargetsStandOnLandAndMission3MeetsOverTheSea) {
  const CellGround works = GroundAt(mkdata::kWorksX, mkdata::kWorksZ);
  ASSERT_TRUE(works.found);
  EXPECT_GE(works.surface, mkdata::kSurfaceFieldFirst);
  EXPECT_LE(works.surface, mkdata::kSurfaceFieldFirst + 3);

  const CellGround meet = GroundAt(mkdata::kChannelMeetX, mkdata::kChannelMeetZ);
  ASSERT_TRUE(meet.found);
  EXPECT_EQ(meet.surface, mkdata::kSurfaceSea);
  EXPECT_EQ(meet.alt, 0);
}

TEST_F(SampleLandscapeTest, CoastCellsAreMode2WithSeaAndBeachAtSeaLevel) {
  // Dover's harbour mouth lies on the coast line.
  const mkdata::WorldPoint dover = mkdata::Project(mkdata::GeoPoint{1.32, 51.12});
  const SLong x = static_cast<SLong>(dover.x), z = static_cast<SLong>(dover.z);
  std::set<UByte> surfaces;
  bool mode2 = false;
  for (SLong dz = -2 * mkdata::kSquareSize; dz <= 2 * mkdata::kSquareSize;
       dz += mkdata::kSquareSize / 4) {
    const CellGround g = GroundAt(x, z + dz);
    ASSERT_TRUE(g.found) << dz;
    mode2 = mode2 || g.mode2;
    surfaces.insert(g.surface);
    if (g.surface == mkdata::kSurfaceSea || g.surface == mkdata::kSurfaceBeach) {
      EXPECT_EQ(g.alt, 0) << dz;
    }
  }
  EXPECT_TRUE(mode2);
  EXPECT_TRUE(surfaces.count(mkdata::kSurfaceSea));
  EXPECT_TRUE(surfaces.count(mkdata::kSurfaceBeach));
}

TEST_F(SampleLandscapeTest, EveryCellDecodesAndTheHeightGridHoldsItsHighestAltitude) {
  ASSERT_NE(height_, nullptr);
  landtile::TileDecoder dec;
  // Every cell from the row file, then the same cells from the column file.
  std::vector<std::vector<UByte>> cells(landtile::kWorldCells * landtile::kWorldCells);
  for (SLong row = 0; row < landtile::kWorldCells; ++row) {
    for (SLong col0 = 0; col0 < landtile::kWorldCells; col0 += landtile::kRunCells) {
      const auto run = RunCells(*rows_, rowDir_->Entry(landtile::RowDirIndex(col0, row)), dec);
      ASSERT_EQ(run.size(), 64u) << "row " << row << " from column " << col0;
      for (SLong col = col0; col < col0 + landtile::kRunCells; ++col) {
        cells[row * landtile::kWorldCells + col] = run[landtile::RowRunPlace(col)];
      }
    }
  }
  for (SLong col = 0; col < landtile::kWorldCells; ++col) {
    for (SLong row0 = 0; row0 < landtile::kWorldCells; row0 += landtile::kRunCells) {
      const auto run =
          RunCells(*columns_, columnDir_->Entry(landtile::ColumnDirIndex(col, row0)), dec);
      ASSERT_EQ(run.size(), 64u) << "column " << col << " from row " << row0;
      for (SLong row = row0; row < row0 + landtile::kRunCells; ++row) {
        ASSERT_EQ(run[landtile::ColumnRunPlace(row)], cells[row * landtile::kWorldCells + col])
            << col << "," << row;
      }
    }
  }
  std::set<UByte> surfaces;
  ULong highest = 0;
  for (SLong row = 0; row < landtile::kWorldCells; ++row) {
    for (SLong col = 0; col < landtile::kWorldCells; ++col) {
      const std::vector<UByte>& cell = cells[row * landtile::kWorldCells + col];
      const size_t size = dec.Decode(cell.data(), cell.size());
      ASSERT_FALSE(dec.LastWasBad()) << col << "," << row;
      landtile::AltPointsHdr hdr;
      ASSERT_TRUE(hdr.Read(dec.Output(), size));
      ASSERT_EQ(height_->Get(static_cast<int>(col) + 64, static_cast<int>(row) + 64),
                hdr.highAltitude)
          << col << "," << row;
      highest = std::max(highest, hdr.highAltitude);
      if (cell.size() == landtile::kFlatCellSize) {
        surfaces.insert(cell[2]);
        continue;
      }
      const std::vector<UByte> decoded(dec.Output(), dec.Output() + size);
      const size_t psize = dec.Build(decoded.data(), decoded.size(), 0, col, row, false, false);
      ASSERT_FALSE(dec.LastWasBad()) << col << "," << row;
      const testsupport::ProcessedTileView v = testsupport::ReadProcessedTile(dec.Output(), psize);
      ASSERT_TRUE(v.ok) << col << "," << row;
      for (const auto& group : v.groups) surfaces.insert(group.surface);
    }
  }
  // The downs rise some 200 m; the grid's margin round the landscape stays 0.
  EXPECT_GT(highest, 150u * 25u);
  EXPECT_LT(highest, 260u * 25u);
  for (auto [r, c] : {std::pair{0, 0}, {63, 300}, {300, 63}, {576, 576}, {639, 639}}) {
    EXPECT_EQ(height_->Get(r, c), 0u) << r << "," << c;
  }
  const std::set<UByte> expected = {10,
                                    11,
                                    12,
                                    13,
                                    mkdata::kSurfaceAirfield,
                                    mkdata::kSurfaceForest,
                                    mkdata::kSurfaceDowns,
                                    mkdata::kSurfaceSea,
                                    mkdata::kSurfaceTown,
                                    mkdata::kSurfaceBeach};
  EXPECT_EQ(surfaces, expected);
}

}  // namespace

// The ground queries on the tree's tiles, set up as a simulation instance does: the file manager
// on the tree, then the landscape's start-up, with no view and no frame.
class SampleGroundQueryTest : public SampleLandscapeTest {
 protected:
  void SetUp() override {
    platform::ui::Headless().SetEcho(false);
    File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
    platform::os::SetDataRoot(LandscapeTree().string());
    platform::os::SetInstallRoot(scratch_.path());
    SetSettingsFolder(scratch_.path());
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
    Land_Scape.Init(nullptr);
    ASSERT_TRUE(LandScape::HasTileManager());
  }
  void TearDown() override {
    LandScape::DeleteTileManager();
    File_Man.SetMemoryQuery(nullptr);
  }
  testsupport::TempFolder scratch_{"zv_sample_ground"};
};

TEST_F(SampleGroundQueryTest, RunwayMarkersStandOnTheirAirfieldsGround) {
  for (const auto& [name, x, z] :
       {std::tuple{"Northfold", mkdata::kRafAirfieldX, mkdata::kRafAirfieldZ},
        {"Vauclin", mkdata::kLwAirfieldX, mkdata::kLwAirfieldZ}}) {
    for (SLong dz : {SLong{0}, -mkdata::kRunwayHalf, mkdata::kRunwayHalf}) {
      UByte surface = 0;
      // Ground at sea level answers 1: found, and not "no ground".
      EXPECT_EQ(GroundLevelAt({x, 0, z + dz}, &surface, true), 1) << name << " " << dz;
      EXPECT_EQ(surface, mkdata::kSurfaceAirfield) << name << " " << dz;
    }
  }
}

TEST_F(SampleGroundQueryTest, TheQueriesAnswerTheWrittenCells) {
  // A South Downs crest, the Weald's fields, a harbour mouth and mid-Channel.
  const mkdata::WorldPoint crest = mkdata::Project(mkdata::GeoPoint{-0.60, 50.92});
  const mkdata::WorldPoint dover = mkdata::Project(mkdata::GeoPoint{1.32, 51.12});
  struct Place {
    const char* name;
    SLong x, z;
  };
  for (const Place& p : {Place{"crest", static_cast<SLong>(crest.x), static_cast<SLong>(crest.z)},
                         Place{"works", mkdata::kWorksX, mkdata::kWorksZ},
                         Place{"Dover", static_cast<SLong>(dover.x), static_cast<SLong>(dover.z)},
                         Place{"Channel", mkdata::kChannelMeetX, mkdata::kChannelMeetZ}}) {
    for (SLong d = 0; d < 4 * mkdata::kSquareSize; d += mkdata::kSquareSize / 3) {
      const SLong x = p.x + d, z = p.z - d / 2;
      const CellGround want = GroundAt(x, z);
      ASSERT_TRUE(want.found) << p.name << " " << d;
      UByte surface = 0;
      const SLong got = GroundLevelAt({x, 0, z}, &surface, true);
      EXPECT_NEAR(got, std::max(want.alt * 4, 1.0), 4) << p.name << " " << d;
      EXPECT_EQ(surface, want.surface) << p.name << " " << d;
    }
  }
  // The crest is chalk downland some 230 m up.
  UByte surface = 0;
  const SLong top =
      GroundLevelAt({static_cast<SLong>(crest.x), 0, static_cast<SLong>(crest.z)}, &surface, true);
  EXPECT_EQ(surface, mkdata::kSurfaceDowns);
  EXPECT_GT(top, 20000);
  EXPECT_LE(top, 23000);
}
