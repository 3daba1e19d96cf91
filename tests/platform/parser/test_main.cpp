// The parser tests hold no state between tests: each makes and releases its own parsers.

#include "support/reset_environment.h"

int main(int argc, char** argv) {
  return testsupport::RunTestsWithReset(argc, argv, [] {});
}
