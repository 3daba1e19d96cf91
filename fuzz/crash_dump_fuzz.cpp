// The crash dump "dumplog.dmp": parsed from bytes; what parses must keep every count within
// the format's limits.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/crash/crash_dump.h"

using namespace platform::crash;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  CrashDump dump;
  if (ReadCrashDump(bytes, dump)) {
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
