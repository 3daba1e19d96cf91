/*
 * Answers a command line that ends the program with its exit code; otherwise runs start-up, prints
 * its summary and returns the exit code of Shutdown.
 */
#include <cstdio>

#include "app/command_line.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  const app::CommandLine line = app::ParseCommandLine(argc, argv);
  if (const std::optional<int> code = app::PrintCommandLineReply(line, stdout, stderr)) {
    return *code;
  }

  app::StartupConfig config;
  // Points into line's own string, so line must outlive the start-up call.
  config.installRoot = line.installRoot.empty() ? nullptr : line.installRoot.c_str();
  config.dataRoot = line.dataRoot;
  const app::StartupResult started = app::Startup(config);
  std::fputs(app::StartupSummary(started).c_str(), stdout);
  std::fflush(stdout);
  return app::Shutdown();
}
