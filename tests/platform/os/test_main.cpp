// The one environment of the platform os tests: the files and paths layer back to their start-up
// state before and after every test, the highest library first.

#include "platform/os/os_reset.h"
#include "support/reset_environment.h"

int main(int argc, char** argv) {
  return testsupport::RunTestsWithReset(argc, argv, [] { platform::os::ResetForTests(); });
}
