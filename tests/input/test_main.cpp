// The one environment of the input tests: the input state, core and the platform layers back to
// their start-up state before and after every test, the highest library first.

#include "core/core_reset.h"
#include "input/input_reset.h"
#include "platform/crash/crash_reset.h"
#include "platform/input/input_reset.h"
#include "platform/os/os_reset.h"
#include "platform/ui/ui_reset.h"
#include "support/reset_environment.h"

int main(int argc, char** argv) {
  return testsupport::RunTestsWithReset(argc, argv, [] {
    input::ResetForTests();
    core::ResetForTests();
    platform::crash::ResetForTests();
    platform::ui::ResetForTests();
    platform::input::ResetForTests();
    platform::os::ResetForTests();
  });
}
