// The one environment of the tools tests: the libraries of the sample tree writer: the world, the
// rendering library, core and the platform layers back to their start-up state before and after
// every test, the highest library first.

#include "core/core_reset.h"
#include "platform/crash/crash_reset.h"
#include "platform/os/os_reset.h"
#include "platform/ui/ui_reset.h"
#include "render/render_reset.h"
#include "world/world_reset.h"
#include "support/reset_environment.h"

int main(int argc, char** argv) {
  return testsupport::RunTestsWithReset(argc, argv, [] {
    world::ResetForTests();
    render::ResetForTests();
    core::ResetForTests();
    platform::crash::ResetForTests();
    platform::ui::ResetForTests();
    platform::os::ResetForTests();
  });
}
