#pragma once
// Shared by the tests and the fuzz targets: a memory figure that never depends on the test
// host, and reading a whole file.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/memory.h"

namespace testsupport {

// A machine with 1 GB and most of it free.
inline platform::os::MemoryStatus PlentyOfMemory() {
  platform::os::MemoryStatus s;
  s.totalPhysical = 1ull << 30;
  s.availablePhysical = 900ull << 20;
  s.totalPageFile = 2ull << 30;
  s.availablePageFile = 1800ull << 20;
  return s;
}

// The whole file, or an empty text when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace testsupport
