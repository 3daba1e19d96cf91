// The one environment of the app tests: every library of the program back to their start-up state
// before and after every test, the highest library first.

#include "ai/ai_reset.h"
#include "campaign/campaign_reset.h"
#include "core/core_reset.h"
#include "engine3d/engine3d_reset.h"
#include "flight/flight_reset.h"
#include "input/input_reset.h"
#include "landscape/landscape_reset.h"
#include "platform/crash/crash_reset.h"
#include "platform/gfx/gfx_reset.h"
#include "platform/os/os_reset.h"
#include "platform/ui/ui_reset.h"
#include "render/render_reset.h"
#include "sim/sim_reset.h"
#include "sound/sound_reset.h"
#include "views/views_reset.h"
#include "world/world_reset.h"
#include "support/reset_environment.h"

int main(int argc, char** argv) {
  return testsupport::RunTestsWithReset(argc, argv, [] {
    campaign::ResetForTests();
    views::ResetForTests();
    landscape::ResetForTests();
    engine3d::ResetForTests();
    sound::ResetForTests();
    ai::ResetForTests();
    sim::ResetForTests();
    flight::ResetForTests();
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
