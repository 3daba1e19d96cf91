/*
 * Returns the crash layer to its uninstalled state by calling Uninstall.
 */
#include "platform/crash/crash_reset.h"

#include "platform/crash/crash_handler.h"

namespace platform::crash {

void ResetForTests() {
  Uninstall();
}

}  // namespace platform::crash
