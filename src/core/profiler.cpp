/*
 * Empty profiler hooks: calls do nothing and the report is null.
 */
#include "core/profiler.h"

void ProfilerFrame(int /*frameFlag*/) {}

void ProfilerReport() {}

const char* const* ProfilerReportText() {
  return nullptr;
}
