/*
 * Builds the strings of a crash report in one static buffer, g_text. The public calls for the
 * fault line, the stack lines and the registers pass a builder function to RunGuarded and hand
 * back the buffer only when it reports success. The builders append through TextBuilder and look
 * addresses up in a libdwfl session and a module list, both set up on first use and kept. The
 * stack walk also keeps its position in statics, so FirstStackLine must come before NextStackLine,
 * and a line must be used or copied before the next piece is built.
 */
#include "platform/crash/crash_text.h"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <backward.hpp>

#include "platform/crash/crash_modules.h"

namespace platform::crash {
namespace {

char g_text[kTextBufferSize];

// Stays null until a session has been set up completely; g_symbols_tried tells "not yet tried"
// from "tried and failed".
Dwfl* g_dwfl = nullptr;
bool g_symbols_tried = false;
std::atomic<bool> g_symbols_disabled{false};

ModuleList g_modules;
bool g_modules_loaded = false;

// The state of the walk between calls: the unwound frames, the next one to report, and whether the
// faulting pc still has to be reported ahead of them.
backward::StackTrace g_trace;
size_t g_frame = 0;
bool g_prepend_pc = false;

const ModuleList& Modules() {
  if (!g_modules_loaded) {
    ListProcessModules(g_modules);
    g_modules_loaded = true;
  }
  return g_modules;
}

// Appends to a fixed buffer; once a piece does not fit it is cut and nothing more is added.
class TextBuilder {
 public:
  TextBuilder(char* buffer, size_t size) : buffer_(buffer), size_(size) { buffer_[0] = '\0'; }
  void Add(const char* text) {
    if (full_) return;
    for (; *text != '\0'; ++text) {
      // One byte is kept back for the terminator, so a buffer of 1024 holds at most 1023
      // characters. The piece that overflows keeps its beginning, and full_ makes later pieces
      // drop out whole instead of filling a gap with unrelated text.
      if (used_ + 1 >= size_) {
        full_ = true;
        break;
      }
      buffer_[used_++] = *text;
    }
    buffer_[used_] = '\0';
  }
  __attribute__((format(printf, 2, 3))) void Format(const char* format, ...) {
    // As large as the report buffer itself, so vsnprintf cuts only what could not have fitted
    // there either.
    char piece[kTextBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(piece, sizeof(piece), format, args);
    va_end(args);
    Add(piece);
  }
  bool Full() const { return full_; }

 private:
  char* buffer_;
  size_t size_;
  size_t used_ = 0;
  bool full_ = false;
};

// The exception codes the report knows: the code's name (the stack-walk pieces use it) and
// the phrase the report describes it with; either may be missing. Searched in order.
struct Known {
  uint32_t code;
  const char* name;
  const char* description;
};

const Known kExceptions[] = {
    {0x40010005, nullptr, "a Control-C"},
    {0x40010008, nullptr, "a Control-Break"},
    {0x80000001, "EXCEPTION_GUARD_PAGE", nullptr},
    {kCodeDatatypeMisalignment, "EXCEPTION_DATATYPE_MISALIGNMENT", "a Datatype Misalignment"},
    {kCodeBreakpoint, "EXCEPTION_BREAKPOINT", "a Breakpoint"},
    {0x80000004, "EXCEPTION_SINGLE_STEP", nullptr},
    {kCodeAccessViolation, "EXCEPTION_ACCESS_VIOLATION", "an Access Violation"},
    {kCodeInPageError, "EXCEPTION_IN_PAGE_ERROR", "an In Page Error"},
    {0xC0000008, "EXCEPTION_INVALID_HANDLE", nullptr},
    {0xC0000017, nullptr, "a No Memory"},
    {kCodeIllegalInstruction, "EXCEPTION_ILLEGAL_INSTRUCTION", "an Illegal Instruction"},
    {0xC0000025, "EXCEPTION_NONCONTINUABLE_EXCEPTION", "a Noncontinuable Exception"},
    {0xC0000026, "EXCEPTION_INVALID_DISPOSITION", "an Invalid Disposition"},
    {kCodeArrayBoundsExceeded, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED", "a Array Bounds Exceeded"},
    {0xC000008D, "EXCEPTION_FLT_DENORMAL_OPERAND", "a Float Denormal Operand"},
    {kCodeFltDivideByZero, "EXCEPTION_FLT_DIVIDE_BY_ZERO", "a Float Divide by Zero"},
    {kCodeFltInexactResult, "EXCEPTION_FLT_INEXACT_RESULT", "a Float Inexact Result"},
    {kCodeFltInvalidOperation, "EXCEPTION_FLT_INVALID_OPERATION", "a Float Invalid Operation"},
    {kCodeFltOverflow, "EXCEPTION_FLT_OVERFLOW", "a Float Overflow"},
    {0xC0000092, "EXCEPTION_FLT_STACK_CHECK", "a Float Stack Check"},
    {kCodeFltUnderflow, "EXCEPTION_FLT_UNDERFLOW", "a Float Underflow"},
    {kCodeIntDivideByZero, "EXCEPTION_INT_DIVIDE_BY_ZERO", "an Integer Divide by Zero"},
    {kCodeIntOverflow, "EXCEPTION_INT_OVERFLOW", "an Integer Overflow"},
    {kCodePrivInstruction, "EXCEPTION_PRIV_INSTRUCTION", "a Privileged Instruction"},
    {kCodeStackOverflow, "EXCEPTION_STACK_OVERFLOW", "a Stack Overflow"},
    {0xC0000142, nullptr, "a DLL Initialization Failed"},
    {kCodeSoftwareException, nullptr, "a Software Exception"},
};

// Sets the symbol engine up on demand, so lookups need no earlier InitCrashSymbols. Null both
// without an engine and for an address outside the reported modules.
Dwfl_Module* ModuleOf(uintptr_t address) {
  if (!InitCrashSymbols()) return nullptr;
  return dwfl_addrmodule(g_dwfl, static_cast<Dwarf_Addr>(address));
}

// The function part "name()+N byte(s)" or "name " of a text; false when none is known.
bool AddFunction(TextBuilder& text, uintptr_t address) {
  char name[kSymbolNameMax + 1];
  long displacement = 0;
  if (!FunctionFromAddress(address, name, sizeof(name), displacement)) return false;
  text.Add(", ");
  // A demangled C++ name already carries its parameter list, a plain C name does not: 18 bytes
  // into main gives "main()+18 byte(s)", while "Run(int)" gets no second pair of brackets.
  bool has_parameters = std::strchr(name, '(') != nullptr;
  if (displacement != 0) {
    text.Format("%s%s+%ld byte(s)", name, has_parameters ? "" : "()", displacement);
  } else {
    text.Format("%s ", name);
  }
  return true;
}

void AddSourceLine(TextBuilder& text, uintptr_t address) {
  char file[512];
  int line = 0;
  long displacement = 0;
  if (!LineFromAddress(address, file, sizeof(file), line, displacement)) return;
  text.Add(", ");
  if (displacement != 0) {
    text.Format("%s, line %d+%ld byte(s)", file, line, displacement);
  } else {
    text.Format("%s, line %d", file, line);
  }
}

// Carries the fault through the single void pointer that a guarded builder receives.
struct FaultTextArgs {
  const FaultInfo* fault;
};

void BuildFaultText(void* raw) {
  const FaultInfo* fault = static_cast<FaultTextArgs*>(raw)->fault;
  TextBuilder text(g_text, sizeof(g_text));
  const char* program = ModuleBaseName(ProgramPath());
  text.Add(program[0] != '\0' ? program : "Unknown");
  text.Add(" caused a ");
  const char* name = ExceptionName(fault->code);
  // The name is null for an unlisted code and also for a listed one without a name, such as
  // 0xC0000017. The signal's own text then stands in, provided a signal number was recorded.
  if (name == nullptr && fault->signal != 0) name = strsignal(fault->signal);
  if (name != nullptr) text.Add(name);
  text.Add(" in module ");
  const ModuleInfo* module = ModuleForAddress(Modules(), fault->pc);
  text.Add(module != nullptr ? ModuleBaseName(module->path) : "<UNKNOWN>");
  // Eight digits are a minimum, not a cut: 0x401136 prints as 00401136, while a longer address
  // prints all its digits.
  text.Format(" at %04X:%08lX", fault->codeSegment, static_cast<unsigned long>(fault->pc));
  if (AddFunction(text, fault->pc) && !text.Full()) AddSourceLine(text, fault->pc);
}

// Input and output of one step of the walk. The line comes back in result because the builder
// itself returns nothing; null there means the walk has ended.
struct StackLineArgs {
  int flags;
  const FaultInfo* fault;
  bool first;
  const char* result;
};

void BuildStackLine(void* raw) {
  auto* args = static_cast<StackLineArgs*>(raw);
  args->result = nullptr;
  if (args->first) {
    // The unwinder starts in the handler; the walk begins at the frame that faulted.
    g_trace.load_from(reinterpret_cast<void*>(args->fault->pc), kMaxStackFrames,
                      args->fault->context, reinterpret_cast<void*>(args->fault->address));
    g_frame = 0;
    // The report has to begin at the faulting instruction. When the unwinder found no frames, or
    // its first one is at another address, the fault's pc is issued first and the unwound frames
    // follow from index 0.
    g_prepend_pc =
        g_trace.size() == 0 || reinterpret_cast<uintptr_t>(g_trace[0].addr) != args->fault->pc;
  }
  uintptr_t pc = 0;
  if (g_prepend_pc) {
    pc = args->fault->pc;
    g_prepend_pc = false;
  } else {
    // g_trace is indexed only below its size; past the end result stays null, which ends the walk,
    // and further calls give null again.
    if (g_frame >= g_trace.size() || g_frame >= static_cast<size_t>(kMaxStackFrames)) return;
    pc = reinterpret_cast<uintptr_t>(g_trace[g_frame++].addr);
  }
  // The unwinder marks the outermost frame with a null (or wrapped) address.
  if (pc == 0 || pc == UINTPTR_MAX) return;
  args->result = StackLineFor(pc, args->fault->codeSegment, args->flags);
}

// Chooses the digits from the register's name: CS prints as 4, RAX or SP as 16, and a name in
// neither group as 8.
void BuildRegisterText(void* raw) {
  const FaultInfo* fault = static_cast<FaultTextArgs*>(raw)->fault;
  TextBuilder text(g_text, sizeof(g_text));
  for (int i = 0; i < fault->registerCount && i < kMaxRegisters; ++i) {
    const RegisterValue& r = fault->registers[i];
    // The separator goes before a register, so the text neither starts nor ends with one:
    // registers 0 to 3 share a line and register 4 begins the next after "\r\n".
    if (i > 0) text.Add(i % 4 == 0 ? "\r\n" : "  ");
    size_t len = std::strlen(r.name);
    // Tested before the wide registers; the check for a leading R keeps a two-letter name such as
    // RS out of the segment group.
    if (len == 2 && r.name[1] == 'S' && r.name[0] != 'R') {
      text.Format("%s=%04lX", r.name, static_cast<unsigned long>(r.value));  // segment
    } else if (r.name[0] == 'R' || r.name[0] == 'X' || std::strcmp(r.name, "SP") == 0 ||
               std::strcmp(r.name, "PC") == 0 || std::strcmp(r.name, "FP") == 0 ||
               std::strcmp(r.name, "LR") == 0) {
      text.Format("%s=%016lX", r.name, static_cast<unsigned long>(r.value));
    } else {
      text.Format("%s=%08lX", r.name, static_cast<unsigned long>(r.value));
    }
  }
}

}  // namespace

// The first entry with the code decides, even when its name is null; BuildFaultText relies on that
// null to fall back to the signal's text.
const char* ExceptionName(uint32_t code) {
  for (const Known& k : kExceptions) {
    if (k.code == code) return k.name;
  }
  return nullptr;
}

// An entry without a description counts as no match, so 0x80000001 has a name but is described as
// "Unknown exception type". Unlike ExceptionName this never returns null.
const char* ExceptionDescription(uint32_t code) {
  for (const Known& k : kExceptions) {
    if (k.code == code && k.description != nullptr) return k.description;
  }
  return "Unknown exception type";
}

bool InitCrashSymbols() {
  // Checked ahead of the one-time setup, so a call made while disabled does not use up the single
  // attempt; enabling again brings back a session that already exists.
  if (g_symbols_disabled.load()) return false;
  if (g_symbols_tried) return g_dwfl != nullptr;
  // Set before the work starts: a failure, or a fault halfway through, is not repeated by the next
  // lookup, which then answers false because g_dwfl is still null.
  g_symbols_tried = true;
  // Symbols come from this machine only: a crashing process must not wait on the network
  // for debug information.
  unsetenv("DEBUGINFOD_URLS");
  // Both objects are static because the session goes on using the callbacks, and the path variable
  // they point to, after this function returns.
  static char* debuginfo_path = nullptr;
  static const Dwfl_Callbacks callbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo,
                                           nullptr, &debuginfo_path};
  Dwfl* dwfl = dwfl_begin(&callbacks);
  if (dwfl == nullptr) return false;
  dwfl_report_begin(dwfl);
  // Reports the modules of the running process itself. The session is stored in g_dwfl only after
  // both calls succeed, so lookups never see a half-reported one.
  if (dwfl_linux_proc_report(dwfl, getpid()) != 0 || dwfl_report_end(dwfl, nullptr, nullptr) != 0) {
    dwfl_end(dwfl);
    return false;
  }
  g_dwfl = dwfl;
  return true;
}

bool CrashSymbolsAvailable() {
  return InitCrashSymbols();
}

void DisableCrashSymbols(bool disabled) {
  g_symbols_disabled.store(disabled);
}

// Writes an empty name before the lookup, so on failure the caller holds a valid empty string;
// displacement is set only on success. A size of 0 is refused because even the terminator would
// not fit.
bool FunctionFromAddress(uintptr_t address, char* name, size_t size, long& displacement) {
  if (size == 0) return false;
  name[0] = '\0';
  Dwfl_Module* module = ModuleOf(address);
  if (module == nullptr) return false;
  GElf_Off offset = 0;
  GElf_Sym sym;
  const char* raw = dwfl_module_addrinfo(module, static_cast<GElf_Addr>(address), &offset, &sym,
                                         nullptr, nullptr, nullptr);
  if (raw == nullptr || raw[0] == '\0') return false;
  int status = -1;
  char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
  // A name that is not mangled, such as main, makes the demangler report an error, and the raw
  // symbol is shown.
  const char* shown = (status == 0 && demangled != nullptr) ? demangled : raw;
  // Leaves room for the terminator and honours the general limit too: a 100-byte buffer takes 99
  // characters, a 1000-byte one 488.
  size_t limit = size - 1 < kSymbolNameMax ? size - 1 : kSymbolNameMax;
  std::strncpy(name, shown, limit);
  name[limit] = '\0';
  // Freed only after the copy, since shown may point into it; freeing null does nothing.
  std::free(demangled);
  displacement = static_cast<long>(offset);
  return true;
}

bool LineFromAddress(uintptr_t address, char* file, size_t size, int& line, long& displacement) {
  if (size == 0) return false;
  file[0] = '\0';
  Dwfl_Module* module = ModuleOf(address);
  if (module == nullptr) return false;
  // The second condition keeps address - back from wrapping below zero for very small addresses.
  for (uintptr_t back = 0; back < 100 && back <= address; ++back) {
    Dwfl_Line* l = dwfl_module_getsrc(module, static_cast<Dwarf_Addr>(address - back));
    if (l == nullptr) continue;
    Dwarf_Addr line_address = 0;
    int number = 0;
    const char* source = dwfl_lineinfo(l, &line_address, &number, nullptr, nullptr, nullptr);
    if (source == nullptr) continue;
    std::strncpy(file, source, size - 1);
    file[size - 1] = '\0';
    line = number;
    // On a direct hit the distance runs from the start of the line's entry: address 0x1010 in an
    // entry starting at 0x100C gives 4. After stepping back it is the number of bytes stepped, so
    // a line first found at 0x100D gives 3.
    displacement = static_cast<long>(back == 0 ? address - line_address : back);
    return true;
  }
  return false;
}

// Rewrites g_text from the start on each call. The position always appears; the flags add the
// other parts.
const char* StackLineFor(uintptr_t pc, uint16_t codeSegment, int flags) {
  TextBuilder text(g_text, sizeof(g_text));
  text.Format("%04X:%08lX", codeSegment, static_cast<unsigned long>(pc));
  if (flags & STACK_MODULE) {
    const ModuleInfo* module = ModuleForAddress(Modules(), pc);
    text.Add(" ");
    text.Add(module != nullptr ? ModuleBaseName(module->path) : "<UNKNOWN>");
  }
  if (flags & STACK_FUNCTION) {
    // When the function was asked for but is unknown, the source line is left out too; with
    // STACK_SOURCE_LINE and no STACK_FUNCTION the line is looked up on its own.
    if (!AddFunction(text, pc)) return g_text;
  }
  if (flags & STACK_SOURCE_LINE) AddSourceLine(text, pc);
  return g_text;
}

// A false from RunGuarded gives null rather than the partly written buffer.
const char* FaultText(const FaultInfo* fault) {
  if (fault == nullptr) return nullptr;
  FaultTextArgs args{fault};
  return RunGuarded(BuildFaultText, &args) ? g_text : nullptr;
}

// Unwinds afresh and resets the walk, so calling it again starts over at the same fault.
const char* FirstStackLine(int flags, const FaultInfo* fault) {
  if (fault == nullptr) return nullptr;
  StackLineArgs args{flags, fault, true, nullptr};
  return RunGuarded(BuildStackLine, &args) ? args.result : nullptr;
}

// Continues from the frames stored by FirstStackLine; the fault supplies the code segment and, if
// still pending, the first pc. The flags apply to this line only and may differ from call to call.
const char* NextStackLine(int flags, const FaultInfo* fault) {
  if (fault == nullptr) return nullptr;
  StackLineArgs args{flags, fault, false, nullptr};
  return RunGuarded(BuildStackLine, &args) ? args.result : nullptr;
}

const char* RegisterText(const FaultInfo* fault) {
  if (fault == nullptr) return nullptr;
  FaultTextArgs args{fault};
  return RunGuarded(BuildRegisterText, &args) ? g_text : nullptr;
}

}  // namespace platform::crash
