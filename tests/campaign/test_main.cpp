// The one environment of the campaign tests: the campaign model, the radio's tables, the world,
// core and the platform layers back to their start-up state before and after every test, the
// highest library first.

#include "campaign/campaign_reset.h"
#include "core/core_reset.h"
#include "platform/crash/crash_reset.h"
#include "platform/os/os_reset.h"
#include "platform/ui/ui_reset.h"
#include "sound/sound_reset.h"
#include "world/world_reset.h"
#include "support/reset_environment.h"

int main(int argc, char** argv) {
  return testsupport::RunTestsWithReset(argc, argv, [] {
    campaign::ResetForTests();
    sound::ResetForTests();
    world::ResetForTests();
    core::ResetForTests();
    platform::crash::ResetForTests();
    platform::ui::ResetForTests();
    platform::os::ResetForTests();
  });
}
