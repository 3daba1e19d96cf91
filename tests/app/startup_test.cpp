#include "app/startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "core/crash_report.h"
#include "core/math_lib_fast_sqrt.h"
#include "core/debug_phrases.h"
#include "core/error_reporter.h"
#include "core/file_man.h"
#include "core/preload.h"
#include "core/settings_file.h"
#include "core/tlx_var.h"
#include "core/tlx_values.h"
#include "engine3d/draw3d.h"
#include "engine3d/maths3d.h"
#include "engine3d/shape_table.h"
#include "flight/curve.h"
#include "input/head_tracker.h"
#include "net/replay.h"
#include "platform/headtrack/head_track_client.h"
#include "platform/crash/crash_handler.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "render/renderer.h"
#include "world/item_air_struc.h"
#include "world/map_grid.h"
#include "world/plane_type_flags.h"
#include "world/vehicle_manager.h"
#include "world/world_hooks.h"

#include "support/plenty_of_memory.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using testsupport::PlentyOfMemory;
using testsupport::ReadFile;

bool Contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(install_);
    platform::ui::Headless().SetEcho(false);
    File_Man.SetMemoryQuery(PlentyOfMemory);
  }

  // The sample tree, written by the tool as the user writes it: once for the suite, then a
  // copy of it for each test, which may change its tree.
  static void SetUpTestSuite() {
    shared_ = new testsupport::TempFolder("zv_startup_tree");
    const fs::path tree = fs::path(shared_->path()) / "data";
    const std::string command = std::string(ZV_MKDATA) + " '" + tree.string() + "' >'" +
                                (fs::path(shared_->path()) / "mkdata.txt").string() + "' 2>&1";
    sharedWritten_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }

  void WriteTree() {
    ASSERT_TRUE(sharedWritten_) << ReadFile(fs::path(shared_->path()) / "mkdata.txt");
    fs::copy(fs::path(shared_->path()) / "data", data_, fs::copy_options::recursive);
  }

  app::StartupConfig Config() const {
    app::StartupConfig config;
    config.installRoot = install_.c_str();
    config.dataRoot = data_.string();
    config.crashLogFolder = install_.string();
    config.crashDumpPath = (install_ / "dumplog.dmp").string();
    return config;
  }

  static inline testsupport::TempFolder* shared_ = nullptr;
  static inline bool sharedWritten_ = false;

  testsupport::TempFolder folder_{"zv_startup"};
  const fs::path base_ = folder_.path();
  const fs::path install_ = base_ / "install";
  const fs::path data_ = base_ / "data";
};

TEST_F(StartupTest, StartsAndShutsDownOnTheSampleTree) {
  WriteTree();
  const std::string settingsBefore = ReadFile(data_ / "tlx.txt");
  const std::new_handler handlerBefore = std::get_new_handler();
  const app::StartupResult started = app::Startup(Config());

  EXPECT_TRUE(started.completed);
  // The file manager's allocation-failure handler is in place until shut-down.
  EXPECT_NE(std::get_new_handler(), handlerBefore);
  EXPECT_EQ(started.installRoot, install_.string() + "/");
  EXPECT_EQ(started.dataRoot, data_.string() + "/");
  // The replay records into and saves beside the install root, not the working folder.
  EXPECT_EQ(fs::path(_Replay.RecordName()), fs::path(started.installRoot) / "replay.dat");
  EXPECT_EQ(fs::path(_Replay.SavePath("dreplay.dat")),
            fs::path(started.installRoot) / "dreplay.dat");
  EXPECT_TRUE(started.settingsFileRead);
  EXPECT_EQ(started.settingsCount, TLXVarCount());
  EXPECT_GT(started.settingsCount, 100);
  EXPECT_EQ(started.vehicleTypes, PT_REFERENCE_COUNT);
  EXPECT_NE(FindCurveExact("COMM", "WingCl"), nullptr);
  EXPECT_EQ(Vehicle_Manager.FindVehicleType("He111"), PT_He111);
  EXPECT_TRUE(started.fileManagerReady);
  EXPECT_EQ(started.gridsLoaded, 2);
  // The renderer exists from start-up and the 3D library's initialisation made its adapter
  // object; the device is opened later, by the first 3D view.
  ASSERT_NE(TheRenderer(), nullptr);
  EXPECT_NE(TheRenderer()->Direct3D(), nullptr);
  EXPECT_EQ(TheRenderer()->Device(), nullptr);
  // The hooks are in: an aircraft built now has its flight model.
  {
    AirStruc aircraft;
    EXPECT_NE(aircraft.fly.pModel, nullptr);
  }
  // The area grid is loaded; its contents are the tool's own tests' business.
  EXPECT_NE(&GridOfSlot(GRID_SLOT_AREA), &EmptyGrid());
  EXPECT_EQ(GridOfSlot(GRID_SLOT_AREA).Kind(), 1);
  // The shared block is not checked here: another instance (a test running beside this one)
  // may hold its name, which start-up accepts.
  EXPECT_TRUE(PhraseCacheExists());
  EXPECT_FALSE(started.leftoverErrorShown);
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  // The settings were written back at once, the old file kept as the first backup.
  EXPECT_EQ(ReadFile(data_ / "tlx.bu0"), settingsBefore);
  EXPECT_EQ(ReadFile(data_ / "tlx.txt"), settingsBefore);

  const std::string summary = app::StartupSummary(started);
  EXPECT_TRUE(Contains(summary, "vehicle types: 18")) << summary;
  EXPECT_TRUE(Contains(summary, data_.string())) << summary;
  EXPECT_TRUE(Contains(summary, "read from tlx.txt")) << summary;
  EXPECT_FALSE(Contains(summary, "fatal")) << summary;

  EXPECT_EQ(app::Shutdown(), 0);
  EXPECT_EQ(TheRenderer(), nullptr);
  EXPECT_FALSE(HasDataFileMapping());
  EXPECT_EQ(std::get_new_handler(), handlerBefore);
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 0) << platform::ui::Headless().LastText();
  EXPECT_FALSE(fs::exists(install_ / "kav_err.txt"));
  EXPECT_FALSE(fs::exists(install_ / "tmp_err.txt"));
}

TEST_F(StartupTest, MakesTheSoundAndThreeDBlocksInOrderAndEndsThemInReverse) {
  WriteTree();
  app::Startup(Config());
  const std::vector<std::string> made = {
      "make sound lock",        "make _Sound",           "make _Radio",
      "make RadioMessageQueue", "make Draw3d",           "make sqrt tables",
      "make Common3d",          "make LandScape",        "make ImageMapTable",
      "make ShapeTable",        "make TransientManager", "make BlokeSequenceTable",
      "make OverLay",           "make ParticleManager",  "make WeatherClass"};
  EXPECT_EQ(app::SingletonSteps(), made);
  // The radio comes before the 3D block, whose first, the frame drawer, has its pool before
  // anything else runs.
  EXPECT_NE(Draw_3d.pool, nullptr);

  // Code that runs after start-up gets right square roots from the tables built second.
  for (const float v : {1.0f, 2.0f, 9.0f, 0.25f, 12345.0f, 4.0e6f}) {
    EXPECT_NEAR(FastSqrt(v), std::sqrt(v), std::sqrt(v) * 1.0e-4f) << v;
  }
  EXPECT_EQ(FastSqrt(0.0f), 0.0f);
  EXPECT_EQ(hypot_tables::Grid()[4 * hypot_tables::kGridSide + 3], 5);
  EXPECT_EQ(hypot_tables::ToSide256()[0], 256);

  EXPECT_EQ(app::Shutdown(), 0);
  const std::vector<std::string>& steps = app::SingletonSteps();
  ASSERT_EQ(steps.size(), 2 * made.size());
  // Ended in the reverse order: the weather first, the sound lock last.
  EXPECT_EQ(steps[made.size()], "end WeatherClass");
  EXPECT_EQ(steps.back(), "end sound lock");
  for (size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(steps[steps.size() - 1 - i], "end " + made[i].substr(5)) << i;
  }
  EXPECT_EQ(Draw_3d.pool, nullptr);
  // The shapes went back with their block.
  EXPECT_EQ(Shape_Table.LoadedCount(), 0);
}

TEST_F(StartupTest, AMissingDataTreeTakesTheFatalPath) {
  fs::create_directories(data_);  // a folder, but no tree in it
  const app::StartupResult started = app::Startup(Config());
  EXPECT_TRUE(started.completed);
  EXPECT_FALSE(started.fileManagerReady);
  EXPECT_EQ(started.gridsLoaded, 0);
  ASSERT_TRUE(_Error.FatalFlag());
  // The fatal error is on disk at once, in the install root.
  EXPECT_TRUE(Contains(ReadFile(install_ / "tmp_err.txt"), "Can't find ROOTS.DIR"));
  EXPECT_TRUE(Contains(app::StartupSummary(started), "fatal error"))
      << app::StartupSummary(started);

  EXPECT_EQ(app::Shutdown(), app::kFatalExitCode);
  EXPECT_EQ(app::kFatalExitCode, 11);
  // Shown at exit, so the error file goes; the permanent log stays.
  EXPECT_EQ(platform::ui::Headless().LastTitle(), "Zarvenhold, fatal error:");
  EXPECT_TRUE(Contains(platform::ui::Headless().LastText(), "Can't find ROOTS.DIR"));
  EXPECT_FALSE(fs::exists(install_ / "tmp_err.txt"));
  EXPECT_TRUE(Contains(ReadFile(install_ / "kav_err.txt"), "Can't find ROOTS.DIR"));
  EXPECT_TRUE(Contains(ReadFile(data_ / "tlx_out.txt"), "Closing down. Fatal Error:"));
  // The settings file did not exist: reported at exit, and written for the next run.
  EXPECT_TRUE(Contains(ReadFile(data_ / "tlx_out.txt"), "I could not open the file 'tlx.txt'"));
  EXPECT_TRUE(fs::exists(data_ / "tlx.txt"));
  EXPECT_FALSE(HasDataFileMapping());
}

TEST_F(StartupTest, ADataFolderThatDoesNotExistStopsStartUpAndIsNotCreated) {
  const app::StartupResult started = app::Startup(Config());
  EXPECT_FALSE(started.completed);
  EXPECT_FALSE(fs::exists(data_));
  EXPECT_EQ(started.vehicleTypes, 0);
  EXPECT_FALSE(HasDataFileMapping());
  ASSERT_TRUE(_Error.FatalFlag());
  EXPECT_TRUE(Contains(ReadFile(install_ / "tmp_err.txt"), "Can't find the data folder"));
  EXPECT_EQ(app::Shutdown(), app::kFatalExitCode);
  EXPECT_TRUE(Contains(ReadFile(install_ / "kav_err.txt"), data_.string()));
  EXPECT_FALSE(fs::exists(data_));
}

TEST_F(StartupTest, ALeftOverErrorFileIsShownOnceAndDeleted) {
  WriteTree();
  std::ofstream(install_ / "tmp_err.txt") << "engine fell off";
  const app::StartupResult started = app::Startup(Config());
  EXPECT_TRUE(started.leftoverErrorShown);
  EXPECT_FALSE(fs::exists(install_ / "tmp_err.txt"));
  ASSERT_EQ(platform::ui::Headless().ShownCount(), 1);
  EXPECT_TRUE(Contains(platform::ui::Headless().LastText(), "did not close normally"));
  EXPECT_TRUE(Contains(platform::ui::Headless().LastText(), "engine fell off"));
  // It is not this session's error: the session ends normally, with no second box.
  EXPECT_FALSE(_Error.FatalFlag());
  EXPECT_EQ(app::Shutdown(), 0);
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 1);
}

// Bit 3 of DEBUG_STUTTER logs the end of start-up into the phrase cache.
void AskForEndOfStartupPhrase(const fs::path& settings) {
  std::ofstream(settings, std::ios::app) << "DEBUG_STUTTER = 8\n";
}

TEST_F(StartupTest, ThePhraseCacheIsFlushedAtExit) {
  WriteTree();
  AskForEndOfStartupPhrase(data_ / "tlx.txt");
  ASSERT_TRUE(app::Startup(Config()).completed);
  ASSERT_EQ(TLX_Values.DebugOutput, 8);
  EXPECT_FALSE(Contains(ReadFile(data_ / "tlx_out.txt"), "End of InitInstance !"));
  EXPECT_EQ(app::Shutdown(), 0);
  EXPECT_TRUE(Contains(ReadFile(data_ / "tlx_out.txt"), "End of InitInstance !"));
}

TEST_F(StartupTest, AfterAFatalErrorThePhraseCacheIsNotFlushed) {
  WriteTree();
  AskForEndOfStartupPhrase(data_ / "tlx.txt");
  fs::remove(data_ / "ROOTS.DIR");
  ASSERT_TRUE(app::Startup(Config()).completed);
  ASSERT_TRUE(_Error.FatalFlag());
  EXPECT_EQ(app::Shutdown(), app::kFatalExitCode);
  const std::string log = ReadFile(data_ / "tlx_out.txt");
  EXPECT_TRUE(Contains(log, "Closing down. Fatal Error:"));
  EXPECT_FALSE(Contains(log, "End of InitInstance !"));
}

// A loopback port free a moment ago.
uint16_t FreeLoopbackPort() {
  auto probe = platform::headtrack::UdpClient::Create(0);
  if (probe->RegisterWindowHandle(nullptr) != platform::headtrack::kOk) return 0;
  return probe->BoundPort();
}

TEST_F(StartupTest, TheHeadTrackerListensOnTheSettingsPortWhileTheSettingIsOn) {
  WriteTree();
  const uint16_t port = FreeLoopbackPort();
  ASSERT_NE(port, 0);
  std::ofstream(data_ / "tlx.txt", std::ios::app)
      << "TRACKIR=ON\nTRACKIR_UDP_PORT = " << port << "\n";
  ASSERT_TRUE(app::Startup(Config()).completed);
  HeadTracker* tracker = head_tracker::Tracker();
  ASSERT_NE(tracker, nullptr);
  EXPECT_TRUE(tracker->Active());
  EXPECT_TRUE(tracker->Enabled());
  auto other = platform::headtrack::UdpClient::Create(port);
  EXPECT_EQ(other->RegisterWindowHandle(nullptr), platform::headtrack::kNoDevice);
  EXPECT_EQ(app::Shutdown(), 0);
  EXPECT_EQ(head_tracker::Tracker(), nullptr);
  // The port is given back at exit.
  EXPECT_EQ(other->RegisterWindowHandle(nullptr), platform::headtrack::kOk);
}

TEST_F(StartupTest, WithoutTheSettingTheHeadTrackerStaysInactive) {
  WriteTree();
  ASSERT_TRUE(app::Startup(Config()).completed);
  ASSERT_FALSE(TLX_Values.TRACKIR);
  HeadTracker* tracker = head_tracker::Tracker();
  ASSERT_NE(tracker, nullptr);
  EXPECT_FALSE(tracker->Active());
  EXPECT_FALSE(tracker->Enabled());
  EXPECT_EQ(app::Shutdown(), 0);
  EXPECT_EQ(head_tracker::Tracker(), nullptr);
}

TEST_F(StartupTest, WarningsAreReportedAtExitWithoutFailing) {
  WriteTree();
  std::ofstream(data_ / "tlx.txt", std::ios::app) << "NO_SUCH_SETTING = 1\n";
  ASSERT_TRUE(app::Startup(Config()).completed);
  EXPECT_TRUE(_Error.WarningFlag());
  EXPECT_EQ(app::Shutdown(), 0);
  EXPECT_EQ(platform::ui::Headless().LastTitle(), "Zarvenhold II");
  EXPECT_TRUE(Contains(platform::ui::Headless().LastText(), "NO_SUCH_SETTING"));
  EXPECT_TRUE(Contains(ReadFile(data_ / "tlx_out.txt"), "Closing down. During this session"));
}

TEST_F(StartupTest, DeleteModelsFolderContentsRebuildsTheTypes) {
  WriteTree();
  std::ofstream(data_ / "tlx.txt", std::ios::app) << "DELETE_MODELS_FOLDER_CONTENTS = ON\n";
  // A stale index that would load nothing, and a hidden file that must stay.
  std::ofstream(data_ / "models" / "model.idx") << "4\nNoSuchType.acd\n";
  std::ofstream(data_ / "models" / ".keep") << "x";
  const app::StartupResult started = app::Startup(Config());
  ASSERT_TRUE(TLX_Values.DELETE_MODELS_FOLDER_CONTENTS);
  EXPECT_EQ(started.vehicleTypes, PT_REFERENCE_COUNT);
  EXPECT_TRUE(fs::exists(data_ / "models" / ".keep"));
  EXPECT_TRUE(Contains(ReadFile(data_ / "models" / "model.idx"), "Spitfire1A.acd"));
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  EXPECT_EQ(app::Shutdown(), 0);
}

TEST_F(StartupTest, TheInstallRootComesFromTheEnvironmentWhenNotGiven) {
  WriteTree();
  const char* saved = std::getenv("ZARVENHOLD_ROOT");
  const std::string savedValue = saved != nullptr ? saved : "";
  setenv("ZARVENHOLD_ROOT", install_.c_str(), 1);
  app::StartupConfig config = Config();
  config.installRoot = nullptr;
  const app::StartupResult started = app::Startup(config);
  if (saved != nullptr) {
    setenv("ZARVENHOLD_ROOT", savedValue.c_str(), 1);
  } else {
    unsetenv("ZARVENHOLD_ROOT");
  }
  EXPECT_EQ(started.installRoot, install_.string() + "/");
  EXPECT_EQ(app::Shutdown(), 0);
}

// The program itself, run as the user runs it.
class ProgramTest : public ::testing::Test {
 protected:
  // Runs the command with its output in a file of the test folder; the exit status.
  int Run(const std::string& args) {
    const std::string command = "cd '" + base_.string() + "' && ZARVENHOLD_ROOT= " + args + " >'" +
                                (base_ / "out.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    output_ = ReadFile(base_ / "out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  testsupport::TempFolder folder_{"zv_program"};
  const fs::path base_ = folder_.path();
  std::string output_;
};

TEST_F(ProgramTest, VersionHelpAndUnknownOptions) {
  EXPECT_EQ(Run(std::string(ZV_PROGRAM) + " --version"), 0);
  EXPECT_TRUE(Contains(output_, "Zarvenhold")) << output_;
  EXPECT_EQ(Run(std::string(ZV_PROGRAM) + " --help"), 0);
  EXPECT_TRUE(Contains(output_, "--data DIR")) << output_;
  EXPECT_EQ(Run(std::string(ZV_PROGRAM) + " --frobnicate"), 2);
  EXPECT_TRUE(Contains(output_, "Usage:")) << output_;
  EXPECT_EQ(Run(std::string(ZV_PROGRAM) + " --data"), 2);
  EXPECT_TRUE(Contains(output_, "Usage:")) << output_;
  // Nothing was started: no files appeared in the working folder.
  EXPECT_FALSE(fs::exists(base_ / "tlx.txt"));
}

TEST_F(ProgramTest, RunsOnTheWrittenTreeAndPrintsTheSummary) {
  ASSERT_EQ(Run(std::string(ZV_MKDATA) + " tree"), 0) << output_;
  EXPECT_EQ(Run(std::string(ZV_PROGRAM) + " --root tree --data=tree"), 0) << output_;
  EXPECT_TRUE(Contains(output_, "vehicle types: 18")) << output_;
  EXPECT_TRUE(Contains(output_, "roots read, 2 map grids")) << output_;
  // Both roots are shown as absolute folders.
  EXPECT_TRUE(Contains(output_, "install root:  " + (base_ / "tree").string() + "/")) << output_;
  EXPECT_TRUE(Contains(output_, "data root:     " + (base_ / "tree").string() + "/")) << output_;
  EXPECT_FALSE(fs::exists(base_ / "tree" / "kav_err.txt"));
}

TEST_F(ProgramTest, ExitsWithElevenWithoutADataTree) {
  fs::create_directories(base_ / "empty");
  EXPECT_EQ(Run(std::string(ZV_PROGRAM) + " --root empty --data empty"), 11) << output_;
  EXPECT_TRUE(Contains(output_, "Can't find ROOTS.DIR")) << output_;
  EXPECT_TRUE(fs::exists(base_ / "empty" / "kav_err.txt"));
}

}  // namespace
