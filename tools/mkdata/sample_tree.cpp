/*
 * Fills a folder with a complete set of sample game data and a manifest that names each file's
 * kind, number and path. One writer object, bound to the canonical root folder, is handed through
 * a chain of steps; a step builds its bytes, has the target path checked to lie inside the root,
 * writes the file and adds it to a shared list. The first failure stores its reason in that shared
 * result, and the short-circuiting chain skips the remaining steps. The manifest is made from the
 * list, so it has to be the last step. A matching parser turns manifest text back into such a
 * list.
 */
#include "sample_tree.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <filesystem>
#include <system_error>

#include "core/dir_table.h"
#include "engine3d/builtin_shape_files.h"
#include "engine3d/shape_table.h"
#include "engine3d/weapons_file.h"
#include "core/settings_file.h"
#include "flight/builtin_models/builtin_models.h"
#include "flight/curve.h"
#include "flight/curves_file.h"
#include "platform/os/paths.h"
#include "render/image_files.h"
#include "sample_campaign.h"
#include "sample_cockpit.h"
#include "sample_feedback.h"
#include "sample_character.h"
#include "sample_effects.h"
#include "sample_weather_layers.h"
#include "sample_keys.h"
#include "sample_lights.h"
#include "sample_tables.h"
#include "sample_land_textures.h"
#include "sample_landscape.h"
#include "sample_missions.h"
#include "sample_object_adds.h"
#include "sample_skins.h"
#include "sample_music.h"
#include "sample_sounds.h"
#include "sample_static_shapes.h"
#include "sample_test_shapes.h"
#include "sample_textures.h"
#include "sample_trails.h"
#include "sample_weather.h"
#include "sample_particles.h"
#include "sample_radio.h"
#include "sample_speech.h"
#include "world/map_grid.h"
#include "world/plane_type_flags.h"
#include "world/quick_missions.h"
#include "world/vehicle_manager.h"

namespace fs = std::filesystem;

namespace mkdata {
namespace {

// The grid slots of directory 0x8F in index order; only the area and height grids are
// written, the other names stay unlisted files so that their slots load nothing.
const std::vector<std::string> kGridDirList = {
    "DIR.DIR",    "EXTRA1.GRD", "EXTRA2.GRD", "EXTRA3.GRD", "AREA.GRD",    "SLOT6.GRD",
    "GRID06.GRD", "GRID07.GRD", "FINE.GRD",   "GRID09.GRD", "CHATTER.GRD", "HEIGHT.GRD"};

// True when p, with every link followed, lies inside root (itself canonical).
bool Inside(const fs::path& root, const fs::path& p) {
  // weakly_canonical resolves links in the part of the path that exists and tidies the rest, so a
  // file that has not been created yet can be tested too. A path that cannot be resolved counts as
  // outside.
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(p, ec);
  if (ec) return false;
  auto r = root.begin();
  auto q = real.begin();
  // The paths are compared element by element, not as strings: with root /a/b, the path /a/b/c
  // passes, while /a/bc fails at "bc" although its text begins the same. The root itself counts as
  // inside.
  for (; r != root.end(); ++r, ++q) {
    if (r->empty()) continue;  // the trailing empty element of "dir/"
    // The end test has to come first, because a path shorter than the root has no element left to
    // read here.
    if (q == real.end() || *r != *q) return false;
  }
  return true;
}

// Carries the root and the growing result through the steps. A call does not look at an error
// stored earlier, so a caller must stop at the first false or empty path; otherwise later files
// would still be written after a refusal.
class TreeWriter {
 public:
  // The root must already be canonical, since Inside compares it with resolved paths and does not
  // resolve it again.
  explicit TreeWriter(fs::path root) : root_(std::move(root)) {}

  // The absolute path of rel after checking it stays inside; empty after a refusal.
  fs::path Target(const std::string& rel) {
    // With an absolute rel, operator/ drops the root and yields rel alone; the check on the next
    // line then refuses it.
    const fs::path p = root_ / rel;
    // The check precedes create_directories, so a refused path leaves no new folder behind outside
    // the root.
    if (!Inside(root_, p)) return Fail(rel + ": would be written outside " + root_.string());
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    // The error code is tested and not the return value, because create_directories also returns
    // false when the folder was already there.
    if (ec) return Fail(rel + ": cannot create its folder: " + ec.message());
    return p;
  }

  // Replaces the whole file: "wb" cuts an existing one to nothing first. A size of 0 succeeds and
  // leaves an empty file, so steps that regard empty bytes as a failure test for that before they
  // call.
  bool Bytes(const char* kind, FileNum file, const std::string& rel, const void* data,
             size_t size) {
    const fs::path p = Target(rel);
    if (p.empty()) return false;
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (f == nullptr) return Refuse(rel + ": cannot be written");
    bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose stands left of the && so that the file is closed even after a short write. Its result
    // counts because buffered bytes may reach the disk, and fail, only at that point.
    ok = std::fclose(f) == 0 && ok;
    return Done(kind, file, rel, ok);
  }
  bool Bytes(const char* kind, FileNum file, const std::string& rel,
             const std::vector<UByte>& data) {
    return Bytes(kind, file, rel, data.data(), data.size());
  }
  // Writes the string's bytes unchanged, with its length taken from size(), so embedded zero bytes
  // survive and line ends are not converted.
  bool Text(const char* kind, FileNum file, const std::string& rel, const std::string& text) {
    return Bytes(kind, file, rel, text.data(), text.size());
  }

  // The second half of a write. Steps whose data is saved by other code call Target for the path,
  // let that code save, and pass its success here. The order of these calls is the order of the
  // manifest's lines.
  bool Done(const char* kind, FileNum file, const std::string& rel, bool ok) {
    if (!ok) return Refuse(rel + ": cannot be written");
    result_.written.push_back(TreeFile{kind, file, rel});
    return true;
  }

  // Records the first reason for stopping; false, so that callers return it.
  bool Refuse(const std::string& why) {
    // Keeping the first reason preserves the cause when a caller further out refuses again with a
    // more general text.
    if (result_.error.empty()) result_.error = why;
    return false;
  }
  // Refuse for functions that return a path: the empty path is the failure mark that callers of
  // Target test.
  fs::path Fail(const std::string& why) {
    Refuse(why);
    return fs::path();
  }

  const fs::path& Root() const { return root_; }
  // Handed out for changing: the vehicle type step appends its entries directly, and
  // WriteSampleTree sets the final ok.
  TreeResult& Result() { return result_; }

 private:
  fs::path root_;
  TreeResult result_;
};

// The landscape directory and the eight texture folders, all under the current directory.
std::string TextureRootsLines() {
  std::string lines = MakeRootsLine(kLandscapeDir, 0, "landscape");
  for (const TextureFolder& f : TextureFolders()) lines += MakeRootsLine(f.dir, 0, f.name);
  return lines;
}

// Takes its directories from the same table WriteShapes loops over, so that a shape directory with
// a list also has a root line.
std::string ShapeRootsLines() {
  std::string lines;
  for (UByte dir : builtin_shape_files::kShapeDirs) {
    lines += MakeRootsLine(dir, 0, builtin_shape_files::ShapeFolder(dir));
  }
  return lines;
}

// Writes the table that ties directory numbers to folders, then the name lists of the top folder
// and of the battlefield, grid, save and package folders. The other folders get their lists from
// the steps that fill them.
bool WriteDirectoryTables(TreeWriter& w) {
  const std::string roots =
      MakeRootsLine(filenum::DirOf(FIL_LOADING_PICTURE), 0, kLoadingPictureFolder) +
      MakeRootsLine(kBattlefieldDir, 0, "bfields") + MakeRootsLine(kGridDir, 0, "mapgrids") +
      MakeRootsLine(kSaveDir, 0, "saves") + MakeRootsLine(kPackageDir, 0, "packages") +
      TextureRootsLines() + LandTextureRootsLines() + ShapeRootsLines() +
      MakeRootsLine(kSoundDir, 0, kSoundFolder) +
      MakeRootsLine(kSoundHighDir, 0, kSoundHighFolder) +
      MakeRootsLine(kRadioDir, 0, kRadioFolder) + MakeRootsLine(kMusicDir, 0, kMusicFolder) +
      SpeechRootsLines();
  // A directory's list is itself the file with index 0 of that directory, which is why the numbers
  // are made with 0 and the lists written out here begin with "DIR.DIR". A name's position in a
  // list is its file index.
  return w.Text(kKindRoots, FIL_ROOTS_DIR, "ROOTS.DIR", roots) &&
         w.Bytes(kKindDirList, filenum::Make(0, 0), "DIR.DIR",
                 MakeBinaryDirList({"DIR.DIR", "ROOTS.DIR"})) &&
         w.Bytes(kKindDirList, filenum::Make(kBattlefieldDir, 0), "bfields/DIR.DIR",
                 MakeBinaryDirList(BattlefieldDirList())) &&
         w.Bytes(kKindDirList, filenum::Make(kGridDir, 0), "mapgrids/DIR.DIR",
                 MakeBinaryDirList(kGridDirList)) &&
         w.Bytes(kKindDirList, filenum::Make(kSaveDir, 0), "saves/DIR.DIR",
                 MakeBinaryDirList(SaveDirList())) &&
         w.Bytes(kKindDirList, filenum::Make(kPackageDir, 0), "packages/DIR.DIR",
                 MakeBinaryDirList(PackageDirList()));
}

// The radio's script and voice tables, their directory list and the place grid.
bool WriteRadio(TreeWriter& w) {
  for (const SampleRadioFile& f : SampleRadioFiles()) {
    // The kind travels with the file because this set mixes tables, a directory list and a grid.
    if (!w.Bytes(f.kind, f.file, f.path, f.bytes)) return false;
  }
  return true;
}

// The speech banks of every voice and their directory lists.
bool WriteSpeech(TreeWriter& w) {
  for (const SampleSpeechFile& f : SampleSpeechFiles()) {
    // Index 0 within a directory is its list, so the kind can be told from the file number alone.
    // WriteSounds and WriteMusic use the same test.
    if (!w.Bytes(filenum::IndexOf(f.file) == 0 ? kKindDirList : kKindSound, f.file, f.path,
                 f.bytes)) {
      return false;
    }
  }
  return true;
}

// The sound effects, their directory lists and the sample volume table.
bool WriteSounds(TreeWriter& w) {
  for (const SampleSoundFile& f : SampleSoundFiles()) {
    if (!w.Bytes(filenum::IndexOf(f.file) == 0 ? kKindDirList : kKindSound, f.file, f.path,
                 f.bytes)) {
      return false;
    }
  }
  return true;
}

// The music sequences and their directory list.
bool WriteMusic(TreeWriter& w) {
  for (const SampleMusicFile& f : SampleMusicFiles()) {
    if (!w.Bytes(filenum::IndexOf(f.file) == 0 ? kKindDirList : kKindMusic, f.file, f.path,
                 f.bytes)) {
      return false;
    }
  }
  return true;
}

// Every builtin shape and a plain shape for every other number, with the shape directories'
// lists.
bool WriteShapes(TreeWriter& w) {
  for (UByte dir : builtin_shape_files::kShapeDirs) {
    // Each shape directory gets the same list of names; only the folder and the directory number
    // differ.
    if (!w.Bytes(kKindDirList, filenum::Make(dir, 0),
                 builtin_shape_files::ShapeFolder(dir) + "/DIR.DIR",
                 MakeBinaryDirList(builtin_shape_files::ShapeDirList()))) {
      return false;
    }
  }
  // Every other number of the four directories holds a plain shape (the items of the sample
  // battlefields and the simulation's transient items name many), except the lists' slots.
  std::vector<ShapeNum> shapes;
  // Numbers whose file index is 0 are left out, as their file would take the place of the DIR.DIR
  // written above. Shape 0 is not considered at all.
  for (int n = 1; n < 1024; ++n) {
    if (filenum::IndexOf(ShapeTable::ShapeFile(static_cast<ShapeNum>(n))) != 0) {
      shapes.push_back(static_cast<ShapeNum>(n));
    }
  }
  for (ShapeNum shape : shapes) {
    const FileNum file = ShapeTable::ShapeFile(shape);
    // The generators are asked in order of precedence, and the first that returns bytes wins.
    // TrailShapeFile, for example, answers for 1 to 12 and 14 but returns nothing for 13, which
    // moves on to the next source. Changing the order changes the result for a number that two
    // generators know.
    std::vector<UByte> bytes = LightShapeFile(shape);
    if (bytes.empty()) bytes = TrailShapeFile(shape);
    if (bytes.empty()) bytes = builtin_shape_files::ShapeFile(shape);
    if (bytes.empty()) bytes = SpeedTestShapeFile(shape);
    if (bytes.empty()) bytes = StaticSampleShapeFile(shape);
    if (bytes.empty()) bytes = builtin_shape_files::PlainShapeFile();
    // Reached only when even the plain shape came back empty; an empty file would otherwise be
    // written and recorded as a shape.
    if (bytes.empty()) return w.Refuse("shape " + std::to_string(shape) + ": not written");
    if (!w.Bytes(kKindShape, file, builtin_shape_files::ShapePath(shape), bytes)) return false;
  }
  // The sample static shape's level-of-detail chains.
  return w.Text(kKindSettings, FIL_NULL, StaticSampleChainPath(), StaticSampleChainText());
}

// The files are built in memory first, so a failure to build them stops the step before it writes
// any. They have no file number: FIL_NULL becomes "-" in the manifest, and the path alone
// identifies them.
bool WriteEffects(TreeWriter& w) {
  std::vector<SampleEffectFile> files;
  std::string error;
  if (!SampleEffectFiles(files, error)) return w.Refuse(error);
  for (const SampleEffectFile& f : files) {
    if (!w.Bytes(kKindEffect, FIL_NULL, f.path, f.bytes)) return false;
  }
  return true;
}

// These files share their record type with WriteWeather but are entered in the manifest as
// effects.
bool WriteWeatherLayers(TreeWriter& w) {
  std::vector<SampleWeatherFile> files;
  std::string error;
  if (!SampleWeatherLayerFiles(files, error)) return w.Refuse(error);
  for (const SampleWeatherFile& f : files) {
    if (!w.Bytes(kKindEffect, FIL_NULL, f.path, f.bytes)) return false;
  }
  return true;
}

// One generator returns textures and weather data together; the texture flag of a file decides the
// kind it is listed under.
bool WriteWeather(TreeWriter& w) {
  std::vector<SampleWeatherFile> files;
  std::string error;
  if (!SampleWeatherFiles(files, error)) return w.Refuse(error);
  for (const SampleWeatherFile& f : files) {
    if (!w.Bytes(f.texture ? kKindTexture : kKindWeather, FIL_NULL, f.path, f.bytes)) return false;
  }
  return true;
}

// Works like WriteWeather, except that a file without the texture flag is listed as settings.
bool WriteParticles(TreeWriter& w) {
  std::vector<SampleParticleFile> files;
  std::string error;
  if (!SampleParticleFiles(files, error)) return w.Refuse(error);
  for (const SampleParticleFile& f : files) {
    if (!w.Bytes(f.texture ? kKindTexture : kKindSettings, FIL_NULL, f.path, f.bytes)) return false;
  }
  return true;
}

// The 2D gauge files with their textures, and the sample cockpit shape.
bool WriteCockpits(TreeWriter& w) {
  std::vector<SampleCockpitFile> files;
  std::string error;
  if (!SampleCockpitFiles(files, error)) return w.Refuse(error);
  for (const SampleCockpitFile& f : files) {
    if (!w.Bytes(f.texture ? kKindTexture : kKindSettings, FIL_NULL, f.path, f.bytes)) return false;
  }
  // The shape comes from its own generator, which reports failure by returning no bytes and gives
  // no error text, so the reason is worded here.
  const std::vector<UByte> shape = SampleCockpitShape();
  if (shape.empty()) return w.Refuse("the cockpit shape: not written");
  return w.Bytes(kKindCockpitShape, FIL_NULL, kSampleCockpitShapePath, shape);
}

bool WriteObjectAdds(TreeWriter& w) {
  return w.Text(kKindObjectAdds, FIL_NULL, "ObjectAdds/airfield.txt", SampleObjectAddsText()) &&
         w.Text(kKindObjectAdds, FIL_NULL, WindsockObjectAddsPath(), WindsockObjectAddsText());
}

// The landscape directory's list and the texture directory list, then each texture folder's
// list and files.
bool WriteTextureFolders(TreeWriter& w) {
  // The negated calls are joined by ||, so a failure of the first list keeps the second file from
  // being written.
  if (!w.Bytes(kKindDirList, filenum::Make(kLandscapeDir, 0), "landscape/DIR.DIR",
               MakeBinaryDirList(LandscapeDirList())) ||
      !w.Bytes(kKindImageDirectories, FIL_IMAGE_DIRECTORIES,
               std::string("landscape/") + kImageDirectoriesName, SampleImageDirectories())) {
    return false;
  }
  // The lists of the texture folders are complete before the first texture is built, so a failing
  // texture leaves lists on disk that name files not yet there.
  for (const TextureFolder& f : TextureFolders()) {
    if (!w.Bytes(kKindDirList, filenum::Make(f.dir, 0), std::string(f.name) + "/DIR.DIR",
                 MakeBinaryDirList(TextureFolderList(f.dir)))) {
      return false;
    }
  }
  std::vector<TextureFile> files;
  std::string error;
  if (!SampleTextureFiles(files, error)) return w.Refuse(error);
  for (const TextureFile& f : files) {
    // A mask is a file of its own beside its texture, with its own number and path; only the kind
    // sets them apart in the manifest.
    if (!w.Bytes(f.mask ? kKindTextureMask : kKindTexture, f.file, f.path, f.bytes)) return false;
  }
  return true;
}

// The ground textures' two folders with their lists, and the strips' settings.
bool WriteLandTextures(TreeWriter& w) {
  for (UByte dir : {kLandMapDir, kLandMap2Dir}) {
    // The directory number picks both the folder name here and the list below, so the two have to
    // stay paired.
    const char* folder = dir == kLandMapDir ? kLandMapFolder : kLandMap2Folder;
    if (!w.Bytes(kKindDirList, filenum::Make(dir, 0), std::string(folder) + "/DIR.DIR",
                 MakeBinaryDirList(LandTextureDirList(dir)))) {
      return false;
    }
  }
  std::vector<TextureFile> files;
  std::string error;
  if (!SampleLandTextureFiles(files, error)) return w.Refuse(error);
  for (const TextureFile& f : files) {
    if (!w.Bytes(kKindLandTexture, f.file, f.path, f.bytes)) return false;
  }
  return w.Text(kKindSettings, FIL_NULL, kLandscapeIni, LandscapeIniText());
}

// The quick mission records, the battlefields and the package file are all built before the first
// write, so a failure in one of them leaves none of this step's files on disk.
bool WriteMissions(TreeWriter& w) {
  std::vector<UByte> quick;
  if (!SampleQuickFile(quick)) return w.Refuse("bfields/quick.dat: the records cannot be written");
  std::vector<SampleFile> battlefields;
  // SampleCampaignTarget works on the list that SampleBattlefields has filled, so it must come
  // second; the || guarantees that it runs only after a success.
  if (!SampleBattlefields(battlefields) || !SampleCampaignTarget(battlefields)) {
    return w.Refuse("bfields: a battlefield cannot be written");
  }
  std::vector<UByte> packages;
  if (!SamplePackageFile(packages)) return w.Refuse("saves/Package.dat: cannot be written");
  if (!w.Bytes(kKindPackages, FIL_SAMPLE_PACKAGES, "saves/Package.dat", packages)) return false;
  if (!w.Bytes(kKindCampaignTables, FIL_NODE_TABLES, "saves/Nodes.dat", SampleTablesBytes())) {
    return false;
  }
  for (int n = 0; n < 5; ++n) {
    // The templates have consecutive file numbers: n = 3 gives FIL_CAMPAIGN_TEMPLATE0 + 3 and
    // "saves/Camp3.dat".
    if (!w.Bytes(kKindCampaignTemplate, static_cast<FileNum>(FIL_CAMPAIGN_TEMPLATE0 + n),
                 "saves/Camp" + std::to_string(n) + ".dat", SampleCampaignTemplate(n))) {
      return false;
    }
  }
  if (!w.Bytes(kKindQuickMissions, FIL_QUICK_MISSIONS, "bfields/quick.dat", quick)) return false;
  for (const SampleFile& f : battlefields) {
    if (!w.Bytes(kKindBattlefield, f.file, "bfields/" + f.name, f.bytes)) return false;
  }
  return true;
}

// Fills the area grid with one value per cell and the height grid from SampleGridHeight, then lets
// both grids save themselves.
bool WriteGrids(TreeWriter& w) {
  Grid_Byte area;
  for (int r = 0; r < GRID_CELLS; ++r) {
    for (int c = 0; c < GRID_CELLS; ++c) {
      // Both blocks are half-open ranges: a block that starts at row 10 with 4 rows covers rows 10
      // to 13.
      const bool in = r >= kAreaBlockRow && r < kAreaBlockRow + kAreaBlockSize &&
                      c >= kAreaBlockColumn && c < kAreaBlockColumn + kAreaBlockSize;
      const bool radar = r >= kRadarBlockRow && r < kRadarBlockRow + kRadarBlockRows &&
                         c >= kRadarBlockColumn && c < kRadarBlockColumn + kRadarBlockColumns;
      // The area block is tested first, so a cell lying in both blocks gets the inside value and
      // not the radar one.
      const ULong cell = in ? kAreaInside : (radar ? kRadarCell : kAreaOutside);
      area.Set(r, c, static_cast<UByte>(cell));
    }
  }
  Grid_Word height;
  for (int r = 0; r < GRID_CELLS; ++r) {
    for (int c = 0; c < GRID_CELLS; ++c) {
      // A height of 0 is not set, so such a cell keeps whatever a new Grid_Word holds.
      if (const UWord h = SampleGridHeight(r, c)) height.Set(r, c, h);
    }
  }
  // Holds only a borrowed pointer; the two grids are locals of this function and outlive the loop
  // that saves them.
  struct GridFile {
    FileNum file;
    std::string rel;
    const Grid_Base* grid;
  };
  for (const GridFile& g : {GridFile{FIL_SAMPLE_AREA_GRID, "mapgrids/AREA.GRD", &area},
                            GridFile{FIL_SAMPLE_HEIGHT_GRID, "mapgrids/HEIGHT.GRD", &height}}) {
    const fs::path p = w.Target(g.rel);
    // Save opens the path itself, so Target has to approve it first. After a refusal the || skips
    // Save and Done, and the reason is already stored.
    if (p.empty() || !w.Done(kKindGrid, g.file, g.rel, g.grid->Save(p.string()))) return false;
  }
  return true;
}

bool WriteSettings(TreeWriter& w) {
  const fs::path p = w.Target("tlx.txt");
  if (p.empty()) return false;
  // Reset before writing, so the file holds the reset values and not those an earlier reading left
  // in memory.
  ResetTLXValues();
  const bool ok = WriteTLXValues(p.c_str());
  // ResetTLXValues marks the main file as read; a later reading must read it.
  settings_file::ForgetReading();
  return w.Done(kKindSettings, FIL_NULL, "tlx.txt", ok);
}

// "curves.dat" as a first start writes it: the built-in curve sets of the aircraft, then the
// common curves. The registry is left as it was found (empty in the tool).
bool WriteCurvesFile(const std::string& path) {
  // The built-in sets are added only to an empty registry, and only then is it emptied again.
  // Curves that were already registered are written as they are and stay registered.
  const bool empty = CurveCount() == 0;
  if (empty) AddBuiltInCurves();
  WriteCurves(path);
  if (empty) curves::ResetForTests();
  std::error_code ec;
  // Success is judged by whether a regular file stands at the path after the call.
  return fs::is_regular_file(path, ec);
}

// The vehicle manager and its helpers open their files themselves, bypassing TreeWriter. The
// folder is therefore checked before they run, and the entries are added from a listing of it
// afterwards.
bool WriteVehicleTypeFiles(TreeWriter& w) {
  // The manager names its folder case-blind; whichever spelling exists must stay inside, and
  // no link in it may lead out.
  const std::string root = w.Root().string();
  const fs::path models = VehicleManager::ModelsDir(root);
  if (!Inside(w.Root(), models)) {
    return w.Refuse("models: would be written outside " + root);
  }
  std::error_code ec;
  // If the folder does not exist yet, the iterator is at its end at once and the loop does
  // nothing; the error left in ec is replaced by create_directories below.
  for (const auto& entry : fs::directory_iterator(models, ec)) {
    if (!Inside(w.Root(), entry.path())) {
      return w.Refuse("models/" + entry.path().filename().string() + ": links outside " + root);
    }
  }
  // The built-in types write their flight models while they are built: the folder comes first.
  fs::create_directories(models, ec);
  if (ec) return w.Refuse("models: " + ec.message());
  // The types write their model files with the built-in models' writers, as the program's
  // own start-up does when no type index exists.
  const TypeRecordHooks saved = GetTypeRecordHooks();
  // Starting from a copy keeps the other hooks as they were; only the flight model writer is
  // replaced while the types are built.
  TypeRecordHooks hooks = saved;
  hooks.acmWriter = &builtin_models::AcmWriter;
  SetTypeRecordHooks(hooks);
  // The manager is a shared global. Emptying it first makes the count below cover just the default
  // types, and emptying it again afterwards leaves none of them behind for later code.
  Vehicle_Manager.Clear();
  Vehicle_Manager.BuildDefaultVehicleTypes(root);
  // The outcome is kept and not returned at once, so that the manager is cleared and the hooks are
  // restored after a failure too. With a wrong count the types are not written at all.
  const bool ok =
      Vehicle_Manager.Count() == PT_REFERENCE_COUNT && Vehicle_Manager.WriteVehicleTypes(root);
  Vehicle_Manager.Clear();
  SetTypeRecordHooks(saved);
  if (!ok) return w.Refuse("models: the vehicle types cannot be written");
  if (!WriteCurvesFile((models / "curves.dat").string())) {
    return w.Refuse("models/curves.dat: cannot be written");
  }
  if (!WriteQavetDoc(models.string())) {
    return w.Refuse("models: the flag documentation cannot be written");
  }
  {
    int count = 0;
    const weapons_table::WeaponRecord* records = weapons_table::BuiltinRecords(count);
    if (!weapons_file::WriteWeaponsFile((models / "weapons.txt").string(), records, count)) {
      return w.Refuse("models/weapons.txt: cannot be written");
    }
  }
  // The folder itself is the source of the entries, with paths relative to the root such as
  // "models/weapons.txt".
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(models, ec)) {
    names.push_back(fs::relative(entry.path(), w.Root(), ec).string());
  }
  // Directory iteration has no defined order; sorting gives the manifest the same order on each
  // run.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // The extension alone decides the kind, compared with its exact case: curves.dat is listed as
    // curves, while weapons.txt matches none of the four and falls through to the document kind.
    const std::string ext = fs::path(name).extension().string();
    const char* kind = ext == ".acd"   ? kKindType
                       : ext == ".acm" ? kKindFlightModel
                       : ext == ".idx" ? kKindTypeIndex
                       : ext == ".dat" ? kKindCurves
                                       : kKindDoc;
    w.Result().written.push_back(TreeFile{kind, FIL_NULL, name});
  }
  return true;
}

bool WriteTextures(TreeWriter& w) {
  // The names use backslashes, which on Linux are ordinary characters: "a\b.dds" would become one
  // oddly named file in the root and not b.dds in folder a. The name is taken by value, so the
  // caller's string stays unchanged.
  auto toLinux = [](std::string name) {
    for (char& c : name) c = c == '\\' ? '/' : c;
    return name;
  };
  // The formula skin and its textures.
  for (const SkinTreeFile& f : SampleSkinFiles()) {
    if (!w.Bytes(f.texture ? kKindTexture : kKindSkin, FIL_NULL, toLinux(f.path), f.bytes))
      return false;
  }
  // Magenta and black squares make a stand-in texture stand out; the blank ground is one grey.
  return w.Bytes(kKindTexture, FIL_NULL, toLinux(kDummyTexture),
                 render::WriteDds(render::MakeCheckerImage(8, 8, 2, 0xFFFF00FF, 0xFF000000))) &&
         w.Bytes(kKindTexture, FIL_NULL, toLinux(kBlankTexture),
                 render::WriteDds(render::MakeCheckerImage(4, 4, 4, 0xFF808080, 0xFF808080)));
}

// A dark blue sky over a green ground, so that the loading picture is plainly not a blank one.
bool WriteLoadingPicture(TreeWriter& w) {
  render::DecodedImage image =
      render::MakeImage(gfx::D3DFMT_R8G8B8, kLoadingPictureWidth, kLoadingPictureHeight);
  render::ImageLevel& level = image.levels[0];
  for (uint32_t y = 0; y < image.height; ++y) {
    // Integer division gives the extra row of an odd height to the ground: of 5 rows, 0 and 1 are
    // sky.
    const bool sky = y < image.height / 2;
    for (uint32_t x = 0; x < image.width; ++x) {
      // Rows are stepped by pitch, which can be larger than width * 3 when rows are padded; a
      // pixel is three bytes in the order blue, green, red.
      UByte* p = level.bits.data() + y * level.pitch + x * 3;
      p[0] = sky ? 0x60 : 0x20;  // blue
      p[1] = sky ? 0x30 : 0x70;  // green
      p[2] = sky ? 0x10 : 0x20;  // red
    }
  }
  // Named by its file number too: the loader screen's background.
  std::vector<std::string> list(filenum::IndexOf(FIL_LOADING_PICTURE) + 1u);
  // The list has one entry more than the picture's index, so its last slot is the picture's own.
  // With index 3 it would be the list's name, two empty names and the picture.
  list[0] = "DIR.DIR";
  list.back() = kLoadingPictureName;
  return w.Bytes(kKindDirList, filenum::Make(filenum::DirOf(FIL_LOADING_PICTURE), 0),
                 std::string(kLoadingPictureFolder) + "/DIR.DIR", MakeBinaryDirList(list)) &&
         w.Bytes(kKindPicture, FIL_LOADING_PICTURE, kLoadingPicture, render::WriteBmp(image));
}

// The landscape's tile files, after the landscape directory's list (WriteTextureFolders).
bool WriteLandscape(TreeWriter& w) {
  const SampleLandscape& land = TheSampleLandscape();
  // The landscape's own error is checked before its tiles are asked for, so no tile file is
  // written from a failed build.
  if (!land.error.empty()) return w.Refuse("landscape: " + land.error);
  for (const SampleTileFile& f : SampleTileFiles()) {
    if (!w.Bytes(kKindTiles, f.file, f.path, f.bytes)) return false;
  }
  return true;
}

// The results of the two functions named Bytes also go through Text, which is sound because it
// writes a string byte for byte.
bool WriteKeyMaps(TreeWriter& w) {
  return w.Text(kKindKeyMap, FIL_NULL, kDefaultKeysFile, SampleKeyText()) &&
         w.Text(kKindKeyMap, FIL_NULL, kKeyb3dFile, SampleKeyb3dBytes()) &&
         w.Text(kKindInputConfig, FIL_NULL, kInputConfigFile, SampleInputConfigBytes());
}

bool WriteFeedback(TreeWriter& w) {
  for (const SampleFeedbackFile& f : SampleFeedbackFiles()) {
    if (!w.Text(kKindFeedback, FIL_NULL, f.path, f.text)) return false;
  }
  return true;
}

// The text is finished before Text records the manifest, so it covers the files written up to this
// call. A step added after it would be missing from the manifest.
bool WriteManifest(TreeWriter& w) {
  return w.Text(kKindManifest, FIL_NULL, kManifestName, ManifestText(w.Result().written));
}

}  // namespace

// Makes one line per file: kind, number and path, separated by single spaces. Neither kind nor
// path may contain a blank, as ParseManifest would see a fourth word and refuse the line.
std::string ManifestText(const std::vector<TreeFile>& files) {
  std::string text;
  for (const TreeFile& f : files) {
    // Skipping the manifest's own entry gives the same text whether the list is taken before or
    // after the manifest was written.
    if (f.kind == kKindManifest) continue;
    char number[8];
    if (f.file == FIL_NULL) {
      std::snprintf(number, sizeof number, "-");
    } else {
      // Padding to four digits is what ParseManifest demands: 0x9750 becomes "9750" and 0x1
      // becomes "0001".
      std::snprintf(number, sizeof number, "%04X", static_cast<unsigned>(f.file));
    }
    text += f.kind + " " + number + " " + f.path + "\n";
  }
  return text;
}

// The reverse of ManifestText. It stops at the first malformed line with false, and out then holds
// the lines read before it. Empty text is valid and gives an empty list, but a blank line is
// refused because it has no three words.
bool ParseManifest(const std::string& text, std::vector<TreeFile>& out) {
  out.clear();
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    TreeFile f;
    std::string number;
    if (!(words >> f.kind >> number >> f.path)) return false;
    std::string rest;
    if (words >> rest) return false;
    // For "-" the file member is left as a new TreeFile has it.
    if (number != "-") {
      // Exactly four upper-case hex digits are accepted, so stoul below can neither throw nor
      // exceed 0xFFFF: "0A1F" gives 2591, while "0a1f" and "A1F" are refused.
      if (number.size() != 4 || number.find_first_not_of("0123456789ABCDEF") != std::string::npos) {
        return false;
      }
      f.file = static_cast<FileNum>(std::stoul(number, nullptr, 16));
    }
    out.push_back(f);
  }
  return true;
}

// Problems with the folder itself are returned in a separate result, before a writer exists and
// before any file is written.
TreeResult WriteSampleTree(const std::string& folder) {
  TreeResult refused;
  if (folder.empty()) {
    refused.error = "no folder given";
    return refused;
  }
  std::error_code ec;
  fs::path root = fs::absolute(fs::path(folder), ec);
  // Tested separately so that a plain file in the way gets a clear message.
  if (!ec && fs::exists(root, ec) && !fs::is_directory(root, ec)) {
    refused.error = folder + " exists and is not a folder";
    return refused;
  }
  if (!ec) fs::create_directories(root, ec);
  // Canonical needs an existing path, so the folder is created first. Each call runs only while ec
  // is clear, which leaves the first error for the message below.
  if (!ec) root = fs::canonical(root, ec);
  if (ec) {
    refused.error = folder + ": " + ec.message();
    return refused;
  }
  platform::os::ForgetFolderCache();
  TreeWriter w(root);
  // && runs the steps from left to right and stops at the first false. Files written by then stay
  // on disk and in the result's list, but no manifest is written, since its step comes last.
  const bool ok = WriteDirectoryTables(w) && WriteGrids(w) && WriteSettings(w) &&
                  WriteVehicleTypeFiles(w) && WriteTextures(w) && WriteTextureFolders(w) &&
                  WriteLandTextures(w) && WriteLandscape(w) && WriteShapes(w) &&
                  WriteLoadingPicture(w) && WriteMissions(w) && WriteObjectAdds(w) &&
                  WriteEffects(w) && WriteWeather(w) && WriteSounds(w) && WriteRadio(w) &&
                  WriteSpeech(w) && WriteMusic(w) && WriteWeatherLayers(w) && WriteParticles(w) &&
                  WriteCockpits(w) && WriteKeyMaps(w) &&
                  w.Text(kKindCharacter, FIL_NULL, kSampleCharacterPath, SampleCharacterText()) &&
                  WriteFeedback(w) && WriteManifest(w);
  w.Result().ok = ok;
  // The result is returned by value, a copy that outlives the local writer; after a failure it
  // carries the reason in error.
  return w.Result();
}

}  // namespace mkdata
