// The one environment of the platform crash tests: the crash layer back to their start-up state
// before and after every test, the highest library first.

#include "platform/crash/crash_reset.h"
#include "support/reset_environment.h"

int main(int argc, char** argv) {
  return testsupport::RunTestsWithReset(argc, argv, [] { platform::crash::ResetForTests(); });
}
