#include "app/startup.h"

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <system_error>

#include "app/input_check.h"
#include "app/wiring.h"
#include "campaign/battle_globals.h"
#include "campaign/squad_diary.h"
#include "core/crash_report.h"
#include "core/debug_phrases.h"
#include "core/error_reporter.h"
#include "core/file_man.h"
#include "core/preload.h"
#include "core/session_messages.h"
#include "core/settings_file.h"
#include "core/tlx_var.h"
#include "core/tlx_values.h"
#include "core/version.h"
#include "engine3d/bloke_animation.h"
#include "engine3d/draw3d.h"
#include "engine3d/maths3d.h"
#include "engine3d/object_adds.h"
#include "engine3d/shape_interp.h"
#include "engine3d/shape_table.h"
#include "engine3d/speed_test.h"
#include "engine3d/weapons_file.h"
#include "flight/curves_file.h"
#include "frame/sub_views.h"
#include "frame/frame_internal.h"
#include "input/head_tracker.h"
#include "landscape/landscape_frame.h"
#include "net/dplay.h"
#include "net/replay.h"
#include "render/animated_model.h"
#include "render/image_map_table.h"
#include "sim/transients/transient_manager.h"
#include "views/overlay_frame.h"
#include "platform/headtrack/head_track_client.h"
#include "platform/os/install_root.h"
#include "platform/os/memory.h"
#include "platform/os/paths.h"
#include "render/multi_skin.h"
#include "render/static_geometry.h"
#include "render/renderer.h"
#include "render/shader_effect.h"
#include "platform/ui/message_box.h"
#include "sim/host/master_3d.h"
#include "sound/radio_chatter.h"
#include "sound/sound_engine.h"
#include "views/gauge_texture_names.h"
#include "views/gauges.h"
#include "views/particle_system.h"
#include "world/map_grid.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"

namespace fs = std::filesystem;

namespace app {
namespace {

const char kSource[] = "APP\\startup";
std::string AbsoluteFolder(const std::string& path) {
  if (path.empty()) return std::string();
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

// DELETE_MODELS_FOLDER_CONTENTS: the type and model files are written again from the built-in
// types. Hidden files stay, and so do folders.
void DeleteModelsFolderContents() {
  const std::string models = platform::os::ResolveDataPath("models");
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(models, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.' || entry.is_directory(ec)) continue;
    fs::remove(entry.path(), ec);
  }
}

// The 3D block, in the order of the program's static start. Not here, since nothing of this
// program holds them yet: the time-step float and its square, the landscape texture table, the
// two objects with only a destructor, the 256 object adds and their grid, the transient-item
// object, the landscape's 16-byte record, the overlay's six constants, the in-cloud drawable,
// the particle system's matrices, lock and node lists, and the weather's sky constants.
struct SingletonStep {
  const char* name;
  void (*make)();  // null: the object needs nothing at start-up
  void (*end)();   // null: nothing to hand back at exit
};

void MakeDraw3d() {
  Draw_3d.ConstructDraw3d();
}
// The pool and the session buffers go; a later start-up constructs them again.
void EndDraw3d() {
  Draw_3d.ClearPool();
  Draw_3d.playerObject = nullptr;
  Draw_3d.pool.reset();
  Draw_3d.pointTable.reset();
  Draw_3d.normals.reset();
  Draw_3d.colourRamp.reset();
}
// The handler table is built on first use; built here, before any thread draws.
void MakeCommon3d() {
  Common3d::Handler(0);
}
void EndLandScape() {
  LandScape::DeleteTileManager();
}
void EndImageMaps() {
  Image_Map_Table.ReleaseUsed();
}
void EndShapes() {
  Shape_Table.UnloadAll();
}
void MakeTransients() {
  Transient_Manager.Init();
}
void MakeBlokeSequences() {
  bloke_animation::BlokeSequenceTable();
}
void EndParticles() {
  ParticleManager::ClearAll();
}
void EndWeather() {
  WeatherClass::ReleaseDeviceObjects();
}

// The sound block, made before the 3D block: the sound lock and the sound engine, the radio
// chatter and its message queue. The lock outlives every sound object.
void MakeSoundLock() {
  sound::SoundLock();
}
// The cached samples go back to the file manager while it still exists.
void EndSound() {
  _Sound.KillAll();
  _Sound.CloseSound();
}
void MakeRadio() {
  _Radio.Construct();
}
void MakeRadioQueue() {
  _Radio.queue.Construct();
}
void EndRadioQueue() {
  _Radio.queue.Destroy();
}

constexpr SingletonStep kSoundBlock[] = {
    {"sound lock", MakeSoundLock, nullptr},
    {"_Sound", nullptr, EndSound},
    {"_Radio", MakeRadio, nullptr},
    {"RadioMessageQueue", MakeRadioQueue, EndRadioQueue},
};

constexpr SingletonStep kThreeDBlock[] = {
    {"Draw3d", MakeDraw3d, EndDraw3d},
    {"sqrt tables", BuildSqrtTables, nullptr},
    {"Common3d", MakeCommon3d, nullptr},
    {"LandScape", nullptr, EndLandScape},
    {"ImageMapTable", nullptr, EndImageMaps},
    {"ShapeTable", nullptr, EndShapes},
    {"TransientManager", MakeTransients, nullptr},
    {"BlokeSequenceTable", MakeBlokeSequences, nullptr},
    {"OverLay", nullptr, nullptr},
    {"ParticleManager", nullptr, EndParticles},
    {"WeatherClass", nullptr, EndWeather},
};

std::vector<std::string>& StepLog() {
  static std::vector<std::string> log;
  return log;
}

template <size_t N>
void MakeBlock(const SingletonStep (&block)[N]) {
  for (const SingletonStep& step : block) {
    if (step.make) step.make();
    StepLog().push_back(std::string("make ") + step.name);
  }
}

template <size_t N>
void EndBlock(const SingletonStep (&block)[N]) {
  for (auto it = std::rbegin(block); it != std::rend(block); ++it) {
    if (it->end) it->end();
    StepLog().push_back(std::string("end ") + it->name);
  }
}

// The global singletons follow the order of the program's static start: the 3D master, the
// image maps, the campaign tables, the sound and radio, the file manager, the 3D singletons and
// the log objects.
// Each is a global whose constructor does no work (C++ leaves the order of static construction
// across files open); start-up makes ready those that need it in that order, the 3D master
// first (Master_3d.Create), before any service runs.
void StartSingletons() {
  // The renderer: no adapter object and no device until the 3D library opens it.
  CreateTheRenderer();
  StepLog().clear();
  MakeBlock(kSoundBlock);
  MakeBlock(kThreeDBlock);
  // The unique-ID allocator is ready before any loader runs.
  ResetUIDBands();
  // The multiplayer session object (_DPlay), with no session, and the network library.
  StartNet();
}

// Ends the singletons in the reverse order: the 3D singletons and the image maps hand back
// their blocks and records, then the 3D master goes (Master_3d.Destroy) and the file manager
// frees its cache (File_Man.ShutDown). The log objects stay to the end, for whatever the
// process reports on its way out.
void StopSingletons() {
  StopNet();
  GaugeTextureNames::Clear();
  FreeGrids();
  Vehicle_Manager.Clear();
  // The shapes before the image maps they use, the frame drawer last; then the radio.
  EndBlock(kThreeDBlock);
  EndBlock(kSoundBlock);
}

int LoadedGridCount() {
  int count = 0;
  for (int slot = 0; slot < GRID_SLOTS; ++slot) {
    if (&GridOfSlot(slot) != &EmptyGrid()) ++count;
  }
  for (int i = 0; i < 3; ++i) {
    if (&ExtraGrid(i) != &EmptyGrid()) ++count;
  }
  return count;
}

// The head tracker, made after the input check and deleted at exit. Without the player's
// setting no socket is opened: the tracker stays inactive as without tracker software.
std::unique_ptr<HeadTracker>& TheHeadTracker() {
  static std::unique_ptr<HeadTracker> tracker;
  return tracker;
}

void StartHeadTracker() {
  std::unique_ptr<platform::headtrack::Client> client;
  const SLong port = TLX_Values.TRACKIR_UDP_PORT;
  if (TLX_Values.TRACKIR && port > 0 && port <= 65535) {
    client = platform::headtrack::UdpClient::Create(static_cast<uint16_t>(port));
  } else {
    client = std::make_unique<platform::headtrack::NullClient>();
  }
  TheHeadTracker() = std::make_unique<HeadTracker>(nullptr, TLX_Values.TRACKIR, std::move(client));
  head_tracker::SetTracker(TheHeadTracker().get());
}

void EndHeadTracker() {
  head_tracker::SetTracker(nullptr);
  TheHeadTracker().reset();
}

}  // namespace

StartupResult Startup(const StartupConfig& config) {
  StartupResult result;
  InstallHooks();
  if (config.installCrashReporter) {
    InstallCrashReporter(config.crashLogFolder, config.crashDumpPath);
  }
  // The 3D master's construction: the 40 ms timer starts (its thread is guarded by the crash
  // reporter installed just before) and the 3D library is created.
  Master_3d.Create();
  StartSingletons();

  // The roots come first: the error files live in the install root, the settings and the data
  // tree in the data root.
  platform::os::ResolveInstallRoot(config.installRoot);
  // A relative root would move with the working folder.
  platform::os::SetInstallRoot(AbsoluteFolder(platform::os::InstallRoot()));
  platform::os::SetDataRoot(AbsoluteFolder(config.dataRoot));
  platform::os::ForgetFolderCache();
  result.installRoot = platform::os::InstallRoot();
  result.dataRoot = platform::os::DataRoot();
  SetSettingsFolder(result.dataRoot);
  // Recordings, cuts and the replay's campaign copies are the program's own files: the install
  // root holds them (one folder for the replay's files and the saves it makes).
  _Replay.SetFolders(result.installRoot, result.installRoot);
  // The weather reads its Weather.cfg and Campaign.ini from the data tree, so once its root is
  // known; its level names are translated from the string table afterwards.
  WeatherClass::Construct();
  WeatherClass::InitWeatherLevelNames();

  // Before this session can write an error file of its own.
  result.leftoverErrorShown = ReportLeftoverErrorFile();

  std::error_code ec;
  if (!fs::is_directory(result.dataRoot, ec)) {
    // Every later step would read nothing or write into a folder nobody asked for.
    _Error.SetErrorLocation(kSource, __LINE__)
        .FatalError("Can't find the data folder:\n%s\n", result.dataRoot.c_str());
    return result;
  }
  SetPreloadStartDirectory(result.dataRoot);

  // The chain buffers' sizes follow the installed memory.
  SetChainCapacitiesForMemory(
      static_cast<int64_t>(platform::os::QueryMemoryStatus().totalPhysical >> 20));

  // The sub-view windows, read once; without the file there are none.
  LoadSubViews();

  // Read and written back at once, so that a new or old file gains every key.
  LoadTLXValues();
  result.settingsFileRead = FailedSettingsPath().empty();
  SaveTLXValues();
  result.settingsCount = TLXVarCount();
  ShowSettingsStartupNotices();

  BuildDebugPhrases();
  CreateDataFileMapping();
  // The battlefield global variables name the campaign's words from here on.
  InitGlobalVarTable();
  // The squadron diary starts with its first capacities.
  SquadDiary::Create();

  // The muzzle data, read once; before the folder is emptied, since no writer makes it again.
  LoadWeaponsFile();
  if (TLX_Values.DELETE_MODELS_FOLDER_CONTENTS) DeleteModelsFolderContents();
  // The manager creates "models" and falls back to the built-in types.
  Vehicle_Manager.LoadVehicleTypes(result.dataRoot);
  result.vehicleTypes = static_cast<int>(Vehicle_Manager.Count());
  // The flight models' named curves, written from the built-in ones when the file is missing.
  LoadCurves();
  // After the settings file, whose object adds are in the grid already.
  LoadAllObjectAddFiles();
  // The particle effects, and their density from the settings.
  ParticleManager::InitParticleSystem(platform::os::ResolveDataPath("particlesystem.ini"));
  ParticleManager::SetDensityFromSetting(TLX_Values.PARTICLE_DENSITY);
  // The overlay's 2D gauges, read once.
  gauges::ReadGaugeFiles();

  // The 3D master's set-up reads the roots, opens the 3D library on the main window (none yet)
  // and loads the grids.
  Master_3d.Init(nullptr, nullptr);
  result.fileManagerReady = File_Man.existnumberedfile(FIL_ROOTS_DIR);
  result.gridsLoaded = LoadedGridCount();
  // The formula skins, with the data tree in place; their textures come with the flight view.
  if (MultiSkinsActive(TLX_Values.MULTI_SKIN_MODE)) LoadAllMultiSkins();

  // The overlay's display language, from the language resource or the radio script's folder.
  OverLay::SelectLanguage();
  // The input configuration is loaded, or made and saved, once before anything flies.
  result.inputConfigLoaded = CheckInputConfig().loaded;
  StartHeadTracker();

  if (DebugBitSet(DebugBit::kStartUpSteps)) DebugOutputPhrase(DebugPhrase::kEndOfInitInstance);
  result.completed = true;
  return result;
}

// The frame-time histogram of the speed test or of DEBUG_STUTTER bit 0, to the standard output
// with the other exit reports; the speed test's files closed.
namespace {
void ReportFrameTimes() {
  speed_test::Close();
  if (TLX_Values.PERFORMANCE_TEST_MODE == 0 && (TLX_Values.DebugOutput & 1) == 0) return;
  const frame::FrameHistogram& h = frame::FrameTimeHistogram;
  const std::string report = speed_test::HistogramReport(
      h.buckets, static_cast<int>(std::size(h.buckets)), h.count, h.total);
  std::fputs(report.c_str(), stdout);
}
}  // namespace

int Shutdown() {
  {
    CrashGuard guard(CRASH_PLACE_EXIT);
    CloseDataFileMapping();
  }
  WritePreloadAdditions();
  // The objects placed in this session and, in placement mode, the edited files; then freed.
  WriteObjectAddFiles();
  ReportFrameTimes();
  const bool fatal = _Error.FatalFlag();
  // The effects' tweaked values go to the log; a texture an effect could not load is told once.
  DumpTweakParams();
  if (shader_effect::ShaderTextureFailed()) {
    platform::ui::ShowMessageBox(shader_effect::kTextureFailedText,
                                 shader_effect::kTextureFailedCaption);
  }
  // After a fatal error the cache may hold the cause half-written; it stays unflushed.
  if (!fatal) FlushPhraseCache();
  const int exitCode = fatal ? kFatalExitCode : 0;
  ReportSessionErrorsAtExit();
  ReportSettingsOpenFailure();
  // What the singletons hold goes back first; then, as the static destructors would, every
  // instance deleted, the timer killed and the 3D library released.
  EndHeadTracker();
  StopSingletons();
  FreeMultiSkins(true);
  DeleteStaticRendererStuff();
  // The animated models hold textures of the device: they go before it.
  animated_models::DestroyAll();
  Master_3d.Destroy();
  // The 3D library has released the device; the adapter object goes with the renderer.
  DestroyTheRenderer();
  // Last: the file manager's allocation-failure handler stays until nothing more is loaded.
  File_Man.ShutDown();
  return exitCode;
}

const std::vector<std::string>& SingletonSteps() {
  return StepLog();
}

std::string StartupSummary(const StartupResult& result) {
  char text[2048];
  std::snprintf(text, sizeof text,
                "%s %s\n"
                "  install root:  %s\n"
                "  data root:     %s\n"
                "  settings:      %d (%s)\n"
                "  vehicle types: %d\n"
                "  file manager:  %s, %d map grid%s\n",
                core::ProgramName(), core::ProgramVersion(), result.installRoot.c_str(),
                result.dataRoot.c_str(), result.settingsCount,
                result.settingsFileRead ? "read from tlx.txt" : "defaults, no tlx.txt",
                result.vehicleTypes, result.fileManagerReady ? "roots read" : "no roots",
                result.gridsLoaded, result.gridsLoaded == 1 ? "" : "s");
  std::string out = text;
  if (!result.completed) out += "  start-up stopped early\n";
  if (_Error.FatalFlag()) out += "  a fatal error ends this session\n";
  return out;
}

}  // namespace app
