#pragma once
// The machine facts of a crash report's system part: processors, memory, operating system and
// the user running the program. Read with fixed buffers and no allocation, inside the crash
// handler.

#include <cstdint>

namespace platform::crash {

struct SystemFacts {
  long processors = 0;         // processors online
  int processorType = 0;       // the processor type number (8664 for AMD64), 0 when unknown
  uint64_t physicalBytes = 0;  // installed memory, 0 when unknown
  bool hasOs = false;          // false when the system names cannot be read
  int osMajor = 0;             // the kernel release's first three numbers
  int osMinor = 0;
  int osBuild = 0;
  char osName[65] = "";     // "Linux"
  char osVersion[65] = "";  // the kernel's version text
  const char* user = "";    // the user name, empty when unknown
};

SystemFacts ReadSystemFacts();

}  // namespace platform::crash
