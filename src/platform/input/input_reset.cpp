/*
 * Resets input for tests by running the device reset, then the haptic one.
 */
#include "platform/input/input_reset.h"

#include "platform/input/haptic.h"
#include "platform/input/input_devices.h"

namespace platform::input {

void ResetForTests() {
  devices::ResetForTests();
  haptic::ResetForTests();
}

}  // namespace platform::input
