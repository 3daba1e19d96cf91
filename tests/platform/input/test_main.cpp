// The one environment of the input device layer's tests: the layer back to its start-up state
// (and SDL's queue empty) before and after every test.

#include "platform/input/input_reset.h"
#include "support/reset_environment.h"

int main(int argc, char** argv) {
  return testsupport::RunTestsWithReset(argc, argv, [] { platform::input::ResetForTests(); });
}
