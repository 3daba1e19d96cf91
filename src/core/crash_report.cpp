/*
 * Turns a fault into a section of the crash log and, if wanted, a dump file. InstallCrashReporter
 * stores the paths and registers a trampoline, which hands a fault to WriteExceptionReport. There
 * an atomic state lets one caller through, and WriteReport then does the work under a watchdog.
 * Steps likely to fault again run through RunGuarded and share one PieceArgs. CrashGuard takes no
 * part in the writing; it only sets the place name and stack of its thread.
 */
#include "core/crash_report.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

#include "core/tlx_values.h"
#include "platform/crash/crash_dump.h"
#include "platform/crash/crash_file.h"
#include "platform/crash/crash_modules.h"
#include "platform/crash/crash_system.h"
#include "platform/crash/crash_text.h"

namespace {

using platform::crash::CrashFileWriter;
using platform::crash::FaultInfo;

// Fixed when this source file is compiled, so the date moves on only when this file is built
// again.
constexpr const char* kBuildDate = __DATE__ " " __TIME__;
// The raw stack part covers at most this many bytes above the stack pointer.
constexpr uintptr_t kRawStackBytes = 8192;
// A report that hangs (a fault inside the allocator, say) is ended by this many seconds.
constexpr unsigned kReportWatchdogSeconds = 30;

// 0 nothing reported, 1 a report is being written, 2 written.
std::atomic<int> g_crashReportState{0};
// Id of the thread that won the right to report. It lets a second fault tell whether it comes from
// the report itself or from another thread.
std::atomic<int> g_writer_thread{0};

std::string g_log_path;
std::string g_dump_path;
// A fixed buffer, so the report can read the card's text without touching the heap.
char g_card[256] = "";
CrashReportHooks g_crashReportHooks;

// Shared by the caused line and the system part; both call ListProcessModules on it before they
// read it.
platform::crash::ModuleList g_modules;

// The folder of the running program, ending in '/'.
std::string ProgramFolder() {
  std::string path = platform::crash::ProgramPath();
  size_t slash = path.rfind('/');
  // "/opt/game/kav" gives "/opt/game/"; a path without a slash gives the working folder.
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// "%d/%d/%d %02d:%02d:%02d": month, day, year and the time of day.
void FormatTime(time_t t, char* out, size_t size) {
  // localtime_r fills this local struct instead of the shared one of localtime, which other
  // threads could overwrite. The month counts from 0 and the year from 1900, so 5 January 2024
  // arrives as 0 and 124 and is printed as 1/5/2024.
  struct tm tm_local;
  if (localtime_r(&t, &tm_local) == nullptr) {
    std::snprintf(out, size, "Unknown");
    return;
  }
  std::snprintf(out, size, "%d/%d/%d %02d:%02d:%02d", tm_local.tm_mon + 1, tm_local.tm_mday,
                tm_local.tm_year + 1900, tm_local.tm_hour, tm_local.tm_min, tm_local.tm_sec);
}

void WriteCodeBytes(CrashFileWriter& log, uintptr_t pc) {
  log.Add("Code: ");
  for (int i = 0; i < 16; ++i) {
    unsigned char byte;
    if (platform::crash::SafeRead(pc + static_cast<uintptr_t>(i), &byte, 1)) {
      log.Format("%02x ", byte);
    } else {
      log.Add("?? ");
    }
  }
  log.Add("\r\n");
}

// Prints 4-byte words upwards from sp, eight to a line after the address of the first. The
// 8192-byte limit makes that at most 2048 words, or 256 lines.
void WriteRawStack(CrashFileWriter& log, uintptr_t sp) {
  uintptr_t top = platform::crash::MappingEnd(sp);
  uintptr_t limit = sp + kRawStackBytes;
  // A top of 0 means that no end is known; the limit then applies and SafeRead catches the first
  // unreadable word.
  if (top == 0 || top > limit) top = limit;
  int in_line = 0;
  for (uintptr_t a = sp; a + 4 <= top; a += 4) {
    uint32_t word;
    if (!platform::crash::SafeRead(a, &word, sizeof(word))) {
      // Ends a half-filled line first, so that the message starts on a line of its own.
      if (in_line != 0) log.Add("\r\n");
      log.Add("Exception encountered during stack dump (old format).\r\n");
      return;
    }
    if (in_line == 0) log.Format("%08lx: ", static_cast<unsigned long>(a));
    ++in_line;
    // True when no whole word follows this one. With top at sp + 12, the word at sp + 8 is the
    // last, because sp + 16 lies beyond top, and it gets the line end even though the line is not
    // full.
    bool last = a + 8 > top;
    log.Format("%08x%s", word, (in_line == 8 || last) ? "\r\n" : " ");
    if (in_line == 8) in_line = 0;
  }
}

void WriteSystemPart(CrashFileWriter& log) {
  char when[64];
  FormatTime(time(nullptr), when, sizeof(when));
  log.Format("Error occurred at %s.\r\n", when);
  const char* program = platform::crash::ProgramPath();
  const platform::crash::SystemFacts facts = platform::crash::ReadSystemFacts();
  log.Format("%s, run by %s.\r\n", program[0] != '\0' ? program : "Unknown",
             facts.user[0] != '\0' ? facts.user : "Unknown");
  log.Format("%ld processor(s), type %d.\r\n", facts.processors, facts.processorType);
  // Rounds up to whole megabytes: 1048577 bytes are shown as 2, not 1.
  log.Format("%llu MBytes physical memory.\r\n",
             static_cast<unsigned long long>((facts.physicalBytes + (1ull << 20) - 1) >> 20));
  if (facts.hasOs) {
    log.Format("OS: %d.%d build %d platform %d %s %s\r\n", facts.osMajor, facts.osMinor,
               facts.osBuild, 0, facts.osName, facts.osVersion);
  } else {
    log.Add("OS: Unknown\r\n");
  }
  if (g_card[0] != '\0') log.Format("Card: %s\r\n", g_card);

  log.Add("\r\n\tModule list: names, addresses, sizes, time stamps and file times:\r\n");
  platform::crash::ListProcessModules(g_modules);
  for (int i = 0; i < g_modules.count; ++i) {
    const platform::crash::ModuleInfo& m = g_modules.items[i];
    char date[80] = "";
    // A negative file time means there is none; date then stays empty and the line ends after the
    // build id.
    if (m.fileTime >= 0) {
      char when_file[64];
      FormatTime(static_cast<time_t>(m.fileTime), when_file, sizeof(when_file));
      std::snprintf(date, sizeof(date), " - file date is %s", when_file);
    }
    log.Format("%s, loaded at 0x%08lx - %lld bytes - %08x%s\r\n", m.path,
               static_cast<unsigned long>(m.base), static_cast<long long>(m.fileSize), m.buildId,
               date);
  }
}

// The line written when no symbol engine is at hand: program, exception and module.
void WriteCausedLine(CrashFileWriter& log, const FaultInfo& fault) {
  std::string program = platform::crash::ModuleBaseName(platform::crash::ProgramPath());
  size_t dot = program.rfind('.');
  // "kav.exe" becomes "kav", while a name whose only dot comes first is kept whole rather than cut
  // to nothing.
  if (dot != std::string::npos && dot > 0) program.resize(dot);
  if (program.empty()) program = "Unknown";
  // The list has to be filled here, because the system part, which also fills it, runs later in
  // the report.
  platform::crash::ListProcessModules(g_modules);
  const platform::crash::ModuleInfo* module =
      platform::crash::ModuleForAddress(g_modules, fault.pc);
  log.Format("%s caused %s in module %s at %04x:%08lx.", program.c_str(),
             platform::crash::ExceptionDescription(fault.code),
             module != nullptr ? platform::crash::ModuleBaseName(module->path) : "Unknown",
             fault.codeSegment, static_cast<unsigned long>(fault.pc));
}

// The pieces of the report that run outside the text helpers' own guards. A process that
// faulted may well have a damaged heap, and each of these allocates or walks the process:
// a fault inside one ends that piece, not the whole report.
struct PieceArgs {
  // Null until WriteReport has opened the log, so the symbol and dump pieces, which run before
  // that, must not use it.
  CrashFileWriter* log;
  const FaultInfo* fault;
  int threadId;
  // Result of InitSymbolsPiece. It starts as false and stays so if the piece is ended by a fault,
  // which selects the report without symbols.
  bool symbols;
};

void InitSymbolsPiece(void* raw) {
  static_cast<PieceArgs*>(raw)->symbols = platform::crash::InitCrashSymbols();
}

void MiniDumpPiece(void* raw) {
  auto* args = static_cast<PieceArgs*>(raw);
  platform::crash::WriteMiniDump(TLX_Values.MINIDUMPLOG_TYPE, g_dump_path.c_str(), args->threadId,
                                 args->fault);
}

void CausedLinePiece(void* raw) {
  auto* args = static_cast<PieceArgs*>(raw);
  WriteCausedLine(*args->log, *args->fault);
}

void SystemPartPiece(void* raw) {
  // The hook runs inside the guard and before the first line of the part, so a fault in it skips
  // the whole system part.
  g_crashReportHooks.systemPart();
  WriteSystemPart(*static_cast<PieceArgs*>(raw)->log);
}

// The report proper: the dump, then the section of the crash log.
void WriteReport(const FaultInfo& fault, const char* place, int tid) {
  PieceArgs pieces{nullptr, &fault, tid, false};
  platform::crash::RunGuarded(InitSymbolsPiece, &pieces);
  const bool symbols = pieces.symbols;
  // Runs before the log is opened, so a dump is attempted even when the log cannot be written.
  if (TLX_Values.MINIDUMPLOG_TYPE >= 0) platform::crash::RunGuarded(MiniDumpPiece, &pieces);

  const std::string log_path = CrashLogPath();
  CrashFileWriter log(log_path.c_str(), CrashFileWriter::Mode::kAppendWriteThrough);
  if (!log.IsOpen()) {
    platform::crash::DebugOutput("Error creating exception report\n");
    return;
  }
  pieces.log = &log;
  log.Add("\r\n\r\n\r\n");
  log.Format(
      "------------ Begin of section written with kav.exe, Build/Rebuild all date: %s "
      "---------------------------\r\n",
      kBuildDate);
  if (!symbols) platform::crash::RunGuarded(CausedLinePiece, &pieces);
  const char* fault_text = platform::crash::FaultText(&fault);
  // This also supplies the line end that WriteCausedLine leaves out, so it is written even when
  // there is no fault text.
  log.Format("%s\r\n", fault_text != nullptr ? fault_text : "");
  // Hands over what has been written so far before the next steps read the faulting process.
  log.Flush();
  log.Format("Exception handler called in %s.\r\n", place != nullptr ? place : "Unknown");
  if (fault.code == platform::crash::kCodeAccessViolation && fault.hasAccess) {
    log.Format("%s location %08lx caused an access violation.\r\n",
               fault.isWrite ? "Write to" : "Read from", static_cast<unsigned long>(fault.address));
  }
  WriteCodeBytes(log, fault.pc);
  log.Flush();
  // The stack walk, the raw stack and the registers appear only with symbols; otherwise the caused
  // line above stands in for them.
  if (symbols) {
    log.Add("Stack dump:\r\n");
    const char* line = platform::crash::FirstStackLine(platform::crash::STACK_ALL, &fault);
    // The frame limit ends the walk over a damaged stack whose frames might never run out.
    for (int frames = 0; line != nullptr && frames < platform::crash::kMaxStackFrames; ++frames) {
      log.Format("Stack: %s\r\n", line);
      line = platform::crash::NextStackLine(platform::crash::STACK_ALL, &fault);
    }
    log.Flush();
    log.Add("\r\nStack dump (old format):\r\n");
    WriteRawStack(log, fault.sp);
    const char* registers = platform::crash::RegisterText(&fault);
    log.Format("%s\r\n", registers != nullptr ? registers : "");
  }
  log.Flush();
  // A system part cut short may have stopped in the middle of a line; the line break keeps the
  // closing line apart from it.
  if (!platform::crash::RunGuarded(SystemPartPiece, &pieces)) log.Add("\r\n");
  log.Format(
      "\r\n------------ End of section written with kav.exe, Build/Rebuild all date: %s "
      "---------------------------\r\n",
      kBuildDate);
  log.Close();
}

// Fits WriteExceptionReport to the handler's signature, which passes a reference and expects no
// result.
void ReportTrampoline(const FaultInfo& fault, const char* place) {
  WriteExceptionReport(&fault, place);
}

}  // namespace

// Works the paths out at start-up and stores them before the handler goes in, so that a fault
// right afterwards already finds them. A log folder of "/var/log" gives "/var/log/crashlog.txt".
void InstallCrashReporter(const std::string& logFolder, const std::string& dumpPath) {
  std::string folder = logFolder.empty() ? ProgramFolder() : logFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  g_log_path = folder + CRASH_LOG_NAME;
  g_dump_path = dumpPath.empty() ? std::string(CRASH_DUMP_NAME) : dumpPath;
  platform::crash::Install(ReportTrampoline);
}

// The outer place is saved before the body replaces it. Only the pointer is kept, so place must
// outlive the guard, as a string literal does, and nested guards must end in reverse order on the
// same thread.
CrashGuard::CrashGuard(const char* place) : previous_(platform::crash::ThreadPlace()) {
  platform::crash::PrepareThreadStack();
  platform::crash::SetThreadPlace(place);
}

CrashGuard::~CrashGuard() {
  platform::crash::SetThreadPlace(previous_);
}

void SetCrashCardDescription(const char* text) {
  // Cuts the text to 255 characters and copies it through "%s", so a percent sign in it is plain
  // text. Null empties the card, which drops its line from the report.
  std::snprintf(g_card, sizeof(g_card), "%s", text != nullptr ? text : "");
}

std::string CrashLogPath() {
  return g_log_path.empty() ? ProgramFolder() + CRASH_LOG_NAME : g_log_path;
}

void SetCrashReportHooks(const CrashReportHooks& hooks) {
  g_crashReportHooks = hooks;
}

const CrashReportHooks& GetCrashReportHooks() {
  return g_crashReportHooks;
}

namespace crash_report {

void ResetForTests() {
  g_crashReportState.store(0);
  g_writer_thread.store(0);
  g_card[0] = '\0';
  g_crashReportHooks = CrashReportHooks();
  // With the paths empty, CrashLogPath falls back to the program's folder until the next install.
  g_log_path.clear();
  g_dump_path.clear();
}

}  // namespace crash_report

int WriteExceptionReport(const FaultInfo* fault, const char* place) {
  const int tid = platform::crash::CurrentThreadId();
  int expected = 0;
  // Only one caller can move the state from 0 to 1. Nothing but ResetForTests brings it back to 0,
  // so later faults end up in this branch.
  if (!g_crashReportState.compare_exchange_strong(expected, 1)) {
    // Another thread is writing the one report: let it finish before this fault goes on and
    // ends the process.
    if (g_writer_thread.load() != tid) {
      // 3000 waits of 10 ms make about 30 seconds, the same span as the report's watchdog.
      for (int i = 0; i < 3000 && g_crashReportState.load() == 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return 0;
  }
  g_writer_thread.store(tid);
  // A call without a fault writes nothing but still uses up the one report of the run.
  if (fault == nullptr) {
    g_crashReportState.store(2);
    return 0;
  }
  {
    // The block ends the watchdog's life before the state becomes 2 and waiting threads go on.
    platform::crash::ReportWatchdog watchdog(kReportWatchdogSeconds);
    WriteReport(*fault, place, tid);
  }
  g_crashReportState.store(2);
  return 0;
}
