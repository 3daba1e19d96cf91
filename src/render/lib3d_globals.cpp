/*
 * Holds the state the 3D library shares outside its object, such as the last error, the lookup
 * tables and the frame time. Timing goes through LibraryClock, which prefers a clock given to
 * SetClock over the system's.
 */
#include "platform/os/clock.h"
#include "render/lib3d_object.h"

namespace lib3d {

CLib3D* g_current = nullptr;
ULong g_refCount = 0;
SLong g_lastError = 0;
float g_zScale = 0.0f;
UByte g_fogTable[kFogTableSize] = {};
ScreenVertex g_staging[kStagingVertices] = {};
ULong g_rampTable[256] = {};
ULong g_specularTable[256] = {};
ULong g_lastFrameEnd = 0;
bool g_grabStarted = false;
bool g_grabPhase = true;
SLong g_tileCounter = -1;
SLong g_screenshotTiles = -1;
SLong g_retried = 0;
SLong g_diagnostics = 0;
Lib3DDebugParams g_debugParams;
bool g_offscreen512 = false;
SLong g_subSkinIndex = 254;

namespace {
platform::os::Clock* g_clock = nullptr;
}  // namespace

void SetClock(platform::os::Clock* clock) {
  // Only the pointer is kept, so the clock must outlive its use; null restores the system clock.
  g_clock = clock;
}

platform::os::Clock& LibraryClock() {
  return g_clock != nullptr ? *g_clock : platform::os::SystemClock();
}

void ResetSharedForTests() {
  // g_current and g_staging are left alone.
  g_refCount = 0;
  g_lastError = 0;
  g_zScale = 0.0f;
  for (UByte& f : g_fogTable) f = 0;
  for (ULong& e : g_rampTable) e = 0;
  for (ULong& e : g_specularTable) e = 0;
  g_lastFrameEnd = 0;
  g_grabStarted = false;
  g_grabPhase = true;
  g_tileCounter = -1;
  g_screenshotTiles = -1;
  g_retried = 0;
  g_diagnostics = 0;
  g_debugParams = Lib3DDebugParams{};
  g_offscreen512 = false;
  g_subSkinIndex = 254;
  g_clock = nullptr;
}

}  // namespace lib3d
