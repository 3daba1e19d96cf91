#pragma once
// The user-interface layer as at start-up, for the tests of whatever links it.

namespace platform::ui {

// Every unit of the library back to its start-up state (tests).
void ResetForTests();

}  // namespace platform::ui
