#pragma once
// The input state as at start-up, for the tests of whatever links it.

namespace input {

// Every unit of the library back to its start-up state (tests).
void ResetForTests();

}  // namespace input
