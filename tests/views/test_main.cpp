// The one environment of the views tests: the views, the 3D engine, the simulation, the world,
// core and the platform layers back to their start-up state before and after every test, the
// highest library first, then the data tree of the builtin shapes' files set up (the view point
// reads the shapes' radii from their headers).

#include "ai/ai_reset.h"
#include "core/core_reset.h"
#include "engine3d/engine3d_reset.h"
#include "input/input_reset.h"
#include "platform/crash/crash_reset.h"
#include "platform/os/os_reset.h"
#include "platform/ui/ui_reset.h"
#include "sim/sim_reset.h"
#include "sound/sound_reset.h"
#include "support/builtin_shape_tree.h"
#include "support/reset_environment.h"
#include "views/views_reset.h"
#include "world/world_reset.h"

int main(int argc, char** argv) {
  return testsupport::RunTestsWithReset(argc, argv, [] {
    views::ResetForTests();
    engine3d::ResetForTests();
    sound::ResetForTests();
    ai::ResetForTests();
    sim::ResetForTests();
    input::ResetForTests();
    world::ResetForTests();
    core::ResetForTests();
    platform::crash::ResetForTests();
    platform::ui::ResetForTests();
    platform::os::ResetForTests();
    testsupport::UseBuiltinShapeTree();
  });
}
