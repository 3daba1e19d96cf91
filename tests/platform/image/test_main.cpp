// The picture-file tests hold no state between tests: nothing to reset.

#include "support/reset_environment.h"

int main(int argc, char** argv) {
  return testsupport::RunTestsWithReset(argc, argv, [] {});
}
