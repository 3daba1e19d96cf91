// The one environment of the engine3d tests: the 3D engine, the world, core and the platform layers
// back to their start-up state before and after every test, the highest library first, then the
// data tree of the builtin shapes' files set up (tests with a tree of their own set theirs up
// over it).

#include "core/core_reset.h"
#include "engine3d/engine3d_reset.h"
#include "platform/crash/crash_reset.h"
#include "platform/os/os_reset.h"
#include "platform/ui/ui_reset.h"
#include "render/animated_model.h"
#include "support/builtin_shape_tree.h"
#include "support/reset_environment.h"
#include "world/world_reset.h"

int main(int argc, char** argv) {
  return testsupport::RunTestsWithReset(argc, argv, [] {
    engine3d::ResetForTests();
    // The object adds name the renderer's animated models.
    animated_models::ResetForTests();
    world::ResetForTests();
    core::ResetForTests();
    platform::crash::ResetForTests();
    platform::ui::ResetForTests();
    platform::os::ResetForTests();
    // The shapes come from their files, as in the program.
    testsupport::UseBuiltinShapeTree();
  });
}
