#include "platform/input/input_reset.h"

#include "platform/input/input_devices.h"

namespace platform::input {

void ResetForTests() {
  devices::ResetForTests();
}

}  // namespace platform::input
