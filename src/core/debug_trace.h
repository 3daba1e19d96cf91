#pragma once
// The debug channels: the settings Maneuvre_Testing, Maneuvre_Testing1 and Maneuvre_Testing2
// each name a channel number, and the code of a channel that one of them names appends lines to
// its numbered text file ("test7.txt", "test21.txt" ...), opening and closing the file around
// each line. A file that cannot be opened is skipped without a message.
//
// Diagnostics that do not wait for a channel (a choice that should never be left unmade) go to
// one file, "test28.txt", once per cause and session, so that a fault repeated every tick does
// not fill the disk.

#include "core/types.h"

namespace debug_trace {

// The file that the diagnostics of ReportOnce go to.
inline constexpr const char* kDiagnosticsFile = "test28.txt";

// True when one of the three channel settings names the channel.
bool ChannelOn(SLong channel);

// Appends the formatted text to the file when the channel is on.
void Trace(SLong channel, const char* file, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Appends the formatted text to the file, whatever the channels say.
void Append(const char* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Appends the formatted text to "test28.txt" the first time the cause is reported in this
// session; later reports of the same cause write nothing. Returns whether it wrote. The cause
// is a short fixed text naming the place ("SelectNextEngageManoeuvre: no choice").
bool ReportOnce(const char* cause, const char* format, ...) __attribute__((format(printf, 2, 3)));

// As ReportOnce, to the given file: appends the formatted text the first time the cause is
// reported in this session (causes are shared with ReportOnce). Returns whether it wrote.
bool AppendOnce(const char* cause, const char* file, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// A new session: every cause may be reported once more.
void NewSession();

void ResetForTests();

}  // namespace debug_trace
