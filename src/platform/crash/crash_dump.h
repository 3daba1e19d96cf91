#pragma once
// The crash dump "dumplog.dmp": the registers, the raw stack and the module list of the
// faulting thread, for reading after the process is gone.
//
// Layout, all numbers little-endian:
//   0   8  magic "ZVCRASH\0"
//   8   4  format version (1)
//   12  4  dump type (the MINIDUMPLOG_TYPE setting)
//   16  4  signal number        20  4  signal code (si_code)
//   24  4  exception code       28  4  thread id
//   32  8  fault address        40  8  instruction address      48  8  stack pointer
//   56  4  register count R (at most 64), then R records of an 8-byte name (ASCII, padded
//          with zeros) and an 8-byte value
//   then 8 stack start address, 4 stack byte count S (at most 65536), S bytes of raw stack
//   then 4 module count M (at most 1024), then M records of 8 base address, 8 end address,
//          8 file size (-1 unknown), 4 build id word, 2 path length P (at most 4096), P bytes
//          of path

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/crash/crash_handler.h"

namespace platform::crash {

constexpr uint32_t kDumpVersion = 1;
constexpr uint32_t kDumpMaxRegisters = 64;
constexpr uint32_t kDumpMaxStack = 65536;
constexpr uint32_t kDumpMaxModules = 1024;
constexpr uint32_t kDumpMaxPath = 4096;

// WriteMiniDump results.
enum DumpStatus {
  DUMP_WRITTEN = 0,
  DUMP_BAD_ARGUMENTS = 3,  // no file name, a name too long, or no fault
  DUMP_CANNOT_CREATE = 4,
  DUMP_WRITE_FAILED = 5,
};

// Writes the dump of the fault's thread to path (created afresh). Uses only system calls and
// fixed buffers, so it runs inside the crash handler.
int WriteMiniDump(int32_t dumpType, const char* path, int threadId, const FaultInfo* fault);

// A dump read back.
struct CrashDump {
  uint32_t version = 0;
  int32_t dumpType = 0;
  int32_t signal = 0;
  int32_t signalCode = 0;
  uint32_t code = 0;
  int32_t threadId = 0;
  uint64_t address = 0, pc = 0, sp = 0;
  std::vector<std::pair<std::string, uint64_t>> registers;
  uint64_t stackStart = 0;
  std::vector<uint8_t> stack;
  struct Module {
    uint64_t base = 0, end = 0;
    int64_t fileSize = 0;
    uint32_t buildId = 0;
    std::string path;
  };
  std::vector<Module> modules;
};

// Parses a dump; false for a damaged or foreign file (every count and length is checked). The
// bytes are read where they are: a caller holding them anywhere need not copy them first.
bool ReadCrashDump(std::span<const uint8_t> bytes, CrashDump& out);

}  // namespace platform::crash
