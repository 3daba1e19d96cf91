/*
 * Checks how a fault is turned into report text: exception codes from signals, names and
 * descriptions, register dumps, and stack lines with module, function and source line. The symbol
 * tests look up ZvCrashTextTarget, defined here, whose name and source file are therefore known.
 * Symbol lookup can be switched for the whole process, so the test that turns it off also turns it
 * on again. The remaining tests cover guarded memory reads, the module list and RunGuarded.
 */
#include "platform/crash/crash_text.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <ostream>
#include <string>

#include "platform/crash/crash_modules.h"

// A function with a plain name and a few lines, whose addresses the symbol tests look up.
extern "C" __attribute__((noinline)) int ZvCrashTextTarget(int x) {
  int y = x * 3;
  // The empty asm claims to read and change y, so the compiler cannot merge the arithmetic around
  // it. That keeps separate instructions for separate lines, which the line lookup test needs.
  asm volatile("" : "+r"(y));
  y += x / 7;
  asm volatile("" : "+r"(y));
  return y - 1;
}

namespace {

using namespace platform::crash;

// The function's entry address; tests add small offsets to it to get addresses inside the body.
uintptr_t TargetAddress() {
  return reinterpret_cast<uintptr_t>(&ZvCrashTextTarget);
}

// A code without a name gives null, so callers need another text for it, as FaultText shows
// further down.
TEST(CrashTextTest, ExceptionNamesOfTheTable) {
  EXPECT_STREQ(ExceptionName(0xC0000005), "EXCEPTION_ACCESS_VIOLATION");
  EXPECT_STREQ(ExceptionName(0x80000001), "EXCEPTION_GUARD_PAGE");
  EXPECT_STREQ(ExceptionName(0xC00000FD), "EXCEPTION_STACK_OVERFLOW");
  EXPECT_STREQ(ExceptionName(0xC0000094), "EXCEPTION_INT_DIVIDE_BY_ZERO");
  EXPECT_EQ(ExceptionName(kCodeSoftwareException), nullptr);
  EXPECT_EQ(ExceptionName(0x12345678), nullptr);
}

// Unlike ExceptionName this falls back to a fixed text, never null for the codes tried here. The
// two tables do not cover the same codes.
TEST(CrashTextTest, ExceptionDescriptionsOfTheReport) {
  EXPECT_STREQ(ExceptionDescription(0xC0000005), "an Access Violation");
  EXPECT_STREQ(ExceptionDescription(0xC00000FD), "a Stack Overflow");
  EXPECT_STREQ(ExceptionDescription(0x40010005), "a Control-C");
  EXPECT_STREQ(ExceptionDescription(0xE06D7363), "a Software Exception");
  EXPECT_STREQ(ExceptionDescription(0x12345678), "Unknown exception type");
  // Codes with a name and no description of their own.
  EXPECT_STREQ(ExceptionDescription(0x80000001), "Unknown exception type");
}

// One row of the mapping table: the first four fields are the arguments of ExceptionCodeFor, want
// is the code expected back.
struct CodeCase {
  int signal;
  int code;
  uintptr_t address;
  uintptr_t sp;
  uint32_t want;
};

// Readable, stable test names (the struct has padding bytes that would otherwise be printed).
void PrintTo(const CodeCase& c, std::ostream* os) {
  *os << "signal " << c.signal << " code " << c.code << " address " << c.address;
}

class ExceptionCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ExceptionCodes, SignalsMapToExceptionCodes) {
  const CodeCase& c = GetParam();
  EXPECT_EQ(ExceptionCodeFor(c.signal, c.code, c.address, c.sp), c.want);
}

// Used only as a number to compare fault addresses with; the tests read no memory there.
constexpr uintptr_t kSp = 0x7fff00100000;

// The signal picks the group and the signal code picks within it. For SIGSEGV the address counts
// too: a protection fault 200 bytes below the stack pointer is a stack overflow, while 0x10 is a
// plain access violation. A signal outside the mapping, here SIGTERM, gives 0.
INSTANTIATE_TEST_SUITE_P(
    Signals, ExceptionCodes,
    ::testing::Values(CodeCase{SIGSEGV, SEGV_MAPERR, 0x10, kSp, kCodeAccessViolation},
                      CodeCase{SIGSEGV, SEGV_ACCERR, kSp - 200, kSp, kCodeStackOverflow},
                      // Sent by another process: not a fault at that address.
                      CodeCase{SIGSEGV, SI_USER, kSp - 200, kSp, kCodeAccessViolation},
                      CodeCase{SIGBUS, BUS_ADRALN, 0x11, kSp, kCodeDatatypeMisalignment},
                      CodeCase{SIGBUS, BUS_ADRERR, 0x11, kSp, kCodeInPageError},
                      CodeCase{SIGFPE, FPE_INTDIV, 0, kSp, kCodeIntDivideByZero},
                      CodeCase{SIGFPE, FPE_INTOVF, 0, kSp, kCodeIntOverflow},
                      CodeCase{SIGFPE, FPE_FLTDIV, 0, kSp, kCodeFltDivideByZero},
                      CodeCase{SIGFPE, FPE_FLTOVF, 0, kSp, kCodeFltOverflow},
                      CodeCase{SIGFPE, FPE_FLTUND, 0, kSp, kCodeFltUnderflow},
                      CodeCase{SIGFPE, FPE_FLTRES, 0, kSp, kCodeFltInexactResult},
                      CodeCase{SIGFPE, FPE_FLTINV, 0, kSp, kCodeFltInvalidOperation},
                      CodeCase{SIGFPE, FPE_FLTSUB, 0, kSp, kCodeArrayBoundsExceeded},
                      CodeCase{SIGILL, ILL_PRVOPC, 0, kSp, kCodePrivInstruction},
                      CodeCase{SIGILL, ILL_ILLOPC, 0, kSp, kCodeIllegalInstruction},
                      CodeCase{SIGABRT, SI_TKILL, 0, kSp, kCodeSoftwareException},
                      CodeCase{SIGTERM, 0, 0, kSp, 0u}));

TEST(CrashTextTest, SafeReadStopsAtUnreadableMemory) {
  long page = sysconf(_SC_PAGESIZE);
  // Two neighbouring pages, the second made unreadable below, give a known address at which
  // reading must stop.
  auto* mem = static_cast<unsigned char*>(
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(mem, MAP_FAILED);
  std::memset(mem, 0x5a, page);
  ASSERT_EQ(mprotect(mem + page, page, PROT_NONE), 0);
  auto base = reinterpret_cast<uintptr_t>(mem);
  unsigned char out[64] = {};
  // The last 64 bytes of the readable page, ending exactly at the boundary, so an off-by-one in
  // the length would fail here.
  EXPECT_TRUE(SafeRead(base + page - 64, out, 64));
  EXPECT_EQ(out[0], 0x5a);
  EXPECT_EQ(out[63], 0x5a);
  // 32 bytes can be read and 32 cannot; the read as a whole counts as failed, and the test process
  // must survive it.
  EXPECT_FALSE(SafeRead(base + page - 32, out, 64)) << "crosses into the protected page";
  EXPECT_FALSE(SafeRead(base + page, out, 1));
  EXPECT_FALSE(SafeRead(0x10, out, 4));
  // A large read spans several pipe writes.
  std::string big(10000, 'q');
  // Sized beforehand, because SafeRead writes straight into the string's storage.
  std::string copy(10000, '\0');
  EXPECT_TRUE(SafeRead(reinterpret_cast<uintptr_t>(big.data()), copy.data(), big.size()));
  EXPECT_EQ(copy, big);
  munmap(mem, 2 * page);
}

// The width depends on the register: 16 hex digits in general, 8 for FLG, 4 for CS. Two blanks
// separate entries, a line break replaces them after the fourth, and nothing follows the last.
TEST(CrashTextTest, RegisterTextFourToALine) {
  FaultInfo fault;
  const RegisterValue regs[] = {{"RAX", 1}, {"RBX", 0xabc}, {"RCX", 3},  {"RDX", 4},
                                {"RSI", 5}, {"FLG", 0x246}, {"CS", 0x33}};
  for (const RegisterValue& r : regs) fault.registers[fault.registerCount++] = r;
  const char* text = RegisterText(&fault);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text,
               "RAX=0000000000000001  RBX=0000000000000ABC  RCX=0000000000000003  "
               "RDX=0000000000000004\r\nRSI=0000000000000005  FLG=00000246  CS=0033");
  EXPECT_EQ(RegisterText(nullptr), nullptr);
}

TEST(CrashTextTest, FunctionAndLineOfAnAddress) {
  ASSERT_TRUE(InitCrashSymbols());
  char name[kSymbolNameMax + 1];
  long displacement = -1;
  // The displacement is the distance in bytes from the function's start, so entry + 3 must give 3.
  ASSERT_TRUE(FunctionFromAddress(TargetAddress() + 3, name, sizeof(name), displacement));
  EXPECT_STREQ(name, "ZvCrashTextTarget");
  EXPECT_EQ(displacement, 3);
  char file[512];
  int line = 0;
  ASSERT_TRUE(LineFromAddress(TargetAddress(), file, sizeof(file), line, displacement));
  // Only part of the name is compared, since the path in front depends on how the build named the
  // file.
  EXPECT_NE(std::strstr(file, "crash_text_test.cpp"), nullptr) << file;
  EXPECT_EQ(displacement, 0);
  EXPECT_GT(line, 0);
  // An address inside a line reports the distance from the line's start.
  bool found_inside = false;
  for (uintptr_t offset = 1; offset < 40 && !found_inside; ++offset) {
    int l = 0;
    long d = 0;
    // Skips addresses without line data and those that begin a line; the search wants one strictly
    // inside.
    if (!LineFromAddress(TargetAddress() + offset, file, sizeof(file), l, d) || d == 0) continue;
    int start_line = 0;
    long start_d = -1;
    // Going back by the reported distance must reach the start of the same line. If offset 6
    // reports 2, then offset 4 must give that line with distance 0.
    ASSERT_TRUE(
        LineFromAddress(TargetAddress() + offset - d, file, sizeof(file), start_line, start_d));
    EXPECT_EQ(start_line, l);
    EXPECT_EQ(start_d, 0);
    found_inside = true;
  }
  // Without this the loop could find nothing and the test would still pass.
  EXPECT_TRUE(found_inside);
  EXPECT_FALSE(FunctionFromAddress(0x10, name, sizeof(name), displacement));
}

TEST(CrashTextTest, StackLinesWithTheirDetails) {
  std::string program = ModuleBaseName(ProgramPath());
  std::string line = StackLineFor(TargetAddress() + 3, 0x33, STACK_ALL);
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix:
  // the segment in four hex digits.
  EXPECT_EQ(line.rfind("0033:", 0), 0u) << line;
  EXPECT_NE(line.find(" " + program + ", ZvCrashTextTarget()+3 byte(s), "), std::string::npos)
      << line;
  EXPECT_NE(line.find("crash_text_test.cpp, line "), std::string::npos) << line;
  // At the very start of the function the name stands alone.
  line = StackLineFor(TargetAddress(), 0x33, STACK_FUNCTION);
  EXPECT_NE(line.find(", ZvCrashTextTarget "), std::string::npos) << line;
  // Without symbols the line ends after the module part.
  EXPECT_STREQ(StackLineFor(0x10, 0x33, STACK_ALL), "0033:00000010 <UNKNOWN>");
  // With no detail flags only segment and address remain, the address padded to at least eight
  // digits.
  EXPECT_STREQ(StackLineFor(0x10, 0x33, 0), "0033:00000010");
}

TEST(CrashTextTest, FaultTextNamesProgramExceptionAndPlace) {
  EXPECT_EQ(FaultText(nullptr), nullptr);
  std::string program = ModuleBaseName(ProgramPath());
  FaultInfo fault;
  fault.signal = SIGSEGV;
  fault.code = kCodeAccessViolation;
  fault.codeSegment = 0x33;
  fault.pc = TargetAddress() + 3;
  // Held as a string, so the checks work on a copy of the text.
  std::string text = FaultText(&fault);
  EXPECT_EQ(
      text.rfind(
          program + " caused a EXCEPTION_ACCESS_VIOLATION in module " + program + " at 0033:", 0),
      0u)
      << text;
  EXPECT_NE(text.find(", ZvCrashTextTarget()+3 byte(s), "), std::string::npos) << text;
  // A code outside the table is described by the signal's own text.
  fault.signal = SIGABRT;
  // This code has no entry in the name table, and the address 0x10 below lies in no module, so
  // both fallbacks appear in one sentence.
  fault.code = kCodeSoftwareException;
  fault.pc = 0x10;
  text = FaultText(&fault);
  EXPECT_NE(text.find(" caused a " + std::string(strsignal(SIGABRT)) +
                      " in module <UNKNOWN> at "
                      "0033:00000010"),
            std::string::npos)
      << text;
}

TEST(CrashTextTest, WithoutTheSymbolEngineFunctionsAreLeftOut) {
  DisableCrashSymbols(true);
  char name[64];
  long displacement = 0;
  EXPECT_FALSE(CrashSymbolsAvailable());
  EXPECT_FALSE(FunctionFromAddress(TargetAddress(), name, sizeof(name), displacement));
  std::string line = StackLineFor(TargetAddress(), 0x33, STACK_ALL);
  // The line was built while symbols were off. They come back on before its text is checked, and
  // the last check confirms it.
  DisableCrashSymbols(false);
  EXPECT_EQ(line.find("ZvCrashTextTarget"), std::string::npos) << line;
  EXPECT_EQ(line.find(", "), std::string::npos) << line;
  EXPECT_TRUE(CrashSymbolsAvailable());
}

TEST(CrashModulesTest, ListHoldsTheProgramAndTheStack) {
  static ModuleList list;
  ASSERT_GT(ListProcessModules(list), 1);
  const ModuleInfo* self = ModuleForAddress(list, TargetAddress());
  ASSERT_NE(self, nullptr);
  EXPECT_STREQ(self->path, ProgramPath());
  EXPECT_GT(self->fileSize, 0);
  EXPECT_GT(self->fileTime, 0);
  EXPECT_EQ(ModuleForAddress(list, 0x10), nullptr);
  // Bases must rise strictly, so the list is sorted and holds no base twice.
  for (int i = 1; i < list.count; ++i) EXPECT_LT(list.items[i - 1].base, list.items[i].base);
  int local = 0;
  // The address of a local lies in the stack's mapping, which must end above it; an unmapped
  // address gives 0.
  auto here = reinterpret_cast<uintptr_t>(&local);
  EXPECT_GT(MappingEnd(here), here);
  EXPECT_EQ(MappingEnd(0x10), 0u);
  EXPECT_STREQ(ModuleBaseName("/usr/lib/libc.so.6"), "libc.so.6");
  EXPECT_STREQ(ModuleBaseName("plain"), "plain");
}

TEST(CrashHandlerTest, RunGuardedOutsideTheHandlerJustRuns) {
  int calls = 0;
  // The lambda captures nothing, as a plain function pointer requires, so the counter travels
  // through the void pointer.
  EXPECT_TRUE(RunGuarded([](void* p) { ++*static_cast<int*>(p); }, &calls));
  EXPECT_EQ(calls, 1);
}

}  // namespace

// Keeps the target referenced so it is not folded away.
int ZvCrashTextUse(int x) {
  return ZvCrashTextTarget(x);
}
