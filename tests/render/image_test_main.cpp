// The image file tests link the decoders alone, which keep no state between calls: there is
// nothing to put back between tests.

#include "support/reset_environment.h"

int main(int argc, char** argv) {
  return testsupport::RunTestsWithReset(argc, argv, [] {});
}
