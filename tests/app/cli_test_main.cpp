// The environment of the command-line tests, whose library links only core: core and the platform
// layers below it back to their start-up state before and after every test, the highest first.

#include "core/core_reset.h"
#include "platform/crash/crash_reset.h"
#include "platform/os/os_reset.h"
#include "platform/ui/ui_reset.h"
#include "support/reset_environment.h"

int main(int argc, char** argv) {
  return testsupport::RunTestsWithReset(argc, argv, [] {
    core::ResetForTests();
    platform::crash::ResetForTests();
    platform::ui::ResetForTests();
    platform::os::ResetForTests();
  });
}
