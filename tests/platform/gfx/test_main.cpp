// The one environment of the platform gfx tests: the graphics layer's test switches back to
// their start-up state before and after every test.

#include "platform/gfx/gfx_reset.h"
#include "support/reset_environment.h"

int main(int argc, char** argv) {
  return testsupport::RunTestsWithReset(argc, argv, [] { platform::gfx::ResetForTests(); });
}
