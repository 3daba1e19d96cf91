#pragma once
// The process's loaded modules, read from its own memory map (/proc/self/maps): every file
// mapped from offset 0 that starts with an ELF header. Reads use only system calls and fixed
// buffers, so they work inside the crash handler.

#include <cstddef>
#include <cstdint>

namespace platform::crash {

constexpr int kMaxModules = 256;
constexpr int kModulePathMax = 512;

struct ModuleInfo {
  char path[kModulePathMax];
  uintptr_t base;    // the lowest address mapped from the file
  uintptr_t end;     // one past the highest
  int64_t fileSize;  // -1 when the file cannot be read
  int64_t fileTime;  // last-write time, seconds since 1970; -1 when unknown
  uint32_t buildId;  // the first four bytes of the GNU build id; 0 when none
};

struct ModuleList {
  ModuleInfo items[kMaxModules];
  int count = 0;
};

// Fills list with the loaded modules in address order; returns the count.
int ListProcessModules(ModuleList& list);
// The module holding address, or null.
const ModuleInfo* ModuleForAddress(const ModuleList& list, uintptr_t address);
// The file name of a path without its folders.
const char* ModuleBaseName(const char* path);
// The end of the mapping that holds address (the top of a thread's stack for its stack
// pointer), or 0 when no mapping holds it.
uintptr_t MappingEnd(uintptr_t address);
// The running program's path (empty when it cannot be read).
const char* ProgramPath();

}  // namespace platform::crash
