/*
 * Reports physical memory and swap in bytes. sysinfo supplies the first figures, then
 * /proc/meminfo replaces the available memory if it can be read; if both fail, the defaults of
 * MemoryStatus remain.
 */
#include "platform/os/memory.h"

#include <cstdio>
#include <cstring>

#include <sys/sysinfo.h>

namespace platform::os {

MemoryStatus QueryMemoryStatus() {
  MemoryStatus status;
  struct sysinfo info;
  if (sysinfo(&info) == 0) {
    // sysinfo counts in units of mem_unit bytes; a zero unit is taken as 1 so the figures do not
    // all become zero.
    const uint64_t unit = info.mem_unit != 0 ? info.mem_unit : 1;
    status.totalPhysical = static_cast<uint64_t>(info.totalram) * unit;
    status.availablePhysical =
        (static_cast<uint64_t>(info.freeram) + static_cast<uint64_t>(info.bufferram)) * unit;
    status.totalPageFile = static_cast<uint64_t>(info.totalswap) * unit;
    status.availablePageFile = static_cast<uint64_t>(info.freeswap) * unit;
  }
  // MemAvailable counts reclaimable page cache too, which is what "free" means to a game.
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
      unsigned long long kb = 0;
      // Gives 1 only on the labelled line; 2048 kB becomes 2097152 bytes.
      if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
        status.availablePhysical = kb * 1024ull;
        break;
      }
    }
    std::fclose(f);
  }
  // Added last, so the refined figure is used: 8 GiB of memory and 2 GiB of swap give 10 GiB.
  status.totalPageFile += status.totalPhysical;
  status.availablePageFile += status.availablePhysical;
  return status;
}

// The same figures on any machine: 1 GiB physical with 900 MiB available, and double both for the
// page file.
MemoryStatus FixedMemoryStatus() {
  MemoryStatus s;
  s.totalPhysical = 1ull << 30;
  s.availablePhysical = 900ull << 20;
  s.totalPageFile = 2ull << 30;
  s.availablePageFile = 1800ull << 20;
  return s;
}

}  // namespace platform::os
