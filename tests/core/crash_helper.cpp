// A program that faults on purpose, for the crash report tests:
//   zv_crash_helper <mode> <folder> <dump type> [nosymbols]
// It installs the crash reporter with its log in <folder> and the dump "<folder>/dumplog.dmp",
// then faults in the way the mode names. The tests run it with ASAN_OPTIONS telling the
// sanitizer to leave the fault signals alone (handle_segv=0 and friends): the sanitizer's own
// handler would otherwise take the fault first. That keeps one build for everything, with no
// unsanitized copy of the libraries.

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "core/crash_report.h"
#include "core/tlx_values.h"
#include "platform/crash/crash_text.h"

namespace {

std::atomic<int> g_ready{0};

__attribute__((noinline)) void CrashHelperWriteFault(volatile int* target) {
  *target = 1;
  asm volatile("" ::: "memory");
}

__attribute__((noinline)) int CrashHelperReadFault(volatile int* source) {
  int v = *source;
  asm volatile("" ::: "memory");
  return v;
}

__attribute__((noinline)) void CrashHelperJumpFault() {
  auto* bad = reinterpret_cast<void (*)()>(static_cast<uintptr_t>(0x10));
  bad();
  asm volatile("" ::: "memory");
}

// Far deeper than any thread stack, so the recursion ends in the stack's guard page.
volatile int g_depth_limit = 1 << 30;

__attribute__((noinline)) int CrashHelperRecurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth >= g_depth_limit) return frame[0];
  return CrashHelperRecurse(depth + 1) + frame[0];
}

__attribute__((noinline)) void CrashHelperGuardedEntry(const std::string& mode) {
  CrashGuard guard(CRASH_PLACE_DRAWLOOP);
  volatile int* bad = reinterpret_cast<volatile int*>(static_cast<uintptr_t>(0x10));
  if (mode == "write" || mode == "twice") {
    if (mode == "twice") {
      // Both threads fault as close together as they can.
      g_ready.fetch_add(1);
      while (g_ready.load() < 2) {
      }
    }
    CrashHelperWriteFault(bad);
  } else if (mode == "read") {
    std::printf("%d\n", CrashHelperReadFault(bad));
  } else if (mode == "jump") {
    CrashHelperJumpFault();
  } else if (mode == "overflow") {
    std::printf("%d\n", CrashHelperRecurse(0));
  } else if (mode == "abort") {
    std::abort();
  }
  asm volatile("" ::: "memory");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <mode> <folder> <dump type> [nosymbols]\n", argv[0]);
    return 2;
  }
  std::string mode = argv[1];
  std::string folder = argv[2];
  TLX_Values.MINIDUMPLOG_TYPE = std::atoi(argv[3]);
  if (argc > 4 && std::strcmp(argv[4], "nosymbols") == 0) {
    platform::crash::DisableCrashSymbols(true);
  }
  InstallCrashReporter(folder, folder + "/" + CRASH_DUMP_NAME);

  if (mode == "unguarded") {
    platform::crash::PrepareThreadStack();
    CrashHelperWriteFault(reinterpret_cast<volatile int*>(static_cast<uintptr_t>(0x10)));
  } else if (mode == "twice") {
    std::thread other(CrashHelperGuardedEntry, mode);
    CrashHelperGuardedEntry(mode);
    other.join();
  } else {
    std::thread worker(CrashHelperGuardedEntry, mode);
    worker.join();
  }
  return 0;
}
