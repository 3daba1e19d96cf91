// The one environment of the multiplayer tests: the session, the campaign model, the world, core
// and the platform layers back to their start-up state before and after every test, the highest
// library first.

#include "campaign/campaign_reset.h"
#include "core/core_reset.h"
#include "net/net_reset.h"
#include "platform/os/os_reset.h"
#include "world/world_reset.h"
#include "support/reset_environment.h"

int main(int argc, char** argv) {
  return testsupport::RunTestsWithReset(argc, argv, [] {
    net::ResetForTests();
    campaign::ResetForTests();
    world::ResetForTests();
    core::ResetForTests();
    platform::os::ResetForTests();
  });
}
