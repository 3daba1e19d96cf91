// The audio tests hold no state between tests: each makes and closes its own device.

#include "support/reset_environment.h"

int main(int argc, char** argv) {
  return testsupport::RunTestsWithReset(argc, argv, [] {});
}
