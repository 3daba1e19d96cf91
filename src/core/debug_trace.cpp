/*
 * Appends printf-style lines to text files: when a setting names the channel, unconditionally, or
 * once per cause. All of these go through one helper that opens and closes the file around each
 * write, so no handle is kept between calls. The set of causes already reported is the only state
 * held here.
 */
#include "core/debug_trace.h"

#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>

#include "core/tlx_values.h"

namespace debug_trace {

namespace {

// Holds copies of the cause texts and compares them by content, so two places that use the same
// wording share one report.
std::set<std::string> g_reported;

void AppendV(const char* file, const char* format, va_list args) {
  std::FILE* log = std::fopen(file, "a");
  if (log == nullptr) return;
  std::vfprintf(log, format, args);
  std::fclose(log);
}

}  // namespace

bool ChannelOn(SLong channel) {
  const TLXValues& tlx = TLX_Values;
  return tlx.Maneuvre_Testing == channel || tlx.Maneuvre_Testing1 == channel ||
         tlx.Maneuvre_Testing2 == channel;
}

void Trace(SLong channel, const char* file, const char* format, ...) {
  if (!ChannelOn(channel)) return;
  va_list args;
  va_start(args, format);
  AppendV(file, format, args);
  va_end(args);
}

void Append(const char* file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendV(file, format, args);
  va_end(args);
}

bool ReportOnce(const char* cause, const char* format, ...) {
  // The insertion tests and records the cause in one step, before the file is opened.
  if (!g_reported.insert(cause).second) return false;
  va_list args;
  va_start(args, format);
  AppendV(kDiagnosticsFile, format, args);
  va_end(args);
  return true;
}

bool AppendOnce(const char* cause, const char* file, const char* format, ...) {
  if (!g_reported.insert(cause).second) return false;
  va_list args;
  va_start(args, format);
  AppendV(file, format, args);
  va_end(args);
  return true;
}

void NewSession() {
  g_reported.clear();
}

void ResetForTests() {
  g_reported.clear();
}

}  // namespace debug_trace
