// The crash dump "dumplog.dmp": parsed from bytes; what parses must keep every count within
// the format's limits. The reader reads the input where it lies: a copy would only add an
// allocation per input, and the input's own buffer ends exactly at its last byte, so a read
// past the end is still caught.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/crash/crash_dump.h"

using namespace platform::crash;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CrashDump dump;
  if (ReadCrashDump(std::span<const uint8_t>(data, size), dump)) {
    if (dump.registers.size() > kDumpMaxRegisters || dump.stack.size() > kDumpMaxStack ||
        dump.modules.size() > kDumpMaxModules) {
      __builtin_trap();
    }
    for (const CrashDump::Module& m : dump.modules) {
      if (m.path.size() > kDumpMaxPath) __builtin_trap();
    }
  }
  return 0;
}
