/*
 * Crashes a helper program on purpose and checks the text log and the binary dump that its fault
 * handler leaves behind. CrashFolder forks the helper with a temporary folder as its output, waits
 * for it and reads the files back in the parent, so a fatal signal ends the child and not the test
 * run. CrashWriterTest calls the report writer inside the test process with a fault filled in by
 * hand, and the last test follows the place name that nested guards set for a thread. A log grows
 * across runs that share a folder, so the section counts hold per folder.
 */
#include "core/crash_report.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/tlx_values.h"
#include "platform/crash/crash_dump.h"
#include "count_of.h"
#include "support/temp_folder.h"

namespace {

class CrashFolder : public ::testing::Test {
 protected:
  std::string LogPath() const { return dir_.File("crashlog.txt"); }
  std::string DumpPath() const { return dir_.File("dumplog.dmp"); }
  std::string ReadLog() const { return dir_.Read("crashlog.txt"); }
  bool LogExists() const { return dir_.Exists("crashlog.txt"); }
  bool DumpExists() const { return dir_.Exists("dumplog.dmp"); }

  // Runs the helper and returns its wait status.
  int RunHelper(const char* mode, int dump_type, bool symbols = true) {
    // The fault has to happen in a child process: the signal kills whoever raises it, and the
    // parent must survive to read the files.
    pid_t pid = fork();
    if (pid == 0) {
      // The sanitizer must leave the fault signals to the program's own handler.
      setenv("ASAN_OPTIONS",
             "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:"
             "allow_user_segv_handler=1:detect_leaks=0",
             1);
      // argv keeps a pointer into this string, so it has to live until execv replaces the process
      // image.
      std::string type = std::to_string(dump_type);
      // With symbols wanted, the fifth entry is null and ends the list early, so the helper gets
      // its own name and three arguments. Otherwise "nosymbols" fills that place and the last null
      // ends the list.
      const char* argv[] = {
          ZV_CRASH_HELPER, mode, dir_.path().c_str(), type.c_str(), symbols ? nullptr : "nosymbols",
          nullptr};
      execv(ZV_CRASH_HELPER, const_cast<char* const*>(argv));
      // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
      // the parent, and a normal exit makes WIFSIGNALED false, so a test stops at that assertion.
      _exit(127);
    }
    int status = 0;
    // The status is handed back undecoded. WTERMSIG has a meaning only after WIFSIGNALED is true,
    // which is why the callers assert that first.
    waitpid(pid, &status, 0);
    return status;
  }

  testsupport::TempFolder dir_;
};

TEST_F(CrashFolder, WriteFaultGivesOneSectionNamingTheFunction) {
  int status = RunHelper("write", -1);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  std::string log = ReadLog();
  EXPECT_EQ(CountOf(log, "------------ Begin of section written with kav.exe"), 1) << log;
  EXPECT_EQ(CountOf(log, "------------ End of section written with kav.exe"), 1);
  // rfind limited to position 0 can match only at the very start, so the log must open with three
  // line breaks followed by the section header.
  EXPECT_EQ(log.rfind("\r\n\r\n\r\n------------ Begin", 0), 0u);
  EXPECT_NE(log.find("zv_crash_helper caused a EXCEPTION_ACCESS_VIOLATION in module "
                     "zv_crash_helper at "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Exception handler called in drawloop.\r\n"), std::string::npos);
  EXPECT_NE(log.find("Write to location 00000010 caused an access violation.\r\n"),
            std::string::npos);
  EXPECT_NE(log.find("Code: "), std::string::npos);
  // The first stack line is the faulting function, with its source file.
  size_t stack = log.find("Stack dump:\r\nStack: ");
  ASSERT_NE(stack, std::string::npos) << log;
  // "Stack dump:" and its line break take 13 characters, so a search from stack + 14 starts inside
  // the first "Stack: " line and skips the break after the heading. The substring therefore holds
  // the heading and exactly one stack line.
  std::string first = log.substr(stack, log.find("\r\n", stack + 14) - stack);
  EXPECT_NE(first.find("CrashHelperWriteFault"), std::string::npos) << first;
  EXPECT_NE(first.find("crash_helper.cpp, line "), std::string::npos) << first;
  EXPECT_NE(log.find("CrashHelperGuardedEntry"), std::string::npos);
  EXPECT_NE(log.find("\r\nStack dump (old format):\r\n"), std::string::npos);
  EXPECT_NE(log.find("RIP="), std::string::npos);
  EXPECT_NE(log.find("Error occurred at "), std::string::npos);
  EXPECT_NE(log.find("processor(s), type "), std::string::npos);
  EXPECT_NE(log.find("MBytes physical memory.\r\n"), std::string::npos);
  EXPECT_NE(log.find("\r\n\tModule list: names, addresses, sizes, time stamps and file times:\r\n"),
            std::string::npos);
  EXPECT_NE(log.find(std::string(ZV_CRASH_HELPER) + ", loaded at 0x"), std::string::npos);
  EXPECT_FALSE(DumpExists()) << "MINIDUMPLOG_TYPE -1 writes no dump";
}

TEST_F(CrashFolder, SecondFaultInTheSameRunWritesNothingMore) {
  int status = RunHelper("twice", -1);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::string log = ReadLog();
  EXPECT_EQ(CountOf(log, "Begin of section"), 1) << log;
  EXPECT_EQ(CountOf(log, "End of section"), 1) << log;
  EXPECT_EQ(CountOf(log, "Exception handler called in"), 1);
  // A later run appends its own section.
  RunHelper("write", -1);
  // Both helper runs used the same folder, so one section from the "twice" run and one from the
  // "write" run make two. The once-only rule belongs to a process, not to the log file.
  EXPECT_EQ(CountOf(ReadLog(), "End of section"), 2);
}

TEST_F(CrashFolder, DumpHoldsRegistersStackAndModules) {
  int status = RunHelper("write", 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::string bytes = dir_.Read("dumplog.dmp");
  ASSERT_FALSE(bytes.empty());
  platform::crash::CrashDump dump;
  ASSERT_TRUE(
      platform::crash::ReadCrashDump(std::vector<uint8_t>(bytes.begin(), bytes.end()), dump));
  EXPECT_EQ(dump.signal, SIGSEGV);
  // The dump carries the Windows code for an access violation next to the POSIX signal number, and
  // both have to describe the same fault.
  EXPECT_EQ(dump.code, 0xC0000005u);
  EXPECT_EQ(dump.address, 0x10u);
  EXPECT_EQ(dump.dumpType, 0);
  EXPECT_FALSE(dump.stack.empty());
  // The saved stack bytes begin at the stack pointer itself, so a reader can turn an offset into
  // an address by adding sp.
  EXPECT_EQ(dump.stackStart, dump.sp);
  bool found_pc = false;
  for (const auto& r : dump.registers) {
    // The program counter is called RIP on x86-64 and PC on ARM. If neither name is in the list,
    // the flag stays false and the test fails.
    if (r.first == "RIP" || r.first == "PC") found_pc = r.second == dump.pc;
  }
  EXPECT_TRUE(found_pc);
  bool found_helper = false;
  for (const auto& m : dump.modules) {
    // A module covers base up to but not including end. The faulting function is compiled into the
    // helper, so the program counter must fall in the helper's own range.
    if (m.path == ZV_CRASH_HELPER) found_helper = dump.pc >= m.base && dump.pc < m.end;
  }
  EXPECT_TRUE(found_helper);
  // The text log is written all the same.
  EXPECT_EQ(CountOf(ReadLog(), "End of section"), 1);
}

// One helper run and what its log must show: every string in present has to occur, and no string
// in absent may.
struct ModeCase {
  const char* mode;
  bool symbols;
  int signal;
  std::vector<const char*> present;
  std::vector<const char*> absent;
};

// googletest finds this overload through the argument's namespace and uses it to describe a
// parameter, for example "write without symbols", instead of printing the raw bytes of the struct.
void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.mode << (c.symbols ? "" : " without symbols");
}

class CrashModes : public CrashFolder, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(CrashModes, SectionReflectsTheFault) {
  const ModeCase& c = GetParam();
  int status = RunHelper(c.mode, -1, c.symbols);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), c.signal);
  std::string log = ReadLog();
  // Asserted before the string checks because an empty log would satisfy every absent entry.
  ASSERT_EQ(CountOf(log, "End of section"), 1) << log;
  for (const char* p : c.present) EXPECT_NE(log.find(p), std::string::npos) << p << "\n" << log;
  for (const char* p : c.absent) EXPECT_EQ(log.find(p), std::string::npos) << p << "\n" << log;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CrashModes,
    ::testing::Values(
        ModeCase{
            "read",
            true,
            SIGSEGV,
            {"Read from location 00000010 caused an access violation.", "CrashHelperReadFault"},
            {"Write to location"}},
        ModeCase{"jump",
                 true,
                 SIGSEGV,
                 {"Code: ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? \r\n"},
                 {}},
        ModeCase{"write",
                 false,
                 SIGSEGV,
                 {"zv_crash_helper caused an Access Violation in module zv_crash_helper at "},
                 {"Stack dump:", "RIP=", "Stack dump (old format)"}},
        // Reported on the thread's alternate stack.
        ModeCase{"overflow",
                 true,
                 SIGSEGV,
                 {"caused a EXCEPTION_STACK_OVERFLOW", "CrashHelperRecurse"},
                 {"Read from location", "Write to location"}},
        ModeCase{"divide",
                 true,
                 SIGFPE,
                 {"caused a EXCEPTION_INT_DIVIDE_BY_ZERO", "CrashHelperDivideFault"},
                 {"access violation"}},
        ModeCase{"illegal",
                 true,
                 SIGILL,
                 {"caused a EXCEPTION_ILLEGAL_INSTRUCTION", "CrashHelperIllegalFault"},
                 {"access violation"}},
        ModeCase{"bus",
                 true,
                 SIGBUS,
                 {"caused a EXCEPTION_IN_PAGE_ERROR", "CrashHelperBusFault"},
                 {"access violation"}},
        ModeCase{
            "abort",
            true,
            SIGABRT,
            {"Exception handler called in drawloop.", "Stack dump:", "CrashHelperGuardedEntry"},
            {"access violation"}}));

// The location line and the stack dump come before the second fault and must survive it, while the
// missing module list shows where the report was cut short. The process still ends with the signal
// of the first fault.
TEST_F(CrashFolder, FaultInsideTheReportEndsOnlyThatPart) {
  int status = RunHelper("system", 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  std::string log = ReadLog();
  EXPECT_EQ(CountOf(log, "Begin of section"), 1) << log;
  EXPECT_NE(log.find("Write to location 00000010"), std::string::npos) << log;
  EXPECT_NE(log.find("Stack dump:\r\nStack: "), std::string::npos) << log;
  EXPECT_EQ(log.find("Module list"), std::string::npos) << log;
  // The section is still closed, and the dump written before it stays.
  EXPECT_EQ(CountOf(log, "End of section"), 1) << log;
  EXPECT_TRUE(DumpExists());
}

TEST_F(CrashFolder, FaultOutsideAGuardedEntryIsNotReported) {
  // Dump type 0 makes a guarded fault write a dump, so the absence of both files here comes from
  // the missing guard and not from the setting.
  int status = RunHelper("unguarded", 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_FALSE(LogExists());
  EXPECT_FALSE(DumpExists());
}

// The writer called directly, as a filter would: once per run, card line, no dump at -1.
class CrashWriterTest : public CrashFolder {
 protected:
  // Installing again for each test points the log and the dump at that test's own folder.
  void SetUp() override {
    CrashFolder::SetUp();
    InstallCrashReporter(dir_.path(), DumpPath());
  }
};

TEST_F(CrashWriterTest, WritesOncePerRunWithTheCard) {
  // This setting is global to the process, so each writer test sets the value it depends on.
  TLX_Values.MINIDUMPLOG_TYPE = -1;
  SetCrashCardDescription("Mesa llvmpipe");
  platform::crash::FaultInfo fault;
  fault.signal = SIGSEGV;
  fault.code = platform::crash::kCodeAccessViolation;
  // The writer follows these addresses, so they must be real: pc lies in this program's code and
  // sp points at a local variable that stays alive during the call.
  fault.pc = reinterpret_cast<uintptr_t>(&CountOf);
  int stack_word = 0;
  fault.sp = reinterpret_cast<uintptr_t>(&stack_word);
  EXPECT_EQ(CrashLogPath(), LogPath());
  EXPECT_EQ(WriteExceptionReport(&fault, CRASH_PLACE_MOVECYCLE), 0);
  // The second call returns 0 like the first but adds nothing: the log keeps one section, and its
  // place name is the one from the first call.
  EXPECT_EQ(WriteExceptionReport(&fault, CRASH_PLACE_RUN), 0);
  std::string log = ReadLog();
  EXPECT_EQ(CountOf(log, "End of section"), 1);
  EXPECT_NE(log.find("Exception handler called in domovecycle.\r\n"), std::string::npos);
  EXPECT_NE(log.find("Card: Mesa llvmpipe\r\n"), std::string::npos);
  EXPECT_EQ(log.find("access violation"), std::string::npos) << "no direction known";
  EXPECT_FALSE(DumpExists());
}

TEST_F(CrashWriterTest, UnwritableLogIsNotFatal) {
  // Replaces the log folder chosen in SetUp with one that does not exist, while the dump path
  // stays writable. This separates a failing log from a failing dump.
  InstallCrashReporter(dir_.File("missing/folder"), DumpPath());
  TLX_Values.MINIDUMPLOG_TYPE = 0;
  platform::crash::FaultInfo fault;
  fault.signal = SIGABRT;
  fault.code = platform::crash::kCodeSoftwareException;
  EXPECT_EQ(WriteExceptionReport(&fault, CRASH_PLACE_EXIT), 0);
  // The dump comes first and does not depend on the log.
  EXPECT_TRUE(DumpExists());
}

// Each guard puts back the place that was set before it. The name goes from null to "drawloop", to
// "domovecycle", back to "drawloop" and to null again, so a fault after an inner call is still
// blamed on the outer place.
TEST(CrashGuardTest, NestedGuardsRestoreTheOuterPlace) {
  EXPECT_EQ(platform::crash::ThreadPlace(), nullptr);
  {
    CrashGuard outer(CRASH_PLACE_DRAWLOOP);
    {
      CrashGuard inner(CRASH_PLACE_MOVECYCLE);
      EXPECT_STREQ(platform::crash::ThreadPlace(), "domovecycle");
    }
    EXPECT_STREQ(platform::crash::ThreadPlace(), "drawloop");
  }
  EXPECT_EQ(platform::crash::ThreadPlace(), nullptr);
}

}  // namespace
