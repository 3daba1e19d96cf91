// The one environment of the views tests: the views back to their start-up state before and
// after every test, the highest library first.

#include "views/views_reset.h"
#include "support/reset_environment.h"

int main(int argc, char** argv) {
  return testsupport::RunTestsWithReset(argc, argv, [] { views::ResetForTests(); });
}
