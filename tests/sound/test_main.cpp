// The one environment of the sound tests: the sound library, the AI, the simulation host, the
// world, the input state, core and the platform layers back to their start-up state before and
// after every test, the highest library first.

#include "ai/ai_reset.h"
#include "core/core_reset.h"
#include "input/input_reset.h"
#include "platform/crash/crash_reset.h"
#include "platform/os/os_reset.h"
#include "platform/ui/ui_reset.h"
#include "sim/sim_reset.h"
#include "sound/sound_reset.h"
#include "world/world_reset.h"
#include "support/reset_environment.h"

int main(int argc, char** argv) {
  return testsupport::RunTestsWithReset(argc, argv, [] {
    sound::ResetForTests();
    ai::ResetForTests();
    sim::ResetForTests();
    world::ResetForTests();
    input::ResetForTests();
    core::ResetForTests();
    platform::crash::ResetForTests();
    platform::ui::ResetForTests();
    platform::os::ResetForTests();
  });
}
