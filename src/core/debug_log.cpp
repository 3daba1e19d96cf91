/*
 * Appends trace lines to a text file and remembers the last line and the last device result. Write
 * stores and appends a line under one lock, then passes it to the sink hook once the lock is free.
 * ReportDeviceFailure ties the parts together: it names the stored result, traces it and raises it
 * as a fatal error. StartSession chooses the folder and empties the log; before it has run, Write
 * uses the working folder and message box lines are dropped.
 */
#include "core/debug_log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "core/error_reporter.h"

namespace {

// Shared by the UI, timer and draw threads: the text and the folder are guarded.
std::mutex g_debugLogLock;
char g_debugLogText[DebugLog::kTextMax + 1] = "";
std::string g_folder;
bool g_session = false;
std::atomic<ULong> g_last_result{0};
DebugLogHooks g_debugLogHooks;

std::string FolderPrefix(const std::string& folder) {
  // An empty folder stays empty; adding a slash would turn the working folder into the root
  // folder.
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + "/";
}

struct ResultName {
  ULong code;
  const char* name;
};

constexpr ResultName kResultNames[] = {
    {0x88760818, "D3DERR_WRONGTEXTUREFORMAT"},
    {0x88760819, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    {0x8876081A, "D3DERR_UNSUPPORTEDCOLORARG"},
    {0x8876081B, "D3DERR_UNSUPPORTEDALPHAOPERATION"},
    {0x8876081C, "D3DERR_UNSUPPORTEDALPHAARG"},
    {0x8876081D, "D3DERR_TOOMANYOPERATIONS"},
    {0x8876081E, "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {0x8876081F, "D3DERR_UNSUPPORTEDFACTORVALUE"},
    {0x88760821, "D3DERR_CONFLICTINGRENDERSTATE"},
    {0x88760822, "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    {0x88760826, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
    {0x88760827, "D3DERR_DRIVERINTERNALERROR"},
    {0x88760866, "D3DERR_NOTFOUND"},
    {0x88760867, "D3DERR_MOREDATA"},
    {0x88760868, "D3DERR_DEVICELOST"},
    {0x88760869, "D3DERR_DEVICENOTRESET"},
    {0x8876086A, "D3DERR_NOTAVAILABLE"},
    {0x8876017C, "D3DERR_OUTOFVIDEOMEMORY"},
    {0x8876086B, "D3DERR_INVALIDDEVICE"},
    {0x8876086C, "D3DERR_INVALIDCALL"},
    {0x8876086D, "D3DERR_DRIVERINVALIDCALL"},
    {0x8876021C, "D3DERR_WASSTILLDRAWING"},
    {0x0876086F, "D3DOK_NOAUTOGEN"},
};

}  // namespace

void DebugLog::Write(const char* text, const char* file, int line) {
  // Formatted in a local buffer before the lock is taken. A line over 1023 characters loses its
  // end, the line break included.
  char formatted[kTextMax + 1];
  std::snprintf(formatted, sizeof formatted, "%s in %s at line %d\n", text ? text : "",
                file ? file : "", line);
  {
    std::lock_guard<std::mutex> hold(g_debugLogLock);
    std::snprintf(g_debugLogText, sizeof g_debugLogText, "%s", formatted);
    // Opened and closed for each line, so that a line already written is not lost in a buffer if
    // the program dies.
    if (std::FILE* f = std::fopen((FolderPrefix(g_folder) + "debuglog.txt").c_str(), "a")) {
      std::fputs(formatted, f);
      std::fclose(f);
    }
  }
  // Called after the lock is released: the mutex is not recursive, so a sink that calls Write or
  // Path would otherwise block for good.
  g_debugLogHooks.sink(formatted);
}

const char* DebugLog::Text() {
  // The buffer lives for the whole run; callers copy it at once, as with the original text.
  return g_debugLogText;
}

void DebugLog::SetLastResult(ULong result) {
  g_last_result.store(result);
}
ULong DebugLog::LastResult() {
  return g_last_result.load();
}

void DebugLog::StartSession(const std::string& folder) {
  std::lock_guard<std::mutex> hold(g_debugLogLock);
  g_folder = folder;
  if (std::FILE* f = std::fopen((FolderPrefix(g_folder) + "debuglog.txt").c_str(), "w")) {
    std::fclose(f);
  }
  // Set even if the file could not be opened; each later write tries to open it again.
  g_session = true;
}

void DebugLog::TraceMessageBox(const std::string& line) {
  std::lock_guard<std::mutex> hold(g_debugLogLock);
  if (!g_session) return;
  // Builds the path itself because Path takes the lock that is already held here.
  if (std::FILE* f = std::fopen((FolderPrefix(g_folder) + "debuglog.txt").c_str(), "a")) {
    std::fputs(line.c_str(), f);
    std::fclose(f);
  }
}

std::string DebugLog::Path() {
  std::lock_guard<std::mutex> hold(g_debugLogLock);
  return FolderPrefix(g_folder) + "debuglog.txt";
}

void DebugLog::ResetForTests() {
  std::lock_guard<std::mutex> hold(g_debugLogLock);
  g_debugLogText[0] = '\0';
  g_folder.clear();
  g_session = false;
  g_last_result.store(0);
  g_debugLogHooks = DebugLogHooks{};
}

const char* D3DErrorName(ULong result) {
  for (const ResultName& entry : kResultNames) {
    if (entry.code == result) return entry.name;
  }
  return "D3DERR_UNKNOWN";
}

const char* D3DErrorName() {
  return D3DErrorName(DebugLog::LastResult());
}

// The hooks are called without a null test, so a hook is switched off with an empty function, not
// with null.
void SetDebugLogHooks(const DebugLogHooks& hooks) {
  g_debugLogHooks = hooks;
}

const DebugLogHooks& GetDebugLogHooks() {
  return g_debugLogHooks;
}

void DebugWindowValue(const char* label, float value) {
  g_debugLogHooks.windowValue(label, value);
}

int ReportDeviceFailure(const char* file, int line) {
  DebugLog::Write(D3DErrorName(), file, line);
  char text[DebugLog::kTextMax + 1];
  {
    // Copies the line under the lock, so another thread's Write cannot change it while it is being
    // reported. The lock is free again before FatalError, whose message box may be traced through
    // TraceMessageBox.
    std::lock_guard<std::mutex> hold(g_debugLogLock);
    std::snprintf(text, sizeof text, "%s", g_debugLogText);
  }
  return _Error.SetErrorLocation(file, line).FatalError("%s", text);
}
