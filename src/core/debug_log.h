#pragma once
// The trace logger: one line per call to "debuglog.txt" in the working folder, plus the last
// graphics-device result code that callers store before they test it.
//
//   DebugLog::SetLastResult(result);
//   if (failed) {
//     DebugLog::Write(D3DErrorName(), "RenderD3D9", __LINE__);
//     _Error.SetErrorLocation("RenderD3D9", __LINE__).FatalError("%s", DebugLog::Text());
//   }

#include <string>

#include "core/types.h"

class DebugLog {
 public:
  // A trace line is cut to this many characters.
  static constexpr size_t kTextMax = 1023;

  // Formats "<text> in <file> at line <line>\n", appends it to the log and the debugger sink.
  static void Write(const char* text, const char* file, int line);
  // The line last formatted by Write.
  static const char* Text();

  static void SetLastResult(ULong result);
  static ULong LastResult();

  // Empties "debuglog.txt" in the given folder (empty: the working folder); later lines go
  // there, and so do message boxes shown without a window. Run once at start-up.
  static void StartSession(const std::string& folder = "");
  // The path of the trace log.
  static std::string Path();
  // Appends a message box shown without a window, as it is, once a session has started (the
  // message boxes' trace hook).
  static void TraceMessageBox(const std::string& line);

  // Back to the state at start-up (tests).
  static void ResetForTests();
};

// The name of the graphics-device result last stored in the trace logger, "D3DERR_UNKNOWN"
// for a code it does not know.
const char* D3DErrorName();
// The name of any result code.
const char* D3DErrorName(ULong result);

// The usual report of a failed device call: traces the name of the last result with the
// source file and line, then reports the trace line as a fatal error (as text, never as a
// format, so a percent sign in it is harmless). Returns 1 like FatalError.
int ReportDeviceFailure(const char* file, int line);

// Shows a label and a value in the debug text window when one is open; nothing otherwise.
void DebugWindowValue(const char* label, float value);

// Where the trace logger's output goes besides the log; nothing by default.
struct DebugLogHooks {
  // Receives every trace line, in place of the debugger output.
  void (*sink)(const char* line) = [](const char*) {};
  // The debug text window, while one is open.
  void (*windowValue)(const char* label, float value) = [](const char*, float) {};
};
void SetDebugLogHooks(const DebugLogHooks& hooks);
const DebugLogHooks& GetDebugLogHooks();
