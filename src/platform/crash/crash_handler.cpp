/*
 * Turns a fault signal into a FaultInfo, hands it to the installed report function and then passes
 * the signal on. Install sets the process-wide state, while each thread to be reported calls
 * PrepareThreadStack and SetThreadPlace itself before it faults. During a report, RunGuarded and
 * SafeRead let the report touch damaged memory: the first returns through a jump out of a nested
 * Handler call, the second lets the kernel test the address. Thread-local flags tell Handler
 * whether a signal is a new fault, one inside a guard, or one that ends the report.
 */
#include "platform/crash/crash_handler.h"

#include <fcntl.h>
#include <setjmp.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform::crash {
namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
// Symbolising inside the handler needs far more than the usual signal stack.
constexpr size_t kAltStackSize = 1024 * 1024;

std::atomic<ReportFunction> g_report{nullptr};
std::atomic<bool> g_installed{false};
// Filled by Install in the order of kSignals; PassOn and Uninstall rely on the same index.
struct sigaction g_previous[kSignalCount];

// Reading possibly unmapped memory: write() into a pipe fails with EFAULT instead of raising
// a signal. One pipe, taken by one reader at a time.
std::atomic<int> g_pipe_read{-1};
std::atomic<int> g_pipe_write{-1};
std::atomic_flag g_pipe_busy = ATOMIC_FLAG_INIT;

thread_local const char* t_place = nullptr;
// Holds a usable jump target only while t_guard_active is set, that is, while the RunGuarded call
// that filled it is still running.
thread_local sigjmp_buf t_guard;
thread_local volatile sig_atomic_t t_guard_active = 0;
thread_local volatile sig_atomic_t t_in_handler = 0;

// Owns a thread's alternate stack and puts the previous one back when the thread ends.
struct ThreadStack {
  void* memory = nullptr;
  stack_t previous = {};
  ~ThreadStack() {
    if (memory == nullptr) return;
    stack_t current = {};
    // If other code has since set its own alternate stack, that one stays in force and only our
    // memory is released.
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory) {
      if (previous.ss_sp != nullptr && !(previous.ss_flags & SS_DISABLE)) {
        sigaltstack(&previous, nullptr);
      } else {
        stack_t off = {};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
      }
    }
    // Comes last, so that the kernel no longer points at this memory when it goes away.
    munmap(memory, kAltStackSize);
  }
};
thread_local ThreadStack t_stack;

void EnsurePipe() {
  if (g_pipe_write.load() >= 0) return;
  int fds[2];
  // O_NONBLOCK lets SafeRead drain the pipe until it is empty without hanging on the last read.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  int expected = -1;
  // Two threads may both get here with a new pipe; the loser of the exchange closes its own. Until
  // the winner stores the read end, SafeRead sees -1 and returns false.
  if (g_pipe_write.compare_exchange_strong(expected, fds[1])) {
    g_pipe_read.store(fds[0]);
  } else {
    close(fds[0]);
    close(fds[1]);
  }
}

int IndexOf(int signal) {
  for (int i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] == signal) return i;
  }
  return -1;
}

// Lets the signal go on: to the handler that was installed before ours, or to the default
// action (re-raised for signals that were sent, since only a faulting instruction repeats).
void PassOn(int signal, siginfo_t* info, void* ucontext) {
  int i = IndexOf(signal);
  struct sigaction previous = {};
  if (i >= 0) previous = g_previous[i];
  if (i >= 0 && (previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction != nullptr) {
    // Restored before the call, so that a fault or raise inside the earlier handler no longer
    // comes back to Handler.
    sigaction(signal, &previous, nullptr);
    previous.sa_sigaction(signal, info, ucontext);
    return;
  }
  if (i >= 0 && !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL &&
      previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
    sigaction(signal, &previous, nullptr);
    previous.sa_handler(signal);
    return;
  }
  // An earlier SIG_IGN ends up here as well and is replaced by the default action.
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(signal, &dfl, nullptr);
  // An invalid access has a positive si_code, so returning runs the instruction again under the
  // default action. A signal from abort() carries a negative one and has to be raised.
  if (info == nullptr || info->si_code <= 0) raise(signal);
}

void Handler(int signal, siginfo_t* info, void* ucontext) {
  // A fault inside a guarded piece of the report: back to that piece's guard.
  if (t_guard_active) {
    // Cleared before the jump, so that a later fault outside a guard does not jump to a frame that
    // has gone.
    t_guard_active = 0;
    siglongjmp(t_guard, 1);
  }
  // A fault while this thread reports, outside any guard: give up on the report.
  if (t_in_handler || t_place == nullptr) {
    PassOn(signal, info, ucontext);
    return;
  }
  ReportFunction report = g_report.load();
  if (report != nullptr) {
    t_in_handler = 1;
    // The report's own system calls change errno; an earlier handler called by PassOn should find
    // the value from the time of the fault.
    int saved_errno = errno;
    FaultInfo fault;
    CaptureFault(signal, info, ucontext, fault);
    report(fault, t_place);
    errno = saved_errno;
    t_in_handler = 0;
  }
  PassOn(signal, info, ucontext);
}

#if defined(__x86_64__)
void CaptureRegisters(const ucontext_t* uc, FaultInfo& out) {
  const greg_t* g = uc->uc_mcontext.gregs;
  const struct {
    const char* name;
    int index;
  } kRegs[] = {{"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX},
               {"RSI", REG_RSI}, {"RDI", REG_RDI}, {"RBP", REG_RBP}, {"RSP", REG_RSP},
               {"R8", REG_R8},   {"R9", REG_R9},   {"R10", REG_R10}, {"R11", REG_R11},
               {"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14}, {"R15", REG_R15},
               {"RIP", REG_RIP}, {"FLG", REG_EFL}, {"ERR", REG_ERR}, {"TRAPNO", REG_TRAPNO}};
  for (const auto& r : kRegs) {
    // These 20 entries and the three selectors below make 23, within kMaxRegisters (32).
    out.registers[out.registerCount++] = {r.name, static_cast<uint64_t>(g[r.index])};
  }
  // One 64-bit slot packs the 16-bit selectors, CS lowest: 0x002b000000000033 gives CS 0x33, GS 0
  // and FS 0.
  uint64_t segs = static_cast<uint64_t>(g[REG_CSGSFS]);
  out.registers[out.registerCount++] = {"CS", segs & 0xffff};
  out.registers[out.registerCount++] = {"GS", (segs >> 16) & 0xffff};
  out.registers[out.registerCount++] = {"FS", (segs >> 32) & 0xffff};
  out.pc = static_cast<uintptr_t>(g[REG_RIP]);
  out.sp = static_cast<uintptr_t>(g[REG_RSP]);
  out.fp = static_cast<uintptr_t>(g[REG_RBP]);
  out.codeSegment = static_cast<uint16_t>(segs & 0xffff);
  // Page faults report the direction in bit 1 of the error code.
  if (out.signal == SIGSEGV && g[REG_TRAPNO] == 14) {
    out.hasAccess = true;
    out.isWrite = (g[REG_ERR] & 2) != 0;
  }
}
#elif defined(__aarch64__)
void CaptureRegisters(const ucontext_t* uc, FaultInfo& out) {
  static const char* const kNames[31] = {"X0",  "X1",  "X2",  "X3",  "X4",  "X5",  "X6",  "X7",
                                         "X8",  "X9",  "X10", "X11", "X12", "X13", "X14", "X15",
                                         "X16", "X17", "X18", "X19", "X20", "X21", "X22", "X23",
                                         "X24", "X25", "X26", "X27", "X28", "FP",  "LR"};
  const mcontext_t& m = uc->uc_mcontext;
  for (int i = 0; i < 28 && out.registerCount < kMaxRegisters - 3; ++i) {
    out.registers[out.registerCount++] = {kNames[i], m.regs[i]};
  }
  out.registers[out.registerCount++] = {"SP", m.sp};
  out.registers[out.registerCount++] = {"PC", m.pc};
  out.registers[out.registerCount++] = {"PSTATE", m.pstate};
  out.pc = m.pc;
  out.sp = m.sp;
  out.fp = m.regs[29];
}
#else
void CaptureRegisters(const ucontext_t*, FaultInfo&) {}
#endif

}  // namespace

uint32_t ExceptionCodeFor(int signal, int signalCode, uintptr_t address, uintptr_t sp) {
  switch (signal) {
    case SIGSEGV: {
      // A fault within 64 KiB of the stack pointer is the stack running into its guard.
      uintptr_t distance = address > sp ? address - sp : sp - address;
      // A sent signal (si_code 0 or below) has no real fault address, and sp is 0 when no
      // registers were captured. With sp 0x7ffc1000, address 0x7ffc0ff8 is 8 bytes away and counts
      // as overflow, while address 0 is far off and counts as an access violation.
      if (signalCode > 0 && sp != 0 && distance < 65536) return kCodeStackOverflow;
      return kCodeAccessViolation;
    }
    case SIGBUS:
      return signalCode == BUS_ADRALN ? kCodeDatatypeMisalignment : kCodeInPageError;
    case SIGFPE:
      switch (signalCode) {
        case FPE_INTDIV:
          return kCodeIntDivideByZero;
        case FPE_INTOVF:
          return kCodeIntOverflow;
        case FPE_FLTDIV:
          return kCodeFltDivideByZero;
        case FPE_FLTOVF:
          return kCodeFltOverflow;
        case FPE_FLTUND:
          return kCodeFltUnderflow;
        case FPE_FLTRES:
          return kCodeFltInexactResult;
        // FPE_FLTSUB means a subscript out of range, hence the array bounds code.
        case FPE_FLTSUB:
          return kCodeArrayBoundsExceeded;
        default:
          return kCodeFltInvalidOperation;
      }
    case SIGILL:
      return (signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG) ? kCodePrivInstruction
                                                                    : kCodeIllegalInstruction;
    case SIGTRAP:
      return kCodeBreakpoint;
    case SIGABRT:
      return kCodeSoftwareException;
    default:
      return 0;
  }
}

void CaptureFault(int signal, const siginfo_t* info, void* ucontext, FaultInfo& out) {
  out = FaultInfo();
  out.signal = signal;
  // Borrowed from the signal frame: valid only until the handler returns.
  out.context = ucontext;
  out.threadId = CurrentThreadId();
  if (info != nullptr) {
    out.signalCode = info->si_code;
    // si_addr shares storage with the sender's fields, so it is read only for signals that define
    // it; for SIGABRT the address stays 0.
    if (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL) {
      out.address = reinterpret_cast<uintptr_t>(info->si_addr);
    }
  }
  if (ucontext != nullptr) CaptureRegisters(static_cast<const ucontext_t*>(ucontext), out);
  // Comes after CaptureRegisters, which supplies sp; that in turn needs out.signal set beforehand.
  out.code = ExceptionCodeFor(signal, out.signalCode, out.address, out.sp);
}

void Install(ReportFunction report) {
  // The report function and the pipe are set up before the handlers, so the first fault caught
  // finds both.
  g_report.store(report);
  EnsurePipe();
  // A second pass would save Handler itself in g_previous, and PassOn would then call it as the
  // earlier handler.
  if (g_installed.exchange(true)) return;
  struct sigaction action = {};
  action.sa_sigaction = Handler;
  // SA_NODEFER: a fault inside a guarded piece of the report re-enters the handler, which
  // jumps back to the piece's guard.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  // Nothing else is blocked either, so a SIGBUS during the report of a SIGSEGV still reaches the
  // guard.
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
}

void Uninstall() {
  if (!g_installed.exchange(false)) return;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  g_report.store(nullptr);
}

void PrepareThreadStack() {
  if (t_stack.memory != nullptr) return;
  void* memory =
      mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t stack = {};
  stack.ss_sp = memory;
  stack.ss_size = kAltStackSize;
  stack_t previous = {};
  // On failure t_stack stays empty, so a later call can try again.
  if (sigaltstack(&stack, &previous) != 0) {
    munmap(memory, kAltStackSize);
    return;
  }
  t_stack.memory = memory;
  t_stack.previous = previous;
}

void SetThreadPlace(const char* place) {
  // Only the pointer is kept: the string must outlive its use as the thread's place.
  t_place = place;
}

const char* ThreadPlace() {
  return t_place;
}

bool RunGuarded(void (*fn)(void*), void* arg) {
  if (!t_in_handler) {
    fn(arg);
    return true;
  }
  // Returns nonzero when Handler jumps back here; the 1 saves the signal mask so that the jump
  // restores it. The jump skips the rest of fn without cleanup, so fn must not hold anything that
  // needs releasing. There is one guard per thread, so guarded calls must not be nested.
  if (sigsetjmp(t_guard, 1) != 0) return false;
  t_guard_active = 1;
  fn(arg);
  t_guard_active = 0;
  return true;
}

bool SafeRead(uintptr_t address, void* out, size_t size) {
  EnsurePipe();
  int wfd = g_pipe_write.load();
  int rfd = g_pipe_read.load();
  if (wfd < 0 || rfd < 0) return false;
  // Spins on an atomic flag because a mutex is not allowed in a signal handler.
  while (g_pipe_busy.test_and_set(std::memory_order_acquire)) {
  }
  bool ok = true;
  char* dst = static_cast<char*>(out);
  size_t done = 0;
  while (done < size) {
    // Up to 4096 bytes fit into the empty pipe, so the write does not run out of room: 10000 bytes
    // go as 4096, 4096 and 1808.
    size_t chunk = size - done < 4096 ? size - done : 4096;
    // Raw system calls: the library wrappers may be instrumented to check the bytes.
    ssize_t w = syscall(SYS_write, wfd, reinterpret_cast<const void*>(address + done), chunk);
    if (w <= 0) {
      ok = false;
      break;
    }
    ssize_t r = syscall(SYS_read, rfd, dst + done, static_cast<size_t>(w));
    if (r != w) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(w);
    // A short write means the source became unreadable partway. The bytes before that point are
    // already in out, so a false result can leave it partly filled.
    if (static_cast<size_t>(w) < chunk) {
      ok = false;
      break;
    }
  }
  // Leave the pipe empty for the next reader.
  char drain[256];
  while (syscall(SYS_read, rfd, drain, sizeof(drain)) > 0) {
  }
  g_pipe_busy.clear(std::memory_order_release);
  return ok;
}

int CurrentThreadId() {
  return static_cast<int>(syscall(SYS_gettid));
}

ReportWatchdog::ReportWatchdog(unsigned seconds) {
  struct sigaction alarm_action;
  // With a null new action sigaction only queries; the default disposition is taken to mean that
  // the alarm is free.
  armed_ = sigaction(SIGALRM, nullptr, &alarm_action) == 0 &&
           !(alarm_action.sa_flags & SA_SIGINFO) && alarm_action.sa_handler == SIG_DFL;
  if (armed_) alarm(seconds);
}

ReportWatchdog::~ReportWatchdog() {
  // Left alone when not armed here, since alarm(0) would cancel a timer belonging to other code.
  if (armed_) alarm(0);
}

}  // namespace platform::crash
