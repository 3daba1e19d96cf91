#pragma once
// Hooks of the zone profiler. The profiler is switched off in this program: the draw loop,
// renderer and overlay call these at their fixed points and nothing happens.

// After each drawn frame; the flag is the caller's frame flag.
void ProfilerFrame(int frameFlag);
// When a report would be due.
void ProfilerReport();
// The lines of the current report: always null (no report), so the overlay's profiler page
// shows nothing and its keys do nothing.
const char* const* ProfilerReportText();
