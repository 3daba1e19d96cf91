#pragma once
// The crash handler: catches the fault signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) on an
// alternate stack, captures the fault (signal, addresses, registers) and hands it to the report
// function the program installed, then lets the signal go on to the handler that was there
// before (or the default action), so the process still ends as it would have.
//
// Only threads that named a place (SetThreadPlace) are reported: the program's guarded
// entries. Each such thread needs its own alternate stack (PrepareThreadStack), since a stack
// overflow leaves no room on the thread's own stack.

#include <csignal>
#include <cstddef>
#include <cstdint>

namespace platform::crash {

// Win32-style exception codes: the report names faults by these.
constexpr uint32_t kCodeAccessViolation = 0xC0000005;
constexpr uint32_t kCodeInPageError = 0xC0000006;
constexpr uint32_t kCodeDatatypeMisalignment = 0x80000002;
constexpr uint32_t kCodeBreakpoint = 0x80000003;
constexpr uint32_t kCodeIllegalInstruction = 0xC000001D;
constexpr uint32_t kCodePrivInstruction = 0xC0000096;
constexpr uint32_t kCodeArrayBoundsExceeded = 0xC000008C;
constexpr uint32_t kCodeFltDivideByZero = 0xC000008E;
constexpr uint32_t kCodeFltInexactResult = 0xC000008F;
constexpr uint32_t kCodeFltInvalidOperation = 0xC0000090;
constexpr uint32_t kCodeFltOverflow = 0xC0000091;
constexpr uint32_t kCodeFltUnderflow = 0xC0000093;
constexpr uint32_t kCodeIntDivideByZero = 0xC0000094;
constexpr uint32_t kCodeIntOverflow = 0xC0000095;
constexpr uint32_t kCodeStackOverflow = 0xC00000FD;
// An abort (assertion, uncaught C++ exception): a software exception of the program.
constexpr uint32_t kCodeSoftwareException = 0xE06D7363;

constexpr int kMaxRegisters = 32;

struct RegisterValue {
  const char* name;
  uint64_t value;
};

// One captured fault: what the report is written from.
struct FaultInfo {
  int signal = 0;
  int signalCode = 0;        // si_code
  uint32_t code = 0;         // the Win32-style exception code
  uintptr_t address = 0;     // the data address of a memory fault (si_addr)
  uintptr_t pc = 0;          // the faulting instruction
  uintptr_t sp = 0;          // stack pointer at the fault
  uintptr_t fp = 0;          // frame pointer at the fault
  uint16_t codeSegment = 0;  // CS where the machine has one
  bool hasAccess = false;    // a memory fault with a known direction
  bool isWrite = false;
  int threadId = 0;
  int registerCount = 0;
  RegisterValue registers[kMaxRegisters] = {};
  void* context = nullptr;  // the signal's ucontext_t
};

// The Win32-style code for a signal (sp lets a fault just below the stack read as overflow).
uint32_t ExceptionCodeFor(int signal, int signalCode, uintptr_t address, uintptr_t sp);

// Fills a FaultInfo from a signal's arguments.
void CaptureFault(int signal, const siginfo_t* info, void* ucontext, FaultInfo& out);

using ReportFunction = void (*)(const FaultInfo& fault, const char* place);

// Installs the handler for the fault signals and remembers the handlers it replaces. The
// report function runs on the faulting thread, on its alternate stack. Calling it again only
// replaces the report function.
void Install(ReportFunction report);
// Puts the previous handlers back (tests).
void Uninstall();

// Gives the calling thread an alternate signal stack (1 MiB) if it has none of ours; it is
// released when the thread ends.
void PrepareThreadStack();

// The calling thread's guarded place (null: not guarded, faults are not reported).
void SetThreadPlace(const char* place);
const char* ThreadPlace();

// Runs fn(arg) so that a fault inside it returns false instead of ending the process, on a
// thread inside the report; used around every piece of the report. Outside the handler it
// simply runs fn.
bool RunGuarded(void (*fn)(void*), void* arg);

// Copies size bytes at address into out without faulting; false when any byte is unreadable.
bool SafeRead(uintptr_t address, void* out, size_t size);

// The kernel's id of the calling thread.
int CurrentThreadId();

// Ends the process with SIGALRM should a report hang (on a lock the fault left held, say)
// for the given number of seconds. Armed only while nothing else uses the alarm signal;
// disarmed when it goes out of scope.
class ReportWatchdog {
 public:
  explicit ReportWatchdog(unsigned seconds);
  ~ReportWatchdog();
  ReportWatchdog(const ReportWatchdog&) = delete;
  ReportWatchdog& operator=(const ReportWatchdog&) = delete;

 private:
  bool armed_ = false;
};

}  // namespace platform::crash
