#pragma once
// Shared by the tests and the fuzz targets: a memory figure for the file manager that never
// depends on the test host.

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

}  // namespace testsupport
