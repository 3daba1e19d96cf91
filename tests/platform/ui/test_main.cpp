// The one environment of the platform ui tests: the user-interface layer back to their start-up
// state before and after every test, the highest library first.

#include "platform/ui/ui_reset.h"
#include "support/reset_environment.h"

int main(int argc, char** argv) {
  return testsupport::RunTestsWithReset(argc, argv, [] { platform::ui::ResetForTests(); });
}
