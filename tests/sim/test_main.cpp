// The one environment of the sim tests: the simulation host, the world, the input state, the
// rendering library, core and the platform layers back to their start-up state before and after
// every test, the highest library first.

#include "core/core_reset.h"
#include "input/input_reset.h"
#include "platform/crash/crash_reset.h"
#include "platform/gfx/gfx_reset.h"
#include "platform/os/os_reset.h"
#include "platform/ui/ui_reset.h"
#include "render/render_reset.h"
#include "sim/sim_reset.h"
#include "world/world_reset.h"
#include "support/reset_environment.h"

int main(int argc, char** argv) {
  return testsupport::RunTestsWithReset(argc, argv, [] {
    sim::ResetForTests();
    world::ResetForTests();
    input::ResetForTests();
    render::ResetForTests();
    core::ResetForTests();
    platform::crash::ResetForTests();
    platform::gfx::ResetForTests();
    platform::ui::ResetForTests();
    platform::os::ResetForTests();
  });
}
