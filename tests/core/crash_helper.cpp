// A program that faults on purpose, for the crash report tests:
//   zv_crash_helper <mode> <folder> <dump type> [nosymbols]
// It installs the crash reporter with its log in <folder> and the dump "<folder>/dumplog.dmp",
// then faults in the way the mode names. The tests run it with ASAN_OPTIONS telling the
// sanitizer to leave the fault signals alone (handle_segv=0 and friends): the sanitizer's own
// handler would otherwise take the fault first. That keeps one build for everything, with no
// unsanitized copy of the libraries.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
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

// The unmapped addresses the faults use, read at run time so that the compiler sees no
// constant null-page pointer to warn about.
volatile uintptr_t g_bad_address = 0x10;
volatile uintptr_t g_bad_report_address = 0x20;

volatile int* BadPointer() {
  return reinterpret_cast<volatile int*>(g_bad_address);
}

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
  auto* bad = reinterpret_cast<void (*)()>(g_bad_address);
  bad();
  asm volatile("" ::: "memory");
}

// Integer division by zero in the machine's own instruction (the compiler would not leave a
// division it can see is by zero, and the sanitizer would report it before the fault).
__attribute__((noinline)) int CrashHelperDivideFault(int dividend, int divisor) {
#if defined(__x86_64__)
  int quotient = dividend;
  asm volatile("cltd\n\tidivl %1" : "+a"(quotient) : "r"(divisor) : "edx", "cc");
  return quotient;
#else
  raise(SIGFPE);
  return dividend + divisor;
#endif
}

__attribute__((noinline)) void CrashHelperIllegalFault() {
#if defined(__x86_64__)
  asm volatile("ud2");
#else
  raise(SIGILL);
#endif
}

// Reads a page of a mapping that lies past the end of its (empty) file.
__attribute__((noinline)) int CrashHelperBusFault(const std::string& folder) {
  const std::string path = folder + "/empty.bin";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return -1;
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  unlink(path.c_str());
  if (page == MAP_FAILED) return -1;
  return *static_cast<volatile const char*>(page);
}

// Far deeper than any thread stack, so the recursion ends in the stack's guard page.
volatile int g_depth_limit = 1 << 30;

__attribute__((noinline)) int CrashHelperRecurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth >= g_depth_limit) return frame[0];
  return CrashHelperRecurse(depth + 1) + frame[0];
}

__attribute__((noinline)) void CrashHelperGuardedEntry(const std::string& mode,
                                                       const std::string& folder) {
  CrashGuard guard(CRASH_PLACE_DRAWLOOP);
  volatile int* bad = BadPointer();
  if (mode == "write" || mode == "twice" || mode == "system") {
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
  } else if (mode == "divide") {
    std::printf("%d\n", CrashHelperDivideFault(7, static_cast<int>(folder.size() * 0)));
  } else if (mode == "illegal") {
    CrashHelperIllegalFault();
  } else if (mode == "bus") {
    std::printf("%d\n", CrashHelperBusFault(folder));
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
  if (mode == "system") {
    // A second fault inside the report itself, as a damaged process may give.
    CrashReportHooks hooks;
    hooks.systemPart = [] { *reinterpret_cast<volatile int*>(g_bad_report_address) = 2; };
    SetCrashReportHooks(hooks);
  }

  if (mode == "unguarded") {
    platform::crash::PrepareThreadStack();
    CrashHelperWriteFault(BadPointer());
  } else if (mode == "twice") {
    std::thread other(CrashHelperGuardedEntry, mode, folder);
    CrashHelperGuardedEntry(mode, folder);
    other.join();
  } else {
    std::thread worker(CrashHelperGuardedEntry, mode, folder);
    worker.join();
  }
  return 0;
}
