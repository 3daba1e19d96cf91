#pragma once
// The program's start-up and shut-down, as far as the services exist: the steps run in the
// order of the application's own start-up and exit, so that the shell can take them over as
// it grows (its window, language library and input check come in between). The 3D master is
// created first and destroyed last.
//
//   app::StartupConfig config;           // roots from the command line
//   app::StartupResult started = app::Startup(config);
//   ...                                  // the main loop, later
//   int code = app::Shutdown();          // 0, or kFatalExitCode after a fatal error

#include <string>
#include <vector>

namespace app {

// The exit code after a fatal error (the main frame quits with it).
constexpr int kFatalExitCode = 11;

struct StartupConfig {
  // Installation root (error files, fixed textures): null or empty lets the environment
  // variable ZARVENHOLD_ROOT decide, then the working folder.
  const char* installRoot = nullptr;
  // Data root (the data tree and "tlx.txt"); empty: the working folder.
  std::string dataRoot;
  // The crash reporter's log folder and dump path (empty: beside the program, and
  // "dumplog.dmp" in the working folder).
  std::string crashLogFolder;
  std::string crashDumpPath;
  bool installCrashReporter = true;
};

struct StartupResult {
  bool completed = false;  // false: start-up stopped early (a fatal error said why)
  bool leftoverErrorShown = false;
  int settingsCount = 0;          // settings the reader knows
  bool settingsFileRead = false;  // "tlx.txt" opened
  std::string installRoot;
  std::string dataRoot;
  int vehicleTypes = 0;
  bool fileManagerReady = false;   // the roots were read
  int gridsLoaded = 0;             // grid slots and extra grids holding a file
  bool inputConfigLoaded = false;  // the input configuration fits the devices
};

// Runs the start-up steps that exist, in order. Failures are reported through the error
// reporter and start-up goes on, as the program does; only a data root that is no folder ends
// it early.
StartupResult Startup(const StartupConfig& config);

// The exit steps, in order, then the singletons end in the reverse order of their start;
// returns the exit code.
int Shutdown();

// The 3D block of singletons (the frame drawer, the square-root tables, the shape interpreter,
// the landscape, the image maps, the shapes, the transients, the person animations, the overlay,
// the particles, the weather) is made in that order by start-up and ended in the reverse order
// by shut-down. Each step run is noted, "make <name>" or "end <name>", from the last start-up on.
const std::vector<std::string>& SingletonSteps();

// The short text the program prints once started.
std::string StartupSummary(const StartupResult& result);

}  // namespace app
