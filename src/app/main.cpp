#include <cstdio>
#include <cstring>

#include "core/version.h"

namespace {

void PrintUsage(const char* argv0) {
  std::printf(
      "%s %s\n"
      "Usage: %s [--version] [--help]\n"
      "  --version   print the version and exit\n"
      "  --help      print this text and exit\n",
      core::ProgramName(), core::ProgramVersion(), argv0);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", core::ProgramName(), core::ProgramVersion());
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0) {
      PrintUsage(argv[0]);
      return 0;
    }
  }
  PrintUsage(argv[0]);
  return 0;
}
