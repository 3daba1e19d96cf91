/*
 * Disarms the armed present failure on each device still alive.
 */
#include "platform/gfx/gfx_reset.h"

#include "platform/gfx/gl_device.h"

namespace platform::gfx {

void ResetForTests() {
  ::gfx::gl::ClearFailNextPresent();
}

}  // namespace platform::gfx
