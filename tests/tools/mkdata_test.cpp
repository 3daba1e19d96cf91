#include "sample_tree.h"

#include "sample_character.h"
#include "sample_landscape.h"
#include "sample_missions.h"
#include "sample_object_adds.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/debug_phrases.h"
#include "core/error_reporter.h"
#include "core/file_block.h"
#include "core/file_man.h"
#include "core/file_man_hooks.h"
#include "core/preload.h"
#include "core/settings_file.h"
#include "core/texture_open.h"
#include "core/tlx_values.h"
#include "engine3d/builtin_shape_files.h"
#include "engine3d/object_adds.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "render/animated_model.h"
#include "render/image_files.h"
#include "world/map_grid.h"
#include "world/map_grid_files.h"
#include "world/plane_type_flags.h"
#include "world/quick_missions.h"
#include "world/vehicle_manager.h"

#include "support/plenty_of_memory.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using testsupport::PlentyOfMemory;
using testsupport::ReadFile;

uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// Every file under root, by relative path, with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = ReadFile(e.path());
  }
  return files;
}

// The sample tree written once for the whole program: a write costs far more than a copy. The
// tests that read it work on copies of their own; those whose point is the write itself write.
struct WrittenTree {
  fs::path path;
  mkdata::TreeResult result;
};
const WrittenTree& SharedTree() {
  static const testsupport::TempFolder folder{"zv_mkdata_shared"};
  static const WrittenTree tree = [] {
    const fs::path at = fs::path(folder.path()) / "data";
    return WrittenTree{at, mkdata::WriteSampleTree(at.string())};
  }();
  return tree;
}

class MkdataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::Headless().SetEcho(false);
    File_Man.SetMemoryQuery(PlentyOfMemory);
  }

  // Lays a copy of the written tree (anew, when there is one already) and points the program's
  // roots at it.
  void WriteTree() {
    const WrittenTree& shared = SharedTree();
    ASSERT_TRUE(shared.result.ok) << shared.result.error;
    std::error_code ec;
    fs::remove_all(root_, ec);
    fs::copy(shared.path, root_, fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    platform::os::SetDataRoot(root_.string());
    platform::os::SetInstallRoot(root_.string());
    SetSettingsFolder(root_.string());
    platform::os::ForgetFolderCache();
  }

  void SetUpFileManager() {
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }

  testsupport::TempFolder folder_{"zv_mkdata"};
  const fs::path base_ = folder_.path();
  const fs::path root_ = base_ / "data";
};

TEST_F(MkdataTest, FileManagerNamesAndLoadsTheTreeByNumber) {
  WriteTree();
  SetUpFileManager();
  EXPECT_TRUE(File_Man.existnumberedfile(FIL_ROOTS_DIR));

  std::string name;
  File_Man.namenumberedfile(mkdata::FIL_SAMPLE_AREA_GRID, name);
  EXPECT_EQ(platform::os::ResolveDataPath(name), (root_ / "mapgrids" / "AREA.GRD").string());
  File_Man.namenumberedfile(mkdata::FIL_SAMPLE_HEIGHT_GRID, name);
  EXPECT_EQ(platform::os::ResolveDataPath(name), (root_ / "mapgrids" / "HEIGHT.GRD").string());

  // Twelve slots are listed; the grids the tree lacks are listed but absent.
  EXPECT_EQ(File_Man.filesindir(filenum::Make(mkdata::kGridDir, 0)), 12);
  EXPECT_TRUE(File_Man.existnumberedfile(mkdata::FIL_SAMPLE_AREA_GRID));
  EXPECT_TRUE(File_Man.existnumberedfile(mkdata::FIL_SAMPLE_HEIGHT_GRID));
  EXPECT_FALSE(File_Man.existnumberedfile(0x8F01));
  EXPECT_FALSE(File_Man.existnumberedfile(0x8F08));

  {
    fileblock area(mkdata::FIL_SAMPLE_AREA_GRID);
    ASSERT_TRUE(area.loaded());
    const std::string disk = ReadFile(root_ / "mapgrids" / "AREA.GRD");
    ASSERT_EQ(area.getsize(), disk.size());
    EXPECT_EQ(std::memcmp(area.getdata(), disk.data(), disk.size()), 0);
  }
  EXPECT_FALSE(_Error.FatalFlag());
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
}

TEST_F(MkdataTest, GridsLoadThroughTheGridTable) {
  WriteTree();
  SetUpFileManager();
  LoadGridsFromFiles();

  const Grid_Base& area = GridOfSlot(GRID_SLOT_AREA);
  ASSERT_NE(&area, &EmptyGrid());
  EXPECT_EQ(area.Kind(), 1);
  EXPECT_EQ(area.Get(0, 0), mkdata::kAreaOutside);
  EXPECT_EQ(area.Get(mkdata::kAreaBlockRow, mkdata::kAreaBlockColumn), mkdata::kAreaInside);
  EXPECT_EQ(area.Get(mkdata::kAreaBlockRow + mkdata::kAreaBlockSize - 1,
                     mkdata::kAreaBlockColumn + mkdata::kAreaBlockSize - 1),
            mkdata::kAreaInside);
  EXPECT_EQ(area.Get(mkdata::kAreaBlockRow + mkdata::kAreaBlockSize, mkdata::kAreaBlockColumn),
            mkdata::kAreaOutside);
  // The radar chain sees the sample raid from its airfield to the works above the floor only.
  for (const auto& [x, z] : {std::pair{mkdata::kLwAirfieldX, mkdata::kLwAirfieldZ},
                             std::pair{mkdata::kWorksX, mkdata::kWorksZ}}) {
    UWord u = 0;
    const Coords3D high{x, 450000, z};
    EXPECT_EQ(FindArea(&high, u), mkdata::kRadarStation);
    const Coords3D low{x, 100000, z};
    EXPECT_EQ(FindArea(&low, u), 0);
  }

  const Grid_Base& height = GridOfSlot(GRID_SLOT_HEIGHT);
  ASSERT_NE(&height, &EmptyGrid());
  EXPECT_EQ(height.Kind(), 2);
  // Each landscape cell's highest altitude, at grid row x + 64 and column z + 64: the downs
  // rise, the airfields and the margin round the landscape stay 0.
  int raised = 0;
  for (int r = 0; r < GRID_CELLS; ++r) {
    for (int c = 0; c < GRID_CELLS; ++c) {
      ASSERT_EQ(height.Get(r, c), mkdata::SampleGridHeight(r, c)) << r << "," << c;
      raised += height.Get(r, c) > 0 ? 1 : 0;
    }
  }
  EXPECT_GT(raised, 500);
  EXPECT_EQ(Grid_Base::GetAtWorld(height, mkdata::kRafAirfieldX, mkdata::kRafAirfieldZ), 0u);
  EXPECT_EQ(height.Get(10, 300), 0u);
  // Equal tiles (the flat land and sea) are stored once.
  EXPECT_LT(height.TileCount(), static_cast<size_t>(height.TilesPerSide() * height.TilesPerSide()));

  // The slots the tree has no file for stay empty.
  EXPECT_EQ(&GridOfSlot(GRID_SLOT_FINE), &EmptyGrid());
  EXPECT_EQ(&ExtraGrid(0), &EmptyGrid());
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
}

TEST_F(MkdataTest, SettingsReadBackWithoutWarningsAndWriteTheSameFile) {
  WriteTree();
  LoadTLXValues();
  EXPECT_TRUE(FailedSettingsPath().empty());
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  EXPECT_FALSE(_Error.FatalFlag());
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 0) << platform::ui::Headless().LastText();
  // Every value is the default.
  const TLXValues defaults;
  EXPECT_EQ(TLX_Values.TLX_OUT_CACHING, defaults.TLX_OUT_CACHING);
  EXPECT_EQ(TLX_Values.PERFORMANCE_TEST_MODE, defaults.PERFORMANCE_TEST_MODE);
  EXPECT_EQ(TLX_Values.DebugOutput, defaults.DebugOutput);

  // What was read writes back byte for byte.
  const fs::path again = base_ / "again.txt";
  ASSERT_TRUE(WriteTLXValues(again.c_str()));
  EXPECT_EQ(ReadFile(again), ReadFile(root_ / "tlx.txt"));
}

TEST_F(MkdataTest, VehicleManagerLoadsEveryBuiltInTypeFromTheFiles) {
  WriteTree();
  const std::map<std::string, std::string> before = Snapshot(root_ / "models");
  Vehicle_Manager.LoadVehicleTypes(root_.string());
  ASSERT_EQ(Vehicle_Manager.Count(), PT_REFERENCE_COUNT);
  for (int i = 0; i < PT_REFERENCE_COUNT; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Vehicle_Manager.FindVehicleType(ReferenceTypeName(i)), i);
    ASSERT_NE(Vehicle_Manager.GetType(i), nullptr);
    EXPECT_EQ(Vehicle_Manager.GetType(i)->IsComplexPlane(), i < PT_FIRST_GROUND);
  }
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  // Loading rewrote nothing but the flag documentation, with the same text.
  EXPECT_EQ(Snapshot(root_ / "models"), before);
}

TEST_F(MkdataTest, TypesComeFromTheIndexNotFromTheBuiltInTable) {
  WriteTree();
  const fs::path models = root_ / "models";
  const std::string truck = ReadFile(models / "Truck.acd");
  // An index of the aircraft alone gives the aircraft alone: the manager read the index.
  std::string index = ReadFile(models / "model.idx");
  index.erase(index.find("Truck.acd"), index.find("#Do not change") - index.find("Truck.acd"));
  std::ofstream(models / "model.idx") << index;
  Vehicle_Manager.LoadVehicleTypes(root_.string());
  EXPECT_EQ(Vehicle_Manager.Count(), PT_FIRST_GROUND);
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();

  // A built-in type whose file is missing keeps its place with its built-in values, and its
  // file is written anew.
  WriteTree();
  _Error.ResetForTests();
  fs::remove(models / "Truck.acd");
  Vehicle_Manager.LoadVehicleTypes(root_.string());
  EXPECT_EQ(Vehicle_Manager.Count(), PT_REFERENCE_COUNT);
  EXPECT_EQ(Vehicle_Manager.FindVehicleType("Truck"), PT_Truck);
  EXPECT_NE(_Error.CollectedText().find("Truck.acd cannot be opened"), std::string::npos)
      << _Error.CollectedText();
  EXPECT_EQ(ReadFile(models / "Truck.acd"), truck);
}

TEST_F(MkdataTest, QavetDocumentationIsWritten) {
  WriteTree();
  const std::string doc = ReadFile(root_ / "models" / "qavet_doc.txt");
  for (int flag = 0; flag < QAVET_COUNT; ++flag) {
    EXPECT_NE(doc.find(QavetFlagDoc(flag)), std::string::npos) << QavetFlagName(flag);
  }
}

TEST_F(MkdataTest, TheLoadingPictureIsA24BitBmpWhereThe3DLibraryLooks) {
  WriteTree();
  const std::string bmp = ReadFile(root_ / "artwork" / "DIAL1024" / "loading.bmp");
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  const render::ImageResult read =
      render::DecodeBmp(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size());
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.image.format, gfx::D3DFMT_R8G8B8);
  EXPECT_EQ(read.image.width, mkdata::kLoadingPictureWidth);
  EXPECT_EQ(read.image.height, mkdata::kLoadingPictureHeight);
  // Sky on top, ground below (B, G, R).
  const std::vector<uint8_t>& bits = read.image.levels[0].bits;
  EXPECT_EQ(bits[0], 0x60);
  EXPECT_EQ(bits[1], 0x30);
  EXPECT_EQ(bits[2], 0x10);
  const size_t bottom = static_cast<size_t>(read.image.levels[0].pitch) * (read.image.height - 1);
  EXPECT_EQ(bits[bottom + 1], 0x70);
  // The 3D library names it "./artwork/DIAL1024/loading.bmp": a path under the data root.
  platform::os::SetDataRoot(root_.string());
  EXPECT_TRUE(
      std::filesystem::equivalent(platform::os::ResolveDataPath("./artwork/DIAL1024/loading.bmp"),
                                  root_ / "artwork" / "DIAL1024" / "loading.bmp"));
}

TEST_F(MkdataTest, TexturePlaceholdersAreValidDdsWhereTheFileManagerLooks) {
  WriteTree();
  struct Expect {
    const char* rel;
    uint32_t side;
  };
  for (const Expect& e : {Expect{"TextureMap/Dummy.dds", 8}, Expect{"landmap2/blank.dds", 4}}) {
    SCOPED_TRACE(e.rel);
    const std::string dds = ReadFile(root_ / e.rel);
    ASSERT_EQ(dds.size(), 128 + e.side * e.side * 4);
    EXPECT_EQ(dds.substr(0, 4), "DDS ");
    EXPECT_EQ(Le32(dds, 4), 124u);
    EXPECT_EQ(Le32(dds, 12), e.side);      // height
    EXPECT_EQ(Le32(dds, 16), e.side);      // width
    EXPECT_EQ(Le32(dds, 20), e.side * 4);  // pitch
    EXPECT_EQ(Le32(dds, 76), 32u);         // pixel format size
    EXPECT_EQ(Le32(dds, 88), 32u);         // bits per pixel
    EXPECT_EQ(Le32(dds, 108), 0x1000u);    // caps: texture
    const render::ImageResult read =
        render::DecodeDds(reinterpret_cast<const uint8_t*>(dds.data()), dds.size());
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.image.format, gfx::D3DFMT_A8R8G8B8);
    EXPECT_EQ(read.image.width, e.side);
  }

  SetUpFileManager();
  // A texture the tree lacks opens the dummy instead.
  TLX_Values.USE_DUMMY_IF_TEXTURE_MISSES = true;
  const FileNum missing = File_Man.fakefile(filenum::Make(mkdata::kGridDir, 0), "gone.dds");
  {
    fileblock texture(missing);
    ASSERT_TRUE(texture.loaded());
    const std::string dummy = ReadFile(root_ / "TextureMap" / "Dummy.dds");
    ASSERT_EQ(texture.getsize(), dummy.size());
    EXPECT_EQ(std::memcmp(texture.getdata(), dummy.data(), dummy.size()), 0);
  }
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();

  // With the ground maps blanked, a ground map opens the blank texture.
  FileManHooks hooks;
  hooks.groundMapOption = [] { return SLong(1); };
  SetFileManHooks(hooks);
  {
    fileblock ground(FIL_GROUNDMAP_1);
    ASSERT_TRUE(ground.loaded());
    const std::string blank = ReadFile(root_ / "landmap2" / "blank.dds");
    ASSERT_EQ(ground.getsize(), blank.size());
    EXPECT_EQ(std::memcmp(ground.getdata(), blank.data(), blank.size()), 0);
  }
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(MkdataTest, WritingTwiceGivesTheSameTreeAndLeavesTheSingletonsEmpty) {
  // The second write goes over a copy of the first.
  WriteTree();
  const auto first = Snapshot(SharedTree().path);
  const mkdata::TreeResult second = mkdata::WriteSampleTree(root_.string());
  ASSERT_TRUE(second.ok) << second.error;
  EXPECT_EQ(Snapshot(root_), first);
  // Every file the writer reports is in the tree.
  for (const mkdata::TreeFile& f : second.written) EXPECT_EQ(first.count(f.path), 1u) << f.path;
  EXPECT_EQ(second.written.size(), first.size());
  EXPECT_EQ(second.written.back().path, mkdata::kManifestName);

  // The write leaves the singletons empty, and the settings reader still reads its file after it.
  EXPECT_EQ(Vehicle_Manager.Count(), 0);
  SetSettingsFolder(root_.string());
  TLX_Values.PERFORMANCE_TEST_MODE = 7;
  LoadTLXValues();
  EXPECT_EQ(TLX_Values.PERFORMANCE_TEST_MODE, 0);
}

TEST_F(MkdataTest, TheManifestListsWhatWasWrittenAndReadsBack) {
  const mkdata::TreeResult& result = SharedTree().result;
  ASSERT_TRUE(result.ok) << result.error;
  std::vector<mkdata::TreeFile> listed;
  ASSERT_TRUE(mkdata::ParseManifest(ReadFile(SharedTree().path / mkdata::kManifestName), listed));
  std::vector<mkdata::TreeFile> expected(result.written.begin(), result.written.end() - 1);
  EXPECT_EQ(listed, expected);
  const auto find = [&listed](const std::string& path) {
    return std::find_if(listed.begin(), listed.end(),
                        [&path](const mkdata::TreeFile& f) { return f.path == path; });
  };
  ASSERT_NE(find("bfields/quick.dat"), listed.end());
  EXPECT_EQ(find("bfields/quick.dat")->file, FIL_QUICK_MISSIONS);
  EXPECT_EQ(find("bfields/quick.dat")->kind, mkdata::kKindQuickMissions);
  ASSERT_NE(find("tlx.txt"), listed.end());
  EXPECT_EQ(find("tlx.txt")->file, FIL_NULL);
}

TEST_F(MkdataTest, TheAirfieldObjectAddsLoadBesideNorthfold) {
  WriteTree();
  LoadAllObjectAddFiles();
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  // The huts, the windsock and the character.
  EXPECT_EQ(object_adds::CountObjectAdds(), mkdata::kSampleHutCount + 2);
  const ULong x = static_cast<ULong>(mkdata::kRafAirfieldX + mkdata::kSampleHutsEast);
  for (int i = 0; i < mkdata::kSampleHutCount; ++i) {
    const ULong z = static_cast<ULong>(mkdata::kRafAirfieldZ - 20000 + i * 10000);
    ObjectAdd* hut = ObjectAddsAt(x, z);
    while (hut != nullptr && hut->z != z) hut = hut->next;
    ASSERT_NE(hut, nullptr) << i;
    EXPECT_EQ(hut->shape, mkdata::kSampleHutShape);
    EXPECT_FLOAT_EQ(hut->heading, 270.0f);
  }
  // The hut's shape is one the tree holds.
  EXPECT_TRUE(fs::exists(root_ / builtin_shape_files::ShapePath(mkdata::kSampleHutShape)));
  // The character names the tree's model, whose entry waits for a device.
  const ULong cx = static_cast<ULong>(mkdata::kRafAirfieldX + mkdata::kSampleCharacterEast);
  const ULong cz = static_cast<ULong>(mkdata::kRafAirfieldZ - 20000);
  const CharAnimObjectAdd* character = nullptr;
  for (ObjectAdd* o = ObjectAddsAt(cx, cz); o != nullptr; o = o->next) {
    if (o->x == cx && o->z == cz) character = dynamic_cast<const CharAnimObjectAdd*>(o);
  }
  ASSERT_NE(character, nullptr);
  EXPECT_EQ(character->model, mkdata::kSampleCharacterName);
  ASSERT_EQ(animated_models::Count(), 1);
  EXPECT_EQ(character->shape, 0u);
  EXPECT_EQ(animated_models::Entry(0)->name, mkdata::kSampleCharacterName);
  EXPECT_EQ(animated_models::FindModelFile(mkdata::kSampleCharacterName),
            (root_ / mkdata::kSampleCharacterPath).string());
  object_adds::ResetForTests();
}

TEST(ManifestTest, LinesThatAreNoManifestLinesAreRefused) {
  std::vector<mkdata::TreeFile> files;
  EXPECT_TRUE(mkdata::ParseManifest("grid 8F04 mapgrids/AREA.GRD\nsettings - tlx.txt\n", files));
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].file, 0x8F04);
  EXPECT_EQ(files[1].file, FIL_NULL);
  for (const char* bad :
       {"grid 8F04\n", "grid 8f04 a\n", "grid 18F04 a\n", "grid 8F04 a b\n", "grid x a\n"}) {
    EXPECT_FALSE(mkdata::ParseManifest(bad, files)) << bad;
  }
}

TEST_F(MkdataTest, RefusesAFolderThatIsAFileOrNothing) {
  EXPECT_FALSE(mkdata::WriteSampleTree("").ok);
  const fs::path file = base_ / "plain";
  std::ofstream(file) << "keep";
  const mkdata::TreeResult result = mkdata::WriteSampleTree(file.string());
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(ReadFile(file), "keep");
}

TEST_F(MkdataTest, RefusesToWriteThroughALinkOutOfTheFolder) {
  const fs::path outside = base_ / "outside";
  fs::create_directories(outside);
  fs::create_directories(root_);
  for (const char* link : {"mapgrids", "models", "TextureMap", "bfields"}) {
    SCOPED_TRACE(link);
    std::error_code ec;
    fs::remove_all(root_, ec);
    fs::create_directories(root_);
    fs::create_directory_symlink(outside, root_ / link);
    const mkdata::TreeResult result = mkdata::WriteSampleTree(root_.string());
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("outside"), std::string::npos) << result.error;
    EXPECT_TRUE(fs::is_empty(outside));
  }
  // A link to a file outside is refused as well, and the file keeps its bytes.
  std::error_code ec;
  fs::remove_all(root_, ec);
  fs::create_directories(root_);
  std::ofstream(outside / "victim.txt") << "keep";
  fs::create_symlink(outside / "victim.txt", root_ / "tlx.txt");
  EXPECT_FALSE(mkdata::WriteSampleTree(root_.string()).ok);
  EXPECT_EQ(ReadFile(outside / "victim.txt"), "keep");
}

}  // namespace
