#pragma once
// The crash writer. When a fault reaches a guarded entry (the message loop, the application's
// exit, the move cycle, the draw loop), a section is appended to "crashlog.txt" beside the
// program (fault text, the faulting place, code bytes, stack walk, raw stack, registers, the
// system and the module list) and, when MINIDUMPLOG_TYPE is 0 or more, a dump "dumplog.dmp"
// is written. Only the first fault of a run is reported; the fault then goes on and ends the
// process as it would have.
//
//   InstallCrashReporter("", "");           // once, at start-up
//   void DrawLoop() { CrashGuard guard(CRASH_PLACE_DRAWLOOP); ... }

#include <string>

#include "platform/crash/crash_handler.h"

// The names of the guarded entries, as the report shows them.
constexpr const char* CRASH_PLACE_RUN = "int CKELApp::Run()";
constexpr const char* CRASH_PLACE_EXIT = "int CKELApp::ExitInstance()";
constexpr const char* CRASH_PLACE_MOVECYCLE = "domovecycle";
constexpr const char* CRASH_PLACE_DRAWLOOP = "drawloop";

constexpr const char* CRASH_LOG_NAME = "crashlog.txt";
constexpr const char* CRASH_DUMP_NAME = "dumplog.dmp";

// Installs the handler. logFolder holds "crashlog.txt" (empty: the program's folder);
// dumpPath names the dump (empty: "dumplog.dmp" in the working folder).
void InstallCrashReporter(const std::string& logFolder, const std::string& dumpPath);

// Marks the calling thread as inside a guarded entry for its lifetime (nesting restores the
// outer place) and gives the thread its alternate signal stack.
class CrashGuard {
 public:
  explicit CrashGuard(const char* place);
  ~CrashGuard();
  CrashGuard(const CrashGuard&) = delete;
  CrashGuard& operator=(const CrashGuard&) = delete;

 private:
  const char* previous_;
};

// Writes the report of fault at place; acts once per run and always returns 0, so that the
// fault goes on to the next handler.
int WriteExceptionReport(const platform::crash::FaultInfo* fault, const char* place);

// The graphics card's description, shown in the report when set (the renderer sets it).
void SetCrashCardDescription(const char* text);

// The path of the crash log the reporter writes.
std::string CrashLogPath();

// Calls out of the report. systemPart runs at the start of the report's system part (tests
// fault there to check that a fault inside the report ends only that part).
struct CrashReportHooks {
  void (*systemPart)() = [] {};
};
void SetCrashReportHooks(const CrashReportHooks& hooks);
const CrashReportHooks& GetCrashReportHooks();

namespace crash_report {
// Back to the state before the first report and before InstallCrashReporter: nothing
// reported, no card, the default hooks, no log or dump path (tests).
void ResetForTests();
}  // namespace crash_report
