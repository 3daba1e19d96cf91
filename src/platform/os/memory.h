#pragma once
// The machine's memory figures, as the file cache sizes its budget from them.

#include <cstdint>

namespace platform::os {

struct MemoryStatus {
  uint64_t totalPhysical = 0;      // installed memory, bytes
  uint64_t availablePhysical = 0;  // memory available without swapping, bytes
  // The commit limit and headroom as a Windows page file counts them: swap plus memory.
  uint64_t totalPageFile = 0;
  uint64_t availablePageFile = 0;
};

MemoryStatus QueryMemoryStatus();
// The figures of a fixed machine (1 GB, most of it free): for runs that must behave alike on
// every host whatever its memory is doing at the moment (the headless runner, tests).
MemoryStatus FixedMemoryStatus();

}  // namespace platform::os
