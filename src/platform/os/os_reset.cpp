/*
 * Hands the test reset on to the install root and the paths.
 */
#include "platform/os/os_reset.h"

#include "platform/os/install_root.h"
#include "platform/os/paths.h"

namespace platform::os {

void ResetForTests() {
  install_root::ResetForTests();
  paths::ResetForTests();
}

}  // namespace platform::os
