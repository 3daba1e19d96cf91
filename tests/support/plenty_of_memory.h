#pragma once
// Shared by the tests and the fuzz targets: a memory figure for the file manager that never
// depends on the test host.

#include "platform/os/memory.h"

namespace testsupport {

// A machine with 1 GB and most of it free.
inline platform::os::MemoryStatus PlentyOfMemory() {
  return platform::os::FixedMemoryStatus();
}

}  // namespace testsupport
