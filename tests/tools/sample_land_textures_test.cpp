// The sample tree's ground textures as the landscape loads them: the surface textures and the
// landscape textures by file number with their pictures, the ground pass's image maps by image
// number, the strip settings, and no far-tile file.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "core/file_block.h"
#include "core/file_man.h"
#include "core/ini_store.h"
#include "core/settings_file.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "render/image_files.h"
#include "render/image_map_table.h"
#include "landscape/tile_data.h"
#include "render/texture_files.h"
#include "sample_land_textures.h"
#include "sample_tree.h"
#include "support/plenty_of_memory.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ReadFile;

// The shared tree of the test run, or one written for this process.
const fs::path& GroundTree() {
  // The lambda runs once, on the first call. The path is allocated and never deleted, so the
  // returned reference stays valid until the process ends.
  static const fs::path* const tree = [] {
    if (const char* given = std::getenv("ZV_SAMPLE_DATA"); given != nullptr && *given != 0) {
      return new fs::path(given);
    }
    static const testsupport::TempFolder folder("zv_sample_ground");
    auto* own = new fs::path(fs::path(folder.path()) / "data");
    // A failed write leaves an empty path, which SetUp turns into a failure of each test instead
    // of letting it run on half a tree.
    if (!mkdata::WriteSampleTree(own->string()).ok) own->clear();
    return own;
  }();
  return *tree;
}

// Each test gets a fresh fixture: sample data is read from the shared tree, while the install root
// and the settings folder point at a scratch folder of its own. A fatal failure in SetUp skips the
// test body, but TearDown still runs.
class SampleGroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = GroundTree();
    ASSERT_FALSE(root_.empty()) << "no sample data tree";
    platform::ui::Headless().SetEcho(false);
    File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
    // The memory query and all the folders are in place before File_Man.setup(), and the error
    // check after it stops a test whose setup reported a fatal error.
    platform::os::SetDataRoot(root_.string());
    platform::os::SetInstallRoot(scratch_.path());
    SetSettingsFolder(scratch_.path());
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }
  void TearDown() override { File_Man.SetMemoryQuery(nullptr); }

  fs::path root_;
  testsupport::TempFolder scratch_{"zv_sample_ground_use"};
};

// The file's top level as colours.
std::vector<uint32_t> DecodedPicture(const void* bytes, size_t size) {
  const render::ImageResult dds = render::DecodeDds(static_cast<const uint8_t*>(bytes), size);
  // A file that does not decode gives an empty vector, which cannot equal a picture already
  // checked to hold width times height pixels.
  if (!dds.ok()) return {};
  return render::LevelToArgb(dds.image);
}

TEST_F(SampleGroundTest, EverySurfaceAndLandscapeTextureLoadsByNumberWithItsPicture) {
  // Collects the file numbers that got past the assertions in the loop, so the checks below ask
  // for files that really loaded, not just listed ones. The surface range runs from 0xA006 to
  // 0xA025.
  std::set<FileNum> seen;
  for (const mkdata::LandTexture& t : mkdata::SampleLandTextures()) {
    SCOPED_TRACE(t.name);
    ASSERT_TRUE(File_Man.existnumberedfile(t.file));
    std::string ddsName, pcxName;
    fileblock block(t.file, &ddsName, &pcxName);
    ASSERT_TRUE(block.loaded());
    EXPECT_FALSE(ddsName.empty());  // read by name, as a DDS file is
    const std::vector<uint32_t> picture = mkdata::LandTexturePicture(t);
    ASSERT_EQ(picture.size(), static_cast<size_t>(t.width) * t.height);
    EXPECT_EQ(DecodedPicture(block.getdata(), block.getsize()), picture);
    seen.insert(t.file);
  }
  // What the ground pass and the composition ask for.
  for (int t = 0; t < 32; ++t) EXPECT_TRUE(seen.count(static_cast<FileNum>(0xA006 + t))) << t;
  for (FileNum n : {38438, 38445, 38446, 38447, 38448, 38452, 38455, 38457, 38477, 38481, 38497})
    EXPECT_TRUE(seen.count(n)) << n;
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(SampleGroundTest, SurfaceTexturesArePlainColoursOfTheirKind) {
  // The mask drops alpha and leaves red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. For
  // 0x2050A0, blue (0xA0) beats red (0x20), so blue() holds, while green() fails because 0x50 is
  // below 0xA0.
  auto colourOf = [](int t) { return mkdata::SurfaceColour(t) & 0xFFFFFF; };
  const auto blue = [](uint32_t c) { return (c & 0xFF) > ((c >> 16) & 0xFF); };
  const auto green = [](uint32_t c) {
    return ((c >> 8) & 0xFF) > ((c >> 16) & 0xFF) && ((c >> 8) & 0xFF) > (c & 0xFF);
  };
  EXPECT_TRUE(blue(colourOf(20)));
  EXPECT_TRUE(blue(colourOf(21)));
  for (int t : {10, 11, 12, 13, 14, 15}) EXPECT_TRUE(green(colourOf(t))) << t;
  EXPECT_GT(colourOf(28) >> 16, 0xC0u);  // sand
  // Each surface texture is one colour all over, so that a flat cell shows it exactly.
  for (const mkdata::LandTexture& t : mkdata::SampleLandTextures()) {
    // Lower file numbers are landscape textures, which need not be one colour and would give a
    // negative index below.
    if (t.file < mkdata::FIL_SURFACE_TEXTURE_0) continue;
    const std::vector<uint32_t> p = mkdata::LandTexturePicture(t);
    // The distance from the first surface file is the texture's index, so the file 20 above it is
    // compared with SurfaceColour(20), this time with alpha included.
    const uint32_t want = mkdata::SurfaceColour(t.file - mkdata::FIL_SURFACE_TEXTURE_0);
    EXPECT_EQ(std::count(p.begin(), p.end(), want), static_cast<long>(p.size())) << t.name;
  }
}

TEST_F(SampleGroundTest, TheColourRampIsEightRowsOf256ColoursFromBlack) {
  const mkdata::LandTexture ramp{mkdata::FIL_COLOUR_RAMP, "LT38438", 256, 8};
  fileblock block(mkdata::FIL_COLOUR_RAMP);
  ASSERT_TRUE(block.loaded());
  const render::ImageResult dds =
      render::DecodeDds(static_cast<const uint8_t*>(block.getdata()), block.getsize());
  ASSERT_TRUE(dds.ok()) << dds.error;
  EXPECT_EQ(dds.image.width, 256u);
  EXPECT_EQ(dds.image.height, 8u);
  const std::vector<uint32_t> px = render::LevelToArgb(dds.image);
  EXPECT_EQ(px, mkdata::LandTexturePicture(ramp));
  // Row r covers pixels r * 256 to r * 256 + 255, so the last row runs from 1792 to 2047. Each row
  // has to start black and end in some other colour.
  for (uint32_t row = 0; row < 8; ++row) {
    EXPECT_EQ(px[row * 256] & 0xFFFFFF, 0u) << row;
    EXPECT_NE(px[row * 256 + 255] & 0xFFFFFF, 0u) << row;
  }
}

TEST_F(SampleGroundTest, TheGroundPassImageMapsLoadByImageNumber) {
  // The directories are loaded before any image is asked for by number, and the maps are unloaded
  // only after the last use of a pointer from GetImageMap.
  Image_Map_Table.LoadDirectories();
  struct Want {
    UWord image;
    UWord width, height;
  };
  for (const Want& w :
       {Want{mkdata::kWallImage, 128, 128}, Want{mkdata::kMarkerImage, 64, 64},
        Want{mkdata::kLineWallImage, 128, 128}, Want{mkdata::kStripImage, 256, 128},
        // The raised forest's rim walls: the image of its row of the landscape's surface table.
        Want{static_cast<UWord>(landtile::BuiltinSurfaceTypeTable()[15].imageMap), 128, 128}}) {
    SCOPED_TRACE(w.image);
    ImageMap* map = Image_Map_Table.GetImageMap(w.image);
    ASSERT_NE(map, nullptr);
    // The low 16 bits of the identity are compared with the file number derived from the image
    // number; the upper bits are ignored.
    EXPECT_EQ(map->identity & 0xFFFF, static_cast<ULong>(TextureToGenericFileNum(w.image)));
    EXPECT_EQ(map->width, w.width);
    EXPECT_EQ(map->height, w.height);
  }
  Image_Map_Table.UnLoadImageMaps();
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(SampleGroundTest, TheStripBandsAndMarkerCellsLieWhereTheyAreDrawn) {
  // These pointers are used after the loop, so LandImageTextures() must hand out storage that
  // outlasts it.
  const mkdata::SampleTexture* strips = nullptr;
  const mkdata::SampleTexture* markers = nullptr;
  for (const mkdata::SampleTexture& t : mkdata::LandImageTextures()) {
    if (std::string(t.name) == "STRIPS") strips = &t;
    if (std::string(t.name) == "MARKERS") markers = &t;
  }
  ASSERT_NE(strips, nullptr);
  ASSERT_NE(markers, nullptr);
  // The strip picture is 256 pixels wide and alpha is the top byte. For the band at v = 16 the
  // middle row is 20, so the pixel looked at is 20 * 256 = 5120, the first of that row.
  const std::vector<uint32_t> s = mkdata::LandImagePicture(*strips).argb;
  // Every band of the composition (v to v + 8) holds an opaque middle row.
  for (int v : {16, 28, 40, 52, 64, 76, 88, 100, 112})
    EXPECT_EQ(s[(v + 4) * 256] >> 24, 0xFFu) << v;
  // Row 8 lies above the first band and has to be fully clear.
  EXPECT_EQ(s[8 * 256] >> 24, 0u);
  const std::vector<uint32_t> m = mkdata::LandImagePicture(*markers).argb;
  // Each variant's 16 x 16 cell has a ring; the rest of the picture is clear.
  auto opaqueIn = [&](int u, int v) {
    // Counts the pixels with any alpha at all in one cell of the 64-pixel-wide picture. The cell
    // at (48, 16) starts at pixel 16 * 64 + 48 = 1072.
    int n = 0;
    for (int y = v; y < v + 16; ++y)
      for (int x = u; x < u + 16; ++x) n += (m[y * 64 + x] >> 24) != 0 ? 1 : 0;
    return n;
  };
  // Only the first element names std::pair, and the list takes its type from it. More than 20 of a
  // cell's 256 pixels must be drawn.
  for (auto [u, v] : {std::pair{32, 0}, {48, 0}, {32, 16}, {48, 16}, {32, 32}})
    EXPECT_GT(opaqueIn(u, v), 20) << u << "," << v;
  EXPECT_EQ(opaqueIn(0, 0), 0);
}

TEST_F(SampleGroundTest, TheStripSettingsReadAndNoFarTileFileIsWritten) {
  IniFile ini(platform::os::ResolveDataPath("landscap\\landscape.ini"));
  ASSERT_EQ(ini.Load(""), 0);
  // WidthScale and Alpha are compared as text, so "2.0" would fail here, while ExtendLength goes
  // through atof and may be written in any form that gives the same number.
  EXPECT_EQ(ini.Section("SeaBeachStrip").Value("WidthScale"), "2");
  EXPECT_EQ(ini.Section("SeaBeachStrip").Value("Alpha"), "160");
  EXPECT_DOUBLE_EQ(std::atof(ini.Section("SeaBeachStrip").Value("ExtendLength").c_str()), 1.2);
  EXPECT_EQ(ini.Section("SeaLandStrip").Value("WidthScale"), "1");
  EXPECT_EQ(ini.Section("SeaLandStrip").Value("Alpha"), "200");
  EXPECT_DOUBLE_EQ(std::atof(ini.Section("SeaLandStrip").Value("ExtendLength").c_str()), 1.0);
  EXPECT_FALSE(platform::os::FileReadable("Landscap\\FarTiles.bin"));
}

}  // namespace
