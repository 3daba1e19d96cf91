#pragma once
// The views as at start-up, for the tests of whatever links them.

namespace views {

// Every unit of the library back to its start-up state (tests).
void ResetForTests();

}  // namespace views
