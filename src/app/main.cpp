#include <cstdio>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "core/version.h"

namespace {

constexpr int kUsageExitCode = 2;

void PrintUsage(std::FILE* out, const char* argv0) {
  std::fprintf(out,
               "%s %s\n"
               "Usage: %s [--version] [--help] [--root DIR] [--data DIR]\n"
               "  --version   print the version and exit\n"
               "  --help      print this text and exit\n"
               "  --root DIR  installation root (error files, fixed textures); default:\n"
               "              $ZARVENHOLD_ROOT, else the working folder\n"
               "  --data DIR  data root (the data tree and tlx.txt); default: the working folder\n",
               core::ProgramName(), core::ProgramVersion(), argv0);
}

// "--name value" or "--name=value"; advances i past what it took.
bool TakeValue(int argc, char** argv, int& i, const char* name, const char** value) {
  const size_t len = std::strlen(name);
  if (std::strncmp(argv[i], name, len) != 0) return false;
  if (argv[i][len] == '=') {
    *value = argv[i] + len + 1;
    return true;
  }
  if (argv[i][len] != '\0') return false;
  *value = i + 1 < argc ? argv[++i] : nullptr;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* root = nullptr;
  const char* data = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", core::ProgramName(), core::ProgramVersion());
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0) {
      PrintUsage(stdout, argv[0]);
      return 0;
    }
    const char* value = nullptr;
    const char** target = nullptr;
    if (TakeValue(argc, argv, i, "--root", &value)) {
      target = &root;
    } else if (TakeValue(argc, argv, i, "--data", &value)) {
      target = &data;
    }
    if (target == nullptr || value == nullptr || *value == '\0') {
      std::fprintf(stderr, "%s: %s '%s'\n", argv[0],
                   target == nullptr ? "unknown option" : "missing folder after", argv[i]);
      PrintUsage(stderr, argv[0]);
      return kUsageExitCode;
    }
    *target = value;
  }

  app::StartupConfig config;
  config.installRoot = root;
  config.dataRoot = data != nullptr ? data : "";
  const app::StartupResult started = app::Startup(config);
  std::fputs(app::StartupSummary(started).c_str(), stdout);
  std::fflush(stdout);
  return app::Shutdown();
}
