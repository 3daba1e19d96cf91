// The one environment of the head-tracker client tests: the clients keep no global state, so
// there is nothing to put back between tests.

#include "support/reset_environment.h"

int main(int argc, char** argv) {
  return testsupport::RunTestsWithReset(argc, argv, [] {});
}
